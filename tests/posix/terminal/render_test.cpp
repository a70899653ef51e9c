// The frame renderer: what it sends, checked byte for byte and through a small terminal model.
#include "posix/terminal/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "support/host_records.hpp"
#include "support/sgr.hpp"

namespace {

// These two private-mode sequences, eight bytes each, open and close a synchronized update, during
// which a terminal that supports it holds back drawing. MiniTerminal::Sequence spells out the same
// two modes, so both places have to change together.
constexpr std::string_view begin = "\x1b[?2026h";
constexpr std::string_view end = "\x1b[?2026l";

std::string Framed(std::string_view body) {
  return std::string(begin) + std::string(body) + std::string(end);
}

// Colours of cells the terminal draws in its own default colours, which no palette colour is.
constexpr std::uint32_t defaultColour = 0xFF000000;

// Just enough of a terminal to follow what RenderFrame sends in true colour. Anything else, a
// raw control byte, or a glyph written while a wrap is pending fails the test.
struct MiniTerminal {
  // Row by row from the top left, so the 1-based position (row, column) is at (row - 1) * 80 +
  // column - 1: row 2, column 5 is cell 84.
  std::array<ShownCell, consoleRows * consoleColumns> cells{};
  // The cells written by the last Feed.
  std::vector<int> written;
  // Counted from 1, as in CSI H. The cursor, colours and blink stay as they are from one Feed to
  // the next, as on a real terminal, which is why a later frame may leave out a move or a colour
  // that still holds.
  int row = 1;
  int column = 1;
  // Set once column 80 has been written. The column then stays at 80 instead of moving on, and
  // here only CSI H ends this state.
  bool wrapPending = false;
  bool cursorVisible = true;
  // The cursor shape as the tail of its sequence, "4 q" or "2 q", empty until one arrives.
  std::string shape;
  int bells = 0;
  bool synchronized = false;
  std::uint32_t foreground = defaultColour;
  std::uint32_t background = defaultColour;
  bool blink = false;

