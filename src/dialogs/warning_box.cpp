// The warning box and the quit command.
#include "dialogs/warning_box.hpp"

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "console/text.hpp"
#include "dialogs/box_lines.hpp"
#include "platform/program_end.hpp"

// Both forms of WarningBox end in one drawing and one key wait, the shorter only supplying the
// unsaved-work message; QuitWarning ends the program on its yes.
std::string_view WarningTitle() {
  return "║       WARNING!       ║"_cp;
}
std::string_view QuitWarningTitle() {
  return "║     QUIT WARNING!    ║"_cp;
}

bool WarningBox(Console& console, Platform& platform, std::string_view titleLine) {
  const std::string_view message[] = {
      "║   ALL UNSAVED WORK   ║"_cp,
      "║     WILL BE LOST!    ║"_cp,
      "║    CONTINUE (Y/N)?   ║"_cp,
  };
  // The array of three converts to the fixed-size span, so this picks the four-argument overload
  // and does not call itself again.
  return WarningBox(console, platform, titleLine, message);
}

bool WarningBox(Console& console, Platform& platform, std::string_view titleLine,
                std::span<const std::string_view, 3> message) {
  const std::string_view lines[] = {
      "╔══════════════════════╗"_cp,
      titleLine,
      "╠══════════════════════╣"_cp,
      message[0],
      message[1],
      message[2],
      "╚══════════════════════╝"_cp,
  };
  // Nothing here takes the box down after the answer, so it stays on the screen for the caller to
  // draw over.
  DrawBoxLines(console, boxTopRow, lines);
  // Only an upper- or lower-case Y agrees; Enter, Esc and every other key decline.
  return UpperCase(WaitForKey(platform, console)) == "Y";
}

void QuitWarning(Console& console, Platform& platform) {
  // A refusal returns before the colours are set or the screen is cleared.
  if (!WarningBox(console, platform, QuitWarningTitle())) return;
  SetColors(console, {.foreground = whiteAttribute, .background = blackAttribute});
  ClearScreen(console);
  QuitProgram();
}
