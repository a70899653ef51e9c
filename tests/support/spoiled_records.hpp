// Work files damaged on disk, the failure that comes from data instead of a call.
#pragma once

#include <cstdint>
#include <string>

#include "editor/work_file.hpp"

// Stores `length` as the length of `record` (from 1) in the bytes of a work file, as a file
// damaged on disk would have it; the record may be cut short after its length.
inline void SpoilRecordLength(std::string& workFileBytes, int record, std::uint16_t length) {
  const std::size_t start = static_cast<std::size_t>(record - 1) * recordSize;
  workFileBytes[start] = static_cast<char>(length & 0xff);
  workFileBytes[start + 1] = static_cast<char>(length >> 8);
}
