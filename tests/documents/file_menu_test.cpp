// The File menu: its box, the walk through its items, and New File with its warning.
#include "documents/file_menu.hpp"

#include <gtest/gtest.h>

#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

constexpr int itemRows[] = {8, 9, 10, 11};
constexpr int itemColumns[] = {36, 36, 36, 38};
constexpr int itemLengths[] = {9, 9, 8, 4};

std::vector<std::string> MenuOverStartScreen() {
  std::vector<std::string> rows = EditorScreen({""}, 1, {});
  const char* box[] = {
      "╔══════════════════════╗", "║       File Menu      ║", "╠══════════════════════╣",
      "║       Load File      ║", "║       Save File      ║", "║       New File       ║",
      "║         Exit         ║", "╚══════════════════════╝",
  };
  for (int line = 0; line < 8; ++line)
    Overlay(rows, 5 + line, 28, box[line]);
  return rows;
}

// The item highlighted: the only one drawn in attribute 4 on the editor's background.
int Highlighted(const Console& console) {
  int found = 0;
  for (int item = 1; item <= 4; ++item) {
    const int row = itemRows[item - 1];
    const std::string attributes = AttributeRow(console, row);
    const std::string itemCells =
        attributes.substr(static_cast<std::size_t>(itemColumns[item - 1] - 1) * 2,
                          static_cast<std::size_t>(itemLengths[item - 1]) * 2);
    if (itemCells == Repeat("24", itemLengths[item - 1])) {
      EXPECT_EQ(found, 0) << "two items highlighted";
      found = item;
    } else {
      EXPECT_EQ(itemCells, Repeat("23", itemLengths[item - 1])) << "item " << item;
    }
  }
  return found;
}

}  // namespace

TEST(FileMenu, ShowsItsBoxOverTheEditorWithLoadFileHighlighted) {
  Scenario scenario;
  scenario.Run("<F1>");
  ExpectScreen(scenario.console, MenuOverStartScreen());
  EXPECT_EQ(Highlighted(scenario.console), 1);
  // The frame and the blanks around the items keep the editor's colours.
  EXPECT_EQ(AttributeRow(scenario.console, 5).substr(27 * 2, 24 * 2), Repeat("23", 24));
  EXPECT_EQ(AttributeRow(scenario.console, 8).substr(27 * 2, 8 * 2), Repeat("23", 8));
}

TEST(FileMenu, ArrowsWalkTheItemsAroundAndOtherKeysChangeNothing) {
  struct Case {
    const char* keys;
    int highlighted;
  };
  const Case cases[] = {
      {"<Down>", 2},
      {"<Down><Down><Down>", 4},
      {"<Up>", 4},
      {"<Up><Down>", 1},
      {"<Down><Down><Down><Down>", 1},
      {"<Down><Esc>x5<F5><F1><Left><Right><Home><PgDn><Tab><Backspace>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Scenario scenario;
    scenario.Run(std::string("<F1>") + c.keys);
    EXPECT_EQ(Highlighted(scenario.console), c.highlighted);
    // Every key redraws the whole box, frame and all.
    EXPECT_EQ(scenario.Row(5), MenuOverStartScreen()[4]);
    EXPECT_EQ(scenario.state, EditorState{});
  }
}

TEST(FileMenu, OpensOnLoadFileEveryTime) {
  Scenario scenario;
  // Exit chosen first; the next opening starts again at Load File, whose bar asks for a name.
  scenario.Run("<F1><Up><Enter><F1><Enter>");
  EXPECT_NE(scenario.Row(6).find("Load a file"), std::string::npos);
}

TEST(FileMenu, ExitReturnsToTheEditorWithNothingChanged) {
  Scenario scenario;
  scenario.Run("abc<F1><Up><Enter>");
  EXPECT_EQ(scenario.Lines(), std::vector<std::string>{"abc"});
  ExpectScreen(scenario.console, EditorScreen({"abc"}, 1, {.column = 4}));
}

TEST(FileMenu, NewFileWarningStandsOverTheMenu) {
  Scenario scenario;
  scenario.Run("<F1><Down><Down><Enter>");
  std::vector<std::string> expected = MenuOverStartScreen();
  const char* box[] = {
      "╔══════════════════════╗", "║       WARNING!       ║", "╠══════════════════════╣",
      "║   ALL UNSAVED WORK   ║", "║     WILL BE LOST!    ║", "║    CONTINUE (Y/N)?   ║",
      "╚══════════════════════╝",
  };
  for (int line = 0; line < 7; ++line)
    Overlay(expected, 5 + line, 28, box[line]);
  // Rows 11 and 12 both show a bottom border: the warning's own, and the menu's below it.
  ExpectScreen(scenario.console, expected);
  EXPECT_EQ(AttributeRow(scenario.console, 10).substr(27 * 2, 24 * 2), Repeat("23", 24));
}

TEST(FileMenu, NewFileEmptiesTheDocumentOnlyOnYes) {
  const std::string editing = "abc<Enter>def";
  Scenario before;
  before.Run(editing);
  for (const char* answer : {"n", "<Enter>", "<Esc>"}) {
    SCOPED_TRACE(answer);
    Scenario scenario;
    scenario.Run(editing + "<F1><Down><Down><Enter>" + answer);
    EXPECT_EQ(scenario.state, before.state);
    EXPECT_EQ(scenario.WorkFileBytes(), before.WorkFileBytes());
    EXPECT_EQ(scenario.marks, before.marks);
    // The menu closed rather than coming back.
    ExpectScreen(scenario.console, EditorScreen({"abc", "def"}, 1, {.line = 2, .column = 4}));
  }
  for (const char* answer : {"y", "Y"}) {
    SCOPED_TRACE(answer);
    Scenario scenario;
    scenario.Run(editing + "<Ins><F1><Down><Down><Enter>" + answer);
    EXPECT_EQ(scenario.state, (EditorState{.insertMode = 1}));
    EXPECT_EQ(scenario.WorkFileBytes(), std::string("\0\0", 2));
    EXPECT_FALSE(scenario.workFile.unsavedChanges);
  }
}
