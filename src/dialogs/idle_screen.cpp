// The idle screen.
#include "dialogs/idle_screen.hpp"

#include <cstdint>
#include <string_view>

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "editor/screen.hpp"

namespace {

constexpr std::string_view creditsBox[] = {
    "╔═══════════════════════════╗"_cp,
    "║         QuillNote         ║"_cp,
    "║ Marrowfield Software Labs ║"_cp,
    "╚═══════════════════════════╝"_cp,
};
constexpr std::string_view blankLine = "                             ";
static_assert(blankLine.size() == creditsBox[0].size());

// The clock reads in hundredths, so a wait that is within one of its end is over.
constexpr double clockResolution = 0.01;

// The box drawn at a place, or blanks where it was.
enum class Box { Drawn, Erased };

void PrintBox(Console& console, int column, int row, Box box) {
  for (int line = 0; line < 4; ++line) {
    SetCursor(console, {.row = row + line, .column = column, .visible = 0});
    PrintText(console, box == Box::Erased ? blankLine : creditsBox[line], LineEnd::Yes);
  }
}

// Sleeps out one step. The clock starts again at 0 at midnight; counting the elapsed time across
// it keeps a step that begins just before midnight as short as any other.
void WaitOneStep(Console& console, Platform& platform) {
  const float start = ClockSeconds(platform);
  for (;;) {
    const double elapsed = ElapsedSeconds(start, ClockSeconds(platform));
    if (elapsed >= idleStepSeconds - clockResolution) return;
    platform.terminal.Sleep(console, idleStepSeconds - elapsed);
  }
}

}  // namespace

void IdleScreen(Console& console, Platform& platform) {
  SetColors(console, {.foreground = noticeAttribute, .background = blackAttribute});
  ClearScreen(console);
  std::int16_t x = 28;
  std::int16_t y = 10;
  std::int16_t dx = 1;
  std::int16_t dy = 1;
  for (;;) {
    // The key that wakes the editor is not for the editor.
    if (!ReadKey(platform).empty()) return;
    PrintBox(console, x, y, Box::Erased);
    x = static_cast<std::int16_t>(x + dx);
    y = static_cast<std::int16_t>(y + dy);
    // The order matters in the corners; the bottom turns without stepping back, unlike the rest.
    if (x == 1) {
      x = 2;
      dx = static_cast<std::int16_t>(-dx);
    }
    if (y == 1) {
      y = 2;
      dy = static_cast<std::int16_t>(-dy);
    }
    if (x == 52) {
      x = 51;
      dx = static_cast<std::int16_t>(-dx);
    }
    if (y == 18) dy = static_cast<std::int16_t>(-dy);
    PrintBox(console, x, y, Box::Drawn);
    WaitOneStep(console, platform);
  }
}
