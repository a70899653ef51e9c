// Text-file encodings.
#include "documents/text_format.hpp"

#include "console/cp437.hpp"

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

}  // namespace

int Cp437CodeOfCharacter(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  // The pictures of control codes would come back as control bytes.
  const int code = Cp437Code(character);
  return code >= 0x80 ? code : -1;
}

void Utf8Decoder::Emit(char32_t character, char& code, int& replaced) {
  const int found = Cp437CodeOfCharacter(character);
  if (found < 0) {
    ++replaced;
    code = standInCode;
    return;
  }
  code = static_cast<char>(found);
}

int Utf8Decoder::Feed(unsigned char byte, char codes[2], int& replaced) {
  int done = 0;
  Utf8Step step = reader_.Feed(byte);
  if (step.status == Utf8Status::Invalid && step.again) {
    // Cut short: the sequence so far is one stand-in, and the byte starts afresh.
    Emit(replacementCharacter, codes[done++], replaced);
    step = reader_.Feed(byte);
  }
  if (step.status == Utf8Status::Character) Emit(step.character, codes[done++], replaced);
  if (step.status == Utf8Status::Invalid) Emit(replacementCharacter, codes[done++], replaced);
  return done;
}

int Utf8Decoder::Finish(char codes[1], int& replaced) {
  if (!reader_.Pending()) return 0;
  reader_.Reset();
  Emit(replacementCharacter, codes[0], replaced);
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
