// Turns the bytes a terminal sends into keys: characters, or code 0 and a PC scan code.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

// Milliseconds after a lone ESC before it counts as the Esc key.
inline constexpr int escapeQuietMilliseconds = 30;

// No key's sequence is near this long; a longer one is dropped as it arrives, not held.
inline constexpr std::size_t maxSequenceLength = 32;

// What a typed character outside code page 437 becomes.
enum class OutsideCodePage {
  // The bell.
  Bell,
  // Its plain form, as a load of UTF-8 writes it; the bell when it has none.
  PlainForm,
};

struct KeyDecoder {
  // Bytes of a sequence or character not yet complete, never more than maxSequenceLength.
  std::string pending;
  // Inside a control sequence too long to be a key, whose remaining bytes are dropped.
  bool skipping = false;
  OutsideCodePage outside = OutsideCodePage::Bell;

  // Bytes came that the quiet after them decides on.
  bool Unfinished() const { return !pending.empty() || skipping; }
};

struct DecodedKeys {
  std::vector<ConsoleKey> keys;
  // Input that stands for no key (a character outside code page 437 that is not typed in a plain
  // form, bytes that are not UTF-8).
  int bells = 0;
  bool operator==(const DecodedKeys&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DecodedKeys& decoded);

// What came after a piece of input.
enum class InputPause {
  // Nothing yet: more bytes may follow at once.
  MoreMayCome,
  // Nothing within escapeQuietMilliseconds, so a held-back ESC is the Esc key and an unfinished
  // sequence is complete.
  Quiet,
};

// Decodes `bytes` after what is pending, and `pause` says what came after them. Input split
// anywhere decodes as it does in one piece. ESC ESC is Esc, and the second ESC starts anew; ESC O
// with nothing after it is Alt+O; an unfinished UTF-8 character rings one bell. The work is linear
// in the bytes, however long a sequence runs.
DecodedKeys DecodeKeys(KeyDecoder& decoder, std::string_view bytes, InputPause pause);
