// The Options menu from the editor: its three boxes with their one selection, the schemes and
// the line spacing they leave in force.
#include "dialogs/options_menu.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "editor/screen.hpp"
#include "support/scenario.hpp"

namespace {

// The items a box shows on rows 8 to 10, trimmed; the highlighted one in brackets.
std::vector<std::string> BoxItems(const Console& console) {
  // Columns 29 to 50 lie between the box's side frames at 28 and 51. A row with nothing but blanks
  // gives an empty string, as row 10 does in the spacing box with its two items.
  std::vector<std::string> items;
  for (int row = 8; row <= 10; ++row) {
    std::string item;
    bool highlighted = false;
    for (int column = 29; column <= 50; ++column) {
      const Cell& cell = console.At(row, column);
      // Blanks inside an item are dropped as well as those around it, so "Color Scheme" reads as
      // "ColorScheme" in the expectations.
      if (cell.code != ' ') item += static_cast<char>(cell.code);
      // The low four bits of an attribute are the foreground. One cell with 4 there is enough to
      // mark the whole row, so 0x24 counts as highlighted and 0x23 does not.
      if ((cell.attribute & 0x0F) == 4) highlighted = true;
    }
    items.push_back(highlighted ? "[" + item + "]" : item);
  }
  return items;
}

// A scheme's display colours where they show: the editor's background, its frame, the notice.
struct ShownColours {
  // These are colours looked up in the palette, not attributes: a scheme can change them while the
  // cells keep the attributes they were drawn with.
  int background, frame, notice;
  bool operator==(const ShownColours&) const = default;
};

// GoogleTest finds this by its name and argument type, and uses it to print both sides of a failed
// comparison.
void PrintTo(const ShownColours& colours, std::ostream* out) {
  *out << "{background " << colours.background << " frame " << colours.frame << " notice "
       << colours.notice << "}";
}

ShownColours EditorColours(const Console& console) {
  const auto foreground = [&](int row, int column) {
    return console.palette[console.At(row, column).attribute & 0x0F];
  };
  // The shift binds before the mask, so 0x23 gives 2. The mask leaves out the top bit of the
  // attribute.
  const auto background = [&](int row, int column) {
    return console.palette[console.At(row, column).attribute >> 4 & 0x07];
  };
  // All three cells lie outside the menu box on rows 5 to 11 and columns 28 to 51, so the same
  // reading works with the menu open and after it has closed.
  return {background(12, 40), foreground(3, 1), foreground(25, 10)};
}

// Works only from the Line Spacing item, which is where choosing Double leaves the selection: one
// step down is Exit.
const std::string exitFromSpacing = "<Down><Enter>";

}  // namespace

TEST(OptionsMenu, TheTopBoxOpensOnColorSchemeOverTheEditor) {
  Scenario scenario;
  scenario.Run("<F4>");
  const char* frame[] = {"╔══════════════════════╗", "║       Options        ║",
                         "╠══════════════════════╣", "║     Color Scheme     ║",
                         "║     Line Spacing     ║", "║         Exit         ║",
                         "╚══════════════════════╝"};
  for (int row = 5; row <= 11; ++row)
    EXPECT_EQ(ScreenText(scenario.console, row, 28, 51), frame[row - 5]) << "row " << row;
  // Only the highlighted item's own characters are in attribute 4.
  EXPECT_EQ(AttributeRow(scenario.console, 8).substr(27 * 2, 24 * 2),
            Repeat("23", 6) + Repeat("24", 12) + Repeat("23", 6));
  // AttributeRow gives two characters for each cell, so column 28 starts at offset 27 * 2 = 54 and
  // the 24 columns of the box take 48 characters.
  EXPECT_EQ(AttributeRow(scenario.console, 9).substr(27 * 2, 24 * 2), Repeat("23", 24));
  EXPECT_EQ(ScreenText(scenario.console, 12, 28, 51), Repeat(" ", 24)) << "the editor below";
}