  void Feed(std::string_view bytes) {
    written.clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
      // Read as unsigned, since with a signed char the bytes of a multi-byte glyph would be
      // negative and count as control bytes.
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1B) {
        at = Sequence(bytes, at);
      } else if (byte == '\a') {
        ++bells;
        ++at;
      } else if (byte < 0x20 || byte == 0x7F) {
        ADD_FAILURE() << "raw control byte " << int{byte} << " at " << at;
        ++at;
      } else {
        at = Glyph(bytes, at);
      }
    }
    EXPECT_FALSE(synchronized) << "frame left synchronized update on";
  }

  // Handles the escape sequence starting at the given index and returns the index after it. After
  // a malformed one it still returns a larger index, so the loop in Feed moves on and ends.
  std::size_t Sequence(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      ADD_FAILURE() << "ESC without CSI at " << at;
      return at + 1;
    }
    std::size_t finalAt = at + 2;
    // Parameter bytes and intermediate bytes both fall in this range. The space in "4 q" is an
    // intermediate byte, so it lands in the parameters and the command is 'q'.
    while (finalAt < bytes.size() && bytes[finalAt] >= 0x20 && bytes[finalAt] <= 0x3F)
      ++finalAt;
    if (finalAt >= bytes.size()) {
      ADD_FAILURE() << "unfinished CSI at " << at;
      return finalAt;
    }
    const std::string parameters(bytes.substr(at + 2, finalAt - at - 2));
    const char command = bytes[finalAt];
    const std::string sequence = parameters + command;
    if (sequence == "?2026h") {
      EXPECT_FALSE(synchronized);
      synchronized = true;
    } else if (sequence == "?2026l") {
      EXPECT_TRUE(synchronized);
      synchronized = false;
    } else if (sequence == "?25h" || sequence == "?25l") {
      cursorVisible = command == 'h';
    } else if (sequence == "2J") {
      // Erasing fills with the colours in force and leaves the cursor where it is. As the renderer
      // resets the colours first, a cell it then forgets to paint keeps defaultColour and cannot
      // match any palette colour in ExpectShowsConsole.
      cells.fill(ShownCell{U' ', foreground, background, false});
    } else if (sequence == "4 q" || sequence == "2 q") {
      shape = sequence;
    } else if (command == 'H') {
      // Either number may be left out: "10;40" is row 10, column 40, "10" is row 10, column 1, and
      // nothing at all is the top left corner.
      const auto separator = parameters.find(';');
      row = Number(parameters.substr(0, separator));
      column = separator == std::string::npos ? 1 : Number(parameters.substr(separator + 1));
      wrapPending = false;
    } else if (std::string_view("ABCDGd").find(command) != std::string_view::npos) {
      // Relative moves are sent only where the terminal's cursor is known, never after column 80.
      EXPECT_FALSE(wrapPending) << "relative move while a wrap is pending";
      // A count left out is 1, so CSI C moves one column right. For G and d the number is a
      // position and not a distance, and the other coordinate stays as it was.
      const int count = Number(parameters);
      switch (command) {
        case 'A':
          row -= count;
          break;
        case 'B':
          row += count;
          break;
        case 'C':
          column += count;
          break;
        case 'D':
          column -= count;
          break;
        case 'G':
          column = count;
          break;
        default:
          row = count;
          break;
      }
      // A real terminal stops at the edge of the screen, while this model would go on counting, so
      // the two would disagree about every later relative move.
      EXPECT_TRUE(row >= 1 && row <= consoleRows && column >= 1 && column <= consoleColumns)
          << "moved off the screen with CSI " << sequence;
    } else if (command == 'm') {
      SelectGraphicRendition(parameters);
    } else {
      ADD_FAILURE() << "unexpected sequence CSI " << sequence;
    }
    return finalAt + 1;
  }

  // A CSI parameter, 1 when left out.
  static int Number(const std::string& parameter) {
    return parameter.empty() ? 1 : std::stoi(parameter);
  }

  void SelectGraphicRendition(const std::string& parameters) {
    std::vector<int> numbers;
    std::size_t from = 0;
    // The comparison includes the end so that an empty list still gives one number: "" yields a
    // single 0, which is a reset, just as CSI m is on a terminal.
    while (from <= parameters.size()) {
      const auto to = std::min(parameters.find(';', from), parameters.size());
      numbers.push_back(to == from ? 0 : std::stoi(parameters.substr(from, to - from)));
      from = to + 1;
    }
    for (std::size_t index = 0; index < numbers.size(); ++index) {
      const int number = numbers[index];
      if (number == 0) {
        foreground = background = defaultColour;
        blink = false;
      } else if (number == 5 || number == 25) {
        blink = number == 5;
      } else if ((number == 38 || number == 48) && index + 4 < numbers.size() &&
                 numbers[index + 1] == 2) {
        // Packs the three levels as 0xRRGGBB, the form PaletteRgb returns: 170, 85, 0 becomes
        // 0xAA5500.
        const auto rgb = static_cast<std::uint32_t>(numbers[index + 2] << 16 |
                                                    numbers[index + 3] << 8 | numbers[index + 4]);
        (number == 38 ? foreground : background) = rgb;
        // Steps over the 2 and the three levels, and the loop's own increment moves to the next
        // attribute. In 38;2;255;255;85;48;2;0;0;170 the index goes from 0 to 4 and then to 5,
        // where the 48 is.
        index += 4;
      } else {
        // The codes of the other colour depths end up here too, so only true colour frames can be
        // fed to this model. The tests of other depths search the bytes instead.
        ADD_FAILURE() << "unexpected SGR parameters " << parameters;
        return;
      }
    }
  }

  // Decodes one UTF-8 character, stores it at the cursor in the current colours and returns the
  // index after it. Each glyph takes exactly one cell.
  std::size_t Glyph(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 96 91 gives 2, then 0x96, then 0x2591, the light shade that code 0xB0 stands
    // for.
    char32_t glyph = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index) {
      glyph = glyph << 6 | (static_cast<unsigned char>(bytes[at + index]) & 0x3F);
    }
    EXPECT_FALSE(wrapPending) << "glyph after column 80 relies on the terminal's wrap";
    const int cell = (row - 1) * consoleColumns + (column - 1);
    cells[static_cast<std::size_t>(cell)] = ShownCell{glyph, foreground, background, blink};
    written.push_back(cell);
    if (column == consoleColumns) {
      wrapPending = true;
    } else {
      ++column;
    }
    return at + length;
  }
};

// Works out a cell from the console alone. Bits 0 to 3 of the attribute pick the foreground from
// the palette, bits 4 to 6 the background, and bit 7 is blink: 0x1E is entry 14 on entry 1, and
// 0x87 is entry 7 on entry 0, blinking.
ShownCell Expected(const Console& console, int row, int column) {
  const Cell& cell = console.At(row, column);
  return {cp437Glyphs[cell.code], PaletteRgb(console.palette[cell.attribute & 0x0F]),
          PaletteRgb(console.palette[cell.attribute >> 4 & 0x07]), (cell.attribute & 0x80) != 0};
}

