// The text-file reader.
#include "documents/text_reader.hpp"

#include <algorithm>

#include "editor/word_wrap.hpp"

namespace {

constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char endOfText = 26;
// A TAB goes on to the next multiple of this many columns.
constexpr std::size_t tabWidth = 8;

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
      ended_ = true;
      lost_ = true;
      return -1;
    }
    if (byte != 0) return byte;
    lost_ = true;
    ++at_;
  }
  return -1;
}

void TextLineReader::Keep(std::string& line, const char* bytes, std::size_t count) {
  if (format_.encoding == TextFormat::Encoding::Cp437) {
    const std::size_t room = limit_ - line.size();
    if (count > room) lost_ = true;
    line.append(bytes, std::min(count, room));
    return;
  }
  std::size_t at = 0;
  while (at < count) {
    if (!decoder_.Pending()) {
      // ASCII, the most of most text, is its own codes: in one go.
      std::size_t end = at;
      while (end < count && static_cast<unsigned char>(bytes[end]) < 0x80)
        ++end;
      line.append(bytes + at, end - at);
      at = end;
      if (at == count) break;
    }
    decoder_.Feed(static_cast<unsigned char>(bytes[at++]), line);
  }
  Limit(line);
}

void TextLineReader::Limit(std::string& line) {
  if (line.size() <= limit_) return;
  line.resize(limit_);
  lost_ = true;
}

void TextLineReader::EndLine(std::string& line) {
  decoder_.Finish(line);
  Limit(line);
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
      lost_ = true;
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
        ended_ = true;
        lost_ = true;
        EndLine(line);
        return true;
      case carriageReturn:
        if (lfEnds || !afterOrdinaryLineFeed) {
          // With LF line ends, every CR ends a line but none comes back.
          if (lfEnds) lost_ = true;
          afterLineEnd_ = true;
          EndLine(line);
          return true;
        }
        afterOrdinaryLineFeed = false;
        break;
      case lineFeed:
        if (lfEnds) {
          EndLine(line);
          return true;
        }
        lost_ = true;
        afterOrdinaryLineFeed = true;
        break;
      default:
        // NUL, dropped: the bytes around it meet as if it were not there.
        lost_ = true;
        continue;
    }
    Keep(line, special, 1);
  }
  EndLine(line);
  return true;
}

TextChanges DocumentLineReader::Changes() const {
  TextChanges changes = changes_;
  changes.plainForms = reader_.PlainForms();
  changes.standIns = reader_.StandIns();
  return changes;
}

bool DocumentLineReader::Next(std::string& line) {
  if (at_ < text_.size()) {
    runsOn_ = true;
    TakePiece(line);
    return true;
  }
  runsOn_ = false;
  if (!keepsAll_) {
    if (!reader_.NextLine(line)) return false;
    // DocumentLine leaves any other line as it is.
    if (LosesCharacters(line)) {
      whole_ = false;
      line = DocumentLine(std::move(line));
    }
    textLineLength_ = line.size();
    return true;
  }
  if (!reader_.NextLine(text_)) return false;
  if (LosesCharacters(text_)) {
    whole_ = false;
    KeepAll();
  }
  at_ = 0;
  textLineLength_ = text_.size();
  TakePiece(line);
  return true;
}

void DocumentLineReader::KeepAll() {
  EraseFirst(text_, '\n');
  EraseFirst(text_, '\f');
  EraseFirst(text_, '\r');
  if (text_.find('\t') != std::string::npos) {
    std::string expanded;
    for (const char character : text_) {
      if (character != '\t') {
        expanded += character;
        continue;
      }
      ++changes_.tabs;
      expanded.append(tabWidth - expanded.size() % tabWidth, ' ');
    }
    text_ = std::move(expanded);
  }
  if (text_.size() > static_cast<std::size_t>(textColumns)) ++changes_.longLines;
}

void DocumentLineReader::TakePiece(std::string& line) {
  const std::string_view rest = std::string_view(text_).substr(at_);
  if (rest.size() <= static_cast<std::size_t>(textColumns)) {
    if (at_ == 0) {
      // The line whole, as most are: no copy.
      line.swap(text_);
      text_.clear();
    } else {
      line.assign(rest);
      at_ = text_.size();
    }
    return;
  }
  const auto length = static_cast<std::size_t>(BrokenLineLength(rest));
  if (rest[length - 1] != ' ') ++changes_.wordsBroken;
  line.assign(rest.substr(0, length));
  at_ += length;
}

std::string DocumentLine(std::string line) {
  if (line.size() > static_cast<std::size_t>(textColumns)) line.resize(textColumns);
  EraseFirst(line, '\t');
  EraseFirst(line, '\n');
  EraseFirst(line, '\f');
  EraseFirst(line, '\r');
  return line;
}

bool LosesCharacters(std::string_view line) {
  if (line.size() > static_cast<std::size_t>(textColumns)) return true;
  // One search for each character: find_first_of searches its set for every character of the
  // line, which made this the most costly step of a load.
  for (const char removed : {'\t', '\n', '\f', '\r'}) {
    if (line.find(removed) != std::string_view::npos) return true;
  }
  return false;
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