// The boxes share the position of the selection, not a choice of their own. Taking the second
// scheme comes back on the second item, Line Spacing, and taking Single, the first spacing, comes
// back on Color Scheme. Moves wrap at both ends of a box, and Esc changes nothing in any of them.
TEST(OptionsMenu, OneSelectionRunsThroughAllThreeBoxes) {
  const struct {
    std::string keys;
    std::vector<std::string> items;
    int lineSpacing;
  } cases[] = {
      {"", {"[ColorScheme]", "LineSpacing", "Exit"}, 1},
      {"<Up>", {"ColorScheme", "LineSpacing", "[Exit]"}, 1},
      {"<Up><Down>", {"[ColorScheme]", "LineSpacing", "Exit"}, 1},
      {"<Esc>x<Left><F4>", {"[ColorScheme]", "LineSpacing", "Exit"}, 1},
      {"<Enter>", {"[Blue/White]", "MonoBlack", "MonoGreen"}, 1},
      {"<Enter><Esc><Right>", {"[Blue/White]", "MonoBlack", "MonoGreen"}, 1},
      {"<Enter><Enter>", {"[ColorScheme]", "LineSpacing", "Exit"}, 1},
      {"<Enter><Down><Enter>", {"ColorScheme", "[LineSpacing]", "Exit"}, 1},
      {"<Enter><Up><Enter>", {"ColorScheme", "LineSpacing", "[Exit]"}, 1},
      // The spacing box opens on Double, whatever spacing is in force.
      {"<Down><Enter>", {"Single", "[Double]", ""}, 1},
      {"<Down><Enter><Down>", {"[Single]", "Double", ""}, 1},
      {"<Down><Enter><Up>", {"[Single]", "Double", ""}, 1},
      {"<Down><Enter><Up><Up>", {"Single", "[Double]", ""}, 1},
      {"<Down><Enter><Esc>", {"Single", "[Double]", ""}, 1},
      {"<Down><Enter><Enter>", {"ColorScheme", "[LineSpacing]", "Exit"}, 2},
      {"<Down><Enter><Enter><Enter>", {"Single", "[Double]", ""}, 2},
      {"<Down><Enter><Up><Enter>", {"[ColorScheme]", "LineSpacing", "Exit"}, 1},
      {"<Down><Enter><Up><Enter><Down><Enter>", {"Single", "[Double]", ""}, 1},
      // Menus wait for ever: no idle screen comes.
      {"<Idle 600><Down><Enter><Idle 600>", {"Single", "[Double]", ""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // A fresh scenario for each case, since the spacing and the selection would otherwise carry
    // over into the next one.
    Scenario scenario;
    scenario.Run("<F4>" + c.keys);
    EXPECT_EQ(BoxItems(scenario.console), c.items);
    EXPECT_EQ(scenario.state.lineSpacing, c.lineSpacing);
  }
}

TEST(OptionsMenu, ExitReturnsToTheEditorWithTheSpacingShown) {
  Scenario scenario;
  scenario.Run("<F4><Down><Enter><Enter>" + exitFromSpacing);
  EXPECT_EQ(scenario.state.lineSpacing, 2);
  EXPECT_EQ(ScreenText(scenario.console, 2, 46, 51), "Double");
  EXPECT_EQ(ScreenText(scenario.console, 8, 28, 51), Repeat(" ", 24)) << "the box is gone";
  // No key is left over, so the menu took exactly the keys it needed to reach Exit.
  EXPECT_TRUE(scenario.fake.terminal.events.empty());
  Scenario back;
  // The second visit picks Single, which comes back on Color Scheme. From there Up wraps round to
  // Exit, so exitFromSpacing would not do here.
  back.Run("<F4><Down><Enter><Enter>" + exitFromSpacing +
           "<F4><Down><Enter><Up><Enter><Up><Enter>");
  EXPECT_EQ(back.state.lineSpacing, 1);
  EXPECT_EQ(ScreenText(back.console, 2, 46, 51), "Single");
}

TEST(OptionsMenu, EachSchemeColoursTheWholeScreenAtOnceAndTheCreditsBox) {
  const struct {
    const char* name;
    // The scheme box opens on its first item, so the number of Down keys is the scheme's place in
    // it. That place is also the top box's item afterwards, which is why each case needs its own
    // way to Exit.
    std::string keys;
    // From the item the top box comes back with.
    std::string exit;
    ShownColours editor;
    int credits;
  } cases[] = {
      {"Blue/White", "<Enter><Enter>", "<Up><Enter>", {1, 7, 15}, 15},
      {"Mono Black", "<Enter><Down><Enter>", "<Down><Enter>", {0, 15, 15}, 15},
      {"Mono Green", "<Enter><Down><Down><Enter>", "<Enter>", {0, 2, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.Run("<F4>" + c.keys);
    // Still in the menu: the cells already drawn show the new colours, box and editor alike.
    EXPECT_EQ(EditorColours(scenario.console), c.editor);
    // Row 8, column 36 is inside the words "Color Scheme", so this checks the background of the
    // box itself and not that of the editor around it.
    const Cell& item = scenario.console.At(8, 36);
    EXPECT_EQ(scenario.console.palette[item.attribute >> 4 & 0x07], c.editor.background);
    EXPECT_EQ(scenario.console.palette[4], 4) << "the highlight is no scheme's";

    // A second run from the start, because the first one ends inside the menu. The 120 idle
    // seconds bring up the credits box once the editor is back.
    Scenario idle;
    idle.Run("<F4>" + c.keys + c.exit + "<Idle 120>");
    // The last screen shown is the idle screen's first step, so the one before it is the editor.
    EXPECT_EQ(EditorColours(idle.fake.terminal.shown.at(idle.fake.terminal.shown.size() - 2)),
              c.editor)
        << "the editor after the menu";
    const Console& shown = idle.fake.terminal.shown.back();
    // The credits box starts with its top left corner at row 11, column 29. Code 201 is that
    // corner, ╔, in code page 437.
    const Cell& corner = shown.At(11, 29);
    ASSERT_EQ(corner.code, 201) << "the credits box's corner";
    EXPECT_EQ(shown.palette[corner.attribute & 0x0F], c.credits);
    // The credits box stands on black in every scheme, even in Blue/White, where the editor's
    // background is 1.
    EXPECT_EQ(shown.palette[corner.attribute >> 4 & 0x07], 0);
  }
}

TEST(OptionsMenu, TheSchemeTableIsWhatStartUpSets) {
  Scenario scenario;
  scenario.Run("");
  EXPECT_EQ(defaultScheme.name, "Blue/White");
  // The scheme's colours are stored from noticeAttribute on, so entry 0 belongs to that attribute
  // and the index is the distance from it.
  for (int attribute = noticeAttribute; attribute <= textAttribute; ++attribute) {
    EXPECT_EQ(scenario.console.palette[static_cast<std::size_t>(attribute)],
              defaultScheme.colours[static_cast<std::size_t>(attribute - noticeAttribute)]);
  }
}
