// Console services that reach the host: the keyboard, the clock and the date. The end of the
// program is platform/program_end.hpp.
#pragma once

#include <string>

#include "console/console.hpp"
#include "platform/platform.hpp"

inline constexpr double secondsPerDay = 86400.0;

// Never waits: an empty key when none is there.
ConsoleKey ReadKey(Platform& platform);
// Waits, asleep, for the next key; no time-out.
ConsoleKey WaitForKey(Platform& platform, const Console& console);
float ClockSeconds(Platform& platform);
// Seconds from `start` to `now`, both read from ClockSeconds, counting across one midnight.
double ElapsedSeconds(double start, double now);
// "MM-DD-YYYY".
std::string DateText(Platform& platform);
