// The flags the signal handlers leave for the main loop.
#include "posix/signals/signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

namespace {

// Raises each signal in turn, each handled before raise returns. Refuses to raise a stop that no
// handler of the watch would catch, as that would stop the test run itself.
void RaiseAll(const std::vector<int>& signals) {
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGTSTP, nullptr, &current), 0);
  ASSERT_NE(current.sa_handler, SIG_DFL) << "no handler would catch the stop";
  for (const int signalNumber : signals)
    ASSERT_EQ(raise(signalNumber), 0);
}

TEST(SignalWatch, AStopAlreadyContinuedIsNoStop) {
  const struct {
    const char* name;
    std::vector<int> signals;
    bool suspend;
    bool resume;
  } cases[] = {
      {"a stop", {SIGTSTP}, true, false},
      {"a stop, then its continue", {SIGTSTP, SIGCONT}, false, true},
      {"a continue, then a stop", {SIGCONT, SIGTSTP}, true, true},
      {"a stop, its continue, and another stop", {SIGTSTP, SIGCONT, SIGTSTP}, true, true},
      {"two stops, then a continue", {SIGTSTP, SIGTSTP, SIGCONT}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SignalWatch watch;
    RaiseAll(c.signals);
    EXPECT_TRUE(watch.AnyRequested());
    const SignalEvents peeked = watch.PeekEvents();
    EXPECT_EQ(peeked.suspend, c.suspend);
    EXPECT_EQ(peeked.resume, c.resume);
    const SignalEvents taken = watch.TakeEvents();
    EXPECT_EQ(taken.suspend, c.suspend);
    EXPECT_EQ(taken.resume, c.resume);
    EXPECT_FALSE(taken.end);
    EXPECT_FALSE(watch.AnyRequested());
  }
}

TEST(SignalWatch, AStopAfterAContinueTakenEarlierIsAStop) {
  SignalWatch watch;
  RaiseAll({SIGTSTP, SIGCONT});
  EXPECT_FALSE(watch.TakeEvents().suspend);
  RaiseAll({SIGTSTP});
  const SignalEvents events = watch.TakeEvents();
  EXPECT_TRUE(events.suspend);
  EXPECT_FALSE(events.resume);
}

}  // namespace
