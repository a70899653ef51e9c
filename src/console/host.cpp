// Console services that reach the host.
#include "console/host.hpp"

#include <cstdio>

// Passes keyboard and clock requests on to the platform and puts the answers into the editor's
// forms.
ConsoleKey ReadKey(Platform& platform) {
  return platform.terminal.ReadKey();
}

ConsoleKey WaitForKey(Platform& platform, const Console& console) {
  for (;;) {
    // Reads before waiting, so a key already there returns at once.
    ConsoleKey key = platform.terminal.ReadKey();
    if (!key.empty()) return key;
    platform.terminal.Wait(console, std::nullopt);
  }
}

float ClockSeconds(Platform& platform) {
  return static_cast<float>(platform.clock.SecondsSinceMidnight());
}

double ElapsedSeconds(double start, double now) {
  const double elapsed = now - start;
  // Past midnight the difference is negative: from 86390 to 20 is -86370, plus 86400 gives 30.
  return elapsed < 0 ? elapsed + secondsPerDay : elapsed;
}

std::string DateText(Platform& platform) {
  const CalendarDate today = platform.clock.Today();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", today.month % 100, today.day % 100,
                today.year % 10000);
  return text;
}
