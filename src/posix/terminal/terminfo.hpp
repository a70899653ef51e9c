// The number of colours a terminal's compiled terminfo entry reports, read without a library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The colours of a compiled entry (either number width), or 0 when it says nothing or is no entry.
int ParseTerminfoColours(std::string_view entry);

// Where entries are looked for, first to last, from TERMINFO, HOME and TERMINFO_DIRS (each may be
// null); an empty part of TERMINFO_DIRS stands for the system directories.
std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs);

// The colours of the first entry for `term` found in `directories`, or 0.
int TerminfoColours(std::string_view term, const std::vector<std::string>& directories);
