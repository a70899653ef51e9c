// The host's local time and date.
#pragma once

#include <ctime>

#include "platform/platform.hpp"

class PosixClock : public Clock {
 public:
  double SecondsSinceMidnight() override;
  CalendarDate Today() override;

 private:
  // The local time of the last whole second asked for: the editor asks at every key, and the
  // conversion to local time would cost more than the rest of a typed character.
  struct LocalTime {
    std::tm calendar{};
    long hundredths = 0;
  };
  LocalTime Now();

  std::time_t convertedSecond_ = -1;
  std::tm converted_{};
};
