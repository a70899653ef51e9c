// Starting with a file named on the command line: loaded at once, created by F3 when new, and
// every failure shown over the start screen with editing going on.
#include <gtest/gtest.h>

#include <memory>

#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

TEST(StartFile, IsLoadedWithoutAQuestionAndKeptByQuickSave) {
  Scenario scenario;
  scenario.fake.files.contents["notes.txt"] =
      std::make_shared<std::string>("first line\r\nsecond line\r\n");
  scenario.startFile = "notes.txt";
  scenario.Run("X<F3>");
  EXPECT_EQ(scenario.state.fileName, "notes.txt");
  EXPECT_EQ(scenario.Lines(), (std::vector<std::string>{"Xirst line", "second line"}));
  EXPECT_NE(scenario.Row(1).find(" notes.txt "), std::string::npos);
  EXPECT_EQ(scenario.fake.files.Bytes("notes.txt"), "Xirst line\r\nsecond line\r\n");
}

TEST(StartFile, ThatDoesNotExistStartsAnEmptyDocumentThatQuickSaveCreates) {
  Scenario scenario;
  // The host's name in UTF-8 is the typed name in code page 437.
  scenario.startFile = "résumé.txt";
  scenario.Run("new<F3>");
  EXPECT_EQ(scenario.state.fileName, "r\x82sum\x82.txt");
  EXPECT_EQ(scenario.fake.files.Bytes("résumé.txt"), "new\r\n");
  EXPECT_NE(scenario.Row(1).find(" résumé.txt "), std::string::npos);
}

TEST(StartFile, FailuresShowTheirBoxOverTheStartScreenAndEditingGoesOn) {
  struct Case {
    const char* name;
    std::string startFile;
    std::string message;
  };
  const Case cases[] = {
      {"a wildcard", "no*.txt", "║    Bad File Name!    ║"},
      {"a character without a glyph", "\xE6\x97\xA5.txt", "║    Bad File Name!    ║"},
      {"an empty name", "", "║    Bad File Name!    ║"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.startFile = c.startFile;
    scenario.Run("<Idle 1><Esc>a");
    ASSERT_GE(scenario.fake.terminal.shown.size(), 2U);
    const Console& box = scenario.fake.terminal.shown.front();
    EXPECT_EQ(ScreenRow(box, 8).substr(ScreenRow(box, 8).find("║")).substr(0, c.message.size()),
              c.message);
    // Around the box the start screen stands, with the untitled document.
    EXPECT_EQ(ScreenRow(box, 1), EditorScreen({""}, 1, {})[0]);
    EXPECT_EQ(ScreenRow(box, 25), NoticeRow());
    EXPECT_EQ(scenario.state.fileName, "untitled.txt");
    EXPECT_EQ(scenario.Lines(), std::vector<std::string>{"a"});
    EXPECT_FALSE(scenario.ended);
  }
}

TEST(StartFile, ADirectoryGetsTheUndefinedErrorBoxAndAnEnd) {
  Scenario scenario;
  scenario.fake.files.directories.insert("folder");
  scenario.startFile = "folder";
  scenario.Run("<Esc>");
  EXPECT_TRUE(scenario.ended);
  EXPECT_NE(scenario.Row(18).find(" 75"), std::string::npos);
}

// Each notice left for the notice line is shown at one full redraw, in the order left, and the
// usual line comes back at the next.
TEST(NoticeLine, ShowsEachNoticeOnceAtAFullRedrawInTurn) {
  Scenario scenario;
  scenario.fake.files.contents["long.txt"] =
      std::make_shared<std::string>(std::string(100, 'x') + "\r\nshort\r\n");
  scenario.startFile = "long.txt";
  const std::string earlier = "Unsaved work of an earlier run is in memo.txt.save";
  scenario.notices = {earlier};
  // The quit warning answered no ends at the full redraw; a pause lets each screen be seen.
  scenario.Run("<Idle 1><F12>n<Idle 1><F12>n<Idle 1><F12>n<Idle 1>");
  std::vector<std::string> rows;
  for (const Console& shown : scenario.fake.terminal.shown) {
    const std::string row = ScreenRow(shown, 25);
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      NoticeRow(earlier),
                      NoticeRow("1 long line cut: the first save keeps long.txt~"),
                      NoticeRow(),
                  }));
}
