// The work file: line n of the document is record n, 128 bytes at offset (n - 1) * 128, holding a
// 2-byte little-endian length and then the text. Only 2 + length bytes are ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/record_format.hpp"
#include "editor/unsaved_marker.hpp"
#include "platform/platform.hpp"

inline constexpr std::string_view workFileName = "document.dat";

struct EditorState;
struct ParagraphMarks;

struct WorkFile {
  Files& files;
  std::string name{workFileName};
  // Empty while closed, and after a reset that failed before it could open the file.
  std::unique_ptr<RecordFile> file{};
  // Set by every record written; cleared once the document is saved, loaded or started afresh.
  // Both go through the routines below, which keep the marker with them.
  bool unsavedChanges = false;
  UnsavedMarker marker{};
  // How long the file is at least: the end of the furthest write that succeeded since it was
  // created. A file found shorter was cut short by another program.
  std::uint64_t lengthWritten = 0;
  // Set while a load fills the file: its lines are the file's, not unsaved work (EndLoad).
  bool loading = false;
  // Changes written since the file last reached the disk, and when that was (seconds since
  // midnight); empty since the document was last kept, so that its first change goes at once.
  bool unflushed = false;
  std::optional<double> flushedAt{};

  bool IsOpen() const { return file != nullptr; }
};

// Before a change goes to the work file: the first since the document was last kept makes the
// marker, so that it is on the disk before the change is. Raises as the host does when the
// marker cannot be made, and the change is then not written; when something else holds its
// name, the change goes on unmarked and marker.taken says so.
void BeforeChange(WorkFile& workFile);
// A load that began on a fresh work file is over, whole or cut short: what it wrote is the text
// of a file, not unsaved work, and only the changes after it are marked.
void EndLoad(WorkFile& workFile) noexcept;

// The work file is flushed to the disk at the first change after the document was kept, then
// at most once in this many seconds while changes go on: typing costs no wait for the disk, and a
// power cut loses at most the last few seconds of it.
inline constexpr double flushSeconds = 3;
// How long until changes written are due to be flushed (0 or less: now); empty when none wait.
std::optional<double> SecondsToFlush(const WorkFile& workFile, double now);
// Flushes the file to the disk at `now`; raises as the host does, and the changes then wait for
// the next change after the interval, so that a failing disk is told once per interval of typing.
void FlushWorkFile(WorkFile& workFile, double now);
// After a change reached the work file.
void ChangeWritten(WorkFile& workFile);
// Nothing in the document needs keeping any more: it was saved, loaded or started afresh. The
// marker goes.
void NothingUnsaved(WorkFile& workFile);
// The program ends with its unsaved changes copied in an emergency or given up by the user: the
// marker goes, and the changes still count as unsaved in this document.
void DropUnsavedMarker(WorkFile& workFile);

// A record at or past the end of the file reads as the empty line.
std::string ReadRecord(WorkFile& workFile, int line);
// A line of the document (1 to lineCount) as ReadRecord gives it, but a file that ends before what
// the editor wrote of it raises DiskMediaError: another program cut it short, and a change written
// there would leave the lines before it as empty ones.
std::string ReadDocumentRecord(WorkFile& workFile, int line);
void WriteRecord(WorkFile& workFile, int line, std::string_view text);

// Records read in one go, each as ReadRecord gives it, up to the first that ReadRecord would
// refuse; `problem` then tells what it would raise.
struct RecordRun {
  std::vector<std::string> lines;
  std::optional<ErrorCode> problem;
};
// Raises DiskMediaError when the file no longer holds what the editor wrote of lines 1 to
// `lineCount`: another program cut it short, and the lines it took would read as empty ones. A line
// whose write failed was never there, and lines after `lineCount` are not the document's.
void CheckNotCutShort(WorkFile& workFile, int lineCount);

// Records `first` to `first + count - 1`, the records at or past the end as empty lines.
RecordRun ReadRecords(WorkFile& workFile, int first, int count);

