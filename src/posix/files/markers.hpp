// The small files that mark a directory's work file as holding unsaved changes: whole or absent,
// and believed only when this user alone can have written them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "posix/system/system_calls.hpp"

// Written under a temporary name and renamed into place, as Files::WriteMarker says.
bool WriteMarkerFile(SystemCalls& calls, const std::string& name, std::string_view contents,
                     Files::MarkerPlace place);
// As Files::ReadMarker says; tidies first the temporaries a killed write of the marker left, as
// far as this user made them and no running write holds them.
std::optional<std::string> ReadMarkerFile(SystemCalls& calls, const std::string& name,
                                          std::size_t limit);
