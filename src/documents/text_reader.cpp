// The text-file reader.
#include "documents/text_reader.hpp"

namespace {

constexpr int carriageReturn = 13;
constexpr int lineFeed = 10;
constexpr int endOfText = 26;

void EraseFirst(std::string& line, char character) {
  const std::size_t found = line.find(character);
  if (found != std::string::npos) line.erase(found, 1);
}

}  // namespace

int TextLineReader::NextByte() {
  for (;;) {
    if (ended_) return -1;
    if (at_ == filled_) {
      filled_ = source_.Read(buffer_);
      at_ = 0;
      if (filled_ == 0) {
        ended_ = true;
        return -1;
      }
    }
    const int byte = static_cast<unsigned char>(buffer_[at_++]);
    if (byte == 0) continue;
    if (byte == endOfText) {
      ended_ = true;
      return -1;
    }
    return byte;
  }
}

bool TextLineReader::NextLine(std::string& line) {
  line.clear();
  int byte = NextByte();
  if (afterLineEnd_) {
    afterLineEnd_ = false;
    if (byte == lineFeed) byte = NextByte();
  }
  if (byte < 0) return false;
  bool afterOrdinaryLineFeed = false;
  for (; byte >= 0; byte = NextByte()) {
    if (byte == carriageReturn && !afterOrdinaryLineFeed) {
      afterLineEnd_ = true;
      return true;
    }
    afterOrdinaryLineFeed = byte == lineFeed;
    if (line.size() < static_cast<std::size_t>(documentColumns))
      line.push_back(static_cast<char>(byte));
  }
  return true;
}

std::string DocumentLine(std::string line) {
  if (line.size() > static_cast<std::size_t>(documentColumns)) line.resize(documentColumns);
  EraseFirst(line, '\t');
  EraseFirst(line, '\n');
  EraseFirst(line, '\f');
  EraseFirst(line, '\r');
  return line;
}