// The terminal shows what the console holds: every cell, the cursor and its shape.
void ExpectShowsConsole(const MiniTerminal& terminal, const Console& console) {
  for (int row = 1; row <= consoleRows; ++row) {
    for (int column = 1; column <= consoleColumns; ++column) {
      const ShownCell& shown =
          terminal.cells[static_cast<std::size_t>((row - 1) * consoleColumns + (column - 1))];
      const ShownCell wanted = Expected(console, row, column);
      // Stops at the first wrong cell, as one misplaced move could otherwise report up to 2000 of
      // them. A fatal assertion leaves only this function, so a caller that loops has to check
      // HasFatalFailure itself.
      ASSERT_EQ(shown, wanted) << "row " << row << " column " << column;
    }
  }
  ASSERT_EQ(terminal.cursorVisible, console.cursorVisible);
  // The position counts only while the cursor can be seen, because the renderer need not move a
  // hidden one.
  if (console.cursorVisible) {
    EXPECT_EQ(terminal.row, console.cursorRow);
    // The console's cursor reaches column 81 after a character in column 80, and the terminal
    // shows it on column 80.
    EXPECT_EQ(terminal.column, std::min(console.cursorColumn, consoleColumns));
  }
  EXPECT_EQ(terminal.shape, console.cursorStart > (bottomCursorLine + 1) / 2 ? "4 q" : "2 q");
}

// A console already shown once on a terminal.
class RenderFrameTest : public testing::Test {
 protected:
  // Sends the first, full frame before each test, so that what a test renders next holds only its
  // own changes.
  void SetUp() override { Render(); }

  // Renders a frame, checks its framing, feeds it to the model and returns the bytes for exact
  // comparison.
  std::string Render(ColourDepth depth = ColourDepth::TrueColour) {
    std::string bytes = RenderFrame(shown, console, depth);
    // Only a frame too large to arrive in one piece needs holding back.
    const bool framed = bytes.starts_with(begin) && bytes.ends_with(end);
    // The margin of 32 bytes leaves a band just above the limit in which a frame may come with or
    // without the framing.
    if (bytes.size() > smallFrameBytes + 32) {
      EXPECT_TRUE(framed) << bytes;
    }
    // A frame is framed from its first byte to its last or not at all. A begin further in, or one
    // without its end at the close, fails here.
    if (!framed) {
      EXPECT_EQ(bytes.find(begin), std::string::npos) << bytes;
    }
    terminal.Feed(bytes);
    return bytes;
  }

  Console console;
  // RenderFrame's record of what the terminal shows, which it compares with the console and brings
  // up to date. It must describe the same terminal as the model below: a test that replaces one
  // has to reset the other.
  TerminalScreen shown;
  MiniTerminal terminal;
};

TEST_F(RenderFrameTest, FirstFrameClearsAndPaintsEveryCell) {
  // Forgets the frame sent by SetUp, so the next one is a first frame again.
  shown = TerminalScreen{};
  // The last cell of the screen, where writing the glyph leaves a wrap pending in the bottom row.
  console.At(25, 80) = {201, 0x1E};
  const std::string bytes = Render();
  EXPECT_TRUE(bytes.starts_with(std::string(begin) + "\x1b[?25l\x1b[0m\x1b[2J\x1b[2 q")) << bytes;
  // This counts writes, not distinct cells. Since the clear left every cell in colours that match
  // no palette entry, 2000 writes and a correct screen together mean that each cell was written
  // exactly once.
  EXPECT_EQ(terminal.written.size(), 2000u);
  ExpectShowsConsole(terminal, console);
}

