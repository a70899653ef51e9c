// Ending the program once the editor runs, the one way it ends then. It is not an error: it
// unwinds to main so that the destructors close the work file and restore the terminal. Its path:
//   1. decided  QuitProgram: the user's F12 and Y (dialogs/warning_box.cpp).
//               EndProgram: Ctrl+C at a prompt (console/input_line.cpp), an error the editor
//               cannot go on after (dialogs/error_box.cpp), or a box that cannot be shown
//               (app/main_loop.cpp).
//               The host: SIGTERM, SIGHUP, SIGINT, Ctrl+C in a window too small for the
//               console, or the terminal gone (PosixTerminal::EndBy, which keeps the signal).
//   2. kept     RunEditor (app/main_loop.cpp) saves the unsaved work of every end but the user's
//               quit, and adds where it went to the farewell.
//   3. exit     main.cpp lets the real host's destructors restore the terminal, prints the
//               farewell on the normal screen and ends the process: by the host's signal when
//               one ended it, with status 0 otherwise.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

struct ProgramEnd {
  // What the user still needs to read once the console is gone, one line after another.
  std::string farewell;
  // Only the user's own quit; every other end keeps the unsaved work first.
  bool chosen = false;
};

// `text`, such as a file's name, made fit for one line of a farewell, whose lines end at code 10:
// a code 10 in it goes as code 0, which no name holds and which the farewell shows as the glyph
// of code 10, so that a name never breaks its line.
inline std::string OnOneFarewellLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', '\0');
  return text;
}

// Ends the program with `farewell` to read afterwards; unsaved work is kept.
[[noreturn]] inline void EndProgram(std::string farewell = {}) {
  throw ProgramEnd{std::move(farewell)};
}
// The end the user asked for: unsaved work goes with it.
[[noreturn]] inline void QuitProgram() {
  throw ProgramEnd{.farewell = {}, .chosen = true};
}
