// Text-file encodings.
#include "documents/text_format.hpp"

#include <optional>

#include "console/cp437.hpp"
#include "console/plain_forms.hpp"

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

}  // namespace

int Cp437CodeOfCharacter(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  // The pictures of control codes would come back as control bytes.
  const int code = Cp437Code(character);
  // U+00E9 gives 130, while U+263A, whose glyph sits at 1, gives -1.
  return code >= 0x80 ? code : -1;
}

void Utf8Decoder::Emit(char32_t character, std::string& codes) {
  const int found = Cp437CodeOfCharacter(character);
  if (found >= 0) {
    codes += static_cast<char>(found);
    return;
  }
  if (const std::optional<std::string_view> plain = PlainForm(character)) {
    ++plainForms_;
    codes += *plain;
    return;
  }
  ++standIns_;
  codes += standInCode;
}

void Utf8Decoder::Feed(unsigned char byte, std::string& codes) {
  Utf8Step step = reader_.Feed(byte);
  if (step.status == Utf8Status::Invalid && step.again) {
    // Cut short: the sequence so far is one stand-in, and the byte starts afresh.
    Emit(replacementCharacter, codes);
    step = reader_.Feed(byte);
  }
  if (step.status == Utf8Status::Character) Emit(step.character, codes);
  if (step.status == Utf8Status::Invalid) Emit(replacementCharacter, codes);
}

void Utf8Decoder::Finish(std::string& codes) {
  if (!reader_.Pending()) return;
  // TextLineReader reuses the decoder for its next line, which must not continue this sequence.
  reader_.Reset();
  Emit(replacementCharacter, codes);
}

void AppendEncoded(std::string& bytes, std::string_view codes, TextFormat::Encoding encoding) {
  if (encoding == TextFormat::Encoding::Cp437) {
    bytes.append(codes);
    return;
  }
  AppendCp437AsUtf8(bytes, codes, Cp437Controls::AsBytes);
}
