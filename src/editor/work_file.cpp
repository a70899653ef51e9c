// Records of the work file, one at a time or a run in one go.
#include "editor/work_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "console/host.hpp"

RecordFile& OpenRecordFile(WorkFile& workFile, int line) {
  if (line < 1) Raise(ErrorCode::BadRecordNumber);
  if (!workFile.IsOpen()) Raise(ErrorCode::BadFileNameOrNumber);
  return *workFile.file;
}

namespace {

// Writes `bytes` at `offset`, noting how long the file is at least once they are written.
void WriteBytes(WorkFile& workFile, RecordFile& file, std::uint64_t offset,
                std::string_view bytes) {
  file.WriteAt(offset, bytes);
  workFile.lengthWritten = std::max(workFile.lengthWritten, offset + bytes.size());
}

// The first change since the document was kept, told to the hook before it is written; one whose
// write raises is no change after all, and the hook hears that nothing is unsaved.
class FirstChange {
 public:
  explicit FirstChange(WorkFile& workFile)
      : hook_(workFile.unsavedChanges ? nullptr : workFile.hook) {
    // A load's lines are the file's, not unsaved work (EndLoad).
    if (hook_ != nullptr && !workFile.loading) hook_->BeforeFirstChange();
  }
  FirstChange(const FirstChange&) = delete;
  FirstChange& operator=(const FirstChange&) = delete;
  ~FirstChange() {
    if (hook_ != nullptr && !written_) hook_->NothingUnsaved();
  }
  void Written() { written_ = true; }

 private:
  UnsavedWorkHook* hook_;
  bool written_ = false;
};

// After a change reached the work file.
void ChangeWritten(WorkFile& workFile) {
  workFile.unsavedChanges = true;
  workFile.unflushed = true;
}

}  // namespace

void WriteChange(WorkFile& workFile, RecordFile& file, std::uint64_t offset,
                 std::string_view bytes) {
  FirstChange first{workFile};
  WriteBytes(workFile, file, offset, bytes);
  first.Written();
  ChangeWritten(workFile);
}

void WriteUnchanged(WorkFile& workFile, std::uint64_t offset, std::string_view bytes) {
  WriteBytes(workFile, OpenRecordFile(workFile, 1), offset, bytes);
}

namespace {

// What a record is read as: any record, or a line of the document, which the file must hold as far
// as the editor wrote it.
enum class ReadAs { AnyRecord, DocumentLine };

// A record as ReadRecord gives it; as a document line, the file ending before what the editor
// wrote of it raises DiskMediaError, since another program cut the file there.
std::string ReadOneRecord(WorkFile& workFile, int line, ReadAs readAs) {
  RecordFile& file = OpenRecordFile(workFile, line);
  std::array<char, recordSize> record{};
  const std::size_t got = file.ReadAt(RecordOffset(line), record);
  if (readAs == ReadAs::DocumentLine && got < record.size() &&
      RecordOffset(line) + got < workFile.lengthWritten) {
    Raise(ErrorCode::DiskMediaError);
  }
  const BlockRecord decoded = RecordBlock(record.data(), got, 1)[0];
  if (!decoded.Readable()) Raise(decoded.decoded.Problem());
  return std::string(decoded.Text());
}

}  // namespace

std::string ReadRecord(WorkFile& workFile, int line) {
  return ReadOneRecord(workFile, line, ReadAs::AnyRecord);
}

std::string ReadDocumentRecord(WorkFile& workFile, int line) {
  return ReadOneRecord(workFile, line, ReadAs::DocumentLine);
}

void CheckNotCutShort(WorkFile& workFile, int lineCount) {
  RecordFile& file = OpenRecordFile(workFile, lineCount);
  // Every byte up to here was in the file once: the length of line lineCount, or as far as the
  // writes got.
  const std::uint64_t end = std::min(workFile.lengthWritten, RecordOffset(lineCount) + lengthBytes);
  if (end == 0) return;
  std::array<char, 1> last{};
  if (file.ReadAt(end - 1, last) == 0) Raise(ErrorCode::DiskMediaError);
}

RecordRun ReadRecords(WorkFile& workFile, int first, int count) {
  RecordFile& file = OpenRecordFile(workFile, first);
  std::vector<char> bytes(static_cast<std::size_t>(count) * recordSize);
  const std::size_t got = file.ReadAt(RecordOffset(first), bytes);
  RecordRun run;
  run.lines.reserve(static_cast<std::size_t>(count));
  for (const BlockRecord record : RecordBlock(bytes.data(), got, count)) {
    if (!record.Readable()) {
      run.problem = record.decoded.Problem();
      break;
    }
    run.lines.emplace_back(record.Text());
  }
  return run;
}

void WriteRecord(WorkFile& workFile, int line, std::string_view text) {
  RecordFile& file = OpenRecordFile(workFile, line);
  if (text.size() > static_cast<std::size_t>(maxRecordText)) Raise(ErrorCode::BadRecordLength);
  const std::string record = EncodedRecord(text);
  WriteChange(workFile, file, RecordOffset(line), record);
}

void EndLoad(WorkFile& workFile) noexcept {
  workFile.loading = false;
  workFile.unsavedChanges = false;
}

std::optional<double> SecondsToFlush(const WorkFile& workFile, double now) {
  if (!workFile.unflushed || !workFile.IsOpen()) return std::nullopt;
  if (!workFile.flushedAt) return 0.0;
  return flushSeconds - ElapsedSeconds(*workFile.flushedAt, now);
}

void FlushWorkFile(WorkFile& workFile, double now) {
  if (!workFile.IsOpen()) return;
  // Tried once for these changes whatever comes of it: a disk that keeps failing is told in a box
  // as changes go on, not again and again while none do.
  workFile.unflushed = false;
  workFile.flushedAt = now;
  workFile.file->Flush();
}

void NothingUnsaved(WorkFile& workFile) {
  workFile.unsavedChanges = false;
  workFile.unflushed = false;
  workFile.flushedAt.reset();
  if (workFile.hook != nullptr) workFile.hook->NothingUnsaved();
}

void ResetWorkFile(WorkFile& workFile) {
  workFile.file.reset();
  workFile.lengthWritten = 0;
  workFile.files.DeleteIfExists(workFile.name);
  workFile.file = workFile.files.CreateRecordFile(workFile.name);
}