// A window one row short shows rows 1 to 24; the notice line takes row 24's place while that row
// is blank, as it is on the editor screen, and nothing ever reaches the window's missing row 25.
TEST_F(RenderFrameTest, AWindowOfTwentyFourRowsShowsTheNoticeOnRow24) {
  shown = TerminalScreen{};
  console.At(23, 1).code = 'K';
  console.At(25, 30).code = 'N';
  console.cursorRow = 25;
  console.cursorVisible = true;
  // Calls RenderFrame directly, as Render has no parameter for the height of the window.
  terminal.Feed(RenderFrame(shown, console, ColourDepth::TrueColour, shortestWindow));
  const auto at = [&](int row, int column) {
    return terminal.cells[static_cast<std::size_t>((row - 1) * consoleColumns + column - 1)].glyph;
  };
  EXPECT_EQ(at(23, 1), U'K');
  EXPECT_EQ(at(24, 30), U'N');
  const auto row25Written = [&] {
    // Cells are numbered from 0, so with 24 rows of 80 columns the first cell of row 25 is 1920.
    return std::any_of(terminal.written.begin(), terminal.written.end(),
                       [](int cell) { return cell >= shortestWindow * consoleColumns; });
  };
  EXPECT_FALSE(row25Written()) << "row 25 is never written";
  EXPECT_FALSE(terminal.cursorVisible) << "a cursor on the missing row is hidden";
  // Something drawn on row 24 is shown there instead, and the notice again once it is gone.
  console.At(24, 30).code = 'B';
  terminal.Feed(RenderFrame(shown, console, ColourDepth::TrueColour, shortestWindow));
  EXPECT_EQ(at(24, 30), U'B');
  console.At(24, 30).code = ' ';
  terminal.Feed(RenderFrame(shown, console, ColourDepth::TrueColour, shortestWindow));
  EXPECT_EQ(at(24, 30), U'N');
  EXPECT_FALSE(row25Written());
}

TEST_F(RenderFrameTest, NothingChangedSendsNothing) {
  EXPECT_EQ(Render(), "");
  // Nothing a terminal shows: a hidden cursor moving, a blank of code 0 replacing code 32, an
  // attribute replaced by another of the same colours, a palette entry no cell uses.
  console.cursorRow = 12;
  console.cursorColumn = 81;
  console.At(3, 3).code = 0;
  // Entry 9 now has the colour of entry 7, so attribute 0x09 below looks the same as the 0x07 it
  // replaces.
  console.palette[9] = console.palette[7];
  console.At(4, 4).attribute = 0x09;
  console.palette[12] = 5;
  EXPECT_EQ(Render(), "");
}

TEST_F(RenderFrameTest, OneChangedCellSendsThatCellOnly) {
  console.At(10, 40).code = 'X';
  EXPECT_EQ(Render(), "\x1b[10;40HX");
  // Writing X left the terminal's cursor in column 41, right where Y goes, so neither a move nor a
  // colour is needed.
  console.At(10, 41).code = 'Y';
  EXPECT_EQ(Render(), "Y");
  // The cursor is in column 42 after Y, one short of Z. The shaded cell after Z follows on without
  // a move but needs both colours of attribute 0x1E.
  console.At(10, 43).code = 'Z';
  console.At(10, 44) = {0xB0, 0x1E};
  EXPECT_EQ(Render(), "\x1b[CZ\x1b[38;2;255;255;85;48;2;0;0;170m\xE2\x96\x91");
  ExpectShowsConsole(terminal, console);
}

TEST_F(RenderFrameTest, TypingAtTheCursorNeedsNoCursorMoves) {
  console.cursorVisible = true;
  console.cursorRow = 5;
  console.cursorColumn = 10;
  // The cursor is moved before it is shown, so it does not appear at its old place first.
  EXPECT_EQ(Render(), "\x1b[5;10H\x1b[?25h");
  console.At(5, 10).code = 'a';
  console.cursorColumn = 11;
  EXPECT_EQ(Render(), "a");
  console.cursorRow = 6;
  EXPECT_EQ(Render(), "\x1b[B");
  ExpectShowsConsole(terminal, console);
}

TEST_F(RenderFrameTest, ATypedCharacterAndItsColumnTakeFifteenBytes) {
  console.cursorVisible = true;
  console.cursorRow = 4;
  console.cursorColumn = 2;
  Render();
  console.At(2, 21).code = '2';
  console.At(4, 2).code = 'a';
  console.cursorColumn = 3;
  // Seven bytes for the move to the column display, one for the digit, six for the move back and
  // one for the letter. Writing the letter leaves the cursor in column 3, where the console has
  // it.
  EXPECT_EQ(Render(), "\x1b[2;21H2\x1b[4;2Ha");
  // Moves along a row or a column are relative when that is shorter.
  console.At(4, 3).code = 'b';
  console.At(4, 9).code = 'c';
  console.cursorColumn = 4;
  // After b the cursor is in column 4, so five to the right reaches column 9, in four bytes
  // instead of the six of CSI 4;9H. Writing c leaves it in column 10, six to the right of where it
  // belongs.
  EXPECT_EQ(Render(), "b\x1b[5Cc\x1b[6D");
  console.At(12, 4).code = 'd';
  console.cursorColumn = 5;
  EXPECT_EQ(Render(), "\x1b[8Bd\x1b[8A");
  console.At(12, 7).code = 'e';
  // Here both the row and the column differ, on the way there and on the way back, so each is one
  // absolute move.
  EXPECT_EQ(Render(), "\x1b[12;7He\x1b[4;5H");
  ExpectShowsConsole(terminal, console);
}