// Records moved by MoveRecords go through a buffer of this size, a few reads and writes for a
// whole document instead of two for every line: large enough that the calls cost little beside
// the copying, small enough to keep the editor's memory flat.
inline constexpr int moveBufferBytes = 128 * 1024;
// Records read and written one after another go through buffers of this size.
inline constexpr int runBufferBytes = 64 * 1024;
enum class MoveDirection { Down, Up };
// Copies records `first` to `last` each one record down or up, leaving the file byte for byte as
// copying them one at a time with ReadRecord and WriteRecord would: down from the last, up from
// the first, only 2 + length bytes of each written, the file's length included. A bad record
// raises as ReadRecord would, after the records before it in that order were moved.
void MoveRecords(WorkFile& workFile, int first, int last, MoveDirection direction);

// Records written one after another from a first line on, gathered in a buffer of
// runBufferBytes and written a buffer's worth in one call: the file ends up byte for byte as
// WriteRecord for each would leave it, the bytes after each text and the file's length included.
// Nothing else may write the file while the writer is in use.
class RecordWriter {
 public:
  RecordWriter(WorkFile& workFile, int firstLine);

  // Whether the buffer is full, so that the next Write would flush it first.
  bool Full() const { return gathered_ == capacity; }
  // Gathers `text` as the next record, writing a full buffer first. A text too long raises
  // BadRecordLength as WriteRecord does and is not gathered.
  void Write(std::string_view text);
  // Writes what was gathered. A write that fails drops those records, so a failure is never
  // made twice, and raises as WriteRecord would.
  void Flush();

 private:
  static constexpr int capacity = runBufferBytes / recordSize;

  // Fills the buffer with what the file holds under it, before its first record is gathered.
  void ReadUnderBuffer(RecordFile& file);

  WorkFile& workFile_;
  // The buffer's slots are records firstLine_ on. The first `gathered_` hold the records gathered,
  // the rest what the file holds there: the file's own bytes up to `fromFile_`, zeros after them,
  // as a write beyond the end leaves a gap. What is written on a flush ends with the last text
  // gathered, so every byte after it stays as the file has it.
  int firstLine_;
  int gathered_ = 0;
  std::size_t fromFile_ = 0;
  // The records from firstLine_ on lie past the end of the file, so there is nothing to read
  // under the buffer: known after a flush of records that reached past the file's end.
  bool pastEnd_ = false;
  std::vector<char> buffer_;
};

// Records read one after another from `first` to `last`, a buffer's worth in one call.
class RecordReader {
 public:
  RecordReader(WorkFile& workFile, int first, int last);

  // The next record as ReadRecord gives it, valid until the next call; raises as ReadRecord
  // would once it comes to a record it refuses.
  std::string_view Next();

 private:
  static constexpr int capacity = runBufferBytes / recordSize;

  WorkFile& workFile_;
  int nextLine_;
  int last_;
  // The buffer holds records bufferFirst_ to bufferFirst_ + buffered_ - 1, `got_` bytes of them
  // from the file.
  int bufferFirst_ = 0;
  int buffered_ = 0;
  std::size_t got_ = 0;
  std::vector<char> buffer_;
};

// Drops empty lines from the end of the document, never the cursor's line or one above it.
void TrimTrailingEmpty(EditorState& state, WorkFile& workFile);

// Closes, deletes and creates the work file anew, empty and open.
void ResetWorkFile(WorkFile& workFile);
// An empty untitled document of one empty line; insertMode stays as it was.
void NewDocument(EditorState& state, ParagraphMarks& marks, WorkFile& workFile);
// The state and marks of an untitled document of one empty line, with cursor and window at its
// top, over a work file that holds nothing unsaved; neither the file nor lineSpacing is touched.
void StartUntitled(EditorState& state, ParagraphMarks& marks, WorkFile& workFile);
