// Strict UTF-8 decoding: the one reading of UTF-8 for keys, file names and text files.
#pragma once

#include <cstddef>
#include <string_view>

enum class Utf8Status {
  Character,
  // Not UTF-8: the bytes of `length` stand for one broken character.
  Invalid,
  // Right so far, but `bytes` end before the character does.
  Incomplete,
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

// Decodes the character at the front of `bytes`, and nothing after it. Overlong forms,
// surrogates, values past U+10FFFF and continuation bytes alone are invalid; each fails on its
// first byte out of range, as the bounds of the second byte depend on the lead. Empty `bytes` are
// incomplete.
constexpr Utf8Decoded DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {.status = Utf8Status::Incomplete};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {.status = Utf8Status::Character, .character = lead, .length = 1};
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return {.status = Utf8Status::Invalid, .length = 1};
  }
  char32_t character = lead & (0x7F >> length);
  for (std::size_t index = 1; index < length; ++index) {
    if (index == bytes.size()) return {.status = Utf8Status::Incomplete, .length = index};
    const auto next = static_cast<unsigned char>(bytes[index]);
    if (next < low || next > high) return {.status = Utf8Status::Invalid, .length = index};
    character = character << 6 | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {.status = Utf8Status::Character, .character = character, .length = length};
}
