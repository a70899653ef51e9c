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

void ClearParagraphMarks(ParagraphMarks& marks) {
  std::fill(marks.entries.begin(), marks.entries.end(), std::int16_t{0});
}
