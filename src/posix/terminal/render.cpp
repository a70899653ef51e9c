// The frame renderer: cell diff, colours for each terminal depth, cursor, shape and bell.
#include "posix/terminal/render.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/cp437.hpp"

namespace {

constexpr int Red(std::uint32_t rgb) {
  return static_cast<int>(rgb >> 16 & 0xFF);
}
constexpr int Green(std::uint32_t rgb) {
  return static_cast<int>(rgb >> 8 & 0xFF);
}
constexpr int Blue(std::uint32_t rgb) {
  return static_cast<int>(rgb & 0xFF);
}

constexpr std::uint32_t Rgb(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
}

constexpr std::uint32_t SixBitRgb(int colour) {
  const auto level = [colour](int twoThirdsBit, int oneThirdBit) {
    return (colour >> twoThirdsBit & 1) * 0xAA + (colour >> oneThirdBit & 1) * 0x55;
  };
  return Rgb(level(2, 5), level(1, 4), level(0, 3));
}

constexpr int DistanceSquared(std::uint32_t left, std::uint32_t right) {
  const int red = Red(left) - Red(right);
  const int green = Green(left) - Green(right);
  const int blue = Blue(left) - Blue(right);
  return red * red + green * green + blue * blue;
}

// xterm's colours 16-255 are the same everywhere, unlike 0-15, which each terminal sets itself.
constexpr std::uint32_t XtermRgb(int index) {
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return Rgb(grey, grey, grey);
  }
  constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};
  const auto cube = static_cast<std::size_t>(index - 16);
  return Rgb(cubeLevels[cube / 36], cubeLevels[cube / 6 % 6], cubeLevels[cube % 6]);
}

// The 16 colours in SGR order (black, red, green, yellow, blue, magenta, cyan, white, then bright),
// as the Linux console shows them; they are the palette's own 16 default colours.
constexpr std::array<std::uint32_t, 16> ansiRgb = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

// Palette colours have channels of 0x00, 0x55, 0xAA or 0xFF only, so 64 slots cover them all.
constexpr std::size_t ChannelSlot(std::uint32_t rgb) {
  return static_cast<std::size_t>(Red(rgb) / 0x55 * 16 + Green(rgb) / 0x55 * 4 + Blue(rgb) / 0x55);
}

template <typename Candidate>
constexpr std::array<std::uint8_t, 64> NearestBySlot(int first, int last, Candidate candidate) {
  std::array<std::uint8_t, 64> nearest{};
  for (int colour = 0; colour < 64; ++colour) {
    const std::uint32_t rgb = SixBitRgb(colour);
    int best = first;
    for (int index = first + 1; index <= last; ++index) {
      if (DistanceSquared(candidate(index), rgb) < DistanceSquared(candidate(best), rgb)) {
        best = index;
      }
    }
    nearest[ChannelSlot(rgb)] = static_cast<std::uint8_t>(best);
  }
  return nearest;
}

constexpr auto nearestXterm = NearestBySlot(16, 255, XtermRgb);
constexpr auto nearestAnsi =
    NearestBySlot(0, 15, [](int index) { return ansiRgb[static_cast<std::size_t>(index)]; });
constexpr auto nearestAnsi8 =
    NearestBySlot(0, 7, [](int index) { return ansiRgb[static_cast<std::size_t>(index)]; });

void AppendNumber(std::string& out, int number) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

enum class ColourLayer { Foreground, Background };

// One SGR colour parameter, without separator.
void AppendColour(std::string& out, std::uint32_t rgb, ColourLayer layer, ColourDepth depth) {
  const bool background = layer == ColourLayer::Background;
  switch (depth) {
    case ColourDepth::TrueColour:
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, Red(rgb));
      out += ';';
      AppendNumber(out, Green(rgb));
      out += ';';
      AppendNumber(out, Blue(rgb));
      return;
    case ColourDepth::Indexed256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, nearestXterm[ChannelSlot(rgb)]);
      return;
    case ColourDepth::Ansi16: {
      const int index = nearestAnsi[ChannelSlot(rgb)];
      const int base = index < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
      AppendNumber(out, base + index % 8);
      return;
    }
    case ColourDepth::Ansi8:
      AppendNumber(out, (background ? 40 : 30) + nearestAnsi8[ChannelSlot(rgb)]);
      return;
    case ColourDepth::Monochrome:
      // Reverse video is the pen's business; there are no colours to send.
      return;
  }
}

