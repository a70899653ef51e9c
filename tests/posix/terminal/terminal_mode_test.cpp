// What a write cut short leaves owed to the terminal.
#include "posix/terminal/terminal_mode.hpp"

#include <gtest/gtest.h>

namespace {

// Gives RestOfUnit a byte string and the number of bytes already written, and expects back just
// the bytes that finish the character or escape sequence the cut falls in, or nothing when the cut
// lies between units.
TEST(RestOfUnit, FinishesTheCharacterOrSequenceACutFallsIn) {
  struct Case {
    const char* name;
    std::string_view bytes;
    // Counts bytes, not characters: a cut of 2 in "a\xC3\xA9z" leaves \xA9 owed, but not z.
    std::size_t cut;
    std::string_view rest;
  };
  const Case cases[] = {
      {"nothing written", "ab\x1b[H", 0, ""},
      {"between characters", "ab", 1, ""},
      {"inside a two-byte character", "a\xC3\xA9z", 2, "\xA9"},
      {"inside a three-byte character", "\xE2\x96\x91z", 1, "\x96\x91"},
      {"after a whole character", "\xE2\x96\x91z", 3, ""},
      {"after the ESC", "\x1b[38;2;1;2;3mx", 1, "[38;2;1;2;3m"},
      {"inside the parameters", "\x1b[38;2;1;2;3mx", 4, ";2;1;2;3m"},
      {"before the final byte after an intermediate", "\x1b[0 qx", 4, "q"},
      {"after a whole sequence", "\x1b[?25lx", 6, ""},
      {"inside a character after a sequence", "\x1b[Ha\xC3\xA9", 5, "\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RestOfUnit(c.bytes, c.cut), c.rest);
  }
}

}  // namespace
