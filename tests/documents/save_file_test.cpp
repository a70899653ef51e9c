// Saving: the output format, Save File's trimming and naming, Quick Save, and the round trip.
#include "documents/save_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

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
  // Without a final Enter the run stops at the open prompt. Between its corners the bar has 33 +
  // 11 + 34 = 78 cells, and the name fills columns 2 to 8, which puts the cursor in column 9.
  scenario.Run("new<F1><Down><Enter>out.txt");
  EXPECT_EQ(scenario.Row(6), "╔" + Repeat("═", 33) + "Save a file" + Repeat("═", 34) + "╗");
  EXPECT_EQ(scenario.Row(7), "║out.txt" + Repeat(" ", 71) + "║");
  EXPECT_EQ(scenario.Row(8), "╚" + Repeat("═", 78) + "╝");
  EXPECT_EQ(scenario.console.cursorRow, 7);
  EXPECT_EQ(scenario.console.cursorColumn, 9);
  // The bar is drawn in the colours the menu left: the editor's.
  EXPECT_EQ(AttributeRow(scenario.console, 6), Repeat("23", 80));
}

// Save File over another file asks first: Y writes and names the document, any other key goes
// back with nothing written and the name as it was; the box says when the file is another user's.
TEST(SaveTextFile, AsksBeforeReplacingAnotherFile) {
  struct Case {
    const char* name;
    std::string answer;
    bool othersFile;
    bool written;
  };
  const Case cases[] = {
      {"y", "y", false, true},        {"Y, another user's", "Y", true, true},
      {"n", "n", false, false},       {"Enter, another user's", "<Enter>", true, false},
      {"Esc", "<Esc>", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    PutFile(scenario, "out.txt", "old contents\r\n");
    if (c.othersFile) scenario.fake.files.othersFiles.insert("out.txt");
    Scenario asked;
    PutFile(asked, "out.txt", "old contents\r\n");
    asked.fake.files.othersFiles = scenario.fake.files.othersFiles;
    asked.Run("new" + SaveAs("out.txt"));
    const auto boxRow = [&](int row) { return ScreenText(asked.console, row, 28, 51); };
    EXPECT_EQ(boxRow(5), "╔══════════════════════╗");
    EXPECT_EQ(boxRow(6), "║       WARNING!       ║");
    EXPECT_EQ(boxRow(7), "╠══════════════════════╣");
    if (c.othersFile) {
      EXPECT_EQ(boxRow(8), "║ THAT FILE EXISTS AND ║");
      EXPECT_EQ(boxRow(9), "║  IS ANOTHER USER'S!  ║");
    } else {
      EXPECT_EQ(boxRow(8), "║  A FILE OF THAT NAME ║");
      EXPECT_EQ(boxRow(9), "║    ALREADY EXISTS!   ║");
    }
    EXPECT_EQ(boxRow(10), "║  OVERWRITE IT (Y/N)? ║");
    EXPECT_EQ(boxRow(11), "╚══════════════════════╝");
    EXPECT_FALSE(asked.fake.files.Exists("out.txt~"));
    scenario.Run("new" + SaveAs("out.txt") + c.answer);
    EXPECT_EQ(scenario.fake.files.Bytes("out.txt"), c.written ? "new\r\n" : "old contents\r\n");
    EXPECT_EQ(scenario.fake.files.Exists("out.txt~"), c.written);
    EXPECT_EQ(scenario.state.fileName, c.written ? "out.txt" : "untitled.txt");
    EXPECT_EQ(scenario.workFile.unsavedChanges, !c.written);
    std::vector<std::string> expected = EditorScreen({"new"}, 1, {.column = 4});
    if (c.written) expected[0] = "╓" + Repeat("─", 34) + " out.txt " + Repeat("─", 35) + "╖";
    ExpectScreen(scenario.console, expected);
  }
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
      {"a new document over a file", "new" + SaveAs("out.txt") + "y", {"out.txt~"}},
      {"kept once, then the document's own",
       "new" + SaveAs("out.txt") + "yx<F3>" + SaveAs("./out.txt"),
       {"out.txt~"}},
      {"the loaded file saved back", LoadFrom("in.txt") + "x" + SaveAs("in.txt"), {}},
      {"another file after a load", LoadFrom("in.txt") + SaveAs("out.txt") + "y", {"out.txt~"}},
      {"the loaded file after New File",
       LoadFrom("in.txt") + "<F1><Down><Down><Enter>y" + SaveAs("in.txt") + "y",
       {"in.txt~"}},
      {"two files, each kept",
       "new" + SaveAs("out.txt") + "y" + SaveAs("in.txt") + "y",
       {"out.txt~", "in.txt~"}},
      // The untitled document's name is no file of its own.
      {"an untitled document over a file of its name",
       "new" + SaveAs("untitled.txt") + "y",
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
  scenario.Run("new" + SaveAs("out.txt") + "y");
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt~"), "the first session's\r\n");
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt.~1~"), "old contents\r\n");
}

TEST(SaveTextFile, ShowsTheNoticeBeforeTheNameIsChecked) {
  Scenario scenario;
  // Stopped at the box of an empty name, the notice still stands around the box.
  scenario.Run("abc" + SaveAs(""));
  // Box glyphs take three bytes each in UTF-8, so columns must be counted in glyphs. Just the
  // outer edges are compared, because the error box covers the middle of the notice.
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
  // Being unnamed is told by the exact name untitled.txt. A file loaded under it is left alone by
  // F3, while UNTITLED.TXT is saved like any other.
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
    // An empty string here means that no file exists, not that an empty one does.
    if (!c.existing.empty()) PutFile(scenario, c.file, c.existing);
    scenario.Run(c.keys);
    EXPECT_EQ(scenario.fake.files.Bytes(c.file), c.bytes);
    // Empty expected bytes stand for no saved file at all, leaving the work file alone in the
    // count.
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
  // The same keys without F3 leave the mark set, so the mark is what shows that the save took
  // place.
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

// F3 after the loaded file changed on disk, by another program or another user: the box says what
// changed; Y writes (and keeps a file that is not the document's own first), any other key writes
// nothing. A file that was only removed is simply written again, and the file a save left is the
// document's own from then on.
TEST(QuickSave, AsksWhenTheLoadedFileChangedOnDisk) {
  const std::string changed =
      "║ FILE CHANGED ON DISK ║║  SINCE LOAD OR SAVE! ║║  WRITE ANYWAY (Y/N)? ║";
  const std::string replaced =
      "║   FILE ON DISK WAS   ║║ REPLACED BY ANOTHER! ║║  WRITE ANYWAY (Y/N)? ║";
  const std::string taken =
      "║  ANOTHER USER'S FILE ║║  HAS TAKEN ITS NAME! ║║  WRITE ANYWAY (Y/N)? ║";
  struct Case {
    const char* name;
    std::function<void(FakeFiles&)> change;
    std::string answer;
    // The box's three lines, empty for no box.
    std::string question;
    std::string after;
    std::optional<std::string> backup;
  };
  // Typed over the first letter: the editor starts in Overstrike.
  const std::string typed = "xoaded\r\n";
  const Case cases[] = {
      {"rewritten, then y",
       [](FakeFiles& f) { *f.contents["in.txt"] = "rewritten\r\n"; },
       "y",
       changed,
       typed,
       {}},
      {"rewritten, then n",
       [](FakeFiles& f) { *f.contents["in.txt"] = "rewritten\r\n"; },
       "n",
       changed,
       "rewritten\r\n",
       {}},
      {"the same length, then Esc",
       [](FakeFiles& f) { *f.contents["in.txt"] = "LOADED\r\n"; },
       "<Esc>",
       changed,
       "LOADED\r\n",
       {}},
      {"replaced, then Y",
       [](FakeFiles& f) { f.contents["in.txt"] = std::make_shared<std::string>("another\r\n"); },
       "Y", replaced, typed, "another\r\n"},
      {"replaced by another user's, then Enter",
       [](FakeFiles& f) {
         f.contents["in.txt"] = std::make_shared<std::string>("theirs\r\n");
         f.othersFiles.insert("in.txt");
       },
       "<Enter>",
       taken,
       "theirs\r\n",
       {}},
      {"removed", [](FakeFiles& f) { f.contents.erase("in.txt"); }, "", "", typed, {}},
      {"untouched", [](FakeFiles&) {}, "", "", typed, {}},
  };
  const ConsoleKey f3 = std::get<ConsoleKey>(ParseKeyScript("<F3>").front());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    PutFile(scenario, "in.txt", "loaded\r\n");
    bool saving = false;
    std::string asked;
    scenario.fake.terminal.beforeKey = [&](const ConsoleKey& key) {
      if (saving) {
        for (int row = 8; row <= 10; ++row)
          asked += ScreenText(scenario.console, row, 28, 51);
        saving = false;
      }
      if (key != f3 || !asked.empty()) return;
      c.change(scenario.fake.files);
      saving = true;
    };
    // A second F3 finds the file as a first that wrote left it, and asks nothing: the # after it
    // is typed, not taken for an answer.
    scenario.Run(LoadFrom("in.txt") + "x<F3>" + c.answer + "<F3>#");
    EXPECT_EQ(c.question.empty() ? "" : asked, c.question);
    EXPECT_EQ(scenario.fake.files.Bytes("in.txt"), c.after);
    EXPECT_EQ(scenario.fake.files.Exists("in.txt~"), c.backup.has_value());
    if (c.backup) {
      EXPECT_EQ(scenario.fake.files.Bytes("in.txt~"), *c.backup);
    }
    EXPECT_EQ(scenario.Lines().front(), c.after == typed ? "x#aded" : "xoaded");
  }
}
