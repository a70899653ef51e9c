// Console routines: cursor, colours, palette and the writing rules with their control codes.
#include "console/console.hpp"

#include <algorithm>
#include <string>

#include "console/text.hpp"
#include "platform/error.hpp"

namespace {

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

// The blanks take the colours in force now, so a clear or a scroll paints the row in the current
// background, not in the one its old text had.
void BlankRow(Console& console, int row) {
  const Cell blank{' ', CurrentAttribute(console)};
  console.cells[static_cast<std::size_t>(row - 1)].fill(blank);
}

// Rows 1-24 scroll up from row 24 and from row 25 alike; row 25 itself never moves.
void NewLine(Console& console) {
  if (console.cursorRow >= scrollRows) {
    // Copies from the top down, so that each row is read before it is overwritten.
    for (int row = 1; row < scrollRows; ++row)
      console.cells[static_cast<std::size_t>(row - 1)] =
          console.cells[static_cast<std::size_t>(row)];
    BlankRow(console, scrollRows);
    // From row 25 this moves the cursor up, and the next text lands on the row just blanked.
    console.cursorRow = scrollRows;
  } else {
    ++console.cursorRow;
  }
  console.cursorColumn = 1;
}

// The wrap is put off until a further character comes: writing column 80 leaves the cursor at 81,
// so a row 24 filled to its end doesn't scroll yet.
void PutCharacter(Console& console, std::uint8_t code) {
  if (console.cursorColumn > consoleColumns) NewLine(console);
  console.At(console.cursorRow, console.cursorColumn) = Cell{code, CurrentAttribute(console)};
  ++console.cursorColumn;
}

bool InScrollRows(int row) {
  return InRange(row, 1, scrollRows);
}

// A pending wrap counts as column 80. From there rows 1-23 go on to column 1 of the next row,
// while on rows 24 and 25 the cursor stays as it is, pending wrap included.
void MoveRight(Console& console) {
  const int column = std::min(console.cursorColumn, consoleColumns);
  if (column < consoleColumns) {
    console.cursorColumn = column + 1;
  } else if (InScrollRows(console.cursorRow) && console.cursorRow < scrollRows) {
    ++console.cursorRow;
    console.cursorColumn = 1;
  }
}

// With a wrap pending, column 81 is taken as 80 and the cursor goes to 79. Column 1 of rows 1 and
// 25 has nowhere to go.
void MoveLeft(Console& console) {
  const int column = std::min(console.cursorColumn, consoleColumns);
  if (column > 1) {
    console.cursorColumn = column - 1;
  } else if (InScrollRows(console.cursorRow) && console.cursorRow > 1) {
    --console.cursorRow;
    console.cursorColumn = consoleColumns;
  }
}

void ClearScrollRows(Console& console) {
  for (int row = 1; row <= scrollRows; ++row)
    BlankRow(console, row);
  console.cursorRow = 1;
  console.cursorColumn = 1;
}

// A text longer than what is left of the cursor's row starts on the next row, unless the cursor
// is at the start of its row already.
void StartWhereItFits(Console& console, std::string_view text) {
  // At column 71 ten columns are left: a text of length 10 stays, one of 11 moves down. An empty
  // text never moves, even at column 81, where 0 are left.
  if (Length(text) > consoleColumns + 1 - console.cursorColumn && console.cursorColumn != 1) {
    NewLine(console);
  }
}

}  // namespace

// Foregrounds 16-31 are 0-15 blinking, and backgrounds 8-15 fold onto 0-7, as the byte has three
// bits for them. Foreground 30 on background 9 gives blink 1, background 1 and foreground 14:
// 0x9E.
std::uint8_t CurrentAttribute(const Console& console) {
  int foreground = console.foreground;
  int blink = 0;
  if (foreground >= 16) {
    foreground -= 16;
    blink = 1;
  }
  const int background = console.background >= 8 ? console.background - 8 : console.background;
  return static_cast<std::uint8_t>(blink << 7 | background << 4 | foreground);
}

void ClearScreen(Console& console) {
  for (int row = 1; row <= consoleRows; ++row)
    BlankRow(console, row);
  console.cursorRow = 1;
  console.cursorColumn = 1;
}

