// Key decoding: UTF-8 into code page 437, and the escape sequences of common terminals into scan
// codes.
#include "posix/terminal/key_decoder.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/cp437.hpp"
#include "console/plain_forms.hpp"
#include "console/utf8.hpp"
#include "platform/keys.hpp"

namespace {

constexpr unsigned char escape = 0x1B;

// What the bytes after ESC stand for.
struct EscapeSequence {
  std::string_view bytes;
  std::uint8_t scanCode;
};

// SS3 forms come from terminals in application cursor mode, CSI n~ from the VT220 family, CSI [x
// from the Linux console, and ;5 is the xterm Ctrl modifier.
constexpr EscapeSequence escapeSequences[] = {
    {"OP", scanF1},
    {"OQ", scanF2},
    {"OR", scanF3},
    {"OS", scanF4},
    {"[11~", scanF1},
    {"[12~", scanF2},
    {"[13~", scanF3},
    {"[14~", scanF4},
    {"[[A", scanF1},
    {"[[B", scanF2},
    {"[[C", scanF3},
    {"[[D", scanF4},
    {"[15~", scanF5},
    {"[[E", scanF5},
    {"[17~", scanF6},
    {"[18~", scanF7},
    {"[19~", scanF8},
    {"[20~", scanF9},
    {"[21~", scanF10},
    {"[23~", scanF11},
    {"[24~", scanF12},
    {"[A", scanUp},
    {"[B", scanDown},
    {"[C", scanRight},
    {"[D", scanLeft},
    {"OA", scanUp},
    {"OB", scanDown},
    {"OC", scanRight},
    {"OD", scanLeft},
    {"[H", scanHome},
    {"OH", scanHome},
    {"[1~", scanHome},
    {"[7~", scanHome},
    {"[F", scanEnd},
    {"OF", scanEnd},
    {"[4~", scanEnd},
    {"[8~", scanEnd},
    {"[2~", scanInsert},
    {"[3~", scanDelete},
    {"[5~", scanPageUp},
    {"[6~", scanPageDown},
    {"[1;5D", scanCtrlLeft},
    {"[1;5C", scanCtrlRight},
    {"[1;5F", scanCtrlEnd},
    {"[1;5H", scanCtrlHome},
    {"[5;5~", scanCtrlPageUp},
    {"[6;5~", scanCtrlPageDown},
};

std::optional<ConsoleKey> SequenceKey(std::string_view afterEscape) {
  for (const EscapeSequence& sequence : escapeSequences) {
    if (sequence.bytes == afterEscape) return ExtendedKey(sequence.scanCode);
  }
  return std::nullopt;
}

// One step of decoding: `length` bytes give `key`, or the characters of `plain`, or nothing, and
// `bells` bells. A step that needs bytes not yet there is incomplete and consumes nothing.
struct Step {
  std::size_t length = 0;
  std::optional<ConsoleKey> key{};
  std::string_view plain{};
  int bells = 0;
  bool incomplete = false;
};

Step Incomplete() {
  return Step{.incomplete = true};
}
Step Dropped(std::size_t length) {
  return Step{.length = length};
}
Step Bell(std::size_t length) {
  return Step{.length = length, .bells = 1};
}
Step Key(std::size_t length, ConsoleKey key) {
  return Step{.length = length, .key = key};
}

class Decoder {
 public:
  // After a quiet `pause` no more bytes follow `input`: what is unfinished is decided now.
  Decoder(std::string_view input, InputPause pause, OutsideCodePage outside)
      : input_(input), final_(pause == InputPause::Quiet), outside_(outside) {}

  Step Next(std::size_t at) const {
    const auto byte = Byte(at);
    if (byte == escape) return Escape(at);
    if (byte >= 0x80) return Utf8(at);
    if (byte == 127) return Key(1, CharacterKey(keyBackspace));
    // Ctrl+@ (or Ctrl+Space) sends NUL, which a PC keyboard reports as code 0 and scan code 3.
    if (byte == 0) return Key(1, ExtendedKey(3));
    return Key(1, CharacterKey(static_cast<char>(byte)));
  }

 private:
  unsigned char Byte(std::size_t at) const { return static_cast<unsigned char>(input_[at]); }
  bool Ends(std::size_t at) const { return at >= input_.size(); }
  // The rest of the input is an unfinished sequence: wait for more, or drop it when none comes.
  Step Unfinished(std::size_t at) const {
    return final_ ? Dropped(input_.size() - at) : Incomplete();
  }

  // A sequence broken off rings one bell for the bytes before the break, which decode anew.
  Step Utf8(std::size_t at) const {
    const Utf8Decoded decoded = DecodeUtf8(input_.substr(at));
    if (decoded.status == Utf8Status::Incomplete) {
      return final_ ? Bell(decoded.length) : Incomplete();
    }
    if (decoded.status == Utf8Status::Invalid) return Bell(decoded.length);
    // Codes below 128 come as ASCII bytes; their pictures stand for no key.
    const int code = Cp437Code(decoded.character);
    if (code < 128) {
      if (const auto plain = outside_ == OutsideCodePage::PlainForm ? PlainForm(decoded.character)
                                                                    : std::nullopt) {
        return Step{.length = decoded.length, .plain = *plain};
      }
      return Bell(decoded.length);
    }
    return Key(decoded.length, CharacterKey(static_cast<char>(code)));
  }

