// Strict UTF-8 decoding: the one reading of UTF-8 for keys, file names and text files.
#pragma once

#include <cstddef>
#include <string_view>

enum class Utf8Status {
  Character,
  // Not UTF-8.
  Invalid,
  // Right so far, but the character is not complete yet.
  Incomplete,
};

// What one byte fed to a Utf8Reader gives.
struct Utf8Step {
  Utf8Status status = Utf8Status::Incomplete;
  // Only for a character.
  char32_t character = 0;
  // Only when invalid: the byte broke off the sequence before it, which is the invalid one, and
  // is to be fed again on its own.
  bool again = false;
};

// Decodes UTF-8 a byte at a time, so that a character may arrive split across reads. Overlong
// forms, surrogates, values past U+10FFFF and continuation bytes alone are invalid; each fails on
// its first byte out of range, as the bounds of the byte after the lead depend on the lead.
class Utf8Reader {
 public:
  constexpr Utf8Step Feed(unsigned char byte) {
    if (needed_ > 0) {
      if (byte < low_ || byte > high_) {
        needed_ = 0;
        return {.status = Utf8Status::Invalid, .again = true};
      }
      character_ = character_ << 6 | (byte & 0x3F);
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ > 0) return {};
      return {.status = Utf8Status::Character, .character = character_};
    }
    low_ = 0x80;
    high_ = 0xBF;
    if (byte < 0x80) return {.status = Utf8Status::Character, .character = byte};
    if (byte >= 0xC2 && byte <= 0xDF) {
      needed_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      needed_ = 2;
      if (byte == 0xE0) low_ = 0xA0;   // overlong below U+0800
      if (byte == 0xED) high_ = 0x9F;  // surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      needed_ = 3;
      if (byte == 0xF0) low_ = 0x90;   // overlong below U+10000
      if (byte == 0xF4) high_ = 0x8F;  // past U+10FFFF
    } else {
      return {.status = Utf8Status::Invalid};
    }
    character_ = byte & (0x3F >> needed_);
    return {};
  }

  // A character is begun and not yet complete.
  constexpr bool Pending() const { return needed_ > 0; }
  // Forgets the character begun.
  constexpr void Reset() { needed_ = 0; }

 private:
  char32_t character_ = 0;
  int needed_ = 0;
  // The bounds of the next byte, narrower after some lead bytes.
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

struct Utf8Decoded {
  Utf8Status status = Utf8Status::Invalid;
  // Only for a character.
  char32_t character = 0;
  // The bytes taken: the character's; for an invalid sequence, those before the byte that broke
  // it (at least one), so that the breaking byte is decoded anew; all of them when incomplete.
  std::size_t length = 0;

  bool operator==(const Utf8Decoded&) const = default;
};

// Decodes the character at the front of `bytes`, and nothing after it, as Utf8Reader does. Empty
// `bytes` are incomplete.
constexpr Utf8Decoded DecodeUtf8(std::string_view bytes) {
  Utf8Reader reader;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const Utf8Step step = reader.Feed(static_cast<unsigned char>(bytes[at]));
    if (step.status == Utf8Status::Character) {
      return {.status = Utf8Status::Character, .character = step.character, .length = at + 1};
    }
    if (step.status == Utf8Status::Invalid) {
      return {.status = Utf8Status::Invalid, .length = step.again ? at : at + 1};
    }
  }
  return {.status = Utf8Status::Incomplete, .length = bytes.size()};
}
