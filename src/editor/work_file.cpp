// Records of the work file, and starting a document afresh.
#include "editor/work_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "console/host.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"

namespace {

RecordFile& OpenFile(WorkFile& workFile, int line) {
  if (line < 1) Raise(ErrorCode::BadRecordNumber);
  if (!workFile.IsOpen()) Raise(ErrorCode::BadFileNameOrNumber);
  return *workFile.file;
}

// Writes `bytes` at `offset`, noting how long the file is at least once they are written.
void WriteBytes(WorkFile& workFile, RecordFile& file, std::uint64_t offset,
                std::string_view bytes) {
  file.WriteAt(offset, bytes);
  workFile.lengthWritten = std::max(workFile.lengthWritten, offset + bytes.size());
}

// Every change reaches the file here, once the marker of unsaved changes is in place. A write
// that fails counts as no change, so the marker made for it goes again.
void WriteChange(WorkFile& workFile, RecordFile& file, std::uint64_t offset,
                 std::string_view bytes) {
  const bool first = !workFile.unsavedChanges;
  BeforeChange(workFile);
  try {
    WriteBytes(workFile, file, offset, bytes);
  } catch (...) {
    if (first) DropUnsavedMarker(workFile);
    throw;
  }
  ChangeWritten(workFile);
}

// Copies `bytes`, 2 to recordSize of them, between two records of a buffer in fixed-size pieces,
// the last overlapping the one before it: a few vector moves where a copy of any length would
// start a string instruction for each of the tens of thousands of records of a move.
void CopyRecordBytes(char* to, const char* from, std::size_t bytes) {
  constexpr std::size_t piece = 16;
  if (bytes >= piece) {
    for (std::size_t at = 0; at + piece < bytes; at += piece)
      std::memcpy(to + at, from + at, piece);
    std::memcpy(to + bytes - piece, from + bytes - piece, piece);
  } else if (bytes >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + bytes - 8, from + bytes - 8, 8);
  } else if (bytes >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + bytes - 4, from + bytes - 4, 4);
  } else {
    std::memcpy(to, from, 2);
    std::memcpy(to + bytes - 2, from + bytes - 2, 2);
  }
}

// How many bytes of the record in slot `slot` of a buffer lie inside the file, when the buffer's
// first `present` bytes came from the file: as for a file that began with the buffer.
std::size_t PresentInSlot(std::size_t present, int slot) {
  return PresentBytes(present, slot + 1);
}

// Records of the file read into a buffer, each copied there one slot down or up as ReadRecord and
// WriteRecord would copy it, and written back in one call. Bytes past the file's end read as
// zeros, which is what a write beyond the end leaves in the gap.
class MoveBlock {
 public:
  // `slots` records from `firstSlot` on, read from the file.
  MoveBlock(WorkFile& workFile, RecordFile& file, char* buffer, int firstSlot, int slots)
      : workFile_(workFile), file_(file), bytes_(buffer), firstSlot_(firstSlot) {
    const std::size_t wanted = static_cast<std::size_t>(slots) * recordSize;
    present_ = file.ReadAt(RecordOffset(firstSlot), std::span<char>(bytes_, wanted));
    std::fill(bytes_ + present_, bytes_ + wanted, '\0');
  }

  // Copies the record in slot `from` over the one in slot `to`, its length and text only. Copies
  // nothing when the record cannot be read, and keeps why.
  bool Copy(int from, int to) {
    const char* source = Slot(from);
    const DecodedRecord record = DecodeRecord(source, PresentInSlot(present_, from));
    if (!record.Readable()) {
      problem_ = record.Problem();
      return false;
    }
    // A record past the end reads as zeros, the empty line's length.
    const std::size_t bytes = static_cast<std::size_t>(lengthBytes + record.Length());
    CopyRecordBytes(Slot(to), source, bytes);
    const std::size_t target = static_cast<std::size_t>(to) * recordSize;
    writeFrom_ = std::min(writeFrom_, target);
    writeTo_ = std::max(writeTo_, target + bytes);
    return true;
  }
  // Why the last Copy that failed copied nothing.
  ErrorCode Problem() const { return *problem_; }

  // Writes the records copied so far: from the first to the end of the last text, so that every
  // byte after it stays as the file has it.
  void Write() {
    if (writeFrom_ >= writeTo_) return;
    WriteChange(workFile_, file_, RecordOffset(firstSlot_) + writeFrom_,
                std::string_view(bytes_ + writeFrom_, writeTo_ - writeFrom_));
  }

 private:
  char* Slot(int slot) { return bytes_ + static_cast<std::size_t>(slot) * recordSize; }

  WorkFile& workFile_;
  RecordFile& file_;
  char* bytes_;
  int firstSlot_;
  std::size_t present_ = 0;
  std::optional<ErrorCode> problem_;
  // The bytes of the buffer that copies changed.
  std::size_t writeFrom_ = std::numeric_limits<std::size_t>::max();
  std::size_t writeTo_ = 0;
};

}  // namespace

