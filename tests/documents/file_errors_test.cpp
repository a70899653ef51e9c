// Every failure of a load or a save: the box it shows, and that neither the document nor any file
// on disk was harmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "documents/load_file.hpp"
#include "documents/text_reader.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

constexpr std::string_view editing = "abc<Enter>def<Up>";
const std::string original = "one\r\ntwo\r\n";

void PutUserFiles(FakeFiles& files) {
  files.contents["in.txt"] = std::make_shared<std::string>(original);
  files.contents["out.txt"] = std::make_shared<std::string>(original);
}

// Every file but the work file and its marker, by name. A save that failed after it kept the
// file it was to replace leaves that backup, which must hold the file as it was.
std::map<std::string, std::string> UserFiles(const FakeFiles& files) {
  std::map<std::string, std::string> user;
  for (const auto& [name, bytes] : files.contents) {
    if (name == "out.txt~") {
      EXPECT_EQ(*bytes, original) << "a backup that is not the file as it was";
      continue;
    }
    if (name != "document.dat" && name != "document.dat.unsaved") user[name] = *bytes;
  }
  return user;
}

// Lines of many lengths, empty ones among them, over several blocks of records, and empty lines
// at the end.
std::vector<std::string> ManyLines() {
  std::vector<std::string> lines;
  for (int line = 1; line <= 1500; ++line) {
    std::string text = line % 7 == 0 ? std::string{} : "line " + std::to_string(line);
    while (!text.empty() && text.size() < static_cast<std::size_t>(line % 80))
      text += line % 11 == 0 ? " word" : "s";
    // Each a whole document line, so that the load keeps it as it is.
    text.resize(std::min<std::size_t>(text.size(), textColumns));
    lines.push_back(text);
  }
  lines.insert(lines.end(), 5, std::string{});
  return lines;
}

// After a load that failed part-way, the document is the untitled one of the lines stored: each
// record up to lineCount the file's line, none after it with text, marks that agree, and the
// cursor at the top.
void ExpectPartialLoad(Scenario& scenario, const std::vector<std::string>& lines) {
  const EditorState& state = scenario.state;
  EXPECT_EQ(state, (EditorState{.lineCount = state.lineCount}));
  const std::string workBytes = scenario.WorkFileBytes();
  // With nothing stored, the document is one empty line.
  const bool stored = !StoredRecord(workBytes, 1).empty();
  for (int line = 1; line <= state.lineCount && stored; ++line) {
    ASSERT_EQ(StoredRecord(workBytes, line),
              DocumentLine(lines[static_cast<std::size_t>(line - 1)]))
        << "line " << line;
  }
  const int records = static_cast<int>((workBytes.size() + 127) / 128);
  for (int line = state.lineCount + 1; line <= records; ++line)
    ASSERT_EQ(StoredRecord(workBytes, line), "") << "record " << line;
  // The guess knows the whole file from the count before the lines are stored.
  SoftEndsFinder softEnds;
  for (const std::string& line : lines)
    softEnds.Add(line, LineStart::Fresh);
  for (int line = 1; line < state.lineCount; ++line) {
    const auto at = static_cast<std::size_t>(line);
    ASSERT_EQ(scenario.marks[line], EndsParagraph(lines[at - 1], lines[at], softEnds.Found()))
        << line;
  }
  for (int line = state.lineCount; line <= maxLines; ++line)
    ASSERT_EQ(scenario.marks[line], 0) << "line " << line;
}

std::string BoxMessage(const Console& console) {
  return ScreenText(console, 8, 28, 51);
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
      {"save over a file on a full disk", SaveAs("out.txt") + "y",
       [](FakeFiles& f) { f.textWriteFailure = InjectedFailure{ErrorCode::DiskFull}; },
       "║     Disk if Full!    ║"},
      {"save failing as the file is put in place", SaveAs("out.txt") + "y",
       [](FakeFiles& f) { f.commitFailure = InjectedFailure{ErrorCode::DiskFull}; },
       "║     Disk if Full!    ║"},
      {"save with the directory part missing", SaveAs("no/out.txt"),
       [](FakeFiles& f) { f.openTextFailure = InjectedFailure{ErrorCode::PathNotFound}; },
       "║    Path Not Found    ║"},
      // The program's own names, which it removes or replaces as its own files.
      {"save under the marker's name", SaveAs("document.dat.unsaved"), none,
       "║    Bad File Name!    ║"},
      {"load of the marker's name", LoadFrom("document.dat.unsaved"), none,
       "║    Bad File Name!    ║"},
      {"save under the kept record's name in a directory", SaveAs("sub/document.dat.kept"), none,
       "║    Bad File Name!    ║"},
      {"save under a save's temporary name", SaveAs(".out.txt.abcdefghijkl.tmp"), none,
       "║    Bad File Name!    ║"},
      {"load of a copy aside's name", LoadFrom("out.txt.before-save.12.abcdefghijkl"), none,
       "║    Bad File Name!    ║"},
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
      {"save over a read-only file", SaveAs("out.txt") + "y",
       [](FakeFiles& f) { f.readOnly.insert("out.txt"); }, " 75"},
      {"save over a directory", SaveAs("out.txt"),
       [](FakeFiles& f) { f.directories.insert("out.txt"); }, " 75"},
      {"load of a directory", LoadFrom("in.txt"),
       [](FakeFiles& f) { f.directories.insert("in.txt"); }, " 75"},
      {"load from an unreadable disk", LoadFrom("in.txt"),
       [](FakeFiles& f) { f.textReadFailure = InjectedFailure{ErrorCode::DiskMediaError}; }, " 72"},
      {"too many files open", SaveAs("out.txt") + "y",
       [](FakeFiles& f) {
         f.openTextFailure = InjectedFailure{ErrorCode::TooManyFiles, 0, 1};
       },
       " 67"},
      {"a locked file", SaveAs("out.txt") + "y",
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
    expected["document.dat.kept"] = "QuillNote kept work\nuntitled.txt.save\n";
    EXPECT_EQ(UserFiles(scenario.fake.files), expected);
    EXPECT_FALSE(scenario.fake.files.Exists("document.dat.unsaved"));
  }
}

