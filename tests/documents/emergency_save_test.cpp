// Unsaved work on an end the user did not choose: the .save file, its name, and the farewell.
#include "documents/emergency_save.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "documents/file_name.hpp"
#include "editor/screen.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

constexpr std::string_view edits = "abc<Enter>def";
// The two lines of edits as they reach the disk: each ends in CR LF, the last one too.
const std::string saved = "abc\r\ndef\r\n";

}  // namespace

TEST(EmergencySave, KeepsUnsavedWorkOnEveryEndNotChosen) {
  struct Case {
    const char* name;
    std::string keys;
    std::string farewell;
  };
  const Case cases[] = {
      {"Ctrl+C at the load prompt", "<F1><Enter>na<Ctrl+C>", "*Break*\n"},
      {"Ctrl+C at the save prompt", "<F1><Down><Enter><Ctrl+C>", "*Break*\n"},
      {"the undefined-error box", SaveAs("document.dat") + "x",
       "Undefinened Error! Error Code: 55\nError 55 (file already open) writing document.dat: the "
       "file is open already, as the work file is\n"},
      {"the terminal going away", "<Hangup>", ""},
      {"the terminal going away in a menu", "<F1><Down><Hangup>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.Run(std::string(edits) + c.keys);
    EXPECT_TRUE(scenario.ended);
    EXPECT_EQ(scenario.fake.files.Bytes("untitled.txt.save"), saved);
    EXPECT_EQ(scenario.farewell, c.farewell + "Unsaved work was kept in untitled.txt.save");
  }
}

TEST(EmergencySave, WritesNothingWithoutUnsavedWorkOrOnTheUsersQuit) {
  const std::string keptOut = "Kept the file as it was before the first save in out.txt~";
  struct Case {
    const char* name;
    std::string keys;
    std::string farewell;
  };
  const Case cases[] = {
      {"nothing typed", "<Hangup>", ""},
      {"only moves", "<Down><Right><Ins><Hangup>", ""},
      // The file replaced, once the user agreed, is kept, which the end says.
      {"saved", std::string(edits) + SaveAs("out.txt") + "y<Hangup>", keptOut},
      {"quick saved", std::string(edits) + SaveAs("out.txt") + "yx<F3><Hangup>", keptOut},
      {"loaded", std::string(edits) + LoadFrom("out.txt") + "<F1><Enter><Ctrl+C>", "*Break*"},
      {"started afresh", std::string(edits) + "<F1><Down><Down><Enter>y<Hangup>", ""},
      {"quit with Y", std::string(edits) + "<F12>y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.fake.files.contents["out.txt"] = std::make_shared<std::string>("old\r\n");
    scenario.Run(c.keys);
    EXPECT_TRUE(scenario.ended);
    EXPECT_EQ(scenario.farewell, c.farewell);
    for (const auto& [name, bytes] : scenario.fake.files.contents)
      EXPECT_EQ(name.find(".save"), std::string::npos) << name;
  }
}

// The lines a load got before it failed are the file's, which is still there whole: no unsaved
// work, however far the load got. A change after it is.
TEST(EmergencySave, TheLinesOfALoadThatFailedHalfWayAreNoUnsavedWork) {
  for (const int failingRead : {4, 5}) {
    for (const bool changed : {false, true}) {
      SCOPED_TRACE(std::to_string(failingRead) + (changed ? ", changed" : ""));
      Scenario scenario;
      scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>("one\r\ntwo\r\n");
      // Three reads count the lines (the third finds the end); the fourth gives the first line.
      scenario.fake.files.textReadLimit = 5;
      scenario.fake.files.textReadFailure =
          InjectedFailure{ErrorCode::DiskNotReady, failingRead - 1, 1};
      // The first key after the load dismisses its box.
      scenario.Run(std::string(edits) + LoadFrom("in.txt") + "x" + (changed ? "<End>!" : "") +
                   "<Hangup>");
      EXPECT_EQ(scenario.state.fileName, "untitled.txt");
      if (!changed) {
        EXPECT_FALSE(scenario.fake.files.Exists("untitled.txt.save"));
        EXPECT_EQ(scenario.farewell, "");
      } else {
        EXPECT_EQ(scenario.fake.files.Bytes("untitled.txt.save"),
                  failingRead == 4 ? "!\r\n" : "one!\r\n");
      }
    }
  }
}

// The directory is dropped: dir/notes.txt is kept as notes.txt.save in the current directory. That
// name and .1 are taken, so the work goes to .2, and the document itself stays unchanged.
TEST(EmergencySave, NamesTheFileAfterTheDocumentAndNeverReplacesOne) {
  Scenario scenario;
  FakeFiles& files = scenario.fake.files;
  files.contents["dir/notes.txt"] = std::make_shared<std::string>("notes\r\n");
  files.contents["notes.txt.save"] = std::make_shared<std::string>("first");
  files.contents["notes.txt.save.1"] = std::make_shared<std::string>("second");
  scenario.Run(LoadFrom("dir/notes.txt") + "<End> more<Hangup>");
  EXPECT_EQ(files.Bytes("notes.txt.save"), "first");
  EXPECT_EQ(files.Bytes("notes.txt.save.1"), "second");
  EXPECT_EQ(files.Bytes("notes.txt.save.2"), "notes more\r\n");
  EXPECT_EQ(files.Bytes("dir/notes.txt"), "notes\r\n");
  EXPECT_EQ(scenario.farewell, "Unsaved work was kept in notes.txt.save.2");
}

// Numbered in turn up to 999; past that, planted names and all, a number chosen at random, so
// that a directory full of copies never stops the work from being kept.
TEST(EmergencySave, TheNumberedCopiesGoOnPast999) {
  for (const bool lastFree : {true, false}) {
    SCOPED_TRACE(lastFree ? "the last number free" : "every number taken");
    Scenario scenario;
    FakeFiles& files = scenario.fake.files;
    files.contents["untitled.txt.save"] = std::make_shared<std::string>("kept");
    for (int copy = 1; copy <= (lastFree ? 998 : 999); ++copy) {
      files.contents["untitled.txt.save." + std::to_string(copy)] =
          std::make_shared<std::string>("kept");
    }
    scenario.Run("abc<Hangup>");
    const std::string lead = "Unsaved work was kept in ";
    ASSERT_TRUE(scenario.farewell.starts_with(lead + "untitled.txt.save.")) << scenario.farewell;
    const std::string copy = scenario.farewell.substr(lead.size());
    if (lastFree) {
      EXPECT_EQ(copy, "untitled.txt.save.999");
    } else {
      EXPECT_GE(std::stoll(copy.substr(std::string("untitled.txt.save.").size())), 1000);
    }
    EXPECT_EQ(files.Bytes(copy), "abc\r\n");
    for (const auto& [name, bytes] : files.contents) {
      if (name.starts_with("untitled.txt.save") && name != copy) {
        EXPECT_EQ(*bytes, "kept") << name;
      }
    }
  }
}

// Both names fill the host's limit: 255 one-byte glyphs, or 127 glyphs of two bytes, 254 in all.
// Adding .save would go past it.
TEST(EmergencySave, ShortensTheNameOfADocumentWhoseNameLeavesNoRoom) {
  // The longest name the host takes, in one-byte and in two-byte glyphs.
  for (const std::string& name : {std::string(255, 'a'), std::string(127, '\x82')}) {
    SCOPED_TRACE(name.size());
    Scenario scenario;
    scenario.startFile = HostFileName(name);
    scenario.Run("abc<Hangup>");
    // The cut counts characters as typed, not host bytes: 80 of them and the five of .save. The é
    // name thus takes 165 bytes on the host, well within the limit.
    const std::string typedSave = name.substr(0, 80) + ".save";
    EXPECT_EQ(scenario.fake.files.Bytes(HostFileName(typedSave)), "abc\r\n");
    EXPECT_EQ(scenario.farewell, "Unsaved work was kept in " + typedSave);
  }
}

TEST(EmergencySave, WritesTheTrailingEmptyLinesToo) {
  Scenario scenario;
  scenario.Run("abc<Enter><Enter><Hangup>");
  // Three lines, the last two empty, give three line ends. A load would not count such lines at
  // the end, but the kept copy has them.
  EXPECT_EQ(scenario.fake.files.Bytes("untitled.txt.save"), "abc\r\n\r\n\r\n");
}

TEST(EmergencySave, SaysSoWhenTheWorkCannotBeKept) {
  Scenario scenario;
  scenario.fake.files.openTextFailure = InjectedFailure{ErrorCode::PathFileAccessError};
  scenario.Run("abc<Hangup>");
  EXPECT_TRUE(scenario.ended);
  EXPECT_EQ(scenario.farewell, "Unsaved work could not be kept: error 75");
  // The marker stays, so that the next start keeps the work from the work file.
  EXPECT_EQ(scenario.fake.files.contents.size(), 2u);
  EXPECT_TRUE(scenario.fake.files.Exists("document.dat.unsaved"));
}

TEST(FileNames, TypedInCodePage437ReachTheHostAsTheirGlyphs) {
  Scenario scenario;
  FakeFiles& files = scenario.fake.files;
  files.contents["résumé.txt"] = std::make_shared<std::string>("cv\r\n");
  // é is code 130 in the field, as the terminal decodes it.
  scenario.Run(LoadFrom("r<Code 130>sum<Code 130>.txt") + "<End>!<F3><Enter><Hangup>");
  // The state holds the name in code page bytes, one per é, while the files are found under the
  // UTF-8 name.
  EXPECT_EQ(scenario.state.fileName, "r\x82sum\x82.txt");
  // F3 wrote the file before Enter added an empty line. That line is the unsaved change, so the
  // .save copy below has one more line end.
  EXPECT_EQ(files.Bytes("résumé.txt"), "cv!\r\n");
  EXPECT_EQ(files.Bytes("résumé.txt.save"), "cv!\r\n\r\n");
  EXPECT_EQ(scenario.farewell, "Unsaved work was kept in r\x82sum\x82.txt.save");
  // The title bar shows the name as typed, in its glyphs.
  const std::string title = ScreenRow(scenario.fake.terminal.shown.back(), 1);
  EXPECT_EQ(title, Glyphs(TitleBar(scenario.state.fileName)));
  EXPECT_NE(title.find(" résumé.txt "), std::string::npos);
}
