// Every failure of a load or a save: the box it shows, and that neither the document nor any file
// on disk was harmed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "console/cp437.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

constexpr std::string_view editing = "abc<Enter>def<Up>";
const std::string original = "one\r\ntwo\r\n";

void PutUserFiles(FakeFiles& files) {
  files.contents["in.txt"] = std::make_shared<std::string>(original);
  files.contents["out.txt"] = std::make_shared<std::string>(original);
}

// Every file but the work file, by name.
std::map<std::string, std::string> UserFiles(const FakeFiles& files) {
  std::map<std::string, std::string> user;
  for (const auto& [name, bytes] : files.contents) {
    if (name != "document.dat") user[name] = *bytes;
  }
  return user;
}

std::string BoxMessage(const Console& console) {
  std::string text;
  for (int column = 28; column <= 51; ++column)
    AppendUtf8(text, cp437Glyphs[console.At(8, column).code]);
  return text;
}

}  // namespace

TEST(FileErrors, EachShowsItsBoxAndChangesNeitherDocumentNorFiles) {
  struct Case {
    const char* name;
    std::string keys;
    std::function<void(FakeFiles&)> inject;
    std::string message;
  };
  const auto none = [](FakeFiles&) {};
  const Case cases[] = {
      {"load of a missing file", LoadFrom("missing.txt"), none, "║    File Not Found!   ║"},
      {"load of a name with a wildcard, before any open", LoadFrom("in*.txt"),
       [](FakeFiles& f) { f.openTextFailure = InjectedFailure{ErrorCode::DiskNotReady}; },
       "║    Bad File Name!    ║"},
      {"load of a name with a control code", LoadFrom("in<Ctrl+A>.txt"), none,
       "║    Bad File Name!    ║"},
      {"load with the directory part missing", LoadFrom("no/in.txt"),
       [](FakeFiles& f) { f.openTextFailure = InjectedFailure{ErrorCode::PathNotFound}; },
       "║    Path Not Found    ║"},
      {"load from a drive not ready", LoadFrom("in.txt"),
       [](FakeFiles& f) { f.openTextFailure = InjectedFailure{ErrorCode::DiskNotReady}; },
       "║    Disk not Ready!   ║"},
      {"load failing at the second open", LoadFrom("in.txt"),
       [](FakeFiles& f) {
         f.openTextFailure = InjectedFailure{ErrorCode::FileNotFound, 1};
       },
       "║    File Not Found!   ║"},
      {"load failing while the length is counted", LoadFrom("in.txt"),
       [](FakeFiles& f) {
         f.textReadFailure = InjectedFailure{ErrorCode::DiskNotReady, 1};
       },
       "║    Disk not Ready!   ║"},
      {"save under no name", SaveAs(""), none, "║    Bad File Name!    ║"},
      {"save under a name with a colon", SaveAs("out:txt"), none, "║    Bad File Name!    ║"},
      {"save over a file on a full disk", SaveAs("out.txt"),
       [](FakeFiles& f) { f.textWriteFailure = InjectedFailure{ErrorCode::DiskFull}; },
       "║     Disk if Full!    ║"},
      {"save failing as the file is put in place", SaveAs("out.txt"),
       [](FakeFiles& f) { f.commitFailure = InjectedFailure{ErrorCode::DiskFull}; },
       "║     Disk if Full!    ║"},
      {"save with the directory part missing", SaveAs("no/out.txt"),
       [](FakeFiles& f) { f.openTextFailure = InjectedFailure{ErrorCode::PathNotFound}; },
       "║    Path Not Found    ║"},
  };
  Scenario reference;
  PutUserFiles(reference.fake.files);
  reference.Run(editing);
  const std::map<std::string, std::string> userFiles = UserFiles(reference.fake.files);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    PutUserFiles(scenario.fake.files);
    c.inject(scenario.fake.files);
    scenario.Run(std::string(editing) + c.keys);
    EXPECT_EQ(BoxMessage(scenario.console), c.message);
    EXPECT_FALSE(scenario.ended);
    EXPECT_EQ(scenario.state, reference.state);
    EXPECT_EQ(scenario.WorkFileBytes(), reference.WorkFileBytes());
    EXPECT_EQ(scenario.marks, reference.marks);
    EXPECT_EQ(UserFiles(scenario.fake.files), userFiles);
  }
}

