/*
 * Checks that one call shifting a block of marks gives the same result as setting them one at a
 * time, and that a shift with a target outside the entries raises and changes nothing. Whole sets
 * are compared, so a change outside the block shows too.
 */
#include "editor/paragraph_marks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "support/editor_records.hpp"
#include "support/raised.hpp"

namespace {

// Marks that tell the lines apart, so that a mark landing one line off shows.
ParagraphMarks NumberedMarks() {
  ParagraphMarks marks;
  CreateParagraphMarks(marks);
  for (int line = 0; line <= maxLines; ++line)
    marks.entries[static_cast<std::size_t>(line)] = static_cast<std::int16_t>(line % 7 + 1);
  return marks;
}

// The marks set one by one, from the end the block moves towards, as the editing code did.
void ShiftOneByOne(ParagraphMarks& marks, int first, int last, int lines) {
  if (lines > 0) {
    // Going down, the last mark moves first: with 5 to 7 moved by 1, starting at 5 would overwrite
    // mark 6 before it is read.
    for (int line = last; line >= first; --line)
      marks.Set(line + lines, marks[line]);
  } else {
    for (int line = first; line <= last; ++line)
      marks.Set(line + lines, marks[line]);
  }
}

struct ShiftCase {
  const char* what;
  int first;
  int last;
  int lines;
};

TEST(ParagraphMarksShift, MovesEveryMarkAsSettingThemOneByOneDoes) {
  const ShiftCase cases[] = {
      {"one line down", 5, 5, 1},
      {"the whole document down", 2, maxLines - 1, 1},
      {"down onto the last entry", maxLines - 3, maxLines - 1, 1},
      {"several lines up", 10, 40, -1},
      {"the whole document up", 2, maxLines, -1},
      {"up, reading the line after the entries", 100, maxLines + 1, -1},
      {"up, only lines past the entries", maxLines + 1, maxLines + 1, -1},
      {"up onto entry 0", 1, 3, -1},
      {"nothing, the range being empty", 9, 8, 1},
  };
  for (const ShiftCase& c : cases) {
    ParagraphMarks expected = NumberedMarks();
    ShiftOneByOne(expected, c.first, c.last, c.lines);
    ParagraphMarks shifted = NumberedMarks();
    shifted.Shift(c.first, c.last, c.lines);
    EXPECT_EQ(shifted, expected) << c.what;
  }
}

TEST(ParagraphMarksShift, RaisesBeforeChangingAnyMarkWhenOneWouldLandOutside) {
  // Taken one by one, only the last case has a valid target before the bad one: maxLines + 1 lands
  // on maxLines, then maxLines + 2 on maxLines + 1. The first must not be written either.
  const ShiftCase cases[] = {
      {"down past the last entry", 10, maxLines, 1},
      {"up before entry 0", 0, 5, -1},
      {"up past the entries", maxLines + 1, maxLines + 2, -1},
  };
  for (const ShiftCase& c : cases) {
    ParagraphMarks marks = NumberedMarks();
    EXPECT_EQ(RaisedCode([&] { marks.Shift(c.first, c.last, c.lines); }),
              std::optional{ErrorCode::SubscriptOutOfRange})
        << c.what;
    EXPECT_EQ(marks, NumberedMarks()) << c.what;
  }
}

}  // namespace
