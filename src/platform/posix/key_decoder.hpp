// Turns the bytes a terminal sends into keys: characters, or code 0 and a PC scan code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

// Milliseconds after a lone ESC before it counts as the Esc key.
inline constexpr int escapeQuietMilliseconds = 30;

struct KeyDecoder {
  // Bytes of a sequence or character not yet complete.
  std::string pending;
};

struct DecodedKeys {
  std::vector<ConsoleKey> keys;
  // Input that stands for no key (a character outside code page 437, bytes that are not UTF-8).
  int bells = 0;
  bool operator==(const DecodedKeys&) const = default;
};

// Decodes `bytes` after what is pending. `quiet` says that nothing followed within
// escapeQuietMilliseconds, so a held-back ESC is the Esc key and an unfinished sequence is complete.
DecodedKeys DecodeKeys(KeyDecoder& decoder, std::string_view bytes, bool quiet);