namespace {

// What a record is read as: any record, or a line of the document, which the file must hold as far
// as the editor wrote it.
enum class ReadAs { AnyRecord, DocumentLine };

// A record as ReadRecord gives it; as a document line, the file ending before what the editor
// wrote of it raises DiskMediaError, since another program cut the file there.
std::string ReadOneRecord(WorkFile& workFile, int line, ReadAs readAs) {
  RecordFile& file = OpenFile(workFile, line);
  std::array<char, recordSize> record{};
  const std::size_t got = file.ReadAt(RecordOffset(line), record);
  if (readAs == ReadAs::DocumentLine && got < record.size() &&
      RecordOffset(line) + got < workFile.lengthWritten) {
    Raise(ErrorCode::DiskMediaError);
  }
  const DecodedRecord decoded = DecodeRecord(record.data(), got);
  if (!decoded.Readable()) Raise(decoded.Problem());
  return std::string(RecordText(record.data(), decoded));
}

}  // namespace

std::string ReadRecord(WorkFile& workFile, int line) {
  return ReadOneRecord(workFile, line, ReadAs::AnyRecord);
}

std::string ReadDocumentRecord(WorkFile& workFile, int line) {
  return ReadOneRecord(workFile, line, ReadAs::DocumentLine);
}

void CheckNotCutShort(WorkFile& workFile, int lineCount) {
  RecordFile& file = OpenFile(workFile, lineCount);
  // Every byte up to here was in the file once: the length of line lineCount, or as far as the
  // writes got.
  const std::uint64_t end = std::min(workFile.lengthWritten, RecordOffset(lineCount) + lengthBytes);
  if (end == 0) return;
  std::array<char, 1> last{};
  if (file.ReadAt(end - 1, last) == 0) Raise(ErrorCode::DiskMediaError);
}

RecordRun ReadRecords(WorkFile& workFile, int first, int count) {
  RecordFile& file = OpenFile(workFile, first);
  std::vector<char> bytes(static_cast<std::size_t>(count) * recordSize);
  const std::size_t got = file.ReadAt(RecordOffset(first), bytes);
  RecordRun run;
  run.lines.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    const char* record = bytes.data() + static_cast<std::size_t>(index) * recordSize;
    const DecodedRecord decoded = DecodeRecord(record, PresentInSlot(got, index));
    if (!decoded.Readable()) {
      run.problem = decoded.Problem();
      break;
    }
    run.lines.emplace_back(RecordText(record, decoded));
  }
  return run;
}

void WriteRecord(WorkFile& workFile, int line, std::string_view text) {
  RecordFile& file = OpenFile(workFile, line);
  if (text.size() > static_cast<std::size_t>(maxRecordText)) Raise(ErrorCode::BadRecordLength);
  const std::string record = EncodedRecord(text);
  WriteChange(workFile, file, RecordOffset(line), record);
}

void MoveRecords(WorkFile& workFile, int first, int last, MoveDirection direction) {
  if (first > last) return;
  const bool down = direction == MoveDirection::Down;
  RecordFile& file = OpenFile(workFile, down ? first : first - 1);
  // Uninitialised: every pass fills what it uses. Freed again, so that the memory is there for
  // the buffers of a load or a save rather than held beside them.
  const auto buffer = std::make_unique_for_overwrite<char[]>(moveBufferBytes);
  // Each pass reads its records and the one they move onto in one go, and writes them back in
  // one go; the passes go in the order the records are copied, so none is read after it was
  // overwritten.
  constexpr int recordsAtOnce = moveBufferBytes / recordSize - 1;
  const int count = last - first + 1;
  for (int done = 0; done < count;) {
    const int records = std::min(recordsAtOnce, count - done);
    const int low = down ? last - done - records + 1 : first + done;
    // Slot 0 holds record `low` going down and the record it moves onto going up.
    MoveBlock block(workFile, file, buffer.get(), down ? low : low - 1, records + 1);
    for (int moved = 0; moved < records; ++moved) {
      const int from = down ? records - 1 - moved : moved + 1;
      if (block.Copy(from, down ? from + 1 : from - 1)) continue;
      // What was copied before the bad record stays copied.
      block.Write();
      Raise(block.Problem());
    }
    block.Write();
    done += records;
  }
}

RecordWriter::RecordWriter(WorkFile& workFile, int firstLine)
    : workFile_(workFile),
      firstLine_(firstLine),
      buffer_(static_cast<std::size_t>(capacity) * recordSize) {}

void RecordWriter::ReadUnderBuffer(RecordFile& file) {
  fromFile_ = pastEnd_ ? 0 : file.ReadAt(RecordOffset(firstLine_), buffer_);
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(fromFile_), buffer_.end(), '\0');
}

void RecordWriter::Write(std::string_view text) {
  if (Full()) Flush();
  RecordFile& file = OpenFile(workFile_, firstLine_ + gathered_);
  if (text.size() > static_cast<std::size_t>(maxRecordText)) Raise(ErrorCode::BadRecordLength);
  if (gathered_ == 0) ReadUnderBuffer(file);
  EncodeRecord(buffer_.data() + static_cast<std::size_t>(gathered_) * recordSize, text);
  ++gathered_;
}

