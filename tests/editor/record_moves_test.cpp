// Many records at once: moved, they leave the work file exactly as copying them one at a time
// does; read, they are what reading them one at a time gives.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "editor/record_buffers.hpp"
#include "editor/record_moves.hpp"
#include "editor/work_file.hpp"
#include "support/fake_platform.hpp"
#include "support/raised.hpp"
#include "support/spoiled_records.hpp"

namespace {

// The rule the buffered move must keep to: one ReadRecord and one WriteRecord for each record,
// down from the last or up from the first.
void MoveOneByOne(WorkFile& workFile, int first, int last, MoveDirection direction) {
  if (direction == MoveDirection::Down) {
    for (int line = last; line >= first; --line)
      WriteRecord(workFile, line + 1, ReadRecord(workFile, line));
  } else {
    for (int line = first; line <= last; ++line)
      WriteRecord(workFile, line - 1, ReadRecord(workFile, line));
  }
}

// A work file holding given bytes, and what reaches it.
struct StoredFile {
  FakeFiles files;
  WorkFile workFile{files};

  explicit StoredFile(const std::string& bytes) {
    ResetWorkFile(workFile);
    Bytes() = bytes;
  }
  std::string& Bytes() { return *files.contents.at(std::string(workFileName)); }
};

// Gives one record of the file a stored length too large for a record.
void SpoilARecordLength(std::mt19937& random, std::string& bytes) {
  const std::size_t record =
      std::uniform_int_distribution<std::size_t>(0, (bytes.size() - 1) / recordSize)(random);
  if (record * recordSize + 1 < bytes.size())
    SpoilRecordLength(bytes, static_cast<int>(record + 1), maxRecordText + 1);
}

// Records of random lengths, with leftovers of longer texts behind them, and a file that ends
// after the last record's text, inside its leftovers, or inside a record cut short when `cut`.
std::string RandomFile(std::mt19937& random, int records, bool cut) {
  std::string bytes;
  for (int record = 1; record <= records; ++record) {
    std::string slot(recordSize, '\0');
    for (char& byte : slot)
      byte = static_cast<char>(random());
    const int length = std::uniform_int_distribution<int>(0, maxRecordText)(random);
    StoreLength(slot.data(), static_cast<std::size_t>(length));
    bytes += slot;
  }
  const std::size_t lastStart = bytes.size() - recordSize;
  const std::size_t lastTextEnd =
      lastStart + lengthBytes + static_cast<std::size_t>(StoredLength(bytes.data() + lastStart));
  switch (std::uniform_int_distribution<int>(0, cut ? 3 : 2)(random)) {
    case 0:
      bytes.resize(lastTextEnd);
      break;
    case 1:
      bytes.resize(std::uniform_int_distribution<std::size_t>(lastTextEnd, bytes.size())(random));
      break;
    case 2:
      break;
    default:
      bytes.resize(std::uniform_int_distribution<std::size_t>(lastStart, lastTextEnd - 1)(random));
      break;
  }
  return bytes;
}

struct Outcome {
  std::string bytes;
  std::optional<ErrorCode> raised;
};

Outcome Move(const std::string& bytes, int first, int last, MoveDirection direction,
             bool oneByOne) {
  StoredFile file(bytes);
  const std::optional<ErrorCode> raised = RaisedCode([&] {
    if (oneByOne) {
      MoveOneByOne(file.workFile, first, last, direction);
    } else {
      MoveRecords(file.workFile, first, last, direction);
    }
  });
  return {file.Bytes(), raised};
}

TEST(MoveRecords, LeavesTheFileAsCopyingOneRecordAtATime) {
  // Up to three buffers' worth, so that moves cross the buffer's edges.
  constexpr int mostRecords = 3 * moveBufferBytes / recordSize + 7;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int records =
        std::uniform_int_distribution<int>(1, seed % 3 == 0 ? mostRecords : 40)(random);
    const std::string bytes = RandomFile(random, records, seed % 5 == 0);
    const MoveDirection direction = random() % 2 ? MoveDirection::Down : MoveDirection::Up;
    // Records past the end of the file are moved too: they read as empty lines.
    const int lowest = direction == MoveDirection::Up ? 2 : 1;
    const int first = std::uniform_int_distribution<int>(lowest, records + 2)(random);
    const int last = std::uniform_int_distribution<int>(first - 1, records + 2)(random);
    const Outcome expected = Move(bytes, first, last, direction, true);
    const Outcome moved = Move(bytes, first, last, direction, false);
    EXPECT_EQ(moved.raised, expected.raised);
    ASSERT_EQ(moved.bytes.size(), expected.bytes.size());
    ASSERT_TRUE(moved.bytes == expected.bytes);
  }
}

