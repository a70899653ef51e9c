// The console read back as the UTF-8 of its glyphs, and whole screens compared row by row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

// Columns `first` to `last` of a row as the UTF-8 of their glyphs.
std::string ScreenText(const Console& console, int row, int first, int last);
// One row of the console as UTF-8.
std::string ScreenRow(const Console& console, int row);
std::vector<std::string> ScreenRows(const Console& console);
// Attribute bytes of one row, two hex digits a cell: "1F" is white on blue.
std::string AttributeRow(const Console& console, int row);
// `count` copies of `text`.
std::string Repeat(std::string_view text, int count);

// Compares all 25 rows; a failure lists each differing row with its number and first column.
void ExpectScreen(const Console& console, const std::vector<std::string>& expected);
