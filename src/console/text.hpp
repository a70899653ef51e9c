// Text operations on code page 437 byte strings, with the edge behaviour the editor relies on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int maxTextLength = 32767;

// The characters of `text`, one a byte, counted as the text operations count positions.
inline int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

// Positions count from 1. Each raises IllegalFunctionCall where its argument is out of range.
std::string Substring(std::string_view text, int start, int count);
std::string RightPart(std::string_view text, int count);
int FindText(std::string_view text, std::string_view pattern);
std::string UpperCase(std::string_view text);
std::string NumberText(int number);
std::string Blanks(int count);
std::string RepeatChar(int count, std::string_view text);
void Overwrite(std::string& target, int start, int count, std::string_view source);
// Whether the character belongs to a word as the word moves count one: digits and the letters A-Z
// and a-z.
bool IsWordCharacter(char character);
// Nearest 16-bit integer, ties to the even one.
std::int16_t RoundToInteger(double value);