TEST(MoveRecords, StopsAtABadRecordWithTheRecordsBeforeItMoved) {
  const struct {
    const char* name;
    std::uint16_t length;
    ErrorCode code;
  } cases[] = {
      {"a length of 127", 127, ErrorCode::BadRecordLength},
      {"a length of 512", 512, ErrorCode::BadRecordLength},
  };
  constexpr int records = 2 * moveBufferBytes / recordSize;
  for (const auto& c : cases) {
    for (const MoveDirection direction : {MoveDirection::Down, MoveDirection::Up}) {
      for (const int bad : {2, records / 2, records / 2 + 1, records - 1}) {
        SCOPED_TRACE(std::string(c.name) + ", record " + std::to_string(bad));
        std::mt19937 random(static_cast<std::uint32_t>(bad));
        std::string bytes = RandomFile(random, records, false);
        SpoilRecordLength(bytes, bad, c.length);
        const Outcome expected = Move(bytes, 2, records, direction, true);
        const Outcome moved = Move(bytes, 2, records, direction, false);
        EXPECT_EQ(expected.raised, c.code);
        EXPECT_EQ(moved.raised, c.code);
        EXPECT_TRUE(moved.bytes == expected.bytes);
      }
    }
  }
}

// Lines inserted and removed as the editing keys do it, on a document of random records, give the
// same file both ways after every edit.
TEST(MoveRecords, RandomEditsGiveTheSameFileBothWays) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int lines = std::uniform_int_distribution<int>(1, 1200)(random);
    std::string bytes = RandomFile(random, lines, false);
    StoredFile buffered(bytes);
    StoredFile oneByOne(bytes);
    for (int edit = 0; edit < 150; ++edit) {
      const int line = std::uniform_int_distribution<int>(1, lines)(random);
      const std::string text(std::uniform_int_distribution<std::size_t>(0, 79)(random),
                             static_cast<char>('a' + edit % 26));
      const int kind = std::uniform_int_distribution<int>(0, 2)(random);
      for (StoredFile* file : {&buffered, &oneByOne}) {
        const auto move = [&](int first, int last, MoveDirection direction) {
          if (file == &buffered) {
            MoveRecords(file->workFile, first, last, direction);
          } else {
            MoveOneByOne(file->workFile, first, last, direction);
          }
        };
        if (kind == 0) {
          // A line inserted in front of `line`.
          move(line, lines, MoveDirection::Down);
          WriteRecord(file->workFile, line, text);
        } else if (kind == 1) {
          // `line` joined to the one above: emptied, and the lines below moved up over it.
          WriteRecord(file->workFile, line, {});
          move(line + 1, lines + 1, MoveDirection::Up);
        } else {
          WriteRecord(file->workFile, line, text);
        }
      }
      if (kind == 0) ++lines;
      if (kind == 1 && lines > 1) --lines;
      ASSERT_TRUE(buffered.Bytes() == oneByOne.Bytes()) << "edit " << edit << " of kind " << kind;
    }
  }
}

