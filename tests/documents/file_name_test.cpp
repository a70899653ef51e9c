// File names: the characters refused before anything is opened, and the host's form of a name.
#include "documents/file_name.hpp"

#include <gtest/gtest.h>

#include "support/raised.hpp"

TEST(CheckFileName, RefusesWildcardsControlCodesAndReservedCharacters) {
  for (const char refused : std::string_view("*?\"+,:;<=>[]|")) {
    SCOPED_TRACE(refused);
    ExpectRaises(ErrorCode::BadFileName, [&] { CheckFileName(std::string("a") + refused + "b"); });
  }
  for (int code = 1; code < 32; ++code) {
    SCOPED_TRACE(code);
    ExpectRaises(ErrorCode::BadFileName,
                 [&] { CheckFileName(std::string("a") + static_cast<char>(code)); });
  }
  for (const std::string_view accepted :
       {"notes.txt", "dir/sub/notes.txt", "../up one", "r\x82sum\x82.txt", "back\\slash",
        "~tilde_and-dash!#$%&'()@^`{}", "\x7F\xFF"}) {
    SCOPED_TRACE(accepted);
    EXPECT_EQ(RaisedCode([&] { CheckFileName(accepted); }), std::nullopt);
  }
}

TEST(HostFileName, GivesEachCodeAsTheGlyphTheTerminalShows) {
  EXPECT_EQ(HostFileName("notes.txt"), "notes.txt");
  EXPECT_EQ(HostFileName("r\x82sum\x82.txt"), "résumé.txt");
  EXPECT_EQ(HostFileName("\x7F\xAB\xB0\xE1\xFF"), "⌂½░ß\u00A0");
}
