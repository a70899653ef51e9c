// Records read or written one after another through a buffer, a buffer's worth in one call: a
// load, a save or a print goes through the work file this way instead of a call for every line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "editor/work_file.hpp"

// Records read and written one after another go through buffers of this size.
inline constexpr int runBufferBytes = 64 * 1024;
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
