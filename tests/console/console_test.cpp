// The console's writing rules, control codes, cursor, colours, palette and failures.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "support/raised.hpp"

using namespace std::string_literals;

namespace {

// Cells that no case writes carry this attribute, so written and scrolled-in cells stand out.
constexpr std::uint8_t oldAttribute = 0x1F;

// Row `row` of the console, counted from 1.
template <typename Screen>
auto& CellsOfRow(Screen& console, int row) {
  // Subtracting 1 turns the screen's row number into an index. The template lets one helper serve
  // both the filling of an expected screen and the reading of a const one: `auto&` is a reference
  // to const cells when the console is const.
  return console.cells[static_cast<std::size_t>(row - 1)];
}

// Every row holds its own letter ('a' on row 1 ... 'y' on row 25), so a scroll shows.
Console LetteredConsole() {
  // Only the cells differ from a fresh console. Cursor, colours, palette and bell count keep their
  // start-up values, which the expected screens rely on.
  Console console;
  for (int row = 1; row <= consoleRows; ++row) {
    // Row 1 gets 'a' + 0 and row 25 gets 'a' + 24, which is 'y'. The attribute 0x1F differs from
    // the start-up 0x07, so a write shows even where it puts the letter that was there already.
    CellsOfRow(console, row).fill(Cell{static_cast<std::uint8_t>('a' + row - 1), oldAttribute});
  }
  return console;
}

// The row as one string, a character for each cell, so that a failed comparison prints two
// readable rows instead of one cell at a time.
std::string RowCodes(const Console& console, int row) {
  std::string codes;
  for (const Cell& cell : CellsOfRow(console, row))
    codes.push_back(static_cast<char>(cell.code));
  return codes;
}

// 'o' for the lettered screen's attribute, 'n' for the current one, '?' for anything else.
std::string RowAttributes(const Console& console, int row) {
  // The current attribute is read from the console passed in, at the moment of the call. Marks are
  // therefore only meaningful while the colours are still those that the text was written in.
  const std::uint8_t current = CurrentAttribute(console);
  std::string marks;
  for (const Cell& cell : CellsOfRow(console, row)) {
    // The current attribute is tested first. Were it ever set equal to `oldAttribute`, every old
    // cell would be marked 'n' and the two kinds could not be told apart.
    marks.push_back(cell.attribute == current ? 'n' : cell.attribute == oldAttribute ? 'o' : '?');
  }
  return marks;
}

// Names what differs between two console records, for a failure message.
testing::AssertionResult SameConsole(const Console& expected, const Console& actual) {
  // The equality of the two records alone decides the result. Everything below only builds the
  // message, so a missing description cannot turn a difference into a success.
  if (expected == actual) return testing::AssertionSuccess();
  std::ostringstream out;
  out << "console changed:";
  if (expected.cursorRow != actual.cursorRow || expected.cursorColumn != actual.cursorColumn) {
    out << " cursor " << expected.cursorRow << "," << expected.cursorColumn << " -> "
        << actual.cursorRow << "," << actual.cursorColumn << ";";
  }
  if (expected.cursorVisible != actual.cursorVisible) out << " visibility;";
  if (expected.cursorStart != actual.cursorStart || expected.cursorStop != actual.cursorStop) {
    out << " shape " << expected.cursorStart << "/" << expected.cursorStop << " -> "
        << actual.cursorStart << "/" << actual.cursorStop << ";";
  }
  if (expected.foreground != actual.foreground || expected.background != actual.background) {
    out << " colours " << expected.foreground << "/" << expected.background << " -> "
        << actual.foreground << "/" << actual.background << ";";
  }
  for (std::size_t attribute = 0; attribute < expected.palette.size(); ++attribute) {
    if (expected.palette[attribute] != actual.palette[attribute]) {
      // The braces to int make the stream print a number; a `std::uint8_t` would be printed as a
      // character.
      out << " palette " << attribute << ": " << int{expected.palette[attribute]} << " -> "
          << int{actual.palette[attribute]} << ";";
    }
  }
  if (expected.paletteChangeable != actual.paletteChangeable) out << " palette changeability;";
  if (expected.bells != actual.bells)
    out << " bells " << expected.bells << " -> " << actual.bells << ";";
  for (int row = 1; row <= consoleRows; ++row) {
    // Only the row is named, not its cells, to keep the message short when a whole screen has
    // changed.
    if (CellsOfRow(expected, row) != CellsOfRow(actual, row)) out << " cells of row " << row << ";";
  }
  return testing::AssertionFailure() << out.str();
}

// A piece of text that lies on one row, with row and column counted from 1. It does not wrap: text
// that runs over column 80 needs a second span, as in the case that puts 80 characters on row 10
// and "BCDEF" on row 11.
struct Span {
  int row;
  int column;
  std::string text;
};

// `Kept` leaves all letters where they were, `ScrolledUp` means exactly one scroll of the
// scrolling rows, and `ScrollRowsCleared` blanks them. Row 25 keeps its letters in all three,
// unless a span covers it.
enum class Before { Kept, ScrolledUp, ScrollRowsCleared };

// As the place after a write, column 81 stands for the pending wrap: column 80 is filled and the
// move to the next row has not happened yet. It cannot be a starting place, because `SetCursor`
// refuses 81; cases that need the pending wrap first write up to column 80.
struct Place {
  int row;
  int column;
};

struct WriteCase {
  const char* name;
  Place cursor;
  std::string text;
  LineEnd lineEnd;
  // What happened to the lettered rows before the spans were written over them.
  Before rows;
  // Cells written in the current colours, where they end up.
  std::vector<Span> written;
  Place cursorAfter;
  std::uint32_t bells = 0;
};

// Builds the expected cells from the case without calling the writing code under test. Only the
// cells of the result count; its cursor and bells stay at their start-up values, and the test
// takes those from the case itself.
Console ExpectedScreen(const WriteCase& c) {
  Console expected = LetteredConsole();
  const Cell blank{' ', CurrentAttribute(expected)};
  if (c.rows == Before::ScrolledUp) {
    // The rows must be copied from the top down, so that each is read before it is overwritten:
    // row 1 becomes 'b' and row 23 becomes 'x'. From the bottom up, the letters of row 24 would
    // spread over every row above it.
    for (int row = 1; row < scrollRows; ++row) {
      CellsOfRow(expected, row) = CellsOfRow(expected, row + 1);
    }
    // The row that scrolls in is blank in the current colours, not in the old attribute, so it is
    // marked 'n' like written text.
    CellsOfRow(expected, scrollRows).fill(blank);
  } else if (c.rows == Before::ScrollRowsCleared) {
    for (int row = 1; row <= scrollRows; ++row) {
      CellsOfRow(expected, row).fill(blank);
    }
  }
  // The spans go on after the scroll, so their rows are the final ones. "Tail" is written on row
  // 24 but listed on row 23, since the line end then moves it up.
  for (const Span& span : c.written) {
    for (std::size_t at = 0; at < span.text.size(); ++at) {
      // The cast keeps codes above 127 intact: '\xcd' becomes 205 even where char is signed.
      expected.At(span.row, span.column + static_cast<int>(at)) =
          Cell{static_cast<std::uint8_t>(span.text[at]), CurrentAttribute(expected)};
    }
  }
  return expected;
}

// Text is measured whole before it is written. From column 75 six columns are left, so "012345"
// stays while ten characters start on the next row; "ab" with five bells counts as seven and moves
// too. Text that starts in column 1 runs on over the row end instead. Tab stops are columns 9, 17
// and so on: a tab writes one blank from column 8, but eight from column 9.
TEST(PrintText, FollowsTheWritingRules) {
  // Written from column 1, this fills a row exactly and leaves the wrap pending, so whatever is
  // appended meets that state within the same call. In the table, "\x1c" "b" is split because b is
  // a hex digit and would join the escape, and the `s` suffix keeps the text that begins with code
  // 0 from ending there.
  const std::string eighty(80, 'A');
  using enum LineEnd;
  using enum Before;
  // clang-format off
  const WriteCase cases[] = {
      // name, cursor, text, line end, rows before, cells written, cursor after, bells
      {"text goes at the cursor",
       {3, 5}, "Hello", No, Kept, {{3, 5, "Hello"}}, {3, 10}},
      {"a character in column 80 leaves the wrap pending",
       {3, 80}, "Z", No, Kept, {{3, 80, "Z"}}, {3, 81}},
      {"text that just fills its row stays on it",
       {6, 75}, "012345", No, Kept, {{6, 75, "012345"}}, {6, 81}},
      {"text too long for the rest of its row starts on the next",
       {6, 75}, "0123456789", No, Kept, {{7, 1, "0123456789"}}, {7, 11}},
      {"text longer than 80 from column 1 runs on over the row end",
       {10, 1}, eighty + "BCDEF", No, Kept, {{10, 1, eighty}, {11, 1, "BCDEF"}}, {11, 6}},
      {"80 characters and a line end from row 23 reach row 24 without scrolling",
       {23, 1}, eighty, Yes, Kept, {{23, 1, eighty}}, {24, 1}},
      {"a line end on row 24 scrolls rows 1-24",
       {24, 1}, "Tail", Yes, ScrolledUp, {{23, 1, "Tail"}}, {24, 1}},
      {"a line end on row 25 scrolls rows 1-24 and leaves row 25 as written",
       {25, 1}, "Notice", Yes, ScrolledUp, {{25, 1, "Notice"}}, {24, 1}},
      {"the pending wrap on row 25 scrolls and goes on at row 24",
       {25, 1}, eighty + "B", No, ScrolledUp, {{25, 1, eighty}, {24, 1, "B"}}, {24, 2}},
      {"text too long for the rest of row 24 scrolls first",
       {24, 75}, "0123456789", No, ScrolledUp, {{24, 1, "0123456789"}}, {24, 11}},
      {"a line end with nothing written still moves to the next row",
       {5, 40}, "", Yes, Kept, {}, {6, 1}},
      {"code 7 rings the bell and writes nothing",
       {5, 5}, "a\ab", No, Kept, {{5, 5, "ab"}}, {5, 7}, 1},
      {"code 9 from column 1 writes blanks up to column 9",
       {5, 1}, "\tx", No, Kept, {{5, 1, "        x"}}, {5, 10}},
      {"code 9 from column 8 writes one blank",
       {5, 8}, "\t", No, Kept, {{5, 8, " "}}, {5, 9}},
      {"code 9 on a tab stop writes a whole tab of blanks",
       {5, 9}, "\t", No, Kept, {{5, 9, "        "}}, {5, 17}},
      {"code 9 from column 73 stops at the pending wrap",
       {5, 73}, "\t", No, Kept, {{5, 73, "        "}}, {5, 81}},
      {"code 9 from column 80 writes one blank",
       {5, 80}, "\t", No, Kept, {{5, 80, " "}}, {5, 81}},
      {"code 10 ends the line",
       {5, 5}, "ab\ncd", No, Kept, {{5, 5, "ab"}, {6, 1, "cd"}}, {6, 3}},
      {"code 13 on row 24 scrolls like a line end",
       {24, 1}, "ab\rcd", No, ScrolledUp, {{23, 1, "ab"}, {24, 1, "cd"}}, {24, 3}},
      {"code 11 homes the cursor",
       {10, 10}, "ab\vcd", No, Kept, {{10, 10, "ab"}, {1, 1, "cd"}}, {1, 3}},
      {"code 12 blanks rows 1-24 and homes the cursor",
       {10, 10}, "ab\fcd", No, ScrollRowsCleared, {{1, 1, "cd"}}, {1, 3}},
      {"code 28 moves right without writing",
       {5, 5}, "a\x1c" "b", No, Kept, {{5, 5, "a"}, {5, 7, "b"}}, {5, 8}},
      {"code 28 from column 80 goes on at column 1 of the next row",
       {5, 80}, "\x1c", No, Kept, {}, {6, 1}},
      {"code 28 from column 80 of row 24 does nothing",
       {24, 80}, "\x1c", No, Kept, {}, {24, 80}},
      {"code 28 from column 80 of row 25 does nothing",
       {25, 80}, "\x1c", No, Kept, {}, {25, 80}},
      {"code 29 moves left",
       {5, 5}, "\x1d", No, Kept, {}, {5, 4}},
      {"code 29 from column 1 goes on at column 80 of the row above",
       {5, 1}, "\x1d", No, Kept, {}, {4, 80}},
      {"code 29 from column 1 of row 1 does nothing",
       {1, 1}, "\x1d", No, Kept, {}, {1, 1}},
      {"code 30 moves up",
       {5, 5}, "\x1e", No, Kept, {}, {4, 5}},
      {"code 30 on row 1 does nothing",
       {1, 5}, "\x1e", No, Kept, {}, {1, 5}},
      {"code 31 moves down",
       {5, 5}, "\x1f", No, Kept, {}, {6, 5}},
      {"code 31 on row 24 does nothing",
       {24, 5}, "\x1f", No, Kept, {}, {24, 5}},
      {"control codes count in the length that must fit the row",
       {6, 75}, "ab\a\a\a\a\a", No, Kept, {{7, 1, "ab"}}, {7, 3}, 5},
      {"a line end at the pending wrap of row 24 scrolls only once",
       {24, 1}, eighty, Yes, ScrolledUp, {{23, 1, eighty}}, {24, 1}},
      {"code 10 at the pending wrap leaves no empty row",
       {5, 1}, eighty + "\nB", No, Kept, {{5, 1, eighty}, {6, 1, "B"}}, {6, 2}},
      {"code 9 at the pending wrap writes a tab of blanks on the next row",
       {5, 1}, eighty + "\t", No, Kept, {{5, 1, eighty}, {6, 1, "        "}}, {6, 9}},
      {"code 28 at the pending wrap goes on at column 1 of the next row",
       {5, 1}, eighty + "\x1c", No, Kept, {{5, 1, eighty}}, {6, 1}},
      {"code 29 at the pending wrap moves left of the visible column 80",
       {5, 1}, eighty + "\x1d", No, Kept, {{5, 1, eighty}}, {5, 79}},
      {"code 29 from column 1 of row 25 does nothing",
       {25, 1}, "\x1d", No, Kept, {}, {25, 1}},
      {"code 30 on row 25 does nothing",
       {25, 5}, "\x1e", No, Kept, {}, {25, 5}},
      {"code 31 on row 25 does nothing",
       {25, 5}, "\x1f", No, Kept, {}, {25, 5}},
      {"codes outside the control table are written as glyphs",
       {5, 5}, "\x00\x01\x08\x1b\xcd"s, No, Kept, {{5, 5, "\x00\x01\x08\x1b\xcd"s}}, {5, 10}},
  };
  // clang-format on
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Console console = LetteredConsole();
    SetCursor(console, {.row = c.cursor.row, .column = c.cursor.column});
    // The text must go in one call, because the fit is judged on its whole length. Printed on its
    // own from column 75, "ab" would stay on row 6, and the bells after it would no longer push it
    // to row 7.
    PrintText(console, c.text, c.lineEnd);

    const Console expected = ExpectedScreen(c);
    // All rows are compared, row 25 included, so a stray write or a wrong scroll far from the
    // cursor is found as well.
    for (int row = 1; row <= consoleRows; ++row) {
      EXPECT_EQ(RowCodes(console, row), RowCodes(expected, row)) << "codes of row " << row;
      EXPECT_EQ(RowAttributes(console, row), RowAttributes(expected, row))
          << "attributes of row " << row;
    }
    EXPECT_EQ(console.cursorRow, c.cursorAfter.row);
    EXPECT_EQ(console.cursorColumn, c.cursorAfter.column);
    EXPECT_EQ(console.bells, c.bells);
  }
}

