// The prompt bar that asks for a file name across rows 6 to 8.
#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"
#include "platform/platform.hpp"

// The bar's first row; the notice that follows a name is drawn over the bar.
inline constexpr int fileNameBarRow = 6;

// Title lines of the bar: "Load a file" and "Save a file" between runs of "═".
std::string_view LoadBarTitle();
std::string_view SaveBarTitle();

// Prints the bar in the colours in effect, then reads the name inside it with InputLine: as typed,
// code page 437, without its leading and trailing blanks; empty when nothing was typed.
std::string FileNameBar(Console& console, Platform& platform, std::string_view titleLine);