void SetCursor(Console& console, CursorSettings settings) {
  if (settings.row && !InRange(*settings.row, 1, consoleRows))
    Raise(ErrorCode::IllegalFunctionCall);
  if (settings.column && !InRange(*settings.column, 1, consoleColumns)) {
    Raise(ErrorCode::IllegalFunctionCall);
  }
  if (settings.visible && !InRange(*settings.visible, 0, 1)) Raise(ErrorCode::IllegalFunctionCall);
  if (settings.stop && !settings.start) Raise(ErrorCode::IllegalFunctionCall);
  if (settings.start && !InRange(*settings.start, 0, bottomCursorLine)) {
    Raise(ErrorCode::IllegalFunctionCall);
  }
  if (settings.stop && !InRange(*settings.stop, 0, bottomCursorLine)) {
    Raise(ErrorCode::IllegalFunctionCall);
  }

  // Assignments start only after the last check; a bad stop line would otherwise leave the cursor
  // already moved.
  if (settings.row) console.cursorRow = *settings.row;
  if (settings.column) console.cursorColumn = *settings.column;
  if (settings.visible) console.cursorVisible = *settings.visible == 1;
  if (settings.start) {
    console.cursorStart = *settings.start;
    // A start without a stop gives a cursor one line high.
    console.cursorStop = settings.stop.value_or(*settings.start);
  }
}

void SetColors(Console& console, ColorSettings settings) {
  if (!settings.foreground && !settings.background) Raise(ErrorCode::IllegalFunctionCall);
  if (settings.foreground && !InRange(*settings.foreground, 0, 31)) {
    Raise(ErrorCode::IllegalFunctionCall);
  }
  if (settings.background && !InRange(*settings.background, 0, 15)) {
    Raise(ErrorCode::IllegalFunctionCall);
  }
  if (settings.foreground) console.foreground = *settings.foreground;
  if (settings.background) console.background = *settings.background;
}

void SetPalette(Console& console, int attribute, int colour) {
  if (!console.paletteChangeable) Raise(ErrorCode::IllegalFunctionCall);
  if (!InRange(attribute, 0, 15) || !InRange(colour, -1, 63)) Raise(ErrorCode::IllegalFunctionCall);
  // Colour -1 passes the range check and leaves the entry as it was.
  if (colour >= 0)
    console.palette[static_cast<std::size_t>(attribute)] = static_cast<std::uint8_t>(colour);
}

void PrintText(Console& console, std::string_view text, LineEnd lineEnd) {
  StartWhereItFits(console, text);
  for (const char character : text) {
    const auto code = static_cast<std::uint8_t>(character);
    switch (code) {
      case 7:
        Beep(console);
        break;
      case 9:
        // Tab stops lie at columns 9, 17, ... 81, and a tab always writes at least one blank.
        do {
          // From column 5 this fills 5-8 and stops at 9; from column 9 it fills eight cells and
          // stops at 17. From 73 it ends at 81, a pending wrap.
          PutCharacter(console, ' ');
        } while ((console.cursorColumn - 1) % 8 != 0);
        break;
      case 10:
      // Each of the two codes ends the row by itself, so a pair of them moves down twice.
      case 13:
        NewLine(console);
        break;
      case 11:
        console.cursorRow = 1;
        console.cursorColumn = 1;
        break;
      case 12:
        ClearScrollRows(console);
        break;
      case 28:
        MoveRight(console);
        break;
      case 29:
        MoveLeft(console);
        break;
      case 30:
        if (InScrollRows(console.cursorRow) && console.cursorRow > 1) --console.cursorRow;
        break;
      case 31:
        if (InScrollRows(console.cursorRow) && console.cursorRow < scrollRows) ++console.cursorRow;
        break;
      default:
        PutCharacter(console, code);
        break;
    }
  }
  // A text that ended in column 80 has only a wrap pending, so this moves down one row and leaves
  // no empty row between.
  if (lineEnd == LineEnd::Yes) NewLine(console);
}

void PrintGlyphs(Console& console, std::string_view text, LineEnd lineEnd) {
  StartWhereItFits(console, text);
  for (const char character : text)
    PutCharacter(console, static_cast<std::uint8_t>(character));
  if (lineEnd == LineEnd::Yes) NewLine(console);
}

void Beep(Console& console) {
  ++console.bells;
}
