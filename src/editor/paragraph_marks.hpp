// One mark per line: 1 where the line ends a paragraph, 0 where it runs on into the next.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

// The document can hold no more lines than there are marks.
inline constexpr int maxLines = 30000;

struct ParagraphMarks {
  // Index 0 belongs to no line. Empty until start-up creates the entries.
  std::vector<std::int16_t> entries;

  // A line past the last entry reads as running on; no document reaches it.
  std::int16_t operator[](int line) const {
    assert(line >= 0 && "mark of a line before the first");
    return line < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(line)] : 0;
  }
  void Set(int line, std::int16_t mark) {
    assert(line >= 0 && line < static_cast<int>(entries.size()) && "mark of a line out of range");
    entries[static_cast<std::size_t>(line)] = mark;
  }
  bool operator==(const ParagraphMarks&) const = default;
};

// Allocates entries 0 to maxLines, all 0; raises OutOfMemory when they cannot be had.
void CreateParagraphMarks(ParagraphMarks& marks);
void ClearParagraphMarks(ParagraphMarks& marks);