TEST(FileErrors, TheUndefinedErrorBoxEndsWithNothingEmptiedOrOverwritten) {
  struct Case {
    const char* name;
    std::string keys;
    std::function<void(FakeFiles&)> inject;
    std::string codeText;
  };
  const auto none = [](FakeFiles&) {};
  const Case cases[] = {
      {"load of the work file", LoadFrom("document.dat"), none, " 55"},
      {"load of the work file by a path", LoadFrom("./document.dat"), none, " 55"},
      {"save over the work file", SaveAs("document.dat"), none, " 55"},
      {"save over a read-only file", SaveAs("out.txt"),
       [](FakeFiles& f) { f.readOnly.insert("out.txt"); }, " 75"},
      {"save over a directory", SaveAs("out.txt"),
       [](FakeFiles& f) { f.directories.insert("out.txt"); }, " 75"},
      {"load of a directory", LoadFrom("in.txt"),
       [](FakeFiles& f) { f.directories.insert("in.txt"); }, " 75"},
      {"load from an unreadable disk", LoadFrom("in.txt"),
       [](FakeFiles& f) { f.textReadFailure = InjectedFailure{ErrorCode::DiskMediaError}; }, " 72"},
      {"too many files open", SaveAs("out.txt"),
       [](FakeFiles& f) {
         f.openTextFailure = InjectedFailure{ErrorCode::TooManyFiles, 0, 1};
       },
       " 67"},
      {"a locked file", SaveAs("out.txt"),
       [](FakeFiles& f) {
         f.commitFailure = InjectedFailure{ErrorCode::PermissionDenied, 0, 1};
       },
       " 70"},
  };
  Scenario reference;
  PutUserFiles(reference.fake.files);
  reference.Run(editing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    PutUserFiles(scenario.fake.files);
    c.inject(scenario.fake.files);
    scenario.Run(std::string(editing) + c.keys + "x");
    EXPECT_TRUE(scenario.ended);
    EXPECT_EQ(BoxMessage(scenario.console), "║  Undefinened Error!  ║");
    const std::vector<std::string> codeRow = SplitGlyphs(scenario.Row(18));
    EXPECT_EQ(codeRow[37] + codeRow[38] + codeRow[39], c.codeText);
    EXPECT_EQ(scenario.state, reference.state);
    EXPECT_EQ(scenario.WorkFileBytes(), reference.WorkFileBytes());
    // The user's files as they were; only the emergency copy of the edits is new.
    std::map<std::string, std::string> expected = UserFiles(reference.fake.files);
    expected["untitled.txt.save"] = "abc\r\ndef\r\n";
    EXPECT_EQ(UserFiles(scenario.fake.files), expected);
  }
}

TEST(FileErrors, SaveFileAgainSucceedsOnceTheDiskHasRoom) {
  Scenario scenario;
  PutUserFiles(scenario.fake.files);
  scenario.fake.files.textWriteFailure = InjectedFailure{ErrorCode::DiskFull, 0, 1};
  scenario.Run(std::string(editing) + SaveAs("out.txt") + "x" + SaveAs("out.txt"));
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt"), "abc\r\ndef\r\n");
  EXPECT_EQ(scenario.state.fileName, "out.txt");
}

TEST(FileErrors, AFailedQuickSaveLeavesTheFileAsItWas) {
  Scenario scenario;
  PutUserFiles(scenario.fake.files);
  scenario.fake.files.textWriteFailure = InjectedFailure{ErrorCode::DiskFull};
  scenario.Run(LoadFrom("in.txt") + "X<F3>");
  EXPECT_EQ(BoxMessage(scenario.console), "║     Disk if Full!    ║");
  EXPECT_EQ(scenario.fake.files.Bytes("in.txt"), original);
  EXPECT_TRUE(scenario.workFile.unsavedChanges);
}

TEST(FileErrors, AReadFailingAfterTheWorkFileWasEmptiedLeavesAnUntitledPartialDocument) {
  Scenario scenario;
  std::string bytes;
  for (int line = 1; line <= 9; ++line)
    bytes += "line " + std::to_string(line) + "\r\n";
  scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>(bytes);
  // Reads of one line each: ten for the count (the last finds the end), then three lines.
  scenario.fake.files.textReadLimit = 8;
  scenario.fake.files.textReadFailure = InjectedFailure{ErrorCode::DiskNotReady, 13};
  scenario.Run("typed" + LoadFrom("in.txt") + "x<F3>");
  EXPECT_EQ(scenario.state, (EditorState{.lineCount = 3}));
  EXPECT_EQ(scenario.Lines(), (std::vector<std::string>{"line 1", "line 2", "line 3"}));
  EXPECT_EQ(StoredRecord(scenario.WorkFileBytes(), 4), "");
  EXPECT_EQ(scenario.marks[3], 0);
  // F3 under the untitled name writes nothing, so the source cannot get a partial copy.
  EXPECT_EQ(scenario.fake.files.Bytes("in.txt"), bytes);
  EXPECT_EQ(scenario.fake.files.contents.size(), 2u);
  ExpectScreen(scenario.console,
               EditorScreen({"line 1", "line 2", "line 3"}, 1, {.line = 1, .column = 1}));
}
