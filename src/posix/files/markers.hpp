// The small files that mark a directory's work file as holding unsaved changes: whole or absent,
// and believed only when this user alone can have written them. The steps behind the markers of
// Files (platform/platform.hpp), which says what each tells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "posix/system/system_calls.hpp"

bool WriteMarkerFile(SystemCalls& calls, const std::string& name, std::string_view contents,
                     Files::MarkerPlace place);
Found<std::string> ReadMarkerFile(SystemCalls& calls, const std::string& name, std::size_t limit);
void RemoveMarkerFile(SystemCalls& calls, const std::string& name) noexcept;