// Rec. 601 luma, 0 to 255.
constexpr int Brightness(std::uint32_t rgb) {
  return (299 * Red(rgb) + 587 * Green(rgb) + 114 * Blue(rgb)) / 1000;
}

// Without colours, text darker than its background, or brighter by less than a third of full
// brightness (red on blue: the highlighted item), is shown in reverse video.
constexpr bool ShowsReversed(std::uint32_t foreground, std::uint32_t background) {
  return Brightness(foreground) < Brightness(background) + 0x55;
}

// The colours and blink the terminal writes with; a colour is unknown right after a reset.
struct Pen {
  std::optional<std::uint32_t> foreground;
  std::optional<std::uint32_t> background;
  bool blink = false;
};

// Sends only the parts of the pen that differ from the cell, in one SGR.
void ChangePen(std::string& out, Pen& pen, const ShownCell& cell, ColourDepth depth) {
  const bool blink = pen.blink != cell.blink;
  bool foreground = pen.foreground != cell.foreground;
  bool background = pen.background != cell.background;
  const bool monochrome = depth == ColourDepth::Monochrome;
  // Only without colours does it matter, and this runs for every cell written.
  const bool reversed = monochrome && ShowsReversed(cell.foreground, cell.background);
  if (monochrome) {
    // Reverse video stands for both colours; a pen just reset has none.
    foreground = !pen.foreground || !pen.background ||
                 ShowsReversed(*pen.foreground, *pen.background) != reversed;
    background = false;
  }
  if (!blink && !foreground && !background) return;
  out += "\x1b[";  // SGR: blink on (5) or off (25), reverse on (7) or off (27) without colours,
                   // or foreground and background, ended by m
  const std::size_t start = out.size();
  const auto separate = [&] {
    if (out.size() > start) out += ';';
  };
  if (blink) out += cell.blink ? "5" : "25";
  if (foreground && monochrome) {
    separate();
    out += reversed ? "7" : "27";
  } else if (foreground) {
    separate();
    AppendColour(out, cell.foreground, ColourLayer::Foreground, depth);
  }
  if (background) {
    separate();
    AppendColour(out, cell.background, ColourLayer::Background, depth);
  }
  out += 'm';
  pen = {cell.foreground, cell.background, cell.blink};
}

// One CSI sequence with an optional number, left out when it is the default of 1.
void AppendControl(std::string& out, int number, char command) {
  out += "\x1b[";
  if (number != 1) AppendNumber(out, number);
  out += command;
}

// The shorter of `distance` steps forward or back and the absolute move to `target`.
void AppendShorterMove(std::string& out, int distance, char forward, char back, int target,
                       char absolute) {
  std::string relative;
  AppendControl(relative, distance > 0 ? distance : -distance, distance > 0 ? forward : back);
  std::string direct;
  AppendControl(direct, target, absolute);
  out += relative.size() <= direct.size() ? relative : direct;
}

// Moves the cursor from where it stands (row 0 when unknown) in the fewest bytes: relative along
// its row or column, absolute otherwise.
void MoveCursor(std::string& out, int fromRow, int fromColumn, int row, int column) {
  if (fromRow == row && fromColumn != 0) {
    // CUF, CUB, or CHA: to the column of this row.
    AppendShorterMove(out, column - fromColumn, 'C', 'D', column, 'G');
    return;
  }
  if (fromColumn == column && fromRow != 0) {
    // CUD, CUU, or VPA: to the row in this column.
    AppendShorterMove(out, row - fromRow, 'B', 'A', row, 'd');
    return;
  }
  out += "\x1b[";  // CUP: cursor to row;column, 1-based, either left out when 1
  if (row != 1) AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
}

// A cursor starting more than half the cell down, like the Insert shape's bottom line, is a thin
// line; one starting at the middle or higher, like the Overstrike shape, is a block.
bool IsUnderline(const Console& console) {
  return console.cursorStart > (bottomCursorLine + 1) / 2;
}

bool IsBlankRow(const Console& console, int row) {
  for (int column = 1; column <= consoleColumns; ++column) {
    const std::uint8_t code = console.At(row, column).code;
    if (code != 0 && code != ' ') return false;
  }
  return true;
}

