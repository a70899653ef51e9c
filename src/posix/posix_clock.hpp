// The host's local time and date.
#pragma once

#include "platform/platform.hpp"

class PosixClock : public Clock {
 public:
  double SecondsSinceMidnight() override;
  CalendarDate Today() override;
};
