// The warning box: its lines, where and in what colours they go, and which keys mean yes.
#include "dialogs/warning_box.hpp"

#include <gtest/gtest.h>

#include "platform/keys.hpp"
#include "support/fake_platform.hpp"
#include "support/scenario.hpp"

// The screen starts full of dots in an attribute the box does not use, so a cell the box leaves
// undrawn, or one it draws outside its edges, shows up in the comparisons.
TEST(WarningBox, DrawsSevenRowsWithTheTitleInTheColoursInEffect) {
  struct Case {
    std::string_view titleLine;
    std::string title;
  };
  const Case cases[] = {
      {WarningTitle(), "║       WARNING!       ║"},
      {QuitWarningTitle(), "║     QUIT WARNING!    ║"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FakePlatform fake;
    Console console;
    for (auto& row : console.cells)
      row.fill(Cell{'.', 0x4E});
    // Foreground 3 on background 2 makes the attribute 2 * 16 + 3 = 0x23, which every cell of the
    // box must carry, frame and text alike.
    SetColors(console, {.foreground = 3, .background = 2});
    fake.terminal.Script("n");
    EXPECT_FALSE(WarningBox(console, fake.platform, c.titleLine));

    const std::string expected[] = {
        "╔══════════════════════╗", c.title,
        "╠══════════════════════╣", "║   ALL UNSAVED WORK   ║",
        "║     WILL BE LOST!    ║", "║    CONTINUE (Y/N)?   ║",
        "╚══════════════════════╝",
    };
    for (int row = 5; row <= 11; ++row) {
      EXPECT_EQ(BoxColumns(console, row), expected[row - 5]) << "row " << row;
      for (int column = 28; column <= 51; ++column) {
        ASSERT_EQ(console.At(row, column).attribute, 0x23) << row << "," << column;
      }
      // Columns 27 and 52 are the neighbours of the box on either side, and must keep both their
      // character and their attribute.
      EXPECT_EQ(console.At(row, 27), (Cell{'.', 0x4E}));
      EXPECT_EQ(console.At(row, 52), (Cell{'.', 0x4E}));
    }
    EXPECT_EQ(BoxColumns(console, 4), Repeat(".", 24));
    EXPECT_EQ(BoxColumns(console, 12), Repeat(".", 24));
    EXPECT_FALSE(console.cursorVisible);
  }
}

// Any other key answers no at once and is not passed over while the box waits for a proper answer,
// so Enter and Esc both decline.
TEST(WarningBox, OnlyYOfEitherCaseMeansYes) {
  struct Case {
    const char* key;
    bool yes;
  };
  const Case cases[] = {
      {"y", true},
      {"Y", true},
      {"n", false},
      {"N", false},
      {"<Enter>", false},
      {"<Esc>", false},
      {"<F12>", false},
      {"<Up>", false},
      {"<Alt+Y>", false},
      // Extended keys whose scan code is the byte of y or Y: the whole key is compared.
      {"<Scan 121>", false},
      {"<Scan 89>", false},
      {"<Code 152>", false},
      {"1", false},
      {" ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    FakePlatform fake;
    Console console;
    // The z is a marker behind the answer: a box that read too much would take it, and one that
    // left its own key behind would leave two events.
    fake.terminal.Script(std::string(c.key) + "z");
    EXPECT_EQ(WarningBox(console, fake.platform, WarningTitle()), c.yes);
    // The answer is consumed, and nothing after it.
    ASSERT_EQ(fake.terminal.events.size(), 1u);
    EXPECT_EQ(std::get<ConsoleKey>(fake.terminal.events.front()), CharacterKey('z'));
  }
}

TEST(WarningBox, WaitsForEverForItsKey) {
  FakePlatform fake;
  Console console;
  // 100000 s is longer than a day of 86400 s, so the wait runs past midnight wherever the clock
  // starts, and the y after it must still count as the answer.
  fake.terminal.Script("<Idle 100000>y");
  EXPECT_TRUE(WarningBox(console, fake.platform, WarningTitle()));
  EXPECT_TRUE(fake.terminal.events.empty());
}
