// The one rounding of a deadline into a poll timeout, and of a wait into a deadline, at their
// edges.
#include "posix/system/deadline.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(PollTimeout, RoundsUpSoThatTheWakeUpComesNoEarlierThanTheDeadline) {
  // The fixed start, one hour into the clock, replaces the real time in both arguments, so no case
  // depends on how fast the test runs. The case an hour back lands exactly on the clock's zero.
  const SteadyClock::time_point now{std::chrono::hours(1)};
  const struct {
    const char* name;
    SteadyClock::time_point deadline;
    int timeout;
  } cases[] = {
      {"passed long ago", now - std::chrono::hours(1), 0},
      {"passed a moment ago", now - nanoseconds(1), 0},
      {"now", now, 0},
      {"a nanosecond off", now + nanoseconds(1), 1},
      {"a millisecond off", now + milliseconds(1), 1},
      {"just past a millisecond", now + milliseconds(1) + nanoseconds(1), 2},
      {"just short of 30 milliseconds", now + milliseconds(30) - nanoseconds(1), 30},
      {"the longest poll", now + milliseconds(INT_MAX), INT_MAX},
      {"just past the longest poll", now + milliseconds(INT_MAX) + nanoseconds(1), INT_MAX},
      {"the end of the clock", SteadyClock::time_point::max(), INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A deadline already passed must give 0, since poll takes a negative timeout as a wait without
    // end. Any fraction counts as a whole millisecond: 1 ms and 1 ns gives 2, while 30 ms less 1
    // ns gives 30. The cap at INT_MAX is needed because poll takes an int.
    EXPECT_EQ(PollTimeout(c.deadline, now), c.timeout);
  }
}

TEST(DeadlineAfter, TakesNoWaitForNoneAndStopsAtTheEndOfTheClock) {
  const SteadyClock::time_point now{std::chrono::hours(1)};
  const struct {
    const char* name;
    double seconds;
    SteadyClock::time_point deadline;
  } cases[] = {
      {"no wait", 0.0, now},
      {"a negative wait", -2.5, now},
      {"not a number", std::nan(""), now},
      {"a millisecond and a half", 0.0015, now + std::chrono::microseconds(1500)},
      {"two minutes", 120.0, now + std::chrono::minutes(2)},
      {"longer than the clock runs", 1e30, SteadyClock::time_point::max()},
      {"for ever", std::numeric_limits<double>::infinity(), SteadyClock::time_point::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // NaN compares false with every number, yet it must count as no wait like 0 and -2.5. 1e30
    // seconds and infinity fit no tick count of the clock, so they end at its maximum instead of
    // overflowing.
    EXPECT_EQ(DeadlineAfter(c.seconds, now), c.deadline);
  }
}

}  // namespace
