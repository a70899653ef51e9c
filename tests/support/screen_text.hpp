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
// `count` letters x.
inline std::string Xs(int count) {
  return std::string(static_cast<std::size_t>(count), 'x');
}
// How often `part` stands in `text`, overlapping ones too.
inline int Count(std::string_view text, std::string_view part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Columns 28 to 51 of a row, where every box stands, as UTF-8.
inline std::string BoxColumns(const Console& console, int row) {
  return ScreenText(console, row, 28, 51);
}

// Compares all 25 rows; a failure lists each differing row with its number and first column.
void ExpectScreen(const Console& console, const std::vector<std::string>& expected);
