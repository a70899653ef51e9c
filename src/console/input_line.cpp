// The one-line input field for file names.
#include "console/input_line.hpp"

#include "console/host.hpp"

std::string InputLine(Console& console, Platform& platform) {
  std::string line;
  for (;;) {
    const ConsoleKey key = WaitForKey(platform, console);
    if (key == CharacterKey(keyEnter)) return line;
    if (key.size() == 1) line += key;
  }
}
