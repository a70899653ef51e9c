// The 80 x 25 console as a plain record, and the routines that change it. Nothing here emits
// bytes: the terminal shows the record, and tests read its cells.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

struct Cell {
  std::uint8_t code = ' ';
  // Bits 0-3 foreground attribute, 4-6 background attribute, 7 blinking.
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

inline constexpr int consoleRows = 25;
inline constexpr int consoleColumns = 80;
// Rows 1-24 scroll; row 25 never moves.
inline constexpr int scrollRows = 24;
// A cursor shape's start and stop lines count down from 0, the top of the cell, to this one.
inline constexpr int bottomCursorLine = 31;
// Attributes no colour scheme changes; the initial palette shows them black and white.
inline constexpr int blackAttribute = 0;
inline constexpr int whiteAttribute = 15;
inline constexpr std::array<std::uint8_t, 16> initialPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                56, 57, 58, 59, 60, 61, 62, 63};

struct Console {
  std::array<std::array<Cell, consoleColumns>, consoleRows> cells{};
  // Column 81 means a wrap is pending after a character was written into column 80.
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = false;
  int cursorStart = 7;
  int cursorStop = 7;
  int foreground = 7;
  int background = 0;
  std::array<std::uint8_t, 16> palette = initialPalette;
  bool paletteChangeable = true;
  // Counts every Beep; the terminal rings once for each new one.
  std::uint32_t bells = 0;

  Cell& At(int row, int column) {
    return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  const Cell& At(int row, int column) const {
    return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  bool operator==(const Console&) const = default;
};

struct CursorSettings {
  std::optional<int> row{};
  std::optional<int> column{};
  std::optional<int> visible{};
  std::optional<int> start{};
  std::optional<int> stop{};
};

struct ColorSettings {
  std::optional<int> foreground{};
  std::optional<int> background{};
};

enum class LineEnd : bool { No = false, Yes = true };

// Each routine raises IllegalFunctionCall on a bad argument and then changes nothing.
void ClearScreen(Console& console);
void SetCursor(Console& console, CursorSettings settings);
void SetColors(Console& console, ColorSettings settings);
void SetPalette(Console& console, int attribute, int colour);
void PrintText(Console& console, std::string_view text, LineEnd lineEnd);
// As PrintText, but every code, control codes too, is written as its glyph: for text that is
// shown, not obeyed.
void PrintGlyphs(Console& console, std::string_view text, LineEnd lineEnd);
void Beep(Console& console);

// The attribute byte that cells written now receive.
std::uint8_t CurrentAttribute(const Console& console);
