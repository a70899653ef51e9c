// The console read back as text.
#include "support/screen_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

// Both ends are included, and `first` beyond `last` gives an empty string. A glyph may take
// several bytes, so the size of the result is not its width in columns.
std::string ScreenText(const Console& console, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    AppendUtf8(text, cp437Glyphs[console.At(row, column).code]);
  }
  return text;
}

std::string ScreenRow(const Console& console, int row) {
  return ScreenText(console, row, 1, consoleColumns);
}

std::vector<std::string> ScreenRows(const Console& console) {
  std::vector<std::string> rows;
  for (int row = 1; row <= consoleRows; ++row)
    rows.push_back(ScreenRow(console, row));
  return rows;
}

std::string AttributeRow(const Console& console, int row) {
  std::string text;
  for (int column = 1; column <= consoleColumns; ++column) {
    // Two hex digits and the terminating null fill the three bytes; an attribute of 0x1F adds
    // "1F".
    char cell[3];
    std::snprintf(cell, sizeof cell, "%02X", console.At(row, column).attribute);
    text += cell;
  }
  return text;
}

std::string Repeat(std::string_view text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i)
    result += text;
  return result;
}

namespace {

// Column of the first differing glyph, counting each UTF-8 sequence as one column.
int FirstDifference(const std::string& expected, const std::string& actual) {
  int column = 1;
  // The column moves on only when the next byte starts a new glyph. For "║ab" against "║ac", the
  // three bytes of the border count as column 1, "a" is column 2, and the result is 3. An `actual`
  // that ends early differs at its first missing byte; if `expected` runs out first, the result is
  // the column after its last glyph.
  for (std::size_t at = 0; at < expected.size(); ++at) {
    if (at >= actual.size() || expected[at] != actual[at]) return column;
    const bool continues =
        at + 1 < expected.size() && (static_cast<unsigned char>(expected[at + 1]) & 0xC0) == 0x80;
    if (!continues) ++column;
  }
  return column;
}

}  // namespace

void ExpectScreen(const Console& console, const std::vector<std::string>& expected) {
  // A failed ASSERT returns from this function, so the indexing below never leaves `expected`; the
  // calling test itself goes on.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(consoleRows)) << "a screen has 25 rows";
  std::ostringstream differences;
  for (int row = 1; row <= consoleRows; ++row) {
    const std::string actual = ScreenRow(console, row);
    const std::string& wanted = expected[static_cast<std::size_t>(row - 1)];
    if (actual == wanted) continue;
    differences << "row " << row << ", from column " << FirstDifference(wanted, actual) << ":\n"
                << "  expected |" << wanted << "|\n"
                << "  actual   |" << actual << "|\n";
  }
  // All differing rows go into one report, so a wrong screen gives a single failure.
  const std::string report = differences.str();
  EXPECT_TRUE(report.empty()) << report;
}