  Step Escape(std::size_t at) const {
    if (Ends(at + 1)) return final_ ? Key(1, CharacterKey(keyEscape)) : Incomplete();
    const auto next = Byte(at + 1);
    // Esc pressed twice: the first is a key of its own, the second may begin a sequence.
    if (next == escape) return Key(1, CharacterKey(keyEscape));
    if (next == '[') return ControlSequence(at);
    if (next == 'O') return SingleShift(at);
    if (const auto scanCode = AltScanCode(static_cast<char>(next)))
      return Key(2, ExtendedKey(*scanCode));
    // Alt with a character that is not ASCII has no key: the character is consumed as it would
    // decode alone, bells and all, and its key dropped.
    if (next >= 0x80) {
      const Step character = Utf8(at + 1);
      if (character.incomplete) return character;
      return Step{.length = 1 + character.length, .bells = character.bells};
    }
    return Dropped(2);
  }

  // ESC O and one printable byte. ESC O followed by anything else, or by nothing, was Alt+O.
  Step SingleShift(std::size_t at) const {
    const Step altO = Key(2, ExtendedKey(*AltScanCode('O')));
    if (Ends(at + 2)) return final_ ? altO : Incomplete();
    const auto shifted = Byte(at + 2);
    if (shifted < 0x20 || shifted > 0x7E) return altO;
    if (auto key = SequenceKey(input_.substr(at + 1, 2))) return Key(3, *key);
    return Dropped(3);
  }

  // CSI, parameter and intermediate bytes in any order, and a final byte 0x40-0x7E. A byte
  // outside these ends a broken sequence, which is dropped, and decodes anew.
  Step ControlSequence(std::size_t at) const {
    std::size_t end = at + 2;
    if (Ends(end)) return Unfinished(at);
    // The Linux console sends its F1-F5 as CSI [ and one letter.
    if (Byte(end) == '[') {
      if (Ends(end + 1)) return Unfinished(at);
      const auto letter = Byte(end + 1);
      if (letter < 0x20 || letter > 0x7E) return Dropped(3);
      end += 2;
    } else {
      while (!Ends(end) && Byte(end) >= 0x20 && Byte(end) <= 0x3F)
        ++end;
      if (Ends(end)) return Unfinished(at);
      const auto finalByte = Byte(end);
      if (finalByte < 0x40 || finalByte > 0x7E) return Dropped(end - at);
      ++end;
    }
    const std::size_t length = end - at;
    if (auto key = SequenceKey(input_.substr(at + 1, length - 1))) return Key(length, *key);
    return Dropped(length);
  }

  std::string_view input_;
  // No more bytes follow.
  bool final_;
  OutsideCodePage outside_;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const DecodedKeys& decoded) {
  out << "{keys:";
  for (const ConsoleKey& key : decoded.keys) {
    out << ' ';
    for (std::size_t index = 0; index < key.size(); ++index) {
      out << (index == 0 ? "" : ";") << static_cast<int>(static_cast<unsigned char>(key[index]));
    }
  }
  return out << ", bells: " << decoded.bells << '}';
}

namespace {

bool ParameterOrIntermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

// Drops the rest of an overlong control sequence from the front of `bytes`: its parameter and
// intermediate bytes and its final byte. Any other byte ends it too, and decodes anew.
void SkipOverlong(KeyDecoder& decoder, std::string_view& bytes, InputPause pause) {
  std::size_t at = 0;
  while (at < bytes.size() && ParameterOrIntermediate(static_cast<unsigned char>(bytes[at])))
    ++at;
  if (at < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[at]);
    if (next >= 0x40 && next <= 0x7E) ++at;
    decoder.skipping = false;
  }
  // Nothing followed in time: the sequence is over.
  if (pause == InputPause::Quiet) decoder.skipping = false;
  bytes.remove_prefix(at);
}

}  // namespace

DecodedKeys DecodeKeys(KeyDecoder& decoder, std::string_view bytes, InputPause pause) {
  if (decoder.skipping) SkipOverlong(decoder, bytes, pause);
  std::string input = std::move(decoder.pending);
  input.append(bytes);
  const Decoder steps(input, pause, decoder.outside);
  DecodedKeys decoded;
  std::size_t at = 0;
  while (at < input.size()) {
    Step step = steps.Next(at);
    if (step.incomplete) break;
    if (step.key) decoded.keys.push_back(std::move(*step.key));
    for (const char code : step.plain)
      decoded.keys.push_back(CharacterKey(code));
    decoded.bells += step.bells;
    at += step.length;
  }
  decoder.pending = input.substr(at);
  // Only a control sequence stays unfinished this long: held, it would be decoded again from its
  // start on every read.
  if (decoder.pending.size() > maxSequenceLength) {
    decoder.pending.clear();
    decoder.skipping = true;
  }
  return decoded;
}
