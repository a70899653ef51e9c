// The console services that reach the host: keys, clock and date.
#include "console/host.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/keys.hpp"
#include "support/fake_platform.hpp"

namespace {

// Drives the date, clock and key functions against a FakePlatform, whose clock is set by hand and
// whose terminal plays a written script, so midnight and idle spells pass without real waiting.
// ReadKey polls and gives an empty key when nothing is there, while WaitForKey shows the console
// and lets the fake clock run until a key arrives. The terminal's count of waits tells the two
// ways apart.
TEST(DateText, GivesMonthDayYearWithLeadingZeros) {
  const struct {
    const char* name;
    CalendarDate date;
    std::string expected;
  } cases[] = {
      {"the fourth of July 1999", {1999, 7, 4}, "07-04-1999"},
      {"two-digit month and day", {2026, 12, 23}, "12-23-2026"},
      {"the first day of 2000", {2000, 1, 1}, "01-01-2000"},
      {"a year before 1000 keeps four digits", {987, 3, 9}, "03-09-0987"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.clock.date = c.date;
    EXPECT_EQ(DateText(fake.platform), c.expected);
  }
}

TEST(ClockSeconds, FallsBackToZeroAtMidnight) {
  FakePlatform fake;
  fake.clock.seconds = 86399.99;
  const float beforeMidnight = ClockSeconds(fake.platform);
  fake.clock.Advance(0.02);
  const float afterMidnight = ClockSeconds(fake.platform);
  // Near 86400 a float steps by 1/128 of a second, so 86399.99 is held as 86399.9921875 and the
  // tolerance has to allow for it.
  EXPECT_NEAR(beforeMidnight, 86400.0, 0.02);
  EXPECT_NEAR(afterMidnight, 0.0, 0.02);
  EXPECT_NEAR(ElapsedSeconds(beforeMidnight, afterMidnight), 0.02, 0.02);
}

// A reading smaller than the start means that one midnight has passed: from 86390 to 10 is 10
// seconds before it and 10 after, which makes 20.
TEST(ElapsedSeconds, CountsAcrossOneMidnight) {
  const struct {
    const char* name;
    double start, now, expected;
  } cases[] = {
      {"within a day", 100.0, 220.0, 120.0},
      {"no time at all", 500.0, 500.0, 0.0},
      {"across midnight", 86390.0, 10.0, 20.0},
      {"from the last hundredth of a day", 86399.99, 0.0, 0.01},
      {"from midnight", 0.0, 120.0, 120.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ElapsedSeconds(c.start, c.now), c.expected, 1e-6);
  }
}

TEST(ReadKey, NeverWaitsAndGivesEachKeyOnce) {
  FakePlatform fake;
  // The idle spell stands between F12 and b, and as nothing sleeps it does not run out: both later
  // reads find no key.
  fake.terminal.Script("a<F12><Idle 5>b");
  EXPECT_EQ(ReadKey(fake.platform), CharacterKey('a'));
  const ConsoleKey f12 = ReadKey(fake.platform);
  ASSERT_EQ(f12.size(), 2u);
  EXPECT_EQ(f12[0], '\0');
  // Plain char may be signed, so a scan code above 127 would otherwise compare as a negative
  // number.
  EXPECT_EQ(static_cast<unsigned char>(f12[1]), scanF12);
  EXPECT_EQ(ReadKey(fake.platform), ConsoleKey{});
  EXPECT_EQ(ReadKey(fake.platform), ConsoleKey{});
  EXPECT_EQ(fake.terminal.waits, 0);
}

TEST(WaitForKey, ShowsTheConsoleAndSleepsUntilAKeyComes) {
  FakePlatform fake;
  fake.terminal.Script("<Idle 300>x");
  Console console;
  PrintText(console, "shown", LineEnd::No);
  const double start = fake.clock.seconds;

  EXPECT_EQ(WaitForKey(fake.platform, console), CharacterKey('x'));
  EXPECT_DOUBLE_EQ(fake.clock.seconds, start + 300);
  ASSERT_EQ(fake.terminal.shown.size(), 1u);
  EXPECT_EQ(fake.terminal.shown.front(), console);
}

TEST(WaitForKey, TakesAWaitingKeyWithoutSleeping) {
  FakePlatform fake;
  fake.terminal.Script("<Esc>");
  EXPECT_EQ(WaitForKey(fake.platform, Console{}), CharacterKey(keyEscape));
  EXPECT_EQ(fake.terminal.waits, 0);
}

}  // namespace
