// Saving: the output format, Save File's trimming and naming, Quick Save, and the round trip.
#include "documents/save_file.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

void PutFile(Scenario& scenario, const std::string& name, const std::string& bytes) {
  scenario.fake.files.contents[name] = std::make_shared<std::string>(bytes);
}

}  // namespace

TEST(SaveTextFile, WritesEachLineAsStoredWithCrLf) {
  struct Case {
    const char* name;
    std::string keys;
    std::string bytes;
  };
  const Case cases[] = {
      {"one empty line", "", "\r\n"},
      {"cursor on an empty last line keeps it", "abc<Enter><Enter>", "abc\r\n\r\n\r\n"},
      {"empty lines below the cursor go", "abc<Enter><Enter><Enter><Up><Up>", "abc\r\n\r\n"},
      {"trailing blanks stay", "abc   ", "abc   \r\n"},
      {"a wrapped line keeps its blank", Repeat("word ", 15) + "wrapped",
       Repeat("word ", 15) + "\r\nwrapped\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.Run(c.keys + SaveAs("out.txt"));
    EXPECT_EQ(scenario.fake.files.Bytes("out.txt"), c.bytes);
    EXPECT_EQ(scenario.state.fileName, "out.txt");
    EXPECT_FALSE(scenario.workFile.unsavedChanges);
  }
}

TEST(SaveTextFile, AsksForTheNameInTheBar) {
  Scenario scenario;
  scenario.Run("new<F1><Down><Enter>out.txt");
  EXPECT_EQ(scenario.Row(6), "╔" + Repeat("═", 33) + "Save a file" + Repeat("═", 34) + "╗");
  EXPECT_EQ(scenario.Row(7), "║out.txt" + Repeat(" ", 71) + "║");
  EXPECT_EQ(scenario.Row(8), "╚" + Repeat("═", 78) + "╝");
  EXPECT_EQ(scenario.console.cursorRow, 7);
  EXPECT_EQ(scenario.console.cursorColumn, 9);
  // The bar is drawn in the colours the menu left: the editor's.
  EXPECT_EQ(AttributeRow(scenario.console, 6), Repeat("23", 80));
}

TEST(SaveTextFile, ReplacesAFileWithoutAskingAndTakesItsName) {
  Scenario scenario;
  PutFile(scenario, "out.txt", "old contents\r\n");
  scenario.Run("new" + SaveAs("out.txt"));
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt"), "new\r\n");
  std::vector<std::string> expected = EditorScreen({"new"}, 1, {.column = 4});
  expected[0] = "╓" + Repeat("─", 34) + " out.txt " + Repeat("─", 35) + "╖";
  ExpectScreen(scenario.console, expected);
}

// A typed name of an existing file that is not the document's own keeps that file first, under
// a name no earlier backup has; the document's own file, by any name, is saved over as it is.
TEST(SaveTextFile, KeepsAnotherExistingFileBeforeReplacingIt) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> backups;
  };
  const Case cases[] = {
      {"a new document over a file", "new" + SaveAs("out.txt"), {"out.txt~"}},
      {"kept once, then the document's own",
       "new" + SaveAs("out.txt") + "x<F3>" + SaveAs("./out.txt"),
       {"out.txt~"}},
      {"the loaded file saved back", LoadFrom("in.txt") + "x" + SaveAs("in.txt"), {}},
      {"another file after a load", LoadFrom("in.txt") + SaveAs("out.txt"), {"out.txt~"}},
      {"two files, each kept",
       "new" + SaveAs("out.txt") + SaveAs("in.txt"),
       {"out.txt~", "in.txt~"}},
      // The untitled document's name is no file of its own.
      {"an untitled document over a file of its name",
       "new" + SaveAs("untitled.txt"),
       {"untitled.txt~"}},
  };
  const std::map<std::string, std::string> files = {
      {"out.txt", "old contents\r\n"},
      {"in.txt", "loaded\r\n"},
      {"untitled.txt", "an earlier untitled document\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    for (const auto& [name, bytes] : files)
      PutFile(scenario, name, bytes);
    scenario.Run(c.keys + "<Hangup>");
    EXPECT_EQ(scenario.documentFiles.backups, c.backups);
    std::string farewell;
    for (const std::string& backup : c.backups) {
      EXPECT_EQ(scenario.fake.files.Bytes(backup), files.at(backup.substr(0, backup.size() - 1)));
      if (!farewell.empty()) farewell += '\n';
      farewell += "Kept the file as it was before the first save in " + backup;
    }
    EXPECT_TRUE(scenario.farewell.ends_with(farewell)) << scenario.farewell;
  }
  // An earlier backup, whatever it is, keeps its name.
  Scenario scenario;
  PutFile(scenario, "out.txt", "old contents\r\n");
  PutFile(scenario, "out.txt~", "the first session's\r\n");
  scenario.Run("new" + SaveAs("out.txt"));
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt~"), "the first session's\r\n");
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt.~1~"), "old contents\r\n");
}

