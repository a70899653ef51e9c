// The format of one record of the work file, read and written in this one place: 128 bytes, of
// which the first two hold the text's length, little-endian, and the text follows. The bytes after
// the text are never written, so they keep whatever the file held there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"

inline constexpr int recordSize = 128;
inline constexpr int lengthBytes = 2;
inline constexpr int maxRecordText = recordSize - lengthBytes;

// Where record `line` starts in the file; records count from 1.
constexpr std::uint64_t RecordOffset(int line) {
  return static_cast<std::uint64_t>(line - 1) * recordSize;
}

// The length that the first two bytes of a record store, whether or not a record may have it.
inline int StoredLength(const char* record) {
  return static_cast<unsigned char>(record[0]) | static_cast<unsigned char>(record[1]) << 8;
}

// What a record holds: the length of its text, or the error a reader raises for it. One number,
// so that it stays in a register in the loops over many records.
class DecodedRecord {
 public:
  static constexpr DecodedRecord Text(int length) { return DecodedRecord(length); }
  static constexpr DecodedRecord Refused(ErrorCode code) {
    return DecodedRecord(-static_cast<int>(code));
  }
  constexpr bool Readable() const { return value_ >= 0; }
  constexpr int Length() const { return value_; }
  constexpr ErrorCode Problem() const { return static_cast<ErrorCode>(-value_); }

 private:
  explicit constexpr DecodedRecord(int value) : value_(value) {}
  // The length, or the negated error code.
  int value_;
};

// Decodes a record of which `present` bytes lie inside the file (at most recordSize); a record
// wholly past the end is the empty line.
inline DecodedRecord DecodeRecord(const char* record, std::size_t present) {
  if (present == 0) return DecodedRecord::Text(0);
  // A record cut short by the end of the file cannot have come from this program.
  if (present < lengthBytes) return DecodedRecord::Refused(ErrorCode::DiskMediaError);
  const int length = StoredLength(record);
  if (length > maxRecordText) return DecodedRecord::Refused(ErrorCode::BadRecordLength);
  if (present < static_cast<std::size_t>(lengthBytes + length)) {
    return DecodedRecord::Refused(ErrorCode::DiskMediaError);
  }
  return DecodedRecord::Text(length);
}

// The text of a record that decoded without a problem.
inline std::string_view RecordText(const char* record, DecodedRecord decoded) {
  return {record + lengthBytes, static_cast<std::size_t>(decoded.Length())};
}

// Stores `length` in the first two bytes of `record`.
inline void StoreLength(char* record, std::size_t length) {
  record[0] = static_cast<char>(length & 0xFF);
  record[1] = static_cast<char>(length >> 8 & 0xFF);
}

// Stores `text` at the start of `record`: the length, then the text, and nothing after it. The
// text fits, at most maxRecordText bytes.
inline void EncodeRecord(char* record, std::string_view text) {
  StoreLength(record, text.size());
  text.copy(record + lengthBytes, text.size());
}

// How many bytes of record `line` lie inside a file of `fileLength` bytes.
constexpr std::size_t PresentBytes(std::uint64_t fileLength, int line) {
  const std::uint64_t start = RecordOffset(line);
  if (fileLength <= start) return 0;
  return fileLength - start < recordSize ? static_cast<std::size_t>(fileLength - start)
                                         : static_cast<std::size_t>(recordSize);
}

// One record of a block read from the file, decoded.
struct BlockRecord {
  // Where it starts in the block, and how many of its bytes lie inside the file: 0 for a record
  // wholly past the end, which is the empty line.
  const char* bytes;
  std::size_t present;
  DecodedRecord decoded;

  bool Readable() const { return decoded.Readable(); }
  // Its text, for a record that is Readable.
  std::string_view Text() const { return RecordText(bytes, decoded); }
};

// Records read from the file in one go into a block of `records` whole records, of which the first
// `present` bytes came from the file. Every reader of records takes them through it, so that each
// decodes a record, and the end of the file inside one, as the others do.
class RecordBlock {
 public:
  RecordBlock(const char* bytes, std::size_t present, int records)
      : bytes_(bytes), present_(present), records_(records) {}

  int Size() const { return records_; }
  // The record in slot `slot`, 0 to Size() - 1: as for a file that began with the block.
  BlockRecord operator[](int slot) const {
    const char* at = bytes_ + static_cast<std::size_t>(slot) * recordSize;
    const std::size_t present = PresentBytes(present_, slot + 1);
    return {.bytes = at, .present = present, .decoded = DecodeRecord(at, present)};
  }

  class Iterator {
   public:
    Iterator(const RecordBlock& block, int slot) : block_(&block), slot_(slot) {}
    BlockRecord operator*() const { return (*block_)[slot_]; }
    Iterator& operator++() {
      ++slot_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

   private:
    const RecordBlock* block_;
    int slot_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, records_}; }

 private:
  const char* bytes_;
  std::size_t present_;
  int records_;
};

// The bytes that writing `text` as a record puts into the file.
inline std::string EncodedRecord(std::string_view text) {
  std::string bytes(lengthBytes + text.size(), '\0');
  EncodeRecord(bytes.data(), text);
  return bytes;
}
