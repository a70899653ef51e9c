// Text-file encodings.
#include "documents/text_format.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "console/cp437.hpp"

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// The glyphs of codes 128 to 255 sorted, each with its code, for a search by glyph.
constexpr std::array<std::pair<char32_t, unsigned char>, 128> upperGlyphs = [] {
  std::array<std::pair<char32_t, unsigned char>, 128> glyphs{};
  for (int code = 128; code < 256; ++code)
    glyphs[code - 128] = {cp437Glyphs[code], static_cast<unsigned char>(code)};
  std::sort(glyphs.begin(), glyphs.end());
  return glyphs;
}();

}  // namespace

int Cp437CodeOfCharacter(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  const auto found = std::lower_bound(upperGlyphs.begin(), upperGlyphs.end(),
                                      std::pair<char32_t, unsigned char>{character, 0});
  if (found == upperGlyphs.end() || found->first != character) return -1;
  return found->second;
}

void Utf8Decoder::Emit(char32_t character, char& code, bool& lost) {
  const int found = Cp437CodeOfCharacter(character);
  if (found < 0) {
    lost = true;
    code = standInCode;
    return;
  }
  code = static_cast<char>(found);
}

int Utf8Decoder::Feed(unsigned char byte, char codes[2], bool& lost) {
  int done = 0;
  if (needed_ > 0) {
    if (byte >= low_ && byte <= high_) {
      character_ = character_ << 6 | (byte & 0x3F);
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ > 0) return 0;
      Emit(character_, codes[0], lost);
      return 1;
    }
    // Cut short: the sequence so far is one stand-in, and the byte starts afresh.
    needed_ = 0;
    Emit(replacementCharacter, codes[done++], lost);
  }
  low_ = 0x80;
  high_ = 0xBF;
  if (byte < 0x80) {
    codes[done++] = static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    character_ = byte & 0x1F;
    needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    character_ = byte & 0x0F;
    needed_ = 2;
    // No overlong forms, no surrogates.
    if (byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    character_ = byte & 0x07;
    needed_ = 3;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
  } else {
    Emit(replacementCharacter, codes[done++], lost);
  }
  return done;
}

int Utf8Decoder::Finish(char codes[1], bool& lost) {
  if (needed_ == 0) return 0;
  needed_ = 0;
  low_ = 0x80;
  high_ = 0xBF;
  Emit(replacementCharacter, codes[0], lost);
  return 1;
}

void AppendEncoded(std::string& bytes, std::string_view codes, TextFormat::Encoding encoding) {
  if (encoding == TextFormat::Encoding::Cp437) {
    bytes.append(codes);
    return;
  }
  for (const char code : codes) {
    const auto value = static_cast<unsigned char>(code);
    if (value < 0x80) {
      bytes += code;
    } else {
      AppendUtf8(bytes, cp437Glyphs[value]);
    }
  }
}
