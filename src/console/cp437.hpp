// Code page 437: the Unicode glyph of every cell code, and literals of the program's own texts.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "console/utf8.hpp"

// Code 0 shows as a blank; 1-31 and 127 as their pictures.
inline constexpr std::array<char32_t, 256> cp437Glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The glyphs of codes 128 to 255 sorted, each with its code: the letters and lines that text
// outside ASCII mostly holds, found by a binary search.
inline constexpr std::array<std::pair<char32_t, unsigned char>, 128> cp437UpperGlyphs = [] {
  std::array<std::pair<char32_t, unsigned char>, 128> glyphs{};
  for (std::size_t code = 128; code < 256; ++code)
    glyphs[code - 128] = {cp437Glyphs[code], static_cast<unsigned char>(code)};
  std::sort(glyphs.begin(), glyphs.end());
  return glyphs;
}();

// The code whose glyph is `glyph`, or -1. A blank is 32, never 0.
constexpr int Cp437Code(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return static_cast<int>(glyph);
  const auto upper = std::lower_bound(cp437UpperGlyphs.begin(), cp437UpperGlyphs.end(),
                                      std::pair<char32_t, unsigned char>{glyph, 0});
  if (upper != cp437UpperGlyphs.end() && upper->first == glyph) return upper->second;
  // The pictures of the control codes.
  for (std::size_t code = 1; code < 0x20; ++code) {
    if (cp437Glyphs[code] == glyph) return static_cast<int>(code);
  }
  return cp437Glyphs[0x7F] == glyph ? 0x7F : -1;
}

// Each glyph but the blank is one code's alone, so the order of the searches above is no choice.
static_assert([] {
  for (std::size_t code = 1; code < cp437Glyphs.size(); ++code) {
    if (code != 0x20 && Cp437Code(cp437Glyphs[code]) != static_cast<int>(code)) return false;
  }
  return true;
}());

// A UTF-8 string literal turned into code page 437 bytes at compile time, so that texts such as
// "╔══╗" read in the source as they look on the screen.
template <std::size_t N>
struct Cp437Literal {
  char bytes[N]{};
  std::size_t size = 0;

  consteval Cp437Literal(const char (&utf8)[N]) {
    // The terminating NUL is no character of the text.
    const std::string_view text(utf8, N - 1);
    for (std::size_t at = 0; at < text.size();) {
      const Utf8Decoded decoded = DecodeUtf8(text.substr(at));
      if (decoded.status != Utf8Status::Character) throw "literal is not UTF-8";
      at += decoded.length;
      // Control codes stand for themselves, not for the pictures shown for them.
      const int code = decoded.character < 0x80 ? static_cast<int>(decoded.character)
                                                : Cp437Code(decoded.character);
      if (code < 0) throw "literal holds a character outside code page 437";
      bytes[size++] = static_cast<char>(code);
    }
  }
};

template <Cp437Literal literal>
constexpr std::string_view operator""_cp() {
  return {literal.bytes, literal.size};
}

// Appends the UTF-8 form of `glyph`; what the terminal and the test dumps show.
inline void AppendUtf8(std::string& out, char32_t glyph) {
  if (glyph < 0x80) {
    out.push_back(static_cast<char>(glyph));
  } else if (glyph < 0x800) {
    out.push_back(static_cast<char>(0xC0 | glyph >> 6));
    out.push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | glyph >> 12));
    out.push_back(static_cast<char>(0x80 | (glyph >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
  }
}

// What AppendCp437AsUtf8 makes of the codes below 128.
enum class Cp437Controls {
  // Every code is its glyph: code 0 a blank, the control codes their pictures.
  AsGlyphs,
  // Codes below 128 are the bytes they are, so that a receiver obeys the control codes.
  AsBytes,
};

// Appends code page 437 `codes` in UTF-8, each code as its glyph but as `controls` says.
inline void AppendCp437AsUtf8(std::string& out, std::string_view codes, Cp437Controls controls) {
  for (const char code : codes) {
    const auto value = static_cast<unsigned char>(code);
    if (value < 0x80 && controls == Cp437Controls::AsBytes) {
      out += code;
    } else {
      AppendUtf8(out, cp437Glyphs[value]);
    }
  }
}
