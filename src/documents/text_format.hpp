// The bytes of a text file in the chosen format: lines of code page 437 codes as bytes or UTF-8,
// and the line end written after each.
#pragma once

#include <string>
#include <string_view>

#include "console/utf8.hpp"
#include "editor/text_files.hpp"

// What a character the codes cannot hold, or a byte that is not UTF-8, becomes on the way in: ■.
inline constexpr char standInCode = static_cast<char>(254);

// The code of a character read from UTF-8, or -1 when code page 437 cannot hold it. Control
// codes are their own values; the pictures shown for them are not theirs to read back.
int Cp437CodeOfCharacter(char32_t character);

// UTF-8 into codes, one byte at a time, so that a character may arrive split across reads.
class Utf8Decoder {
 public:
  // Takes one byte and returns how many codes are now done (0, 1 or 2), in `codes`. A sequence
  // that is cut short or not UTF-8, and a character outside code page 437, give the stand-in
  // and count in `replaced`.
  int Feed(unsigned char byte, char codes[2], int& replaced);
  // Ends the text: a sequence still open gives the stand-in. Returns 0 or 1 code.
  int Finish(char codes[1], int& replaced);

 private:
  // Puts the character or the stand-in into `code`.
  static void Emit(char32_t character, char& code, int& replaced);

  Utf8Reader reader_;
};

// Appends the line's codes as the file holds them.
void AppendEncoded(std::string& bytes, std::string_view codes, TextFormat::Encoding encoding);

// What follows each written line.
constexpr std::string_view LineEndOf(const TextFormat& format) {
  return format.lineEnds == TextFormat::LineEnds::Lf ? "\n" : "\r\n";
}
