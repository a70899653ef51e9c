// The bytes of a text file in the chosen format: lines of code page 437 codes as bytes or UTF-8,
// and the line end written after each.
#pragma once

#include <string>
#include <string_view>

#include "console/utf8.hpp"

// The conventions of every text file the program reads or writes, the printer's bytes included.
struct TextFormat {
  enum class LineEnds {
    // CR and CR LF end a line, a lone LF is a character, Ctrl+Z ends the data; CR LF is written.
    Cr,
    // LF, CR LF and a lone CR end a line, Ctrl+Z is a character; LF is written.
    Lf,
  };
  enum class Encoding {
    // The bytes are the codes, as they are.
    Cp437,
    // UTF-8: each character with a code page 437 glyph is that code; control codes are their
    // bytes.
    Utf8,
  };
  LineEnds lineEnds = LineEnds::Cr;
  Encoding encoding = Encoding::Cp437;

  bool operator==(const TextFormat&) const = default;
};

// The conventions of the files of a Linux machine.
inline constexpr TextFormat unixTextFormat{TextFormat::LineEnds::Lf, TextFormat::Encoding::Utf8};

// What a character the codes cannot hold, or a byte that is not UTF-8, becomes on the way in: ■.
inline constexpr char standInCode = static_cast<char>(254);

// The code of a character read from UTF-8, or -1 when code page 437 cannot hold it. Control
// codes are their own values; the pictures shown for them are not theirs to read back.
int Cp437CodeOfCharacter(char32_t character);

// UTF-8 into codes, one byte at a time, so that a character may arrive split across reads.
class Utf8Decoder {
 public:
  // Takes one byte and appends the codes it completes to `codes`. A character outside code page
  // 437 is written in its plain form where it has one; such a character without one, a sequence
  // cut short or not UTF-8 give the stand-in.
  void Feed(unsigned char byte, std::string& codes);
  // Ends the text: a sequence still open gives the stand-in.
  void Finish(std::string& codes);

  // A character is begun and not yet complete.
  bool Pending() const { return reader_.Pending(); }
  // The characters written in a plain form so far, and the stand-ins.
  int PlainForms() const { return plainForms_; }
  int StandIns() const { return standIns_; }

 private:
  // Appends the character's code, its plain form or the stand-in.
  void Emit(char32_t character, std::string& codes);

  Utf8Reader reader_;
  int plainForms_ = 0;
  int standIns_ = 0;
};

// Appends the line's codes as the file holds them.
void AppendEncoded(std::string& bytes, std::string_view codes, TextFormat::Encoding encoding);

// What follows each written line.
constexpr std::string_view LineEndOf(const TextFormat& format) {
  return format.lineEnds == TextFormat::LineEnds::Lf ? "\n" : "\r\n";
}
