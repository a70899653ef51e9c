// The idle screen: where the credits box goes step by step, how long a step lasts, midnight
// included, and the key that ends it.
#include "dialogs/idle_screen.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "console/cp437.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

struct Position {
  int row = 0;
  int column = 0;
  bool operator==(const Position&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(row " << position.row << ", column " << position.column << ")";
}

const std::string_view creditsLines[] = {
    "╔═══════════════════════════╗"_cp,
    "║         QuillNote         ║"_cp,
    "║ Marrowfield Software Labs ║"_cp,
    "╚═══════════════════════════╝"_cp,
};

// Where the one credits box stands; fails unless the rest of the screen is blank, attribute 1 on
// 0, and the box is whole.
Position CreditsBox(const Console& console) {
  Position found;
  for (int row = 1; row <= consoleRows && found.row == 0; ++row) {
    for (int column = 1; column <= consoleColumns; ++column) {
      if (console.At(row, column).code != ' ') {
        found = {row, column};
        break;
      }
    }
  }
  EXPECT_NE(found.row, 0) << "no box on the screen";
  if (found.row == 0 || found.row + 3 > consoleRows || found.column + 28 > consoleColumns) {
    return found;
  }
  for (int row = 1; row <= consoleRows; ++row) {
    for (int column = 1; column <= consoleColumns; ++column) {
      const Cell& cell = console.At(row, column);
      const int line = row - found.row;
      const int at = column - found.column;
      const bool inBox = line >= 0 && line < 4 && at >= 0 && at < 29;
      const char expected = inBox ? creditsLines[line][static_cast<std::size_t>(at)] : ' ';
      if (cell.code != static_cast<std::uint8_t>(expected) || cell.attribute != 0x01) {
        ADD_FAILURE() << "box at " << found << ": cell (" << row << ", " << column << ") is "
                      << int{cell.code} << " in " << int{cell.attribute};
        return found;
      }
    }
  }
  return found;
}

// The box after each step of an idle screen that runs for `seconds`.
std::vector<Position> Steps(double seconds) {
  FakePlatform fake;
  Console console;
  fake.terminal.Script("<Idle " + std::to_string(seconds) + ">");
  EXPECT_THROW(IdleScreen(console, fake.platform), ScriptEnd);
  std::vector<Position> steps;
  for (const Console& shown : fake.terminal.shown)
    steps.push_back(CreditsBox(shown));
  return steps;
}

}  // namespace

TEST(IdleScreen, TheBoxRunsDiagonallyAndTurnsAtTheEdges) {
  const std::vector<Position> steps = Steps(3400 * idleStepSeconds);
  ASSERT_GT(steps.size(), 3400u);
  const auto step = [&](int number) { return steps[static_cast<std::size_t>(number - 1)]; };
  EXPECT_EQ(step(1), (Position{11, 29}));
  EXPECT_EQ(step(2), (Position{12, 30}));
  EXPECT_EQ(step(8), (Position{18, 36}));
  EXPECT_EQ(step(9), (Position{17, 37}));
  EXPECT_EQ(step(23).column, 51);
  EXPECT_EQ(step(24), (Position{2, 51}));
  EXPECT_EQ(step(25), (Position{2, 50}));
  for (int number = 1; number + 3300 <= static_cast<int>(steps.size()); ++number) {
    ASSERT_EQ(step(number + 3300), step(number)) << "the motion repeats every 3300 steps";
  }
  // The edge that the box ran past holds it for two steps; the bottom only turns it.
  const auto runs = [&](auto onEdge) {
    std::vector<int> lengths;
    int length = 0;
    for (const Position& position : steps) {
      if (onEdge(position)) {
        ++length;
      } else if (length > 0) {
        lengths.push_back(length);
        length = 0;
      }
    }
    return lengths;
  };
  for (const int length : runs([](Position p) { return p.column == 2; }))
    EXPECT_EQ(length, 2) << "left edge";
  for (const int length : runs([](Position p) { return p.column == 51; }))
    EXPECT_EQ(length, 2) << "right edge";
  for (const int length : runs([](Position p) { return p.row == 2; }))
    EXPECT_EQ(length, 2) << "top";
  for (const int length : runs([](Position p) { return p.row == 18; }))
    EXPECT_EQ(length, 1) << "bottom";
  for (const Position& position : steps) {
    EXPECT_TRUE(position.row >= 2 && position.row <= 18) << position;
    EXPECT_TRUE(position.column >= 2 && position.column <= 51) << position;
  }
}

TEST(IdleScreen, AKeyEndsItAtTheNextStepAndIsThrownAwayWhole) {
  constexpr double morning = 9 * 3600.0;
  // The time-out comes 0.45 s before midnight, so the second step spans it.
  constexpr double nearMidnight = 86400.0 - 120 - 0.45;
  const struct {
    const char* key;
    double start;
  } cases[] = {
      {"x", morning},     {"<Enter>", morning}, {"<Esc>", morning},    {"<Up>", morning},
      {"<F2>", morning},  {"<F12>", morning},   {"x", nearMidnight},   {"<F4>", nearMidnight},
      {"<Del>", morning}, {"<Tab>", morning},   {"<Ctrl+C>", morning}, {"<Alt+Q>", morning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.start == morning ? " in the morning" : " at midnight"));
    Scenario scenario;
    scenario.fake.clock.seconds = c.start;
    // The key comes 1 s into the idle screen, during its fourth step.
    scenario.Run(std::string("<Idle 120><Idle 1>") + c.key);
    EXPECT_FALSE(scenario.ended);
    EXPECT_EQ(scenario.fake.terminal.sleeps, 4) << "one sleep a step, however early the key";
    const double expectedClock = std::fmod(c.start + 120 + 4 * idleStepSeconds, 86400.0);
    EXPECT_NEAR(scenario.fake.clock.seconds, expectedClock, 1e-6);
    // The fourth step still shows the box where it belongs.
    const auto& shown = scenario.fake.terminal.shown;
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(CreditsBox(shown[shown.size() - 2]), (Position{14, 32}));
    ExpectScreen(scenario.console, EditorScreen({""}, 1, {}));
    EXPECT_EQ(scenario.state, EditorState{});
  }
}

TEST(IdleScreen, EveryStepLastsItsTimeAcrossMidnight) {
  for (const double start : {86400.0 - 0.1, 86400.0 - 0.3, 86400.0 - 0.31, 0.0}) {
    SCOPED_TRACE(start);
    FakePlatform fake;
    fake.clock.seconds = start;
    Console console;
    fake.terminal.Script("<Idle 3>");
    EXPECT_THROW(IdleScreen(console, fake.platform), ScriptEnd);
    // Ten steps of 0.3 s, and the eleventh sleep finds the script at its end.
    EXPECT_EQ(fake.terminal.sleeps, 11);
    EXPECT_NEAR(fake.clock.seconds, std::fmod(start + 3, 86400.0), 1e-6);
  }
}