// A frame's cells as they are written: the bytes, where they leave the terminal's cursor (row 0
// when unknown) and what its pen holds.
struct FrameBody {
  std::string body;
  int row = 0;
  int column = 0;
  Pen pen;
};

// Writes the cells of the first `shownRows` rows that differ from what `shown` holds, every one
// when it holds nothing yet; whether any was. A window a row short shows the notice line in its
// last row when the row above the notice is blank.
bool WriteCells(FrameBody& frame, TerminalScreen& shown, const Console& console, ColourDepth depth,
                int shownRows) {
  const bool repaint = !shown.valid;
  std::array<std::uint32_t, 16> attributeRgb{};
  for (std::size_t attribute = 0; attribute < attributeRgb.size(); ++attribute) {
    attributeRgb[attribute] = PaletteRgb(console.palette[attribute]);
  }
  // In locals for the loop over every cell, which the compiler keeps in registers.
  std::string& body = frame.body;
  int row = frame.row;
  int column = frame.column;
  Pen pen = frame.pen;
  bool cellsWritten = false;
  const bool noticeUp = shownRows < consoleRows && IsBlankRow(console, shownRows);
  for (int cellRow = 1; cellRow <= shownRows; ++cellRow) {
    const int sourceRow = noticeUp && cellRow == shownRows ? consoleRows : cellRow;
    for (int cellColumn = 1; cellColumn <= consoleColumns; ++cellColumn) {
      const Cell& cell = console.At(sourceRow, cellColumn);
      const ShownCell wanted{cp437Glyphs[cell.code], attributeRgb[cell.attribute & 0x0F],
                             attributeRgb[cell.attribute >> 4 & 0x07],
                             (cell.attribute & 0x80) != 0};
      ShownCell& current =
          shown.cells[static_cast<std::size_t>((cellRow - 1) * consoleColumns + (cellColumn - 1))];
      if (!repaint && current == wanted) continue;
      cellsWritten = true;
      if (row != cellRow || column != cellColumn) {
        MoveCursor(body, row, column, cellRow, cellColumn);
      }
      ChangePen(body, pen, wanted, depth);
      AppendUtf8(body, wanted.glyph);
      current = wanted;
      // After column 80 the terminal waits to wrap, and terminals disagree on what comes next.
      row = cellColumn < consoleColumns ? cellRow : 0;
      column = cellColumn < consoleColumns ? cellColumn + 1 : 0;
    }
  }
  frame.row = row;
  frame.column = column;
  frame.pen = pen;
  return cellsWritten;
}

// Moves the terminal's cursor to the console's, when the window shows it: whether it does.
bool MoveToCursor(FrameBody& frame, const Console& console, int shownRows) {
  // Column 81, a pending wrap, shows in column 80; a row the window lacks hides the cursor.
  const int cursorColumn = std::min(console.cursorColumn, consoleColumns);
  const bool cursorVisible = console.cursorVisible && console.cursorRow <= shownRows;
  if (cursorVisible && (frame.row != console.cursorRow || frame.column != cursorColumn)) {
    MoveCursor(frame.body, frame.row, frame.column, console.cursorRow, cursorColumn);
    frame.row = console.cursorRow;
    frame.column = cursorColumn;
  }
  return cursorVisible;
}

}  // namespace

ColourDepth DetectColourDepth(const char* colorTerm, const char* sty, const char* term,
                              int terminfoColours) {
  const std::string_view colours = colorTerm ? colorTerm : "";
  // The Linux console shows 16 colours, though its entry lists 8.
  const bool linuxConsole = term && std::string_view(term) == "linux";
  // COLORTERM comes from the terminal program and stays set whatever TERM says; a TERM without
  // colours is taken at its word.
  if (terminfoColours <= 0 && !linuxConsole) return ColourDepth::Monochrome;
  // GNU screen drops 24-bit colours, though the outer terminal's COLORTERM is still set.
  if ((colours == "truecolor" || colours == "24bit") && !sty) return ColourDepth::TrueColour;
  if (linuxConsole) return ColourDepth::Ansi16;
  if (terminfoColours >= 256) return ColourDepth::Indexed256;
  // 88 colours number their cube unlike 256 do; their first 16 are the ANSI colours.
  if (terminfoColours >= 16) return ColourDepth::Ansi16;
  if (terminfoColours >= 8) return ColourDepth::Ansi8;
  return ColourDepth::Monochrome;
}

