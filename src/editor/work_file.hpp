// The work file: line n of the document is record n, 128 bytes at offset (n - 1) * 128, holding a
// 2-byte little-endian length and then the text. Only 2 + length bytes are ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/unsaved_marker.hpp"
#include "platform/platform.hpp"

inline constexpr int recordSize = 128;
inline constexpr int maxRecordText = recordSize - 2;
inline constexpr std::string_view workFileName = "document.dat";

struct EditorState;
struct ParagraphMarks;

struct WorkFile {
  Files& files;
  std::string name{workFileName};
  // Empty while closed, and after a reset that failed before it could open the file.
  std::unique_ptr<RecordFile> file{};
  // Set by every record written; cleared once the document is saved, loaded or started afresh.
  // Both go through the routines of unsaved_marker.hpp, which keep the marker with them.
  bool unsavedChanges = false;
  UnsavedMarker marker{};

  bool IsOpen() const { return file != nullptr; }
};

// A record at or past the end of the file reads as the empty line.
std::string ReadRecord(WorkFile& workFile, int line);
void WriteRecord(WorkFile& workFile, int line, std::string_view text);

// Records read in one go, each as ReadRecord gives it, up to the first that ReadRecord would
// refuse; `problem` then tells what it would raise.
struct RecordRun {
  std::vector<std::string> lines;
  std::optional<ErrorCode> problem;
};
// Records `first` to `first + count - 1`, the records at or past the end as empty lines.
RecordRun ReadRecords(WorkFile& workFile, int first, int count);

// Records moved by MoveRecords go through a buffer of this size, a few reads and writes for a
// whole document instead of two for every line.
inline constexpr int moveBufferBytes = 64 * 1024;
enum class MoveDirection { Down, Up };
// Copies records `first` to `last` each one record down or up, leaving the file byte for byte as
// copying them one at a time with ReadRecord and WriteRecord would: down from the last, up from
// the first, only 2 + length bytes of each written, the file's length included. A bad record
// raises as ReadRecord would, after the records before it in that order were moved.
void MoveRecords(WorkFile& workFile, int first, int last, MoveDirection direction);

// Records written one after another from a first line on, gathered in a buffer of
// moveBufferBytes and written a buffer's worth in one call: the file ends up byte for byte as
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
  static constexpr int capacity = moveBufferBytes / recordSize;

  WorkFile& workFile_;
  int firstLine_;
  int gathered_ = 0;
  std::vector<char> buffer_;
  // Where the file ended when the records under the buffer were read, and where the gathered
  // texts end.
  std::uint64_t fileEnd_ = 0;
  std::uint64_t writtenEnd_ = 0;
  // Whether the file ended under the buffer when its records were read.
  bool fileEndKnown_ = false;
  // Where the file is known to end since the last flush, with nothing after it.
  std::optional<std::uint64_t> emptyFrom_;
};

// Records read one after another from `first` to `last`, a buffer's worth in one call.
class RecordReader {
 public:
  RecordReader(WorkFile& workFile, int first, int last);

  // The next record as ReadRecord gives it, valid until the next call; raises as ReadRecord
  // would once it comes to a record it refuses.
  std::string_view Next();

 private:
  static constexpr int capacity = moveBufferBytes / recordSize;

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

// Closes, deletes and creates the work file anew, empty and open.
void ResetWorkFile(WorkFile& workFile);
// An empty untitled document of one empty line; insertMode stays as it was.
void NewDocument(EditorState& state, ParagraphMarks& marks, WorkFile& workFile);
// The state and marks of an untitled document of one empty line, with cursor and window at its
// top, over a work file that holds nothing unsaved; neither the file nor lineSpacing is touched.
void StartUntitled(EditorState& state, ParagraphMarks& marks, WorkFile& workFile);
