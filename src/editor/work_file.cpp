// Records of the work file, and starting a document afresh.
#include "editor/work_file.hpp"

#include <array>
#include <cstdint>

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

}  // namespace

std::string ReadRecord(WorkFile& workFile, int line) {
  RecordFile& file = OpenFile(workFile, line);
  std::array<char, recordSize> record{};
  const std::size_t got = file.ReadAt(RecordOffset(line), record);
  if (got == 0) return {};
  // A record cut short by the end of the file cannot have come from this program.
  if (got < 2) Raise(ErrorCode::DiskMediaError);
  const int length = static_cast<unsigned char>(record[0]) | static_cast<unsigned char>(record[1])
                                                                 << 8;
  if (length > maxRecordText) Raise(ErrorCode::BadRecordLength);
  if (got < static_cast<std::size_t>(2 + length)) Raise(ErrorCode::DiskMediaError);
  return std::string(record.data() + 2, static_cast<std::size_t>(length));
}

void WriteRecord(WorkFile& workFile, int line, std::string_view text) {
  RecordFile& file = OpenFile(workFile, line);
  if (text.size() > static_cast<std::size_t>(maxRecordText)) Raise(ErrorCode::BadRecordLength);
  std::string record;
  record.reserve(2 + text.size());
  record.push_back(static_cast<char>(text.size() & 0xFF));
  record.push_back(static_cast<char>(text.size() >> 8));
  record.append(text);
  workFile.unsavedChanges = true;
  file.WriteAt(RecordOffset(line), record);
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
  WriteRecord(workFile, 1, {});
  state.lineCount = 1;
  state.cursorColumn = 1;
  state.cursorLine = 1;
  state.windowRow = 1;
  state.topLine = 1;
  state.bottomLine = windowRows;
  ClearParagraphMarks(marks);
  workFile.unsavedChanges = false;
}