TEST_F(RenderFrameTest, ALargeFrameIsOneSynchronizedUpdateWithTheCursorHidden) {
  console.cursorVisible = true;
  console.cursorRow = 4;
  console.cursorColumn = 2;
  Render();
  for (int column = 1; column <= consoleColumns; ++column) {
    console.At(10, column).code = 'x';
    console.At(11, column).code = 'y';
  }
  const std::string bytes = Render();
  // Row 10 ends with a wrap pending, so row 11 starts with an absolute move instead of running on.
  // The cursor is shown again only once it is back in its place.
  EXPECT_EQ(bytes, Framed("\x1b[?25l\x1b[10H" + std::string(80, 'x') + "\x1b[11H" +
                          std::string(80, 'y') + "\x1b[4;2H\x1b[?25h"));
  ExpectShowsConsole(terminal, console);
}

TEST_F(RenderFrameTest, PendingWrapShowsTheCursorInColumn80) {
  console.cursorVisible = true;
  console.cursorRow = 7;
  console.cursorColumn = 80;
  console.At(7, 80).code = 'e';
  console.cursorColumn = 81;
  // The second move to the same place is needed: writing e left a wrap pending, and addressing
  // column 80 ends it, so later relative moves start from a known position.
  EXPECT_EQ(Render(), "\x1b[7;80He\x1b[7;80H\x1b[?25h");
  ExpectShowsConsole(terminal, console);
}

TEST_F(RenderFrameTest, CursorShapeAndVisibilitySentWhenTheyChange) {
  console.cursorVisible = true;
  console.cursorStart = console.cursorStop = bottomCursorLine;
  EXPECT_EQ(Render(), "\x1b[4 q\x1b[H\x1b[?25h");
  // The shape turns at the middle of the 32 scan lines: a start further down is an underline.
  console.cursorStart = 17;
  EXPECT_EQ(Render(), "");
  console.cursorStart = 16;
  EXPECT_EQ(Render(), "\x1b[2 q");
  console.cursorStart = 1;
  EXPECT_EQ(Render(), "");
  console.cursorVisible = false;
  EXPECT_EQ(Render(), "\x1b[?25l");
  ExpectShowsConsole(terminal, console);
}

TEST_F(RenderFrameTest, BlinkIsSgr5) {
  console.At(1, 1).attribute = 0x87;
  // Only blink differs from the attribute before, so the colours are not sent again. The blank is
  // rewritten although its glyph is the same, since blink is part of what a cell shows.
  EXPECT_EQ(Render(), "\x1b[H\x1b[5m ");
  console.At(1, 2).code = 'x';
  EXPECT_EQ(Render(), "\x1b[25mx");
}

TEST_F(RenderFrameTest, EachNewBeepRingsOnceUpToAFew) {
  ++console.bells;
  EXPECT_EQ(Render(), "\a");
  EXPECT_EQ(Render(), "");
  // The console's bells is a running count, so a frame rings for the increase since the frame
  // before. An increase of 50 gives three rings.
  console.bells += 2;
  EXPECT_EQ(Render(), "\a\a");
  console.bells += 50;
  EXPECT_EQ(Render(), "\a\a\a");
}

TEST_F(RenderFrameTest, PaletteChangeRepaintsExactlyTheCellsOfThatAttribute) {
  console.At(2, 5).attribute = 0x01;   // foreground attribute 1
  console.At(9, 70).attribute = 0x17;  // background attribute 1
  console.At(9, 71).attribute = 0x11;  // both
  console.At(20, 1).attribute = 0x09;  // attribute 9, which shares no bits' meaning with 1
  console.At(2, 6).attribute = 0x02;
  // Puts the new attributes on the screen first, so that the cells written by the next frame are
  // those the palette change alone affects.
  Render();
  console.palette[1] = 36;
  Render();
  std::vector<int> written = terminal.written;
  // The test is about which cells are written, not in what order.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<int>{1 * 80 + 4, 8 * 80 + 69, 8 * 80 + 70}));
  ExpectShowsConsole(terminal, console);
}

