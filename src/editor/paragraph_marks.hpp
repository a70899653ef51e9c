// One mark per line: 1 where the line ends a paragraph, 0 where it runs on into the next, and
// insideAWord where it runs on inside a word that the wrap broke for want of a blank.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/error.hpp"

// The mark of a line whose last word goes on at the start of the next line, no blank between.
inline constexpr std::int16_t insideAWord = 2;

// The document can hold no more lines than there are marks.
inline constexpr int maxLines = 30000;

struct ParagraphMarks {
  // Index 0 belongs to no line. Empty until start-up creates the entries.
  std::vector<std::int16_t> entries;

  // A line past the last entry reads as running on; no document reaches it. A line before the
  // first, or a mark set past the last entry, raises SubscriptOutOfRange in every build, so that
  // a fault in the editing code shows its box instead of writing past the array.
  std::int16_t operator[](int line) const {
    if (line < 0) Raise(ErrorCode::SubscriptOutOfRange);
    return line < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(line)] : 0;
  }
  void Set(int line, std::int16_t mark) {
    if (line < 0 || line >= static_cast<int>(entries.size())) {
      Raise(ErrorCode::SubscriptOutOfRange);
    }
    entries[static_cast<std::size_t>(line)] = mark;
  }
  // Moves the marks of lines `first` to `last` by `lines` in one block, as setting them one by one
  // from the end they move towards would; a line past the last entry reads as running on. Raises
  // SubscriptOutOfRange before changing any mark when one would land outside the entries.
  void Shift(int first, int last, int lines);
  bool operator==(const ParagraphMarks&) const = default;
};

// Allocates entries 0 to maxLines, all 0; raises OutOfMemory when they cannot be had.
void CreateParagraphMarks(ParagraphMarks& marks);
void ClearParagraphMarks(ParagraphMarks& marks);
