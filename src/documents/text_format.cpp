// Text-file encodings.
#include "documents/text_format.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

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
  if (pendingLength_ == 0 && byte < 0x80) {
    codes[0] = static_cast<char>(byte);
    return 1;
  }
  pending_[pendingLength_++] = static_cast<char>(byte);
  // Every byte before this one was right so far, so at most the sequence it broke and the byte
  // itself are decided now.
  int done = 0;
  while (pendingLength_ > 0) {
    const Utf8Decoded decoded = DecodeUtf8({pending_, pendingLength_});
    if (decoded.status == Utf8Status::Incomplete) break;
    Emit(decoded.status == Utf8Status::Character ? decoded.character : replacementCharacter,
         codes[done++], lost);
    pendingLength_ -= decoded.length;
    std::copy_n(pending_ + decoded.length, pendingLength_, pending_);
  }
  return done;
}

int Utf8Decoder::Finish(char codes[1], bool& lost) {
  if (pendingLength_ == 0) return 0;
  pendingLength_ = 0;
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
