// Records of the work file, and starting a document afresh.
#include "editor/work_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"

namespace {

std::uint64_t RecordOffset(int line) {
  return static_cast<std::uint64_t>(line - 1) * recordSize;
}

RecordFile& OpenFile(WorkFile& workFile, int line) {
  if (line < 1) Raise(ErrorCode::BadRecordNumber);
  if (!workFile.IsOpen()) Raise(ErrorCode::BadFileNameOrNumber);
  return *workFile.file;
}

// Every change reaches the file here, once the marker of unsaved changes is in place. A write
// that fails counts as no change, so the marker made for it goes again.
void WriteChange(WorkFile& workFile, std::uint64_t offset, std::string_view bytes) {
  const bool first = !workFile.unsavedChanges;
  BeforeChange(workFile);
  try {
    workFile.file->WriteAt(offset, bytes);
  } catch (...) {
    if (first) DropUnsavedMarker(workFile);
    throw;
  }
  ChangeWritten(workFile);
}

int StoredLength(const char* record) {
  return static_cast<unsigned char>(record[0]) | static_cast<unsigned char>(record[1]) << 8;
}

// The length of a record of which `present` bytes lie inside the file, or the error ReadRecord
// raises for it.
struct CheckedLength {
  int length = 0;
  std::optional<ErrorCode> problem;
};

CheckedLength CheckLength(const char* record, std::size_t present) {
  if (present == 0) return {};
  // A record cut short by the end of the file cannot have come from this program.
  if (present < 2) return {.problem = ErrorCode::DiskMediaError};
  const int length = StoredLength(record);
  if (length > maxRecordText) return {.problem = ErrorCode::BadRecordLength};
  if (present < static_cast<std::size_t>(2 + length)) return {.problem = ErrorCode::DiskMediaError};
  return {.length = length, .problem = std::nullopt};
}

// One stretch of records, from `firstSlot` on, as the file holds it: bytes past the file's end
// read as zeros, which is what a write beyond the end leaves in the gap.
struct Stretch {
  std::vector<char>& bytes;
  int firstSlot = 0;
  // Where the file ended when the stretch was read, and where the written texts end.
  std::uint64_t fileEnd = 0;
  std::uint64_t writtenEnd = 0;

  char* Slot(int line) {
    return bytes.data() + static_cast<std::size_t>(line - firstSlot) * recordSize;
  }
  std::size_t Present(int line) const {
    const std::uint64_t start = RecordOffset(line);
    return fileEnd <= start
               ? 0
               : static_cast<std::size_t>(std::min<std::uint64_t>(fileEnd - start, recordSize));
  }
  // Copies record `from` over record `to`: its length and text only. Copies nothing when the
  // record cannot be read, and tells why.
  std::optional<ErrorCode> Copy(int from, int to) {
    const CheckedLength checked = CheckLength(Slot(from), Present(from));
    if (checked.problem) return checked.problem;
    const int length = checked.length;
    char* target = Slot(to);
    if (Present(from) == 0) {
      target[0] = 0;
      target[1] = 0;
    } else {
      std::memmove(target, Slot(from), static_cast<std::size_t>(2 + length));
    }
    writtenEnd = std::max(writtenEnd, RecordOffset(to) + 2 + static_cast<std::uint64_t>(length));
    return std::nullopt;
  }
  // Writes records `firstLine` to `lastLine`, up to the end of what they hold, not beyond it.
  void Write(WorkFile& workFile, int firstLine, int lastLine) {
    if (firstLine > lastLine) return;
    const std::uint64_t start = RecordOffset(firstLine);
    const std::uint64_t end = std::max(std::min(fileEnd, RecordOffset(lastLine + 1)), writtenEnd);
    WriteChange(workFile, start,
                std::string_view(Slot(firstLine), static_cast<std::size_t>(end - start)));
  }
};

}  // namespace

std::string ReadRecord(WorkFile& workFile, int line) {
  RecordFile& file = OpenFile(workFile, line);
  std::array<char, recordSize> record{};
  const std::size_t got = file.ReadAt(RecordOffset(line), record);
  const CheckedLength checked = CheckLength(record.data(), got);
  if (checked.problem) Raise(*checked.problem);
  return std::string(record.data() + 2, static_cast<std::size_t>(checked.length));
}

RecordRun ReadRecords(WorkFile& workFile, int first, int count) {
  RecordFile& file = OpenFile(workFile, first);
  std::vector<char> bytes(static_cast<std::size_t>(count) * recordSize);
  const std::size_t got = file.ReadAt(RecordOffset(first), bytes);
  RecordRun run;
  run.lines.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    const std::size_t start = static_cast<std::size_t>(index) * recordSize;
    const std::size_t present = got <= start ? 0 : std::min<std::size_t>(got - start, recordSize);
    const CheckedLength checked = CheckLength(bytes.data() + start, present);
    if (checked.problem) {
      run.problem = checked.problem;
      break;
    }
    run.lines.emplace_back(bytes.data() + start + 2, static_cast<std::size_t>(checked.length));
  }
  return run;
}

void WriteRecord(WorkFile& workFile, int line, std::string_view text) {
  OpenFile(workFile, line);
  if (text.size() > static_cast<std::size_t>(maxRecordText)) Raise(ErrorCode::BadRecordLength);
  std::string record;
  record.reserve(2 + text.size());
  record.push_back(static_cast<char>(text.size() & 0xFF));
  record.push_back(static_cast<char>(text.size() >> 8));
  record.append(text);
  WriteChange(workFile, RecordOffset(line), record);
}

