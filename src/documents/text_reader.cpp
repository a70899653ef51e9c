// The text-file reader.
#include "documents/text_reader.hpp"

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char endOfText = 26;

// The bytes that end a run of ordinary characters: those with a rule of their own.
constexpr std::array<bool, 256> SpecialBytes(bool endOfTextEnds) {
  std::array<bool, 256> special{};
  special[0] = true;
  special['\n'] = true;
  special['\r'] = true;
  special[endOfText] = endOfTextEnds;
  return special;
}
constexpr std::array<bool, 256> crSpecialBytes = SpecialBytes(true);
constexpr std::array<bool, 256> lfSpecialBytes = SpecialBytes(false);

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
    if (byte == endOfText && format_.lineEnds == TextFormat::LineEnds::Cr) {
      ++at_;
      EndAtCtrlZ();
      return -1;
    }
    if (byte != 0) return byte;
    ++report_.nulsDropped;
    ++at_;
  }
  return -1;
}

void TextLineReader::Keep(std::string& line, const char* bytes, std::size_t count) {
  if (format_.encoding == TextFormat::Encoding::Cp437) {
    const std::size_t room = static_cast<std::size_t>(textColumns) - line.size();
    if (count > room) lineCut_ = true;
    line.append(bytes, std::min(count, room));
    return;
  }
  char codes[2];
  int beyondCut = 0;
  for (std::size_t at = 0; at < count; ++at) {
    // What stands in beyond the end of a line that is cut is not counted as replaced.
    int& replaced = line.size() < static_cast<std::size_t>(textColumns) ? report_.charactersReplaced
                                                                        : beyondCut;
    const int done = decoder_.Feed(static_cast<unsigned char>(bytes[at]), codes, replaced);
    for (int code = 0; code < done; ++code)
      KeepCode(line, codes[code]);
  }
}

void TextLineReader::KeepCode(std::string& line, char code) {
  if (line.size() < static_cast<std::size_t>(textColumns)) {
    line += code;
  } else {
    lineCut_ = true;
  }
}

void TextLineReader::EndLine(std::string& line) {
  char code[1];
  int beyondCut = 0;
  int& replaced =
      line.size() < static_cast<std::size_t>(textColumns) ? report_.charactersReplaced : beyondCut;
  if (decoder_.Finish(code, replaced) == 1) KeepCode(line, code[0]);
  ++report_.linesRead;
  if (std::exchange(lineCut_, false)) ++report_.linesCut;
}

void TextLineReader::EndAtCtrlZ() {
  ended_ = true;
  report_.endedAtCtrlZ = true;
  // One more look tells a closing mark from text that is left out.
  if (at_ >= filled_) {
    filled_ = source_.Read(buffer_);
    at_ = 0;
  }
  report_.dataAfterCtrlZ = at_ < filled_;
}

bool TextLineReader::NextLine(std::string& line) {
  line.clear();
  const bool lfEnds = format_.lineEnds == TextFormat::LineEnds::Lf;
  if (afterLineEnd_) {
    afterLineEnd_ = false;
    if (PeekByte() == lineFeed) {
      ++at_;
    } else if (!lfEnds) {
      // A lone CR, which comes back as CR LF.
      ++report_.lineEndsChanged;
    }
  }
  if (PeekByte() < 0) return false;
  const std::array<bool, 256>& specialBytes = lfEnds ? lfSpecialBytes : crSpecialBytes;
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
        // Only with CR line ends: the rest of the file is not read.
        EndAtCtrlZ();
        EndLine(line);
        return true;
      case carriageReturn:
        if (lfEnds || !afterOrdinaryLineFeed) {
          // With LF line ends, every CR ends a line but none comes back.
          if (lfEnds) ++report_.lineEndsChanged;
          afterLineEnd_ = true;
          ++report_.lineEndsRead;
          EndLine(line);
          return true;
        }
        afterOrdinaryLineFeed = false;
        break;
      case lineFeed:
        if (lfEnds) {
          ++report_.lineEndsRead;
          EndLine(line);
          return true;
        }
        ++report_.lineFeedsInLines;
        afterOrdinaryLineFeed = true;
        break;
      default:
        // NUL, dropped: the bytes around it meet as if it were not there.
        ++report_.nulsDropped;
        continue;
    }
    Keep(line, special, 1);
  }
  EndLine(line);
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

void NoteRemovals(std::string_view line, LoadReport& report) {
  line = line.substr(0, std::min(line.size(), static_cast<std::size_t>(textColumns)));
  // One search for each character: find_first_of searches its set for every character of the
  // line, which made this the most costly step of a load. The LF's removal is counted as the
  // LF inside the line it is.
  if (line.find('\t') != std::string_view::npos) ++report.tabsDropped;
  for (const char removed : {'\f', '\r'}) {
    if (line.find(removed) != std::string_view::npos) ++report.controlsDropped;
  }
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
