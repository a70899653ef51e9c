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

TEST(TypedFileName, TakesBackWhatHostFileNameGives) {
  for (const std::string_view typed :
       {"notes.txt", "r\x82sum\x82.txt", "\x7F\xAB\xB0\xE1\xFF", ""}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(TypedFileName(HostFileName(typed)), std::string(typed));
  }
  // Characters without a glyph in the code page, and bytes that are not UTF-8, have no typed form.
  // An overlong form is no character, even of one the code page has: E0 80 A0 would be a blank.
  for (const std::string_view host : {"\xE6\x97\xA5.txt", "a\xC3", "\xC3(", "\xFF", "\xC0\xAF",
                                      "a\xE0\x80\xA0.txt", "\xE0\x82\xA2", "\xED\xA0\x80"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(TypedFileName(host), std::nullopt);
  }
}