void MoveRecords(WorkFile& workFile, int first, int last, MoveDirection direction) {
  if (first > last) return;
  const bool down = direction == MoveDirection::Down;
  const int step = down ? 1 : -1;
  RecordFile& file = OpenFile(workFile, down ? first : first - 1);
  // Each pass reads its records and the one they move onto in one go, and writes them back in
  // one go; the passes go in the order the records are copied, so none is read after it was
  // overwritten.
  constexpr int recordsAtOnce = moveBufferBytes / recordSize - 1;
  std::vector<char> buffer(static_cast<std::size_t>(moveBufferBytes));
  int done = 0;
  const int count = last - first + 1;
  while (done < count) {
    const int records = std::min(recordsAtOnce, count - done);
    const int low = down ? last - done - records + 1 : first + done;
    const int high = low + records - 1;
    Stretch stretch{.bytes = buffer, .firstSlot = down ? low : low - 1};
    const std::size_t wanted = static_cast<std::size_t>(records + 1) * recordSize;
    const std::size_t got =
        file.ReadAt(RecordOffset(stretch.firstSlot), std::span<char>(buffer.data(), wanted));
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
              buffer.begin() + static_cast<std::ptrdiff_t>(wanted), '\0');
    stretch.fileEnd = RecordOffset(stretch.firstSlot) + got;
    for (int moved = 0; moved < records; ++moved) {
      const int from = down ? high - moved : low + moved;
      const std::optional<ErrorCode> problem = stretch.Copy(from, from + step);
      if (!problem) continue;
      // What was copied before the bad record stays copied.
      if (down) {
        stretch.Write(workFile, from + 2, high + 1);
      } else {
        stretch.Write(workFile, low - 1, from - 2);
      }
      Raise(*problem);
    }
    stretch.Write(workFile, low + step, high + step);
    done += records;
  }
}

RecordWriter::RecordWriter(WorkFile& workFile, int firstLine)
    : workFile_(workFile),
      firstLine_(firstLine),
      buffer_(static_cast<std::size_t>(capacity) * recordSize) {}

void RecordWriter::Write(std::string_view text) {
  if (Full()) Flush();
  RecordFile& file = OpenFile(workFile_, firstLine_ + gathered_);
  if (text.size() > static_cast<std::size_t>(maxRecordText)) Raise(ErrorCode::BadRecordLength);
  if (gathered_ == 0) {
    // The bytes after each text keep what the file holds there; past its end that is zeros.
    const std::uint64_t start = RecordOffset(firstLine_);
    std::size_t got = 0;
    fileEndKnown_ = emptyFrom_ && *emptyFrom_ <= start;
    if (!fileEndKnown_) {
      got = file.ReadAt(start, buffer_);
      fileEndKnown_ = got < buffer_.size();
    }
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(got), buffer_.end(), '\0');
    fileEnd_ = start + got;
  }
  char* slot = buffer_.data() + static_cast<std::size_t>(gathered_) * recordSize;
  slot[0] = static_cast<char>(text.size() & 0xFF);
  slot[1] = static_cast<char>(text.size() >> 8);
  std::memcpy(slot + 2, text.data(), text.size());
  writtenEnd_ = RecordOffset(firstLine_ + gathered_) + 2 + text.size();
  ++gathered_;
}

void RecordWriter::Flush() {
  if (gathered_ == 0) return;
  OpenFile(workFile_, firstLine_);
  const std::uint64_t start = RecordOffset(firstLine_);
  const std::uint64_t bufferEnd = RecordOffset(firstLine_ + gathered_);
  const std::uint64_t end = std::max(std::min(fileEnd_, bufferEnd), writtenEnd_);
  firstLine_ += gathered_;
  gathered_ = 0;
  // What a failed write left of the file is not known.
  emptyFrom_.reset();
  WriteChange(workFile_, start,
              std::string_view(buffer_.data(), static_cast<std::size_t>(end - start)));
  // A file that ended under the buffer now ends there or where the texts do, so the records
  // after that need not be read.
  if (fileEndKnown_) emptyFrom_ = std::max(fileEnd_, end);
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
  const std::size_t start = static_cast<std::size_t>(nextLine_ - bufferFirst_) * recordSize;
  const std::size_t present = got_ <= start ? 0 : std::min<std::size_t>(got_ - start, recordSize);
  const CheckedLength checked = CheckLength(buffer_.data() + start, present);
  if (checked.problem) Raise(*checked.problem);
  ++nextLine_;
  return {buffer_.data() + start + 2, static_cast<std::size_t>(checked.length)};
}

void ResetWorkFile(WorkFile& workFile) {
  workFile.file.reset();
  workFile.files.DeleteIfExists(workFile.name);
  workFile.file = workFile.files.CreateRecordFile(workFile.name);
}

void NewDocument(EditorState& state, ParagraphMarks& marks, WorkFile& workFile) {
  state.lineSpacing = 1;
  state.fileName = untitledName;
  ResetWorkFile(workFile);
  // The one empty line of a fresh file is no change of the user's.
  OpenFile(workFile, 1).WriteAt(RecordOffset(1), std::string_view("\0\0", 2));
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
