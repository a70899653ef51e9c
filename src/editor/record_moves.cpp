// Records moved a buffer's worth at a time.
#include "editor/record_moves.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace {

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
    records_ = RecordBlock(bytes_, present_, slots);
  }

  // Copies the record in slot `from` over the one in slot `to`, its length and text only. Copies
  // nothing when the record cannot be read, and keeps why.
  bool Copy(int from, int to) {
    const BlockRecord record = records_[from];
    if (!record.Readable()) {
      problem_ = record.decoded.Problem();
      return false;
    }
    // A record past the end reads as zeros, the empty line's length.
    const std::size_t bytes = static_cast<std::size_t>(lengthBytes + record.decoded.Length());
    CopyRecordBytes(Slot(to), record.bytes, bytes);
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
  RecordBlock records_{nullptr, 0, 0};
  std::optional<ErrorCode> problem_;
  // The bytes of the buffer that copies changed.
  std::size_t writeFrom_ = std::numeric_limits<std::size_t>::max();
  std::size_t writeTo_ = 0;
};

}  // namespace

void MoveRecords(WorkFile& workFile, int first, int last, MoveDirection direction) {
  if (first > last) return;
  const bool down = direction == MoveDirection::Down;
  RecordFile& file = OpenRecordFile(workFile, down ? first : first - 1);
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
