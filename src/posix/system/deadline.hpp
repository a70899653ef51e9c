// Deadlines on the steady clock, and the poll(2) timeout that sleeps until one.
#pragma once

#include <chrono>

using SteadyClock = std::chrono::steady_clock;

// The poll timeout that wakes no earlier than `deadline`: the milliseconds left rounded up, so a
// wake-up never comes before the deadline and finds nothing to do; 0 once it has passed, and at
// most INT_MAX however far off it is.
int PollTimeout(SteadyClock::time_point deadline, SteadyClock::time_point now = SteadyClock::now());

// `seconds` after `now`; a wait that is not positive (NaN included) ends at `now`, and one past
// the clock's range at its end.
SteadyClock::time_point DeadlineAfter(double seconds,
                                      SteadyClock::time_point now = SteadyClock::now());
