// Deadlines on the steady clock, and the poll(2) timeout that sleeps until one.
#include "posix/system/deadline.hpp"

#include <climits>

// Both conversions clamp at the ends of their range instead of overflowing.
int PollTimeout(SteadyClock::time_point deadline, SteadyClock::time_point now) {
  if (deadline <= now) return 0;
  // With 0.3 ms left this gives 1; truncating to 0 would make a waiting loop spin.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
  return left.count() >= INT_MAX ? INT_MAX : static_cast<int>(left.count());
}

SteadyClock::time_point DeadlineAfter(double seconds, SteadyClock::time_point now) {
  if (!(seconds > 0)) return now;
  const std::chrono::duration<double> wait{seconds};
  // Tested before the cast, since converting an infinite or oversized double to integer ticks is
  // undefined.
  if (wait >= SteadyClock::time_point::max() - now) return SteadyClock::time_point::max();
  return now + std::chrono::duration_cast<SteadyClock::duration>(wait);
}
