// Turns the console into the bytes that bring a terminal from what it shows to what the console
// holds: changed cells only, a large frame in one synchronized update.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.hpp"

// More bells than this at once are one long noise, not news; the rest are dropped.
inline constexpr std::uint32_t maxBellsAtOnce = 3;
// How many BELs ring `bells` new bells.
constexpr std::uint32_t BellsToRing(std::uint32_t bells) {
  return std::min(bells, maxBellsAtOnce);
}

// A frame of changes up to this size is sent as it is, without synchronized update or hiding the
// cursor: a typed character costs a few bytes, not a few dozen.
inline constexpr std::size_t smallFrameBytes = 128;

// Without colours a cell whose text stands out little from its background, as a highlighted item
// does, is shown in reverse video, so that what the colours set apart stays apart.
enum class ColourDepth { TrueColour, Indexed256, Ansi16, Ansi8, Monochrome };

// The depth a terminal offers, from COLORTERM, STY, TERM and the colours its terminfo entry
// lists (0 for none). Any argument may be null.
ColourDepth DetectColourDepth(const char* colorTerm, const char* sty, const char* term,
                              int terminfoColours);

// 0xRRGGBB of a six-bit palette colour.
std::uint32_t PaletteRgb(int colour);

// What the terminal is showing, as it would look: glyph, resolved colours, blink.
struct ShownCell {
  char32_t glyph = U' ';
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  bool blink = false;
  bool operator==(const ShownCell&) const = default;
};

// Whatever else writes to the terminal, or clears or resizes it, sets `valid` to false.
struct TerminalScreen {
  // False until the first frame and after the terminal was cleared: the next frame resets the
  // colours, clears the terminal and sends every cell, the cursor and its shape.
  bool valid = false;
  std::array<ShownCell, consoleRows * consoleColumns> cells{};
  // Where the terminal's cursor stands, 1-based; 0 when not known (after a write into column 80).
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = false;
  bool cursorUnderline = false;
  // The colours and blink the terminal writes with now.
  std::uint32_t penForeground = 0;
  std::uint32_t penBackground = 0;
  bool penBlink = false;
  // Console::bells as of the last frame.
  std::uint32_t bells = 0;
};

// The fewest rows a window may have: one short of the console, the notice line's row left out.
inline constexpr int shortestWindow = consoleRows - 1;

// Empty when nothing changed. Updates `shown` to what the terminal shows afterwards. In a window
// of `rows` = shortestWindow, row 25 is left out; the notice line then takes row 24's place
// while that row is blank, as it is on the editor screen.
std::string RenderFrame(TerminalScreen& shown, const Console& console, ColourDepth depth,
                        int rows = consoleRows);

// A window too small for the console: the window erased to the terminal's own colours, no
// cursor, and `lines` centred in it, as many as fit, in one update. What the console holds is not
// shown, so the caller keeps `shown` invalid until a frame is rendered again.
std::string RenderWindowMessage(const std::vector<std::string>& lines, int windowRows,
                                int windowColumns);

// The bells rung since `shown` was brought up to date, while no frame shows them; updates it.
std::string RenderBells(TerminalScreen& shown, const Console& console);
