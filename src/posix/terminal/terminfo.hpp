// What a terminal's compiled terminfo entry says of it, read without a library: whether it can
// place its cursor, and how many colours it has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TerminfoEntry {
  // cursor_address: the editor draws nothing on a terminal without it.
  bool cursorAddressing = false;
  // max_colors, 0 when the entry lists none.
  int colours = 0;
};

// What a compiled entry (either number width) says; no value when it is no entry.
std::optional<TerminfoEntry> ParseTerminfo(std::string_view entry);

// Where entries are looked for, first to last, from TERMINFO, HOME and TERMINFO_DIRS (each may be
// null); an empty part of TERMINFO_DIRS stands for the system directories.
std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs);

// The first entry for `term` found in `directories`; no value when there is none.
std::optional<TerminfoEntry> FindTerminfo(std::string_view term,
                                          const std::vector<std::string>& directories);
