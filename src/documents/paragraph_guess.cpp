// The paragraph-end guess of a load.
#include "documents/paragraph_guess.hpp"

#include <algorithm>

#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/word_wrap.hpp"

namespace {

constexpr char bulletCode = 7;

bool IsDigit(char character) {
  return character >= '0' && character <= '9';
}

// ASCII letters and digits, and the letters of code page 437: accented, then Greek.
bool IsLetterOrDigit(char character) {
  const auto code = static_cast<unsigned char>(character);
  return IsDigit(character) || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
         (code >= 128 && code <= 165) || (code >= 224 && code <= 235);
}

bool HasLetterOrDigit(std::string_view line) {
  return std::any_of(line.begin(), line.end(), IsLetterOrDigit);
}

std::string_view FirstWord(std::string_view line) {
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  line.remove_prefix(start);
  return line.substr(0, std::min(line.find(' '), line.size()));
}

bool IsHeadingMark(std::string_view word) {
  return !word.empty() && word.find_first_not_of('#') == std::string_view::npos;
}

// "-", "*", "+", "•", "1.", "12)", "a)", "(3)" and the like.
bool IsListMark(std::string_view word) {
  if (word == "-" || word == "*" || word == "+" || word == std::string_view(&bulletCode, 1))
    return true;
  if (word.size() >= 3 && word.front() == '(' && word.back() == ')') {
    word = word.substr(1, word.size() - 2);
    return std::all_of(word.begin(), word.end(), IsLetterOrDigit) && word.size() <= 3;
  }
  if (word.size() < 2 || (word.back() != '.' && word.back() != ')')) return false;
  const std::string_view number = word.substr(0, word.size() - 1);
  if (number.size() == 1 && IsLetterOrDigit(number[0]) && word.back() == ')') return true;
  return number.size() <= 3 && std::all_of(number.begin(), number.end(), IsDigit);
}

}  // namespace

bool SetsBlocksApart(std::string_view line, std::string_view next) {
  if (!HasLetterOrDigit(line) || !HasLetterOrDigit(next)) return true;
  if (IsHeadingMark(FirstWord(line))) return true;
  const std::string_view word = FirstWord(next);
  return IsListMark(word) || IsHeadingMark(word) || word.starts_with('>');
}

namespace {

// Whether the first word of `next` and a blank, all of `next` when it has none, would fit behind
// a line of `length` characters within 78 columns. Neither line is empty and `next` starts with
// no blank.
bool NextWordFits(std::size_t length, std::string_view next) {
  const std::size_t blank = std::min(next.find(' '), next.size());
  return static_cast<std::size_t>(textColumns) > length + blank + 1;
}

}  // namespace

bool LooksWrapped(std::string_view line, std::string_view next) {
  if (!line.ends_with(' ') || next.empty()) return false;
  if (!next.starts_with(' ')) return !NextWordFits(line.size(), next);
  // One blank in front of the next line is what deleting its first word leaves: the word behind
  // it did not fit either.
  if (next.size() < 2 || next[1] == ' ') return false;
  return !NextWordFits(line.size() + 1, next.substr(1));
}

std::int16_t EndsParagraph(std::string_view line, std::string_view next, SoftEnds softEnds) {
  // Other programs leave stray blanks behind lines too, so not even the wrap's blank runs these
  // lines together.
  if (line.empty() || next.empty() || SetsBlocksApart(line, next)) return 1;
  // The wrap cuts a word longer than a line behind column 78; a line that holds no blank but in
  // front of its first character is what it leaves, in a file from elsewhere too.
  if (line.size() == static_cast<std::size_t>(cutLength) &&
      line.find(' ', 1) == std::string_view::npos && !next.starts_with(' '))
    return insideAWord;
  if (softEnds == SoftEnds::ByLayout)
    return next.starts_with(' ') || NextWordFits(line.size(), next);
  // One blank in front is what a deletion of a line's first word leaves of it; an indent takes
  // more.
  if (next.starts_with(' ')) {
    if (next.size() < 2 || next[1] == ' ') return 1;
    next.remove_prefix(1);
    if (NextWordFits(line.size() + 1, next)) return 1;
  } else if (NextWordFits(line.size(), next)) {
    return 1;
  }
  return line.ends_with(' ') ? 0 : 1;
}

void SoftEndsFinder::Add(std::string_view line, LineStart start) {
  if (found_) return;
  // A line the load broke ends where the wrap would break it: no sign of how the file was made.
  if (started_ && start != LineStart::RunsOn && LooksWrapped(previous_, line)) found_ = true;
  previous_.assign(line);
  started_ = true;
}
