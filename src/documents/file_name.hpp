// File names as the user types them (code page 437) and as the host's file system takes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Raises BadFileName when `name` holds a wildcard, a control code or a character that no file
// name may hold: " + , : ; < = > [ ] |.
void CheckFileName(std::string_view name);

// The name in UTF-8, each code as the glyph the terminal shows for it, so that what the user sees
// typed is what a directory listing shows.
std::string HostFileName(std::string_view name);

// The other way: a host name (UTF-8) as the user would have typed it, or nothing when it holds a
// character that code page 437 has no glyph for, or is not UTF-8.
std::optional<std::string> TypedFileName(std::string_view hostName);
// A host name to tell the user: as typed where it can be, else as the host has it.
std::string ShownFileName(std::string_view hostName);
