// Takes the terminal as the editor does, shows a line on its screen, and then fails as only a
// fault in the program can: a broken Check, or an exception that nobody catches.
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/check.hpp"
#include "posix/signals/signals.hpp"
#include "posix/terminal/terminal_mode.hpp"

int main(int argc, char*[]) {
  SignalWatch signals;
  TerminalMode mode{STDIN_FILENO, STDOUT_FILENO};
  std::string_view screen = "\x1b[Hthe editor's screen";
  mode.Write(screen, -1, std::nullopt);
  // Until the test has seen the screen and says how to fail.
  char how = 0;
  while (read(STDIN_FILENO, &how, 1) != 1) {
    usleep(1000);
  }
  if (how == 't') throw std::runtime_error("the probe's exception");
  // Never holds, though the compiler cannot know it.
  Check(argc < 0, "the probe's invariant");
  return 0;
}
