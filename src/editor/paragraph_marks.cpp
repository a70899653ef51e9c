// Creating and clearing the paragraph marks.
#include "editor/paragraph_marks.hpp"

#include <algorithm>
#include <new>

#include "platform/error.hpp"

void CreateParagraphMarks(ParagraphMarks& marks) {
  try {
    marks.entries.assign(maxLines + 1, 0);
  } catch (const std::bad_alloc&) {
    Raise(ErrorCode::OutOfMemory);
  }
}

void ParagraphMarks::Shift(int first, int last, int lines) {
  if (first > last) return;
  const int size = static_cast<int>(entries.size());
  if (first < 0 || first + lines < 0 || last + lines >= size) Raise(ErrorCode::SubscriptOutOfRange);
  const auto at = [this](int line) { return entries.begin() + line; };
  // The lines from `first` that have an entry; the rest read as running on.
  const int stored = std::min(last, size - 1);
  if (first <= stored) {
    if (lines > 0) {
      // A move down overlaps its own source, so the last mark goes first; copying forwards would
      // overwrite marks not yet read.
      std::copy_backward(at(first), at(stored + 1), at(stored + 1 + lines));
    } else {
      std::copy(at(first), at(stored + 1), at(first + lines));
    }
  }
  // Sources past the last entry count as 0: with 30001 entries, moving 5 to 30001 by -1 copies 5
  // to 30000, then clears entry 30000.
  if (stored < last) std::fill(at(std::max(first, stored + 1) + lines), at(last + 1 + lines), 0);
}

void ClearParagraphMarks(ParagraphMarks& marks) {
  std::fill(marks.entries.begin(), marks.entries.end(), std::int16_t{0});
}