// The pending wrap is part of the console's state and outlives the call that caused it. The second
// call, not the first, moves to row 4.
TEST(PrintText, WritesAfterAPendingWrapOnTheNextRow) {
  Console console = LetteredConsole();
  SetCursor(console, {.row = 3, .column = 80});
  PrintText(console, "Y", LineEnd::No);
  PrintText(console, "Z", LineEnd::No);
  EXPECT_EQ(console.At(3, 80).code, 'Y');
  EXPECT_EQ(console.At(4, 1).code, 'Z');
  // Still the letter of row 4, so the wrap neither cleared the new row nor scrolled the screen.
  EXPECT_EQ(console.At(4, 2).code, 'd');
  EXPECT_EQ(console.cursorRow, 4);
  EXPECT_EQ(console.cursorColumn, 2);
}

TEST(Console, StartsHomedAndHiddenInLightGreyOnBlackWithTheInitialPalette) {
  const Console console;
  EXPECT_EQ(console.cursorRow, 1);
  EXPECT_EQ(console.cursorColumn, 1);
  EXPECT_FALSE(console.cursorVisible);
  EXPECT_EQ(console.cursorStart, 7);
  EXPECT_EQ(console.cursorStop, 7);
  EXPECT_EQ(int{CurrentAttribute(console)}, 0x07);
  // The index is the attribute and the value its colour: attribute 6 starts with colour 20, and
  // attributes 8 to 15 with 56 to 63.
  const std::array<std::uint8_t, 16> palette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(console.palette, palette);
}

