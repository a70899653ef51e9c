// Keys as the keyboard read reports them: empty when none waits, one character, or code 0 followed
// by a PC scan code. Depends on nothing, so every layer and every test can name keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using ConsoleKey = std::string;

inline constexpr char keyBackspace = 8;
inline constexpr char keyTab = 9;
inline constexpr char keyEnter = 13;
inline constexpr char keyEscape = 27;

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
  return ConsoleKey{'\0', static_cast<char>(scanCode)};
}
// Ctrl with a letter: Ctrl+A is 1.
inline ConsoleKey ControlKey(char letter) {
  const char upper =
      letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  return CharacterKey(static_cast<char>(upper - '@'));
}

// The PC scan code that Alt with a letter or digit reports instead of the character.
constexpr std::optional<std::uint8_t> AltScanCode(char key) {
  constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::uint8_t firstCodes[] = {16, 30, 44};
  if (key >= '1' && key <= '9') return static_cast<std::uint8_t>(120 + (key - '1'));
  if (key == '0') return 129;
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  for (int row = 0; row < 3; ++row) {
    if (const auto at = rows[row].find(key); at != std::string_view::npos)
      return static_cast<std::uint8_t>(firstCodes[row] + at);
  }
  return std::nullopt;
}