TEST(SaveTextFile, ShowsTheNoticeBeforeTheNameIsChecked) {
  Scenario scenario;
  // Stopped at the box of an empty name, the notice still stands around the box.
  scenario.Run("abc" + SaveAs(""));
  const std::vector<std::string> row6 = SplitGlyphs(scenario.Row(6));
  const std::vector<std::string> row7 = SplitGlyphs(scenario.Row(7));
  EXPECT_EQ(row6[25] + row6[26] + row6[52] + row6[53], "╔══╗");
  EXPECT_EQ(row7[25] + row7[53], "║║");
  EXPECT_NE(scenario.Row(8).find("Bad File Name!"), std::string::npos);
}

TEST(QuickSave, WritesUnderTheDocumentsNameOnly) {
  struct Case {
    const char* name;
    std::string existing;
    std::string keys;
    std::string file;
    std::string bytes;
  };
  const Case cases[] = {
      {"never named: nothing", "", "abc<F3>", "untitled.txt", ""},
      {"after Save File", "", "abc" + SaveAs("out.txt") + "def<F3>", "out.txt", "abcdef\r\n"},
      {"after a load", "one\r\ntwo\r\n", LoadFrom("in.txt") + "X<F3>", "in.txt", "Xne\r\ntwo\r\n"},
      {"a file named UNTITLED.TXT", "one\r\n", LoadFrom("UNTITLED.TXT") + "X<F3>", "UNTITLED.TXT",
       "Xne\r\n"},
      {"a file named untitled.txt stays as it was", "one\r\n", LoadFrom("untitled.txt") + "X<F3>",
       "untitled.txt", "one\r\n"},
      {"empty lines at the end are written", "",
       "a<Enter><Enter>" + SaveAs("out.txt") + "<Enter><F3>", "out.txt", "a\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    if (!c.existing.empty()) PutFile(scenario, c.file, c.existing);
    scenario.Run(c.keys);
    EXPECT_EQ(scenario.fake.files.Bytes(c.file), c.bytes);
    const std::size_t files =
        (c.bytes.empty() ? 1 : 2) + (scenario.workFile.unsavedChanges ? 1 : 0);
    EXPECT_EQ(scenario.fake.files.contents.size(), files)
        << "only the work file, its marker while changes are unsaved, and the saved one";
  }
}

TEST(QuickSave, ChangesNothingInTheEditor) {
  Scenario before;
  PutFile(before, "in.txt", "one\r\n\r\n");
  before.Run(LoadFrom("in.txt") + "<Enter><Enter>");
  Scenario scenario;
  PutFile(scenario, "in.txt", "one\r\n\r\n");
  scenario.Run(LoadFrom("in.txt") + "<Enter><Enter><F3>");
  EXPECT_EQ(scenario.state, before.state);
  EXPECT_EQ(scenario.WorkFileBytes(), before.WorkFileBytes());
  EXPECT_EQ(scenario.marks, before.marks);
  EXPECT_TRUE(before.workFile.unsavedChanges);
  EXPECT_FALSE(scenario.workFile.unsavedChanges);
}

TEST(SaveTextFile, GivesBackTheLoadedBytes) {
  std::string bytes;
  for (int line = 1; line <= 250; ++line) {
    std::string text = line % 7 == 0 ? std::string() : "Line " + std::to_string(line) + " of text";
    if (line % 5 == 0) text += "   ";
    if (line % 11 == 0) text = Repeat("x", 76) + "\x82\xB0\xDB";
    bytes += text + "\r\n";
  }
  Scenario scenario;
  PutFile(scenario, "in.txt", bytes);
  scenario.Run(LoadFrom("in.txt") + SaveAs("copy.txt"));
  EXPECT_EQ(scenario.fake.files.Bytes("copy.txt"), bytes);

  Scenario quick;
  PutFile(quick, "in.txt", bytes);
  quick.Run(LoadFrom("in.txt") + "<F3>");
  EXPECT_EQ(quick.fake.files.Bytes("in.txt"), bytes);
}