std::uint32_t PaletteRgb(int colour) {
  return SixBitRgb(colour & 63);
}

std::string RenderFrame(TerminalScreen& shown, const Console& console, ColourDepth depth,
                        int rows) {
  const bool repaint = !shown.valid;
  // The cells, the cursor moves and the colours; the frame around them comes last, once it is
  // known how large they are.
  FrameBody frame;
  frame.body.reserve(repaint ? 8192 : 256);
  if (!repaint) {
    frame.row = shown.cursorRow;
    frame.column = shown.cursorColumn;
    frame.pen = {shown.penForeground, shown.penBackground, shown.penBlink};
  }
  const int shownRows = std::min(rows, consoleRows);
  const bool cellsWritten = WriteCells(frame, shown, console, depth, shownRows);
  const bool cursorVisible = MoveToCursor(frame, console, shownRows);
  const std::string& body = frame.body;

  // A frame this small reaches the terminal in one piece, read and shown at once; a larger one
  // is held back by synchronized update until it is complete, with the cursor hidden for
  // terminals that do not know that mode.
  const bool whole = repaint || body.size() > smallFrameBytes;
  const bool wasShown = shown.valid && shown.cursorVisible;
  const bool hide = wasShown && (whole ? cellsWritten : !cursorVisible);
  std::string out;
  out.reserve(body.size() + 64);
  if (whole) out += "\x1b[?2026h";  // synchronized update on: shown once complete
  if (repaint) {
    out += "\x1b[?25l";  // DECTCEM: hide the cursor while cells are written
    out += "\x1b[0m";    // SGR 0: default colours, so the clear leaves the terminal's own blank
    out += "\x1b[2J";    // ED 2: clear the whole terminal, also beyond 80 x 25
  } else if (hide) {
    out += "\x1b[?25l";  // DECTCEM: hide the cursor
  }
  const bool underline = IsUnderline(console);
  if (repaint || underline != shown.cursorUnderline) {
    out += underline ? "\x1b[4 q"   // DECSCUSR 4: steady underline, the Insert shape
                     : "\x1b[2 q";  // DECSCUSR 2: steady block, the Overstrike shape
  }
  out += body;
  const bool hidden = repaint || hide || !wasShown;
  if (cursorVisible && hidden) out += "\x1b[?25h";  // DECTCEM: show the cursor

  if (console.bells > shown.bells) {
    out.append(BellsToRing(console.bells - shown.bells), '\a');  // BEL, once for each new Beep
  }
  if (whole) out += "\x1b[?2026l";  // synchronized update off: show the frame

  shown.valid = true;
  shown.cursorRow = frame.row;
  shown.cursorColumn = frame.column;
  shown.cursorVisible = cursorVisible;
  shown.cursorUnderline = underline;
  shown.penForeground = frame.pen.foreground.value_or(0);
  shown.penBackground = frame.pen.background.value_or(0);
  shown.penBlink = frame.pen.blink;
  shown.bells = console.bells;
  return out;
}

std::string RenderWindowMessage(const std::vector<std::string>& lines, int windowRows,
                                int windowColumns) {
  const std::size_t shownLines = std::min(lines.size(), static_cast<std::size_t>(windowRows));
  std::string out;
  out += "\x1b[?2026h";  // synchronized update on: shown once complete
  out += "\x1b[0m";      // SGR 0: the terminal's own colours
  out += "\x1b[2J";      // ED 2: erase the window
  out += "\x1b[?25l";    // DECTCEM: no cursor
  const int firstRow = (windowRows + 2 - static_cast<int>(shownLines)) / 2;
  for (std::size_t index = 0; index < shownLines; ++index) {
    const int row = firstRow + static_cast<int>(index);
    const int column = (windowColumns - static_cast<int>(lines[index].size())) / 2 + 1;
    out += "\x1b[";  // CUP: cursor to row;column, both given
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, column);
    out += 'H';
    out += lines[index];
  }
  out += "\x1b[?2026l";  // synchronized update off: show it
  return out;
}

std::string RenderBells(TerminalScreen& shown, const Console& console) {
  std::string out;
  if (console.bells != shown.bells) {
    out.append(BellsToRing(console.bells - shown.bells), '\a');
    shown.bells = console.bells;
  }
  return out;
}
