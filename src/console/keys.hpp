// Key codes as the keyboard read reports them: characters, and code 0 with a PC scan code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.hpp"

// Gives names to the keys that can be compared with what the keyboard read returns. A character
// key is one byte, and an extended key is a zero byte followed by a scan code. CharacterKey and
// ExtendedKey build these two forms, so that a test for a key is a plain comparison.
inline constexpr char keyBackspace = 8;
inline constexpr char keyTab = 9;
inline constexpr char keyEnter = 13;
inline constexpr char keyEscape = 27;

// scanF1 to scanF10 must stay consecutive, as the input field tests for them as a range.
inline constexpr std::uint8_t scanF1 = 59;
inline constexpr std::uint8_t scanF2 = 60;
inline constexpr std::uint8_t scanF3 = 61;
inline constexpr std::uint8_t scanF4 = 62;
inline constexpr std::uint8_t scanF5 = 63;
inline constexpr std::uint8_t scanF6 = 64;
inline constexpr std::uint8_t scanF7 = 65;
inline constexpr std::uint8_t scanF8 = 66;
inline constexpr std::uint8_t scanF9 = 67;
inline constexpr std::uint8_t scanF10 = 68;
// Does not follow on from scanF10, so F11 and F12 need tests of their own.
inline constexpr std::uint8_t scanF11 = 133;
inline constexpr std::uint8_t scanF12 = 134;
inline constexpr std::uint8_t scanHome = 71;
inline constexpr std::uint8_t scanUp = 72;
inline constexpr std::uint8_t scanPageUp = 73;
inline constexpr std::uint8_t scanLeft = 75;
inline constexpr std::uint8_t scanRight = 77;
inline constexpr std::uint8_t scanEnd = 79;
inline constexpr std::uint8_t scanDown = 80;
inline constexpr std::uint8_t scanPageDown = 81;
inline constexpr std::uint8_t scanInsert = 82;
inline constexpr std::uint8_t scanDelete = 83;
inline constexpr std::uint8_t scanCtrlLeft = 115;
inline constexpr std::uint8_t scanCtrlRight = 116;
inline constexpr std::uint8_t scanCtrlEnd = 117;
inline constexpr std::uint8_t scanCtrlPageDown = 118;
inline constexpr std::uint8_t scanCtrlHome = 119;
inline constexpr std::uint8_t scanCtrlPageUp = 132;

inline ConsoleKey CharacterKey(char code) {
  return ConsoleKey(1, code);
}
inline ConsoleKey ExtendedKey(std::uint8_t scanCode) {
  // Two characters in a list, so the leading zero counts as a byte and does not end the string.
  return ConsoleKey{'\0', static_cast<char>(scanCode)};
}
