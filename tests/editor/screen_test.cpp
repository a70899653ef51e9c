// Drawing the editor screen: title bar, status line, text window and centred texts.
#include "editor/screen.hpp"

#include <gtest/gtest.h>

#include "console/cp437.hpp"
#include "console/text.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_text.hpp"

namespace {

// A drawn frame over a work file that holds the given lines, ready for DrawTextWindow. `fake` has
// to stay declared before `workFile`, which is initialised from its files. The top and bottom
// lines keep their defaults, so a test that scrolls sets both itself.
struct WindowFixture {
  FakePlatform fake;
  Console console;
  EditorState state;
  WorkFile workFile{fake.files};

  explicit WindowFixture(const std::vector<std::string>& lines) {
    ResetWorkFile(workFile);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Records count from 1, the vector from 0.
      WriteRecord(workFile, static_cast<int>(i) + 1, lines[i]);
    }
    state.lineCount = static_cast<std::int16_t>(lines.size());
    DrawFrame(console, state, "notice");
  }
};

}  // namespace

TEST(TitleBar, CentresTheNameWithTiesRoundedToEven) {
  struct Case {
    std::string name;
    // Dashes on each side of the name. Two corners and two blanks take 4 of the 80 columns, so 12
    // letters leave 64 dashes, 32 a side. With an odd number left, `before` is the rounded half
    // and `after` the rest: 13 letters leave 63, split 32 and 31.
    int before;
    int after;
  };
  const Case cases[] = {
      {"untitled.txt", 32, 32},
      {std::string(11, 'a'), 32, 33},  // 32.5 rounds to 32
      {std::string(13, 'a'), 32, 31},  // 31.5 rounds to 32
      {"a", 38, 37},
      {std::string(76, 'a'), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bar = TitleBar(c.name);
    ASSERT_EQ(bar.size(), 80u);
    const std::string expected = std::string("╓"_cp) + RepeatChar(c.before, "─"_cp) + " " + c.name +
                                 " " + RepeatChar(c.after, "─"_cp) + std::string("╖"_cp);
    EXPECT_EQ(bar, expected);
  }
}

TEST(TitleBar, ShortensALongNameSoThatItsEndStaysVisible) {
  // 76 characters still fit without a dash, so 77 is the shortest name that must be cut.
  for (const int length : {77, 78, 200, 32767}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(static_cast<std::size_t>(length) - 8, 'd') + "/end.txt";
    const std::string bar = TitleBar(name);
    ASSERT_EQ(bar.size(), 80u);
    EXPECT_EQ(bar.substr(1, 4), " ...");
    // The last nine columns: seven characters of the name, the blank and the corner.
    EXPECT_EQ(bar.substr(71, 9), "end.txt " + std::string("╖"_cp));
  }
}

TEST(CenterText, StartsAtTheRoundedColumnAndHidesTheCursor) {
  struct Case {
    int length;
    int column;
  };
  // The column is 40 minus half the length, ties going to the even number: 29 gives 25.5 and so
  // 26, while 3 gives 38.5 and so 38. 78 is the longest text that still starts at column 1.
  for (const Case c : {Case{24, 28}, Case{29, 26}, Case{2, 39}, Case{3, 38}, Case{78, 1}}) {
    SCOPED_TRACE(c.length);
    Console console;
    // Turned on first, so that finding it off afterwards proves the call hid it.
    console.cursorVisible = true;
    CenterText(console, 10, std::string(static_cast<std::size_t>(c.length), 'x'));
    // A text starting at column 1 has no cell in front of it to look at.
    if (c.column > 1) {
      EXPECT_EQ(console.At(10, c.column - 1).code, ' ');
    }
    EXPECT_EQ(console.At(10, c.column).code, 'x');
    EXPECT_EQ(console.At(10, c.column + c.length - 1).code, 'x');
    EXPECT_FALSE(console.cursorVisible);
    EXPECT_EQ(console.cursorRow, 11);
    EXPECT_EQ(console.cursorColumn, 1);
  }
}

TEST(CenterText, FailsForTextsTooLongToCentre) {
  Console console;
  // Compared at the end to show that the refused text left cells and cursor as they were.
  const Console before = console;
  try {
    CenterText(console, 10, std::string(longestCentredText + 1, 'x'));
    ADD_FAILURE() << "79 characters centre at column 0";
  } catch (const Error& error) {
    EXPECT_EQ(error.code, ErrorCode::IllegalFunctionCall);
  }
  EXPECT_EQ(console, before);
}

TEST(DrawStatusLine, LongerNumbersAreCoveredByTheBlankAfterEach) {
  FakePlatform fake;
  Console console;
  EditorState state;
  DrawFrame(console, state, "");
  // Five digits reach right up to the Column label, which keeps its place whatever the number's
  // length.
  state.cursorLine = 12345;
  state.cursorColumn = 79;
  state.insertMode = 1;
  state.lineSpacing = 2;
  DrawStatusLine(console, state, fake.platform);
  EXPECT_EQ(ScreenRow(console, 2),
            "║Line: 12345Column: 79 Cursor: Insert        Double   Today's Date: 12-23-2026 ║");
  // One digit fewer on the next key: the trailing blank wipes the old last digit.
  state.cursorLine = 1234;
  state.cursorColumn = 9;
  // The mode's name is padded to 14 columns, so Insert and Overstrike each wipe the other and
  // Double does not move.
  state.insertMode = 0;
  DrawStatusLine(console, state, fake.platform);
  EXPECT_EQ(ScreenRow(console, 2),
            "║Line: 1234 Column: 9  Cursor: Overstrike    Double   Today's Date: 12-23-2026 ║");
}

// The window is rows 4 to 22 and columns 1 to 79. Three lines fill rows 4 to 6, the marker takes
// row 7, and the rows left over must be blanked.
TEST(DrawTextWindow, ShowsLinesThenTheEndOfFileMarkerThenBlankRows) {
  WindowFixture fixture({"one", "two", std::string(79, 'x')});
  DrawTextWindow(fixture.console, fixture.state, fixture.workFile);
  EXPECT_EQ(ScreenRow(fixture.console, 4), "one" + Repeat(" ", 76) + "║");
  EXPECT_EQ(ScreenRow(fixture.console, 5), "two" + Repeat(" ", 76) + "║");
  // A full line leaves the border in column 80.
  EXPECT_EQ(ScreenRow(fixture.console, 6), Repeat("x", 79) + "║");
  // The marker is 19 characters wide, which leaves 30 blanks on either side within the 79 columns.
  EXPECT_EQ(ScreenRow(fixture.console, 7),
            Repeat(" ", 30) + "░▒▓█End of File█▓▒░" + Repeat(" ", 30) + "║");
  for (int row = 8; row <= 22; ++row)
    EXPECT_EQ(ScreenRow(fixture.console, row), Repeat(" ", 79) + "║");
  EXPECT_EQ(fixture.console.cursorRow, 23);
  EXPECT_EQ(fixture.console.cursorColumn, 1);
}

TEST(DrawTextWindow, NoMarkerWhenTheDocumentEndsBelowTheWindow) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i)
    lines.push_back("line " + std::to_string(i));
  WindowFixture fixture(lines);
  fixture.state.topLine = 3;
  fixture.state.bottomLine = 21;
  DrawTextWindow(fixture.console, fixture.state, fixture.workFile);
  EXPECT_EQ(ScreenRow(fixture.console, 4).substr(0, 7), "line 3 ");
  EXPECT_EQ(ScreenRow(fixture.console, 22).substr(0, 8), "line 21 ");
  for (int row = 4; row <= 22; ++row) {
    EXPECT_EQ(Count(ScreenRow(fixture.console, row), "End of File"), 0);
  }
}

