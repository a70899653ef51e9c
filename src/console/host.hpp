// Console services that reach the host: the keyboard, the clock, the date and the end.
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
// Unwinds to main, which closes every file and restores the terminal before exit status 0.
[[noreturn]] void EndProgram(std::string farewell = {});
// The end the user asked for: unsaved work goes with it.
[[noreturn]] void QuitProgram();
