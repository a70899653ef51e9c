// Strict UTF-8 at its edges: what is a character, what is broken, and where the next one starts.
#include "console/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "support/records.hpp"

namespace {

using namespace std::string_view_literals;

// Compares DecodeUtf8 with results built by three small helpers, one for each status it can
// report. The first test goes through hand-picked byte strings at the edges of the encoding, the
// second encodes each character itself and expects it back, and the last has the compiler run the
// decoder. The length matters as much as the status: it says how many bytes belong to the
// character, are broken, or are there so far.
constexpr Utf8Decoded Character(char32_t character, std::size_t length) {
  return {.status = Utf8Status::Character, .character = character, .length = length};
}
// No character is named, so that member keeps its default value.
constexpr Utf8Decoded Invalid(std::size_t length) {
  return {.status = Utf8Status::Invalid, .length = length};
}
constexpr Utf8Decoded Incomplete(std::size_t length) {
  return {.status = Utf8Status::Incomplete, .length = length};
}

// A broken sequence is as long as its part that could still have become a character: E0 80 fails
// at the second byte and counts 1, while E2 82 followed by A counts 2. The A stands in a literal
// of its own because \x82A would be read as one longer hex number. The NUL case needs the sv
// suffix, since a view made from a plain pointer would stop at once and be empty.
TEST(DecodeUtf8, TakesEachFormAtItsEdgesAndRefusesEverythingElse) {
  const struct {
    const char* name;
    std::string_view bytes;
    Utf8Decoded decoded;
  } cases[] = {
      {"NUL", "\0"sv, Character(0, 1)},
      {"ASCII, and only the first character", "AB", Character('A', 1)},
      {"the last ASCII", "\x7F", Character(0x7F, 1)},
      {"the first of two bytes", "\xC2\x80", Character(0x80, 2)},
      {"the last of two bytes", "\xDF\xBF", Character(0x7FF, 2)},
      {"two bytes and what follows", "\xC3\xA9x", Character(0xE9, 2)},
      {"the first of three bytes", "\xE0\xA0\x80", Character(0x800, 3)},
      {"just below the surrogates", "\xED\x9F\xBF", Character(0xD7FF, 3)},
      {"just above the surrogates", "\xEE\x80\x80", Character(0xE000, 3)},
      {"the last of three bytes", "\xEF\xBF\xBF", Character(0xFFFF, 3)},
      {"the first of four bytes", "\xF0\x90\x80\x80", Character(0x10000, 4)},
      {"the last character there is", "\xF4\x8F\xBF\xBF", Character(0x10FFFF, 4)},

      {"overlong NUL", "\xC0\x80", Invalid(1)},
      {"overlong in two bytes", "\xC1\xBF", Invalid(1)},
      {"overlong blank in three bytes", "\xE0\x80\xA0", Invalid(1)},
      {"overlong in three bytes at the edge", "\xE0\x9F\xBF", Invalid(1)},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", Invalid(1)},
      {"the first surrogate", "\xED\xA0\x80", Invalid(1)},
      {"the last surrogate", "\xED\xBF\xBF", Invalid(1)},
      {"just past U+10FFFF", "\xF4\x90\x80\x80", Invalid(1)},
      {"a lead past U+10FFFF", "\xF5\x80\x80\x80", Invalid(1)},
      {"a byte UTF-8 never has", "\xFF", Invalid(1)},
      {"the first continuation byte alone", "\x80", Invalid(1)},
      {"the last continuation byte alone", "\xBF", Invalid(1)},
      {"a lead broken by a lead", "\xC3\xC3\xA9", Invalid(1)},
      {"broken after two bytes, by ASCII",
       "\xE2\x82"
       "A",
       Invalid(2)},
      {"broken after three bytes",
       "\xF0\x9F\x98"
       "A",
       Invalid(3)},

      {"nothing", "", Incomplete(0)},
      {"a lead alone", "\xC3", Incomplete(1)},
      {"two of three", "\xE2\x82", Incomplete(2)},
      {"three of four", "\xF0\x9F\x98", Incomplete(3)},
      {"a narrowed lead alone", "\xE0", Incomplete(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded);
  }
}

// Every character there is comes back from its own encoding, and nothing else of that length
// decodes at all.
TEST(DecodeUtf8, AgreesWithTheEncodingOfEveryCharacter) {
  for (char32_t character = 0; character <= 0x10FFFF; ++character) {
    // Surrogates are no characters and have no UTF-8 form; the table above expects them to be
    // refused.
    if (character >= 0xD800 && character <= 0xDFFF) continue;
    char bytes[4];
    std::size_t length = 0;
    if (character < 0x80) {
      bytes[length++] = static_cast<char>(character);
    } else if (character < 0x800) {
      // U+00E9 shows the split: its upper bits give 3 and so C3, its lower six give 29 hex and so
      // A9.
      bytes[length++] = static_cast<char>(0xC0 | character >> 6);
      bytes[length++] = static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
      bytes[length++] = static_cast<char>(0xE0 | character >> 12);
      // Shifting binds tighter than masking, so this takes the middle six bits: for U+2554 the
      // three bytes are E2 95 94.
      bytes[length++] = static_cast<char>(0x80 | (character >> 6 & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (character & 0x3F));
    } else {
      bytes[length++] = static_cast<char>(0xF0 | character >> 18);
      bytes[length++] = static_cast<char>(0x80 | (character >> 12 & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (character >> 6 & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (character & 0x3F));
    }
    const Utf8Decoded decoded = DecodeUtf8({bytes, length});
    // A plain comparison that leaves at the first mismatch, because one mistake in the decoder
    // could otherwise report over a million failures.
    if (decoded != Character(character, length)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned long>(character) << ": "
                    << testing::PrintToString(decoded);
      return;
    }
  }
}

TEST(DecodeUtf8, DecodesAtCompileTime) {
  // A wrong result stops the build, and so does a read past the end of the bytes, which a constant
  // expression does not permit.
  static_assert(DecodeUtf8("\xE2\x95\x94") == Character(0x2554, 3));
  static_assert(DecodeUtf8("\xE0\x80\xA0") == Invalid(1));
}

}  // namespace
