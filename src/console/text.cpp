// Text operations on code page 437 byte strings.
#include "console/text.hpp"

#include <algorithm>
#include <cmath>

#include "platform/error.hpp"

// Offers text functions that treat each byte as one character and turn positions counted from 1
// into the 0-based offsets of the standard strings. A start or count is checked before use and a
// bad one goes to Raise, while a count that merely runs past the end of the text is cut to what is
// there. No state is kept between calls.
std::string Substring(std::string_view text, int start, int count) {
  if (start < 1 || count < 0) Raise(ErrorCode::IllegalFunctionCall);
  if (start > Length(text)) return {};
  return std::string(
      text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

std::string RightPart(std::string_view text, int count) {
  if (count < 0) Raise(ErrorCode::IllegalFunctionCall);
  if (count >= Length(text)) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<std::size_t>(count)));
}

// 0 means not found, which the + 1 keeps apart from a match at the front. An empty pattern is
// found at 1, but in an empty text even that gives 0.
int FindText(std::string_view text, std::string_view pattern) {
  if (text.empty()) return 0;
  const auto found = text.find(pattern);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& character : result) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  }
  return result;
}

// The sign always takes one place: 5 gives " 5" and -5 gives "-5".
std::string NumberText(int number) {
  const std::string digits = std::to_string(number < 0 ? -static_cast<long>(number) : number);
  return (number < 0 ? "-" : " ") + digits;
}

std::string Blanks(int count) {
  if (count < 0 || count > maxTextLength) Raise(ErrorCode::IllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), ' ');
}

std::string RepeatChar(int count, std::string_view text) {
  if (count < 0 || count > maxTextLength || text.empty()) Raise(ErrorCode::IllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), text.front());
}

void Overwrite(std::string& target, int start, int count, std::string_view source) {
  if (start < 1 || count < 0 || start > Length(target)) Raise(ErrorCode::IllegalFunctionCall);
  // The target never changes length: at start 4 in a target of 5, a count of 9 and a source of 4
  // replace min(9, 4, 2) = 2 characters.
  const int replaced = std::min({count, Length(source), Length(target) - start + 1});
  target.replace(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(replaced),
                 source.substr(0, static_cast<std::size_t>(replaced)));
}

std::int16_t RoundToInteger(double value) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  const double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) Raise(ErrorCode::IllegalFunctionCall);
  return static_cast<std::int16_t>(rounded);
}

bool IsWordCharacter(char character) {
  return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z') ||
         (character >= 'a' && character <= 'z');
}
