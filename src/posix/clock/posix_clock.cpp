// The host's local time and date.
#include "posix/clock/posix_clock.hpp"

#include <ctime>

PosixClock::LocalTime PosixClock::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != convertedSecond_) {
    localtime_r(&now.tv_sec, &converted_);
    convertedSecond_ = now.tv_sec;
  }
  return {.calendar = converted_, .hundredths = now.tv_nsec / 10'000'000};
}

double PosixClock::SecondsSinceMidnight() {
  const LocalTime now = Now();
  // A leap second (tm_sec 60) is counted as the last second of the day would be.
  const int second = now.calendar.tm_sec > 59 ? 59 : now.calendar.tm_sec;
  const long whole = now.calendar.tm_hour * 3600L + now.calendar.tm_min * 60L + second;
  return static_cast<double>(whole) + static_cast<double>(now.hundredths) / 100.0;
}

CalendarDate PosixClock::Today() {
  const LocalTime now = Now();
  return {now.calendar.tm_year + 1900, now.calendar.tm_mon + 1, now.calendar.tm_mday};
}
