// The code page 437 glyph table and the literals written with it.
#include "console/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Follows the mapping between UTF-8 text and one-byte codes in both directions. The literal tests
// go from UTF-8 to codes, while the glyph tests go from a code through the table to UTF-8, or back
// to the code with Cp437Code.
TEST(Cp437Literal, TurnsBoxDrawingIntoItsCodes) {
  constexpr std::string_view corner = "╔═╗"_cp;
  ASSERT_EQ(corner.size(), 3u);
  // The cast matters where char is signed: code 201 would otherwise compare as -55.
  EXPECT_EQ(static_cast<unsigned char>(corner[0]), 201);
  EXPECT_EQ(static_cast<unsigned char>(corner[1]), 205);
  EXPECT_EQ(static_cast<unsigned char>(corner[2]), 187);
}

TEST(Cp437Literal, KeepsAsciiAndMixesTwoAndThreeByteGlyphs) {
  EXPECT_EQ("Hello, world!"_cp, "Hello, world!");
  // é and ½ take two bytes in UTF-8, ░ and ═ take three, yet the result has four bytes: 130, 171,
  // 176 and 205.
  EXPECT_EQ("é½░═"_cp, "\x82\xab\xb0\xcd");
  EXPECT_EQ("a é"_cp, "a \x82");
  EXPECT_EQ(""_cp, "");
}

TEST(Cp437Glyphs, SpotChecks) {
  const struct {
    int code;
    const char* utf8;
  } cases[] = {
      {1, "☺"},   {7, "•"},   {13, "♪"},  {27, "←"},  {32, " "},       {65, "A"},  {127, "⌂"},
      {128, "Ç"}, {130, "é"}, {171, "½"}, {176, "░"}, {179, "│"},      {187, "╗"}, {201, "╔"},
      {205, "═"}, {219, "█"}, {224, "α"}, {254, "■"}, {255, "\u00a0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string utf8;
    AppendUtf8(utf8, cp437Glyphs[static_cast<std::size_t>(c.code)]);
    EXPECT_EQ(utf8, c.utf8);
  }
}

// A glyph that two codes shared would make one of them unreachable from a literal.
TEST(Cp437Glyphs, EveryCodeFromOneOnHasItsOwnGlyph) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(Cp437Code(cp437Glyphs[static_cast<std::size_t>(code)]), code) << "code " << code;
  }
}

TEST(Cp437Code, BlankIsThirtyTwoAndForeignGlyphsHaveNone) {
  EXPECT_EQ(Cp437Code(U' '), 32);
  EXPECT_EQ(Cp437Code(U'\u20AC'), -1);
  EXPECT_EQ(Cp437Code(U'\u00E9'), 130);
}

}  // namespace
