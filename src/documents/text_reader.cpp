// The text-file reader.
#include "documents/text_reader.hpp"

#include <algorithm>

namespace {

constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char endOfText = 26;

// The bytes that end a run of ordinary characters: those with a rule of their own.
constexpr std::array<bool, 256> specialBytes = [] {
  std::array<bool, 256> special{};
  for (const unsigned char byte : {0, 10, 13, 26})
    special[byte] = true;
  return special;
}();

void EraseFirst(std::string& line, char character) {
  const std::size_t found = line.find(character);
  if (found != std::string::npos) line.erase(found, 1);
}

}  // namespace

bool TextLineReader::Fill() {
  if (ended_) return false;
  if (at_ < filled_) return true;
  filled_ = source_.Read(buffer_);
  at_ = 0;
  if (filled_ == 0) ended_ = true;
  return !ended_;
}

int TextLineReader::PeekByte() {
  while (Fill()) {
    const auto byte = static_cast<unsigned char>(buffer_[at_]);
    if (byte == endOfText) {
      ended_ = true;
      return -1;
    }
    if (byte != 0) return byte;
    ++at_;
  }
  return -1;
}

void TextLineReader::Keep(std::string& line, const char* bytes, std::size_t count) {
  const std::size_t room = static_cast<std::size_t>(textColumns) - line.size();
  line.append(bytes, std::min(count, room));
}

bool TextLineReader::NextLine(std::string& line) {
  line.clear();
  if (afterLineEnd_) {
    afterLineEnd_ = false;
    if (PeekByte() == lineFeed) ++at_;
  }
  if (PeekByte() < 0) return false;
  bool afterOrdinaryLineFeed = false;
  while (Fill()) {
    // Ordinary characters in one go, up to the next byte with a rule of its own.
    const char* const start = buffer_.data() + at_;
    const char* const end = buffer_.data() + filled_;
    const char* special = start;
    while (special != end && !specialBytes[static_cast<unsigned char>(*special)])
      ++special;
    if (special != start) {
      Keep(line, start, static_cast<std::size_t>(special - start));
      afterOrdinaryLineFeed = false;
    }
    at_ = static_cast<std::size_t>(special - buffer_.data());
    if (special == end) continue;
    ++at_;
    switch (static_cast<unsigned char>(*special)) {
      case endOfText:
        ended_ = true;
        return true;
      case carriageReturn:
        if (!afterOrdinaryLineFeed) {
          afterLineEnd_ = true;
          return true;
        }
        afterOrdinaryLineFeed = false;
        break;
      case lineFeed:
        afterOrdinaryLineFeed = true;
        break;
      default:
        // NUL, dropped without a trace: the bytes around it meet as if it were not there.
        continue;
    }
    Keep(line, special, 1);
  }
  return true;
}

std::string DocumentLine(std::string line) {
  if (line.size() > static_cast<std::size_t>(textColumns)) line.resize(textColumns);
  EraseFirst(line, '\t');
  EraseFirst(line, '\n');
  EraseFirst(line, '\f');
  EraseFirst(line, '\r');
  return line;
}

bool IsEmptyDocumentLine(std::string_view line) {
  // Only the first of each of these characters goes, and a longer line keeps 79 of them.
  if (line.size() > 4) return false;
  std::array<bool, 4> seen{};
  for (const char character : line) {
    const std::size_t at = std::string_view("\t\n\f\r").find(character);
    if (at == std::string_view::npos || seen[at]) return false;
    seen[at] = true;
  }
  return true;
}