void RecordWriter::Flush() {
  if (gathered_ == 0) return;
  RecordFile& file = OpenFile(workFile_, firstLine_);
  const char* last = buffer_.data() + static_cast<std::size_t>(gathered_ - 1) * recordSize;
  const std::size_t textEnd = static_cast<std::size_t>(last - buffer_.data()) + lengthBytes +
                              static_cast<std::size_t>(StoredLength(last));
  const std::size_t slotsEnd = static_cast<std::size_t>(gathered_) * recordSize;
  // The file ended under the buffer and before its next record, so the records after these lie
  // past the end once these are written.
  const bool endsHere = fromFile_ < buffer_.size() && fromFile_ <= slotsEnd;
  const std::uint64_t start = RecordOffset(firstLine_);
  firstLine_ += gathered_;
  gathered_ = 0;
  // What a failed write left of the file is not known.
  pastEnd_ = false;
  WriteChange(workFile_, file, start, std::string_view(buffer_.data(), textEnd));
  pastEnd_ = endsHere;
}

RecordReader::RecordReader(WorkFile& workFile, int first, int last)
    : workFile_(workFile),
      nextLine_(first),
      last_(last),
      buffer_(static_cast<std::size_t>(capacity) * recordSize) {}

std::string_view RecordReader::Next() {
  RecordFile& file = OpenFile(workFile_, nextLine_);
  if (nextLine_ >= bufferFirst_ + buffered_) {
    bufferFirst_ = nextLine_;
    buffered_ = std::clamp(last_ - nextLine_ + 1, 1, capacity);
    got_ = file.ReadAt(
        RecordOffset(bufferFirst_),
        std::span<char>(buffer_.data(), static_cast<std::size_t>(buffered_) * recordSize));
  }
  const char* record =
      buffer_.data() + static_cast<std::size_t>(nextLine_ - bufferFirst_) * recordSize;
  const DecodedRecord decoded = DecodeRecord(record, PresentInSlot(got_, nextLine_ - bufferFirst_));
  if (!decoded.Readable()) Raise(decoded.Problem());
  ++nextLine_;
  return RecordText(record, decoded);
}

namespace {

void MakeMarker(WorkFile& workFile) {
  UnsavedMarker& marker = workFile.marker;
  if (workFile.files.WriteMarker(MarkerName(workFile.name), marker.contents,
                                 Files::MarkerPlace::IfFree)) {
    marker.made = true;
  } else {
    marker.taken = true;
  }
}

}  // namespace

void BeforeChange(WorkFile& workFile) {
  // Only the first change after the document was kept costs anything; every later key writes
  // its records alone.
  const UnsavedMarker& marker = workFile.marker;
  if (workFile.loading || workFile.unsavedChanges || marker.made || marker.contents.empty()) {
    return;
  }
  MakeMarker(workFile);
}

void EndLoad(WorkFile& workFile) noexcept {
  workFile.loading = false;
  workFile.unsavedChanges = false;
}

void ChangeWritten(WorkFile& workFile) {
  workFile.unsavedChanges = true;
  workFile.unflushed = true;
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
  DropUnsavedMarker(workFile);
}

void DropUnsavedMarker(WorkFile& workFile) {
  if (!workFile.marker.made) return;
  workFile.files.RemoveMarker(MarkerName(workFile.name));
  workFile.marker.made = false;
}

void TrimTrailingEmpty(EditorState& state, WorkFile& workFile) {
  // Lines cut away by another program read as empty, but must never be dropped as such.
  CheckNotCutShort(workFile, state.lineCount);
  int line = state.lineCount;
  std::string text = ReadRecord(workFile, line);
  while (text.empty() && state.cursorLine < line) {
    state.lineCount = Narrow(state.lineCount - 1);
    --line;
    text = ReadRecord(workFile, line);
  }
}

void ResetWorkFile(WorkFile& workFile) {
  workFile.file.reset();
  workFile.lengthWritten = 0;
  workFile.files.DeleteIfExists(workFile.name);
  workFile.file = workFile.files.CreateRecordFile(workFile.name);
}

void NewDocument(EditorState& state, ParagraphMarks& marks, WorkFile& workFile) {
  state.lineSpacing = 1;
  state.fileName = untitledName;
  ResetWorkFile(workFile);
  // The one empty line of a fresh file is no change of the user's.
  WriteBytes(workFile, OpenFile(workFile, 1), RecordOffset(1), EncodedRecord({}));
  StartUntitled(state, marks, workFile);
}

void StartUntitled(EditorState& state, ParagraphMarks& marks, WorkFile& workFile) {
  state.fileName = untitledName;
  state.lineCount = 1;
  state.cursorLine = 1;
  state.cursorColumn = 1;
  state.windowRow = 1;
  state.topLine = 1;
  state.bottomLine = windowRows;
  ClearParagraphMarks(marks);
  NothingUnsaved(workFile);
}