TEST(SetCursor, MovesAndShapesTheCursor) {
  // Each case gives only some settings and lists the complete cursor state afterwards, so a
  // setting that wrongly touches another one fails as well.
  const struct {
    const char* name;
    CursorSettings settings;
    int row, column;
    bool visible;
    int start, stop;
  } cases[] = {
      {"row 25 is a row like any other", {.row = 25}, 25, 8, false, 7, 7},
      {"an omitted row keeps its value", {.column = 80}, 5, 80, false, 7, 7},
      {"an omitted column keeps its value", {.row = 1}, 1, 8, false, 7, 7},
      {"visible", {.visible = 1}, 5, 8, true, 7, 7},
      {"start without stop sets both", {.start = 31}, 5, 8, false, 31, 31},
      {"start and stop", {.start = 1, .stop = 31}, 5, 8, false, 1, 31},
      {"start may lie below stop", {.start = 12, .stop = 0}, 5, 8, false, 12, 0},
      {"everything at once",
       {.row = 2, .column = 3, .visible = 1, .start = 0, .stop = 0},
       2,
       3,
       true,
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    // Moves away from the start-up place 1,1, so that an omitted row or column that is kept can be
    // told from one that is reset.
    SetCursor(console, {.row = 5, .column = 8});
    SetCursor(console, c.settings);
    EXPECT_EQ(console.cursorRow, c.row);
    EXPECT_EQ(console.cursorColumn, c.column);
    EXPECT_EQ(console.cursorVisible, c.visible);
    EXPECT_EQ(console.cursorStart, c.start);
    EXPECT_EQ(console.cursorStop, c.stop);
  }
}

TEST(SetCursor, HidesTheCursorAgain) {
  Console console;
  SetCursor(console, {.visible = 1});
  // An explicit 0 has to count as given. If it were treated like an omitted setting, the cursor
  // would stay visible.
  SetCursor(console, {.visible = 0});
  EXPECT_FALSE(console.cursorVisible);
}

// The cases that mix good and bad values need all arguments checked before any is stored: with row
// 2 and column 81, the row must not move either. Column 81 is refused here although writing may
// leave the cursor there.
TEST(ConsoleFailure, RaisesIllegalFunctionCallAndChangesNothing) {
  const struct {
    const char* name;
    std::function<void(Console&)> action;
    // Set only for the last case, whose attribute 1 and colour 15 are within range, so the fixed
    // palette is the only reason left to refuse.
    bool fixedPalette = false;
  } cases[] = {
      {"cursor row 0", [](Console& c) { SetCursor(c, {.row = 0}); }},
      {"cursor row 26", [](Console& c) { SetCursor(c, {.row = 26}); }},
      {"cursor column 0", [](Console& c) { SetCursor(c, {.column = 0}); }},
      {"cursor column 81", [](Console& c) { SetCursor(c, {.column = 81}); }},
      {"visibility 2", [](Console& c) { SetCursor(c, {.visible = 2}); }},
      {"visibility -1", [](Console& c) { SetCursor(c, {.visible = -1}); }},
      {"start line 32", [](Console& c) { SetCursor(c, {.start = 32}); }},
      {"start line -1", [](Console& c) { SetCursor(c, {.start = -1}); }},
      {"stop line 32", [](Console& c) { SetCursor(c, {.start = 0, .stop = 32}); }},
      {"stop line without start line", [](Console& c) { SetCursor(c, {.stop = 5}); }},
      {"good row with a bad column", [](Console& c) { SetCursor(c, {.row = 2, .column = 81}); }},
      {"good place with a bad shape",
       [](Console& c) { SetCursor(c, {.row = 2, .column = 3, .visible = 1, .stop = 4}); }},
      {"no colour at all", [](Console& c) { SetColors(c, {}); }},
      {"foreground 32", [](Console& c) { SetColors(c, {.foreground = 32}); }},
      {"foreground -1", [](Console& c) { SetColors(c, {.foreground = -1}); }},
      {"background 16", [](Console& c) { SetColors(c, {.background = 16}); }},
      {"background -1", [](Console& c) { SetColors(c, {.background = -1}); }},
      {"good foreground with a bad background",
       [](Console& c) { SetColors(c, {.foreground = 1, .background = 16}); }},
      {"palette attribute 16", [](Console& c) { SetPalette(c, 16, 1); }},
      {"palette attribute -1", [](Console& c) { SetPalette(c, -1, 1); }},
      {"palette colour 64", [](Console& c) { SetPalette(c, 1, 64); }},
      {"palette colour -2", [](Console& c) { SetPalette(c, 1, -2); }},
      {"palette of a console that cannot change it", [](Console& c) { SetPalette(c, 1, 15); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Console console = LetteredConsole();
    // Every setting gets a value other than its start-up one, so an action that resets something
    // before it raises is caught, not just one that stores a new value.
    SetCursor(console, {.row = 12, .column = 40, .visible = 1, .start = 3, .stop = 9});
    SetColors(console, {.foreground = 5, .background = 6});
    PrintText(console, "x", LineEnd::No);
    console.paletteChangeable = !c.fixedPalette;
    // The copy is taken after `paletteChangeable` is set; taken earlier, the two records would
    // differ in the last case without any fault of the action.
    const Console before = console;
    EXPECT_EQ(RaisedCode([&] { c.action(console); }), ErrorCode::IllegalFunctionCall);
    EXPECT_TRUE(SameConsole(before, console));
  }
}

// The attribute is the foreground's low four bits, plus 16 times the background's low three bits,
// plus 0x80 when the foreground is 16 or more. Foreground 20 on background 9 gives 4 + 16 + 0x80,
// which is 0x94.
TEST(SetColors, MapsBlinkAndBrightBackground) {
  const struct {
    const char* name;
    int foreground, background;
    std::uint8_t attribute;
  } cases[] = {
      {"the start-up colours", 7, 0, 0x07},
      {"foreground 1 on background 2", 1, 2, 0x21},
      {"foreground 15 on background 7", 15, 7, 0x7F},
      {"foreground 16 blinks as 0", 16, 0, 0x80},
      {"foreground 20 blinks as 4, background 9 is 1", 20, 9, 0x94},
      {"foreground 31 blinks as 15, background 15 is 7", 31, 15, 0xFF},
      {"background 8 is 0", 3, 8, 0x03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    SetColors(console, {.foreground = c.foreground, .background = c.background});
    EXPECT_EQ(int{CurrentAttribute(console)}, int{c.attribute});
    PrintText(console, "x", LineEnd::No);
    // The written cell is checked too, so the computed attribute and the one that writing uses
    // cannot drift apart.
    EXPECT_EQ(int{console.At(1, 1).attribute}, int{c.attribute});
  }
}

TEST(SetColors, KeepsTheOmittedColourAndTheCellsOnScreen) {
  Console console;
  PrintText(console, "old", LineEnd::No);
  SetColors(console, {.foreground = 5, .background = 6});
  // Only the background is given, so foreground 5 must survive; the next call checks the same the
  // other way round.
  SetColors(console, {.background = 3});
  EXPECT_EQ(console.foreground, 5);
  SetColors(console, {.foreground = 2});
  EXPECT_EQ(console.background, 3);
  // The text was written before any colour was set, and a colour change applies only to later
  // writes.
  EXPECT_EQ(int{console.At(1, 1).attribute}, 0x07);
}

TEST(ClearScreen, BlanksEveryRowInTheCurrentColoursAndHomesTheCursor) {
  Console console = LetteredConsole();
  // The far corner shows that the cursor is really homed. Setting the colours before the clear
  // matters, because the blanks take them: 1 on 2 gives 0x21.
  SetCursor(console, {.row = 25, .column = 80});
  SetColors(console, {.foreground = 1, .background = 2});
  ClearScreen(console);
  for (int row = 1; row <= consoleRows; ++row) {
    SCOPED_TRACE(row);
    for (int column = 1; column <= consoleColumns; ++column) {
      // Row 25 is blanked too, unlike with code 12 in printed text. The assertion ends the test at
      // the first wrong cell, which spares a message for each of the others.
      ASSERT_EQ(console.At(row, column), (Cell{' ', 0x21})) << "column " << column;
    }
  }
  EXPECT_EQ(console.cursorRow, 1);
  EXPECT_EQ(console.cursorColumn, 1);
}

TEST(SetPalette, SetsOneEntryAndLeavesTheCells) {
  Console console = LetteredConsole();
  SetPalette(console, 3, 40);
  // Comparing with a whole expected console also proves that the other entries, the cursor and the
  // cells stay as they were; a cell holds an attribute, not the colour that the palette gives it.
  Console expected = LetteredConsole();
  expected.palette[3] = 40;
  EXPECT_TRUE(SameConsole(expected, console));
}

TEST(SetPalette, ColourMinusOneChangesNothing) {
  Console console = LetteredConsole();
  const Console before = console;
  // -1 is accepted as "leave this entry alone" and raises nothing, whereas -2 is an illegal
  // function call.
  SetPalette(console, 3, -1);
  EXPECT_TRUE(SameConsole(before, console));
}

TEST(Beep, RingsOnceForEachCall) {
  Console console;
  Beep(console);
  Beep(console);
  // The console counts its bells, so two calls add up instead of merging into one. Code 7 in
  // printed text raises the same count.
  EXPECT_EQ(console.bells, 2u);
}

}  // namespace