TEST_F(RenderFrameTest, DocumentBytesNeverReachTheTerminalRaw) {
  // The 2000 cells run through all 256 codes more than seven times. The cells array counts from 0,
  // unlike At.
  for (std::size_t index = 0; index < consoleRows * consoleColumns; ++index) {
    console.cells[index / consoleColumns][index % consoleColumns].code =
        static_cast<std::uint8_t>(index);
  }
  shown.valid = false;
  const std::string bytes = Render();
  ExpectShowsConsole(terminal, console);
  // Outside the sequences the renderer writes itself, no control byte remains.
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\x1b') {
      // Steps over ESC and the bracket. The inner loop then stops on the final byte, which the
      // outer loop's increment passes.
      at += 2;
      while (bytes[at] >= 0x20 && bytes[at] <= 0x3F)
        ++at;
      continue;
    }
    text += bytes[at];
  }
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    EXPECT_TRUE(code >= 0x20 && code != 0x7F) << "raw byte " << int{code};
  }
  EXPECT_NE(text.find("\xE2\x98\xBA"), std::string::npos);  // code 1 as its picture
  EXPECT_NE(text.find("\xE2\x8C\x82"), std::string::npos);  // code 127 as its picture
}

TEST_F(RenderFrameTest, ClearedTerminalIsPaintedAgain) {
  console.At(12, 12).code = '#';
  console.cursorVisible = true;
  console.cursorStart = bottomCursorLine;
  Render();
  // A fresh model has an empty screen and no cursor shape, as after the terminal was cleared
  // behind the renderer's back. Without valid set to false the renderer would find nothing changed
  // and send nothing.
  terminal = MiniTerminal{};
  shown.valid = false;
  Render();
  EXPECT_EQ(terminal.written.size(), 2000u);
  ExpectShowsConsole(terminal, console);
}

// Random changes of every kind, each followed by a frame: the terminal keeps up with the console.
TEST_F(RenderFrameTest, TerminalFollowsAnyRunOfChanges) {
  // A fixed seed makes a failure repeatable with the same standard library; the distribution may
  // draw other numbers with another one.
  std::mt19937 random(2026);
  const auto below = [&random](int limit) {
    return std::uniform_int_distribution<int>(0, limit - 1)(random);
  };
  for (int frame = 0; frame < 400; ++frame) {
    SCOPED_TRACE(frame);
    // From none to seven changes, so frames in which nothing changed occur as well.
    const int changes = below(8);
    for (int change = 0; change < changes; ++change) {
      switch (below(6)) {
        case 0:
        case 1: {
          Cell& cell = console.At(1 + below(consoleRows), 1 + below(consoleColumns));
          cell.code = static_cast<std::uint8_t>(below(256));
          if (below(2)) cell.attribute = static_cast<std::uint8_t>(below(256));
          break;
        }
        case 2: {
          const auto row = 1 + below(consoleRows);
          const Cell fill{static_cast<std::uint8_t>(below(256)),
                          static_cast<std::uint8_t>(below(256))};
          // Fills from a random column to the end of the row, which gives long runs of equal cells
          // ending in column 80.
          for (int column = 1 + below(consoleColumns); column <= consoleColumns; ++column) {
            console.At(row, column) = fill;
          }
          break;
        }
        case 3:
          console.palette[static_cast<std::size_t>(below(16))] =
              static_cast<std::uint8_t>(below(64));
          break;
        case 4:
          console.cursorRow = 1 + below(consoleRows);
          // Ranges from 1 to 81, where 81 is the place after a character in the last column.
          console.cursorColumn = 1 + below(consoleColumns + 1);
          console.cursorVisible = below(3) != 0;
          console.cursorStart = below(bottomCursorLine + 1);
          break;
        case 5:
          console.bells += static_cast<std::uint32_t>(below(2));
          break;
      }
    }
    Render();
    ExpectShowsConsole(terminal, console);
    // ExpectShowsConsole returns here even after a fatal failure. Going on would report the same
    // broken screen for the frames that follow.
    if (HasFatalFailure()) return;
  }
}