TEST(ReadRecords, GiveWhatReadingEachRecordGives) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int records = std::uniform_int_distribution<int>(1, 40)(random);
    std::string bytes = RandomFile(random, records, seed % 4 == 0);
    if (seed % 3 == 0) SpoilARecordLength(random, bytes);
    StoredFile file(bytes);
    const int first = std::uniform_int_distribution<int>(1, records + 2)(random);
    const int count = std::uniform_int_distribution<int>(1, 25)(random);
    const RecordRun run = ReadRecords(file.workFile, first, count);
    std::optional<ErrorCode> problem;
    std::vector<std::string> lines;
    for (int line = first; line < first + count && !problem; ++line) {
      problem = RaisedCode([&] { lines.push_back(ReadRecord(file.workFile, line)); });
    }
    EXPECT_EQ(run.lines, lines);
    EXPECT_EQ(run.problem, problem);
    EXPECT_EQ(file.Bytes(), bytes);
  }
}

// Texts of random lengths and bytes, the longest a record takes included.
std::string RandomText(std::mt19937& random) {
  std::string text(std::uniform_int_distribution<std::size_t>(0, maxRecordText)(random), '\0');
  for (char& byte : text)
    byte = static_cast<char>(random());
  return text;
}

// Runs of records written through writers, with flushes at random besides those of a full buffer,
// and single records between the runs, leave the file as WriteRecord for each does.
TEST(RecordWriter, LeavesTheFileAsWritingOneRecordAtATime) {
  constexpr int bufferRecords = runBufferBytes / recordSize;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int records = std::uniform_int_distribution<int>(1, seed % 3 == 0 ? 1200 : 40)(random);
    const std::string bytes =
        seed % 7 == 0 ? std::string{} : RandomFile(random, records, seed % 5 == 0);
    StoredFile buffered(bytes);
    StoredFile oneByOne(bytes);
    for (int run = 0; run < 3; ++run) {
      const int first = std::uniform_int_distribution<int>(1, records + 2)(random);
      const int count =
          std::uniform_int_distribution<int>(0, seed % 4 == 0 ? 3 * bufferRecords + 7 : 30)(random);
      const auto flushOdds =
          std::uniform_int_distribution<std::mt19937::result_type>(2, 400)(random);
      RecordWriter writer{buffered.workFile, first};
      for (int line = first; line < first + count; ++line) {
        const std::string text = RandomText(random);
        writer.Write(text);
        WriteRecord(oneByOne.workFile, line, text);
        if (random() % flushOdds == 0) writer.Flush();
      }
      writer.Flush();
      ASSERT_EQ(buffered.Bytes().size(), oneByOne.Bytes().size()) << "run " << run;
      ASSERT_TRUE(buffered.Bytes() == oneByOne.Bytes()) << "run " << run;
      const int single = std::uniform_int_distribution<int>(1, records + 2)(random);
      const std::string text = RandomText(random);
      WriteRecord(buffered.workFile, single, text);
      WriteRecord(oneByOne.workFile, single, text);
    }
  }
}

TEST(RecordWriter, RefusesATooLongTextAndDropsTheRecordsOfAFailedWrite) {
  constexpr int bufferRecords = runBufferBytes / recordSize;
  StoredFile stored("");
  RecordWriter writer{stored.workFile, 1};
  writer.Write("kept");
  ExpectRaises(ErrorCode::BadRecordLength,
               [&] { writer.Write(std::string(maxRecordText + 1, 'x')); });
  writer.Flush();
  EXPECT_EQ(stored.Bytes(), std::string("\x04\x00kept", 6));

  stored.files.writeFailure = InjectedFailure{.code = ErrorCode::DiskFull, .after = 0, .times = 1};
  for (int line = 2; line <= bufferRecords + 1; ++line)
    writer.Write("lost");
  EXPECT_TRUE(writer.Full());
  // The full buffer is written before the next record is taken.
  ExpectRaises(ErrorCode::DiskFull, [&] { writer.Write("never"); });
  EXPECT_FALSE(writer.Full());
  writer.Flush();
  EXPECT_EQ(stored.Bytes(), std::string("\x04\x00kept", 6));
  // The records dropped keep their lines: the writer goes on after them.
  writer.Write("on");
  writer.Flush();
  EXPECT_EQ(ReadRecord(stored.workFile, bufferRecords + 2), "on");
  EXPECT_EQ(ReadRecord(stored.workFile, 2), "");
}

