// Keys that wait all at once, as in a paste, are handled before the screen is drawn, and end on
// the screen, the bells and the dialogs that keys pressed one at a time give.
#include <gtest/gtest.h>

#include <string>

#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

struct KeyRun {
  Scenario scenario;

  KeyRun(const std::string& script, bool typedAhead) {
    scenario.fake.terminal.typedAhead = typedAhead;
    scenario.Run(script);
  }
};

void ExpectSameRuns(const std::string& script) {
  KeyRun oneAtATime(script, false);
  KeyRun typedAhead(script, true);
  EXPECT_EQ(typedAhead.scenario.console, oneAtATime.scenario.console);
  ExpectScreen(typedAhead.scenario.console, oneAtATime.scenario.Screen());
  EXPECT_EQ(typedAhead.scenario.state, oneAtATime.scenario.state);
  EXPECT_EQ(typedAhead.scenario.marks, oneAtATime.scenario.marks);
  EXPECT_EQ(typedAhead.scenario.WorkFileBytes(), oneAtATime.scenario.WorkFileBytes());
  const auto& shownAhead = typedAhead.scenario.fake.terminal.shown;
  const auto& shownOne = oneAtATime.scenario.fake.terminal.shown;
  ASSERT_EQ(shownAhead.size(), shownOne.size());
  for (std::size_t at = 0; at < shownOne.size(); ++at) {
    SCOPED_TRACE("screen " + std::to_string(at));
    EXPECT_EQ(shownAhead[at], shownOne[at]);
  }
}

TEST(TypedAhead, EndsOnTheScreenOfKeysPressedOneAtATime) {
  const std::string paragraph =
      "Keys that arrive together are handled together, and only the last screen is drawn. ";
  const std::string cases[] = {
      Repeat(paragraph, 4) + "<Enter>" + Repeat(paragraph, 2),
      Repeat("line<Enter>", 30) + Repeat("<Up>", 25) + "<Ins>" + paragraph + "<Backspace><Del>",
      Repeat("<Enter>", 40) + "<PgUp><PgDn>x<Home><End><Tab><Left><Right>",
  };
  for (const std::string& script : cases) {
    SCOPED_TRACE(script);
    ExpectSameRuns(script);
  }
}

// A number that loses more than one digit between two drawn screens leaves none of its digits in
// the status line: 110 Up keys in one go from line 115, and Home from column 79.
TEST(TypedAhead, TheStatusLineKeepsNoDigitOfAnEarlierNumber) {
  const std::string script = Repeat("<Enter>", 119) + Repeat("<Up>", 5) + Repeat("x", 78) +
                             "<Idle 1>" + Repeat("<Up>", 110) + "<Home>";
  ExpectSameRuns(script);
  KeyRun run(script, true);
  EXPECT_EQ(run.scenario.Row(2), StatusRow({.line = 5, .column = 1}));
}

TEST(TypedAhead, ADialogOpensOverTheScreenOfTheKeyBeforeIt) {
  // The quit warning is the first screen shown; beneath it lies the typed text.
  ExpectSameRuns("typed before the quit key<F12><Idle 1>n more");
}

TEST(TypedAhead, EveryRefusedKeyRingsItsOwnBell) {
  // The document is full, so each further Enter is refused with a bell.
  KeyRun run(Repeat("<Enter>", 29999) + "<Idle 1>" + Repeat("<Enter>", 5) + "x", true);
  EXPECT_EQ(run.scenario.state.lineCount, 30000);
  EXPECT_EQ(run.scenario.console.bells, 5u);
  // One screen for the wait, then one for each bell, each with one bell more.
  const auto& shown = run.scenario.fake.terminal.shown;
  ASSERT_EQ(shown.size(), 7u);
  for (std::uint32_t bell = 1; bell <= 5; ++bell)
    EXPECT_EQ(shown[bell].bells, bell);
}

}  // namespace