TEST(RenderFrameDepth, ColoursForEachDepth) {
  struct DepthCase {
    const char* name;
    ColourDepth depth;
    int colour;
    std::string_view sgr;
  };
  // In the 256 colours, 16 to 231 are a cube with six levels a side and 232 to 255 a ramp of
  // greys. Brown, 170, 85, 0, becomes 130 = 16 + 3 * 36 + 1 * 6, which is 175, 95, 0. Dark grey,
  // 85, becomes 240, which is level 88. With 8 colours the light ones fall back to their plain
  // counterparts, so light blue is 34 like blue.
  const DepthCase cases[] = {
      {"true colour brown", ColourDepth::TrueColour, 20, "38;2;170;85;0;48;2;170;85;0"},
      {"true colour white", ColourDepth::TrueColour, 63, "38;2;255;255;255;48;2;255;255;255"},
      {"256 brown", ColourDepth::Indexed256, 20, "38;5;130;48;5;130"},
      {"256 black", ColourDepth::Indexed256, 0, "38;5;16;48;5;16"},
      {"256 dark grey", ColourDepth::Indexed256, 56, "38;5;240;48;5;240"},
      {"256 light grey", ColourDepth::Indexed256, 7, "38;5;248;48;5;248"},
      {"256 light blue", ColourDepth::Indexed256, 57, "38;5;63;48;5;63"},
      {"256 white", ColourDepth::Indexed256, 63, "38;5;231;48;5;231"},
      {"16 black", ColourDepth::Ansi16, 0, "30;40"},
      {"16 blue", ColourDepth::Ansi16, 1, "34;44"},
      {"16 red", ColourDepth::Ansi16, 4, "31;41"},
      {"16 brown", ColourDepth::Ansi16, 20, "33;43"},
      {"16 light grey", ColourDepth::Ansi16, 7, "37;47"},
      {"16 dark grey", ColourDepth::Ansi16, 56, "90;100"},
      {"16 light cyan", ColourDepth::Ansi16, 59, "96;106"},
      {"16 white", ColourDepth::Ansi16, 63, "97;107"},
      {"8 light grey", ColourDepth::Ansi8, 7, "37;47"},
      {"8 light blue", ColourDepth::Ansi8, 57, "34;44"},
      {"8 white", ColourDepth::Ansi8, 63, "37;47"},
      {"8 brown", ColourDepth::Ansi8, 20, "33;43"},
      // Text on a background of its own colour is reversed, as dim text on a dark one is.
      {"monochrome", ColourDepth::Monochrome, 7, "7"},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    for (auto& row : console.cells)
      row.fill(Cell{'A', 0x21});
    // Attribute 0x21 takes its foreground from entry 1 and its background from entry 2. Giving
    // both the same colour checks the foreground and background codes in one sequence.
    console.palette[1] = console.palette[2] = static_cast<std::uint8_t>(c.colour);
    TerminalScreen shown;
    const std::string bytes = RenderFrame(shown, console, c.depth);
    EXPECT_NE(bytes.find("\x1b[" + std::string(c.sgr) + "mA"), std::string::npos) << bytes;
    // One colour for the whole screen: a single SGR.
    EXPECT_EQ(bytes.find("m", bytes.find("mA") + 1), std::string::npos);
  }
}

TEST(RenderFrameDepth, SixteenColourDefaultsAreExact) {
  // The console's attributes have blue in bit 0 and red in bit 2, while the terminal's codes have
  // red in bit 0 and blue in bit 2. So attribute 1 is 34 and attribute 4 is 31. Attributes 8 to 15
  // use the bright range from 90.
  const std::string_view foregrounds[] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                          "90", "94", "92", "96", "91", "95", "93", "97"};
  for (int attribute = 0; attribute < 16; ++attribute) {
    SCOPED_TRACE(attribute);
    Console console;
    console.At(1, 1).attribute = static_cast<std::uint8_t>(attribute);
    TerminalScreen shown;
    const std::string bytes = RenderFrame(shown, console, ColourDepth::Ansi16);
    EXPECT_NE(bytes.find("\x1b[" + std::string(foregrounds[attribute]) + ";40m "),
              std::string::npos)
        << bytes;
  }
}