TEST(RecordReader, GivesWhatReadingEachRecordGives) {
  constexpr int bufferRecords = runBufferBytes / recordSize;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int records =
        std::uniform_int_distribution<int>(1, seed % 3 == 0 ? 2 * bufferRecords + 9 : 40)(random);
    std::string bytes = RandomFile(random, records, seed % 4 == 0);
    if (seed % 5 == 0) SpoilARecordLength(random, bytes);
    StoredFile file(bytes);
    const int first = std::uniform_int_distribution<int>(1, records + 2)(random);
    const int last = std::uniform_int_distribution<int>(first, records + 3)(random);
    RecordReader reader{file.workFile, first, last};
    for (int line = first; line <= last; ++line) {
      std::string expected;
      const std::optional<ErrorCode> problem =
          RaisedCode([&] { expected = ReadRecord(file.workFile, line); });
      std::string got;
      EXPECT_EQ(RaisedCode([&] { got = reader.Next(); }), problem) << "line " << line;
      if (problem) break;
      ASSERT_EQ(got, expected) << "line " << line;
    }
    EXPECT_EQ(file.Bytes(), bytes);
  }
}

// Counts the reads and writes that reach the file.
class CountingFile : public RecordFile {
 public:
  CountingFile(std::unique_ptr<RecordFile> file, int& calls)
      : file_(std::move(file)), calls_(calls) {}
  std::variant<std::size_t, Unreadable> Read(std::uint64_t offset,
                                             std::span<char> buffer) override {
    ++calls_;
    return file_->Read(offset, buffer);
  }
  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    ++calls_;
    file_->WriteAt(offset, bytes);
  }
  void Flush() override { file_->Flush(); }

 private:
  std::unique_ptr<RecordFile> file_;
  int& calls_;
};

TEST(MoveRecords, MovesAWholeDocumentInAFewReadsAndWrites) {
  constexpr int lines = 30000;
  std::mt19937 random(7);
  StoredFile stored(RandomFile(random, lines, false));
  int calls = 0;
  stored.workFile.file = std::make_unique<CountingFile>(std::move(stored.workFile.file), calls);
  const std::string firstLine = ReadRecord(stored.workFile, 1);
  calls = 0;
  MoveRecords(stored.workFile, 1, lines, MoveDirection::Down);
  // Two calls for each buffer's worth of records.
  const int buffers =
      (lines + moveBufferBytes / recordSize - 2) / (moveBufferBytes / recordSize - 1);
  EXPECT_EQ(calls, 2 * buffers);
  EXPECT_EQ(ReadRecord(stored.workFile, 2), firstLine);
  calls = 0;
  MoveRecords(stored.workFile, 2, lines + 1, MoveDirection::Up);
  EXPECT_EQ(calls, 2 * buffers);
  EXPECT_EQ(ReadRecord(stored.workFile, 1), firstLine);
}

TEST(RecordWriter, WritesAWholeDocumentAndReadsItBackInAFewCalls) {
  constexpr int lines = 30000;
  constexpr int buffers = (lines + runBufferBytes / recordSize - 1) / (runBufferBytes / recordSize);
  StoredFile stored("");
  int calls = 0;
  stored.workFile.file = std::make_unique<CountingFile>(std::move(stored.workFile.file), calls);
  RecordWriter writer{stored.workFile, 1};
  for (int line = 1; line <= lines; ++line)
    writer.Write("line " + std::to_string(line));
  writer.Flush();
  // One read finds the file empty; after that the writer knows nothing follows what it wrote.
  EXPECT_EQ(calls, 1 + buffers);
  calls = 0;
  RecordReader reader{stored.workFile, 1, lines};
  for (int line = 1; line <= lines; ++line)
    ASSERT_EQ(reader.Next(), "line " + std::to_string(line));
  EXPECT_EQ(calls, buffers);
}

}  // namespace
