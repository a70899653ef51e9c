// The work file's records, its failures, a new document and the paragraph marks.
#include "editor/work_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/document_start.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "support/fake_platform.hpp"
#include "support/raised.hpp"
#include "support/spoiled_records.hpp"

using namespace std::string_literals;

namespace {

// A short record as it lies in the file: its length in two bytes, low byte first, then the text.
std::string Stored(std::string_view text) {
  return EncodedRecord(text);
}

// Each test gets its own fixture, and SetUp leaves the work file open and empty, so record numbers
// and byte offsets in one test never depend on another.
class WorkFileTest : public testing::Test {
 protected:
  void SetUp() override { ResetWorkFile(workFile); }

  std::string Bytes() const { return files.Bytes(std::string(workFileName)); }
  // Gives the stored string itself rather than a copy, so a test can damage the file behind the
  // work file's back. `at` throws when no work file exists, so one has to be created first.
  std::string& StoredBytes() { return *files.contents.at(std::string(workFileName)); }

  // Has to stay above `workFile`, whose initializer uses it: members are built in the order they
  // are declared.
  FakeFiles files;
  WorkFile workFile{files};
};

TEST_F(WorkFileTest, ResetLeavesAnEmptyOpenFile) {
  WriteRecord(workFile, 1, "one");
  ResetWorkFile(workFile);
  EXPECT_TRUE(workFile.IsOpen());
  EXPECT_TRUE(files.Exists(std::string(workFileName)));
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(ReadRecord(workFile, 1), "");
}

TEST_F(WorkFileTest, ARecordIsItsLengthThenItsTextAtItsOffset) {
  WriteRecord(workFile, 1, "first");
  WriteRecord(workFile, 2, "xy");
  // Record 2 starts at offset 128 and takes two length bytes and two characters. The last record
  // is not padded, so the file ends at 132 and not at 256.
  EXPECT_EQ(Bytes().size(), 128u + 2 + 2);

  WriteRecord(workFile, 3, "abc");
  const std::string bytes = Bytes();
  // Record 3 starts at 2 * 128 = 256 and adds 2 + 3 bytes. Writing it also stretches the file over
  // the unused tail of record 2, bytes 132 to 255, whose contents are not checked here.
  ASSERT_EQ(bytes.size(), 261u);
  EXPECT_EQ(bytes[256], 3);
  EXPECT_EQ(bytes[257], 0);
  EXPECT_EQ(bytes.substr(0, 7), Stored("first"));
  EXPECT_EQ(bytes.substr(128, 4), Stored("xy"));
  EXPECT_EQ(bytes.substr(256), Stored("abc"));
  EXPECT_EQ(ReadRecord(workFile, 1), "first");
  EXPECT_EQ(ReadRecord(workFile, 2), "xy");
  EXPECT_EQ(ReadRecord(workFile, 3), "abc");
}

TEST_F(WorkFileTest, RecordsAtOrPastTheEndReadAsEmptyLines) {
  EXPECT_EQ(ReadRecord(workFile, 1), "");
  WriteRecord(workFile, 1, "only");
  EXPECT_EQ(ReadRecord(workFile, 2), "");
  EXPECT_EQ(ReadRecord(workFile, 30000), "");
  // The largest signed 16-bit number. Its record would start at 32766 * 128 = 4194048, so the
  // offset needs more than 16 bits.
  EXPECT_EQ(ReadRecord(workFile, 32767), "");
}

TEST_F(WorkFileTest, StoresEveryByteOfTheLongestText) {
  std::string longest;
  for (int at = 0; at < maxRecordText; ++at) {
    // 37 is odd, so the 126 values all differ. They start with a zero byte and include values
    // above 127 (the fifth is 148), which catches code that stops at a zero or restricts text to
    // ASCII.
    longest.push_back(static_cast<char>(at * 37 % 256));
  }
  ASSERT_EQ(longest.size(), 126u);
  WriteRecord(workFile, 1, "old");
  WriteRecord(workFile, 1, longest);
  EXPECT_EQ(ReadRecord(workFile, 1), longest);
  // 2 + 126 bytes fill the record exactly, so one more character would run into record 2.
  EXPECT_EQ(Bytes().size(), 128u);
  // 0x7e is 126. The `s` suffix keeps the zero high byte, where a plain literal would end.
  EXPECT_EQ(Bytes().substr(0, 2), "\x7e\x00"s);
}

TEST_F(WorkFileTest, TooLongATextFailsAndTheRecordKeepsItsOldContents) {
  WriteRecord(workFile, 1, "old line");
  WriteRecord(workFile, 2, "next line");
  const std::string before = Bytes();
  EXPECT_EQ(RaisedCode([&] { WriteRecord(workFile, 1, std::string(127, 'y')); }),
            ErrorCode::BadRecordLength);
  // Record 3 lies past the end of the file, so the comparison below also shows that a refused
  // write does not lengthen it.
  EXPECT_EQ(RaisedCode([&] { WriteRecord(workFile, 3, std::string(127, 'y')); }),
            ErrorCode::BadRecordLength);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(ReadRecord(workFile, 1), "old line");
}

TEST_F(WorkFileTest, AStoredLengthOver126FailsOnRead) {
  const struct {
    const char* name;
    std::uint16_t length;
  } cases[] = {
      {"127", 127},
      {"256, in the high byte", 256},
      {"65535", 65535},
  };
  WriteRecord(workFile, 1, std::string(126, 'x'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 256 has a zero low byte and would pass for an empty line if the high byte were ignored;
    // 65535 would be -1 in a signed 16-bit variable and slip under a plain upper limit.
    SpoilRecordLength(StoredBytes(), 1, c.length);
    EXPECT_EQ(RaisedCode([&] { ReadRecord(workFile, 1); }), ErrorCode::BadRecordLength);
  }
}

TEST_F(WorkFileTest, ARecordCutShortByTheEndOfTheFileFailsOnRead) {
  const struct {
    const char* name;
    std::string record2;
  } cases[] = {
      {"one byte of the length", "\x05"s},
      {"three of five characters", Stored("hello").substr(0, 5)},
      {"all but the last character", Stored("hello").substr(0, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(workFile, 1, "line");
    // Brings the file to exactly 128 bytes, so the bytes appended next land where record 2 starts.
    // The first pass pads the six bytes of record 1; later passes cut off the previous case's
    // tail.
    StoredBytes().resize(recordSize);
    StoredBytes() += c.record2;
    EXPECT_EQ(RaisedCode([&] { ReadRecord(workFile, 2); }), ErrorCode::DiskMediaError);
    EXPECT_EQ(ReadRecord(workFile, 1), "line");
    // A record with no bytes at all in the file is an empty line; one that has begun but is
    // incomplete is an error.
    EXPECT_EQ(ReadRecord(workFile, 3), "");
  }
}

TEST_F(WorkFileTest, AShorterTextLeavesTheRestOfTheRecordAsItWas) {
  WriteRecord(workFile, 1, "abcdef");
  WriteRecord(workFile, 2, "next");
  WriteRecord(workFile, 1, "xy");
  WriteRecord(workFile, 2, "hi");
  const std::string bytes = Bytes();
  // The file does not shrink when its last record gets shorter.
  ASSERT_EQ(bytes.size(), 128u + 2 + 4);
  // A write touches the length and the new characters and nothing after them: "cdef" survives from
  // "abcdef", and the stored length 2 keeps it out of what is read.
  EXPECT_EQ(bytes.substr(0, 8), Stored("xy") + "cdef");
  EXPECT_EQ(bytes.substr(128), Stored("hi") + "xt");
  EXPECT_EQ(ReadRecord(workFile, 1), "xy");
  EXPECT_EQ(ReadRecord(workFile, 2), "hi");
}

TEST_F(WorkFileTest, RecordNumbersBelowOneFail) {
  WriteRecord(workFile, 1, "line");
  const std::string before = Bytes();
  for (const int line : {0, -1, -32768}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(RaisedCode([&] { ReadRecord(workFile, line); }), ErrorCode::BadRecordNumber);
    EXPECT_EQ(RaisedCode([&] { WriteRecord(workFile, line, "x"); }), ErrorCode::BadRecordNumber);
  }
  EXPECT_EQ(Bytes(), before);
}

TEST(WorkFileClosed, ReadsAndWritesFailWithBadFileNumber) {
  FakeFiles files;
  // Constructing a WorkFile does not open it; ResetWorkFile does.
  WorkFile neverOpened{files};
  EXPECT_EQ(RaisedCode([&] { ReadRecord(neverOpened, 1); }), ErrorCode::BadFileNameOrNumber);
  EXPECT_EQ(RaisedCode([&] { WriteRecord(neverOpened, 1, "x"); }), ErrorCode::BadFileNameOrNumber);
}

using FailureSlot = std::optional<InjectedFailure> FakeFiles::*;

enum class Operation { Read, Write, Reset };

void Perform(Operation operation, WorkFile& workFile) {
  switch (operation) {
    case Operation::Read:
      ReadRecord(workFile, 1);
      break;
    case Operation::Write:
      WriteRecord(workFile, 2, "text");
      break;
    case Operation::Reset:
      ResetWorkFile(workFile);
      break;
  }
}

TEST(WorkFileFailure, PassesTheFileSystemsCodeOn) {
  using enum Operation;
  const struct {
    const char* name;
    // Selects which operation of the fake fails, so one loop can cover reads, writes, deletes and
    // creates.
    FailureSlot slot;
    ErrorCode code;
    Operation operation;
  } cases[] = {
      {"disk full while writing", &FakeFiles::writeFailure, ErrorCode::DiskFull, Write},
      {"disk not ready while reading", &FakeFiles::readFailure, ErrorCode::DiskNotReady, Read},
      {"unreadable disk", &FakeFiles::readFailure, ErrorCode::DiskMediaError, Read},
      {"delete refused", &FakeFiles::deleteFailure, ErrorCode::PermissionDenied, Reset},
      {"read-only file", &FakeFiles::deleteFailure, ErrorCode::PathFileAccessError, Reset},
      {"too many files", &FakeFiles::createFailure, ErrorCode::TooManyFiles, Reset},
      {"write-protected directory", &FakeFiles::createFailure, ErrorCode::PathFileAccessError,
       Reset},
      {"drive not ready when creating", &FakeFiles::createFailure, ErrorCode::DiskNotReady, Reset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    WorkFile workFile{files};
    // The reset and the first write have to succeed, so the failure is set after them and hits the
    // operation under test alone.
    ResetWorkFile(workFile);
    WriteRecord(workFile, 1, "line");
    files.*c.slot = InjectedFailure{.code = c.code};
    EXPECT_EQ(RaisedCode([&] { Perform(c.operation, workFile); }), c.code);
    if (c.operation != Reset) continue;
    // The old file was closed before the failure, so nothing reaches it any more.
    files.*c.slot = std::nullopt;
    EXPECT_FALSE(workFile.IsOpen());
    EXPECT_EQ(RaisedCode([&] { ReadRecord(workFile, 1); }), ErrorCode::BadFileNameOrNumber);
    EXPECT_EQ(RaisedCode([&] { WriteRecord(workFile, 1, "x"); }), ErrorCode::BadFileNameOrNumber);
  }
}

TEST(WorkFileFailure, AFileLockedByAnotherProgramCannotBeReplaced) {
  FakeFiles files;
  WorkFile workFile{files};
  files.lockedElsewhere.insert(std::string(workFileName));
  EXPECT_EQ(RaisedCode([&] { ResetWorkFile(workFile); }), ErrorCode::PermissionDenied);
  EXPECT_FALSE(workFile.IsOpen());
}

// Unlike WorkFileTest, this SetUp leaves the work file closed, so the tests that do not reset it
// themselves rely on StartDocument to open it.
class NewDocumentTest : public testing::Test {
 protected:
  void SetUp() override { CreateParagraphMarks(marks); }

  FakeFiles files;
  WorkFile workFile{files};
  EditorState state;
  ParagraphMarks marks;
};

TEST_F(NewDocumentTest, StartsOneEmptyUntitledLineAndKeepsTheTypingMode) {
  ResetWorkFile(workFile);
  for (int line = 1; line <= 30; ++line)
    WriteRecord(workFile, line, "a loaded line");
  marks.Set(1, 1);
  marks.Set(30, 1);
  // The last valid index: the marks hold maxLines + 1 entries, so line numbers index them directly
  // and entry 0 is extra.
  marks.Set(maxLines, 1);
  state = {.fileName = "letter.txt",
           .lineCount = 30,
           .cursorLine = 25,
           .cursorColumn = 12,
           .windowRow = 14,
           .topLine = 12,
           .bottomLine = 30,
           .insertMode = 1,
           .lineSpacing = 2};

  StartDocument(state, marks, workFile, FreshDocument::Empty);

  // bottomLine follows from the window, 1 + 19 - 1, and not from the line count, so it is 19 even
  // for a single line.
  EXPECT_EQ(state, (EditorState{.fileName = "untitled.txt",
                                .lineCount = 1,
                                .cursorLine = 1,
                                .cursorColumn = 1,
                                .windowRow = 1,
                                .topLine = 1,
                                .bottomLine = 19,
                                .insertMode = 1,
                                .lineSpacing = 1}));
  // The new document's one line is a stored record of length zero, two bytes, whereas a bare reset
  // leaves no bytes at all.
  EXPECT_EQ(files.Bytes(std::string(workFileName)), Stored(""));
  EXPECT_EQ(ReadRecord(workFile, 1), "");
  EXPECT_EQ(ReadRecord(workFile, 2), "");
  EXPECT_EQ(marks.entries, std::vector<std::int16_t>(maxLines + 1, 0));
}

// The counterpart to the insertMode of 1 above: together they show the mode is kept and not set to
// a fixed value.
TEST_F(NewDocumentTest, OvertypingStaysOvertyping) {
  state.insertMode = 0;
  StartDocument(state, marks, workFile, FreshDocument::Empty);
  EXPECT_EQ(state.insertMode, 0);
}

TEST_F(NewDocumentTest, ThrowsAnEarlierRunsWorkFileAwayUnread) {
  // 7 + 200 bytes reach into record 2, whose length would read as "zz", 31354. Anything left of
  // this file would therefore show up as a bad record.
  files.contents[std::string(workFileName)] =
      std::make_shared<std::string>(Stored("stale") + std::string(200, 'z'));
  StartDocument(state, marks, workFile, FreshDocument::Empty);
  EXPECT_EQ(files.Bytes(std::string(workFileName)), Stored(""));
  EXPECT_EQ(ReadRecord(workFile, 1), "");
}

TEST_F(NewDocumentTest, StopsAtAFailedCreateWithTheNameAlreadyReset) {
  state.fileName = "letter.txt";
  state.lineSpacing = 2;
  files.createFailure = InjectedFailure{.code = ErrorCode::DiskNotReady};
  // The name and line spacing are reset before the work file is created, and a failure there does
  // not restore them.
  EXPECT_EQ(RaisedCode([&] { StartDocument(state, marks, workFile, FreshDocument::Empty); }),
            ErrorCode::DiskNotReady);
  EXPECT_EQ(state.fileName, "untitled.txt");
  EXPECT_EQ(state.lineSpacing, 1);
  EXPECT_FALSE(workFile.IsOpen());
}

TEST(ParagraphMarks, AreCreatedAfreshWithEveryEntryZero) {
  ParagraphMarks marks;
  CreateParagraphMarks(marks);
  marks.Set(7, 1);
  marks.Set(maxLines, 1);
  // The second call runs on marks already in use, so it has to clear old entries as well as
  // provide the right number of them.
  CreateParagraphMarks(marks);
  EXPECT_EQ(marks.entries, std::vector<std::int16_t>(maxLines + 1, 0));
}

}  // namespace