// Without colours, text that the colours set apart from its surroundings by being dim on its
// background, as the highlighted item of a menu is, shows in reverse video, and nothing else does.
TEST(RenderFrameDepth, MonochromeReversesTextThatStandsOutLittleFromItsBackground) {
  struct Case {
    const char* name;
    // Six-bit palette colours, not attribute numbers; the loop below puts them into entries 1 and
    // 2.
    int foreground;
    int background;
    bool reversed;
  };
  const Case cases[] = {
      {"grey text on blue", 7, 1, false},
      {"red highlight on blue", 4, 1, true},
      {"light blue notice on black", 15, 0, false},
      {"red highlight on black", 4, 0, true},
      {"green text on black", 2, 0, false},
      {"white on black", 63, 0, false},
      {"blue on grey", 1, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    console.palette[1] = static_cast<std::uint8_t>(c.foreground);
    console.palette[2] = static_cast<std::uint8_t>(c.background);
    console.palette[3] = 7;
    // Plain grey on black around the cell under test, in the same row.
    for (auto& row : console.cells)
      row.fill(Cell{'A', 0x03});
    console.At(1, 2) = Cell{'B', 0x21};
    console.At(1, 3) = Cell{'C', 0x03};
    TerminalScreen shown;
    const std::string bytes = RenderFrame(shown, console, ColourDepth::Monochrome);
    // When B is reversed, reverse video goes on just before it and off again before C. Otherwise
    // the three letters follow one another with no sequence between them.
    const std::string expected = c.reversed ? "\x1b[27mA\x1b[7mB\x1b[27mC" : "\x1b[27mABC";
    EXPECT_NE(bytes.find(expected), std::string::npos) << testing::PrintToString(bytes);
    // No colour at all: only the reset, and reverse video on and off.
    const std::set<std::string> allowed = {"0", "7", "27"};
    for (const std::string& parameter : SgrParameters(bytes))
      EXPECT_TRUE(allowed.contains(parameter)) << parameter;
  }
}

// The low three bits add 0xAA to blue, green and red, and the high three add 0x55 in the same
// order. 20 is 16 + 4, so red gets 0xAA and green 0x55; 57 is 56 + 1, so all three get 0x55 and
// blue 0xAA more, 0x5555FF.
TEST(PaletteRgb, LevelsOfTheSixBitColour) {
  EXPECT_EQ(PaletteRgb(0), 0x000000u);
  EXPECT_EQ(PaletteRgb(1), 0x0000AAu);
  EXPECT_EQ(PaletteRgb(2), 0x00AA00u);
  EXPECT_EQ(PaletteRgb(4), 0xAA0000u);
  EXPECT_EQ(PaletteRgb(20), 0xAA5500u);
  EXPECT_EQ(PaletteRgb(56), 0x555555u);
  EXPECT_EQ(PaletteRgb(57), 0x5555FFu);
  EXPECT_EQ(PaletteRgb(63), 0xFFFFFFu);
}

TEST(DetectColourDepth, FromTheEnvironment) {
  struct DepthCase {
    const char* name;
    const char* colorTerm;
    const char* sty;
    const char* term;
    int terminfoColours;
    ColourDepth expected;
  };
  // A null pointer stands for a variable that is not set. Too few colours in terminfo outweigh
  // COLORTERM, and a set STY, the mark of a screen session, makes the terminfo count decide
  // instead. The Linux console gets 16 colours although terminfo says 8, and 88 colours count as
  // 16, as the indices of the 256 would not fit.
  const DepthCase cases[] = {
      {"truecolor", "truecolor", nullptr, "xterm-256color", 256, ColourDepth::TrueColour},
      {"24bit", "24bit", nullptr, "xterm", 8, ColourDepth::TrueColour},
      {"truecolor inside screen", "truecolor", "1234.pts-0", "screen-256color", 256,
       ColourDepth::Indexed256},
      {"truecolor inside screen of 8 colours", "truecolor", "1234.pts-0", "screen", 8,
       ColourDepth::Ansi8},
      {"truecolor on a terminal without colours", "truecolor", nullptr, "vt100", 0,
       ColourDepth::Monochrome},
      {"other COLORTERM", "yes", nullptr, "xterm-256color", 256, ColourDepth::Indexed256},
      {"Linux console", nullptr, nullptr, "linux", 8, ColourDepth::Ansi16},
      {"terminfo of 8 colours", nullptr, nullptr, "xterm", 8, ColourDepth::Ansi8},
      {"terminfo of 16 colours", nullptr, nullptr, "xterm-16color", 16, ColourDepth::Ansi16},
      {"terminfo of 88 colours", nullptr, nullptr, "rxvt-88color", 88, ColourDepth::Ansi16},
      {"terminfo of 2 colours", nullptr, nullptr, "mono", 2, ColourDepth::Monochrome},
      {"terminfo without colours", nullptr, nullptr, "vt100", 0, ColourDepth::Monochrome},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectColourDepth(c.colorTerm, c.sty, c.term, c.terminfoColours), c.expected);
  }
}

}  // namespace