TEST(DrawTextWindow, ControlCodesInALineShowTheirGlyphs) {
  // A bell rings no bell, a line feed, tab or form feed moves nothing: the frame and the rows
  // below stay whole.
  WindowFixture fixture({std::string("a\x07"
                                     "b\x01\x7F\x0A\x09\x0C\x0D"
                                     "c",
                                     10),
                         "next"});
  // Taken after the frame is drawn, so only bells from the text window would count. The literal
  // above is split because a hex escape would otherwise swallow the letter b or c behind it.
  const std::uint32_t bells = fixture.console.bells;
  DrawTextWindow(fixture.console, fixture.state, fixture.workFile);
  EXPECT_EQ(fixture.console.bells, bells);
  EXPECT_EQ(ScreenRow(fixture.console, 4), "a•b☺⌂◙○♀♪c" + std::string(69, ' ') + "║");
  EXPECT_EQ(ScreenRow(fixture.console, 5).substr(0, 4), "next");
}

TEST(PlaceCursor, ShowsTheShapeOfTheTypingMode) {
  Console console;
  EditorState state;
  // Window row 1 is screen row 4, so 19 is the window's last row, 22.
  state.windowRow = 19;
  state.cursorColumn = 79;
  PlaceCursor(console, state);
  EXPECT_EQ((std::vector<int>{console.cursorRow, console.cursorColumn, console.cursorStart,
                              console.cursorStop}),
            (std::vector<int>{22, 79, 1, 31}));
  EXPECT_TRUE(console.cursorVisible);
  state.insertMode = 1;
  PlaceCursor(console, state);
  EXPECT_EQ(console.cursorStart, 31);
  EXPECT_EQ(console.cursorStop, 31);
}
