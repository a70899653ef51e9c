// Keeping the text window on the cursor.
#include "editor/editor_state.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AdjustWindow, ScrollsOneLineWhenTheCursorLeftTheWindowByOneRow) {
  const struct {
    const char* name;
    std::int16_t topLine, bottomLine, windowRow;
    std::int16_t expectedTop, expectedBottom, expectedRow;
  } cases[] = {
      {"row 20, just below the window, scrolls down", 1, 19, 20, 2, 20, 19},
      {"row 20 far into the document", 29982, 30000, 20, 29983, 30001, 19},
      {"row 0, just above the window, scrolls up", 5, 23, 0, 4, 22, 1},
      {"row 1 stays", 5, 23, 1, 5, 23, 1},
      {"row 10 stays", 5, 23, 10, 5, 23, 10},
      {"row 19 stays", 5, 23, 19, 5, 23, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // AdjustWindow changes its arguments in place, so it gets copies of the constant case.
    std::int16_t topLine = c.topLine;
    std::int16_t bottomLine = c.bottomLine;
    std::int16_t windowRow = c.windowRow;
    AdjustWindow(topLine, bottomLine, windowRow);
    EXPECT_EQ(topLine, c.expectedTop);
    EXPECT_EQ(bottomLine, c.expectedBottom);
    EXPECT_EQ(windowRow, c.expectedRow);
  }
}

}  // namespace
