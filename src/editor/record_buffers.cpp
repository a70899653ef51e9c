// Records read and written through buffers.
#include "editor/record_buffers.hpp"

#include <algorithm>
#include <span>

// Gathers records in memory so that up to 512 cross to or from the work file in one call. The
// writer lays them over what the file holds there and writes the block on a flush; the reader
// refills when its next line lies past the buffer. Only Flush writes, so a caller ends with it.
RecordWriter::RecordWriter(WorkFile& workFile, int firstLine)
    : workFile_(workFile),
      firstLine_(firstLine),
      buffer_(static_cast<std::size_t>(capacity) * recordSize) {}

void RecordWriter::ReadUnderBuffer(RecordFile& file) {
  fromFile_ = pastEnd_ ? 0 : file.ReadAt(RecordOffset(firstLine_), buffer_);
  // Without the zeros, bytes of the block before would reach the file in the gaps between texts.
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(fromFile_), buffer_.end(), '\0');
}

void RecordWriter::Write(std::string_view text) {
  if (Full()) Flush();
  RecordFile& file = OpenRecordFile(workFile_, firstLine_ + gathered_);
  if (text.size() > static_cast<std::size_t>(maxRecordText)) Raise(ErrorCode::BadRecordLength);
  if (gathered_ == 0) ReadUnderBuffer(file);
  EncodeRecord(buffer_.data() + static_cast<std::size_t>(gathered_) * recordSize, text);
  ++gathered_;
}

void RecordWriter::Flush() {
  if (gathered_ == 0) return;
  RecordFile& file = OpenRecordFile(workFile_, firstLine_);
  const char* last = buffer_.data() + static_cast<std::size_t>(gathered_ - 1) * recordSize;
  // Three records, the last of 10 characters: 256 + 2 + 10 = 268 bytes are written.
  const std::size_t textEnd = static_cast<std::size_t>(last - buffer_.data()) + lengthBytes +
                              static_cast<std::size_t>(StoredLength(last));
  const std::size_t slotsEnd = static_cast<std::size_t>(gathered_) * recordSize;
  // The file ended under the buffer and before its next record, so the records after these lie
  // past the end once these are written.
  const bool endsHere = fromFile_ < buffer_.size() && fromFile_ <= slotsEnd;
  // Taken first because firstLine_ moves on before the write, which may raise.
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
  RecordFile& file = OpenRecordFile(workFile_, nextLine_);
  if (nextLine_ >= bufferFirst_ + buffered_) {
    bufferFirst_ = nextLine_;
    buffered_ = std::clamp(last_ - nextLine_ + 1, 1, capacity);
    got_ = file.ReadAt(
        RecordOffset(bufferFirst_),
        std::span<char>(buffer_.data(), static_cast<std::size_t>(buffered_) * recordSize));
  }
  const BlockRecord record = RecordBlock(buffer_.data(), got_, buffered_)[nextLine_ - bufferFirst_];
  // On a raise nextLine_ stays put, so another call meets the same record.
  if (!record.Readable()) Raise(record.decoded.Problem());
  ++nextLine_;
  return record.Text();
}