TEST(FileErrors, SaveFileAgainSucceedsOnceTheDiskHasRoom) {
  Scenario scenario;
  PutUserFiles(scenario.fake.files);
  scenario.fake.files.textWriteFailure = InjectedFailure{ErrorCode::DiskFull, 0, 1};
  scenario.Run(std::string(editing) + SaveAs("out.txt") + "yx" + SaveAs("out.txt") + "y");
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
  EXPECT_EQ(scenario.fake.files.contents.size(), 2u)
      << "the work file and in.txt: what a load wrote is no unsaved work";
  ExpectScreen(scenario.console,
               EditorScreen({"line 1", "line 2", "line 3"}, 1, {.line = 1, .column = 1}));
}

// A read failing anywhere in a long load keeps every line read before it, however the lines were
// gathered on their way to the work file.
TEST(FileErrors, AReadFailingAnywhereKeepsEveryLineReadBeforeIt) {
  const std::vector<std::string> lines = ManyLines();
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  constexpr std::size_t readSize = 1000;
  // The count reads to the end and finds it; the load reads again from the start.
  const int countReads = static_cast<int>((bytes.size() + readSize - 1) / readSize) + 1;
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE("read " + std::to_string(failing) + " fails");
    Scenario scenario;
    scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>(bytes);
    scenario.fake.files.textReadLimit = readSize;
    scenario.fake.files.textReadFailure =
        InjectedFailure{.code = ErrorCode::DiskNotReady, .after = failing - 1, .times = 1};
    scenario.Run(LoadFrom("in.txt"));
    if (scenario.state.fileName == "in.txt") {
      EXPECT_GT(failing, countReads);
      EXPECT_EQ(scenario.Lines(), std::vector<std::string>(lines.begin(), lines.end() - 5));
      break;
    }
    EXPECT_EQ(BoxMessage(scenario.console), "║    Disk not Ready!   ║");
    // The lines whose line end came before the failed read.
    const std::size_t delivered =
        failing <= countReads ? 0 : static_cast<std::size_t>(failing - countReads - 1) * readSize;
    int expectedCount = 1;
    std::size_t lineEnd = 0;
    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
      const std::string& text = lines[static_cast<std::size_t>(line - 1)];
      lineEnd += text.size() + 1;
      if (lineEnd > delivered) break;
      if (!text.empty()) expectedCount = line;
      ++lineEnd;
    }
    EXPECT_EQ(scenario.state.lineCount, expectedCount);
    EXPECT_EQ(StoredRecord(scenario.WorkFileBytes(), 1).empty(), delivered < lines[0].size() + 1);
    ExpectPartialLoad(scenario, lines);
  }
}

// A write of the work file failing anywhere in a long load leaves a document that agrees with its
// records: a block that could not be written never counts, nor marks its lines.
TEST(FileErrors, AWorkFileWriteFailingAnywhereInALoadLeavesAConsistentDocument) {
  const std::vector<std::string> lines = ManyLines();
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  int previousCount = 1;
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing) + " of the load fails");
    Scenario scenario;
    scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>(bytes);
    // After the empty line of the start.
    scenario.fake.files.writeFailure =
        InjectedFailure{.code = ErrorCode::DiskFull, .after = failing, .times = 1};
    scenario.Run(LoadFrom("in.txt"));
    if (scenario.state.fileName == "in.txt") {
      EXPECT_GT(failing, 2);
      EXPECT_EQ(scenario.state.lineCount, 1500);
      break;
    }
    EXPECT_EQ(BoxMessage(scenario.console), "║     Disk if Full!    ║");
    EXPECT_GE(scenario.state.lineCount, previousCount);
    previousCount = scenario.state.lineCount;
    ExpectPartialLoad(scenario, lines);
  }
  EXPECT_GT(previousCount, 1);
}
