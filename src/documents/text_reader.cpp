// The text-file reader.
#include "documents/text_reader.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "editor/word_wrap.hpp"

namespace {

constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char endOfText = 26;
// A TAB goes on to the next multiple of this many columns.
constexpr std::size_t tabWidth = 8;

// What a load takes out of a line, the first of each: the TAB (in the default format; any other
// makes blanks of it), the LF, whose removal is counted as the LF inside the line it is, and the
// controls counted as dropped.
constexpr std::string_view takenOut = "\t\n\f\r";
constexpr char tab = takenOut[0];
constexpr std::string_view takenOutOfEveryFormat = takenOut.substr(1);
constexpr std::string_view droppedControls = takenOut.substr(2);

// What a Ctrl-Z in the data is.
enum class CtrlZ { EndsTheData, Character };

// The bytes that end a run of ordinary characters: those with a rule of their own.
constexpr std::array<bool, 256> SpecialBytes(CtrlZ ctrlZ) {
  std::array<bool, 256> special{};
  special[0] = true;
  special[lineFeed] = true;
  special[carriageReturn] = true;
  special[endOfText] = ctrlZ == CtrlZ::EndsTheData;
  return special;
}
constexpr std::array<bool, 256> crSpecialBytes = SpecialBytes(CtrlZ::EndsTheData);
constexpr std::array<bool, 256> lfSpecialBytes = SpecialBytes(CtrlZ::Character);

// Whether the character was there to take out.
bool EraseFirst(std::string& line, char character) {
  const std::size_t found = line.find(character);
  if (found == std::string::npos) return false;
  line.erase(found, 1);
  return true;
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
    const std::size_t room = limit_ - line.size();
    if (count > room) lineCut_ = true;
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
  lineCut_ = true;
}

void TextLineReader::EndLine(std::string& line) {
  decoder_.Finish(line);
  Limit(line);
  ++report_.linesRead;
  if (std::exchange(lineCut_, false)) ++report_.linesCut;
}

LoadReport TextLineReader::Report() const {
  LoadReport report = report_;
  // Every character the decoder gives is kept: a format that reads UTF-8 cuts no line short of
  // one, but for a line too long for any document.
  report.charactersReplaced = decoder_.StandIns();
  report.plainForms = decoder_.PlainForms();
  return report;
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

// Its scan for the next special byte runs for every byte a load reads, and its speed moved by a
// tenth with where the linker happened to place it among the other functions; aligned, it stays
// at its best whatever is linked beside it.
[[gnu::aligned(64)]] bool TextLineReader::NextLine(std::string& line) {
  line.clear();
  const bool lfEnds = format_.lineEnds == TextFormat::LineEnds::Lf;
  if (afterLineEnd_) FinishLineEnd();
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

void TextLineReader::FinishLineEnd() {
  afterLineEnd_ = false;
  if (PeekByte() == lineFeed) {
    ++at_;
  } else if (format_.lineEnds == TextFormat::LineEnds::Cr) {
    // A lone CR, which comes back as CR LF.
    ++report_.lineEndsChanged;
  }
}

LoadReport DocumentLineReader::Report() const {
  LoadReport report = reader_.Report();
  report.tabsDropped += changes_.tabsDropped;
  report.controlsDropped += changes_.controlsDropped;
  report.tabsExpanded += changes_.tabsExpanded;
  report.linesBroken += changes_.linesBroken;
  report.wordsSplit += changes_.wordsSplit;
  return report;
}

bool DocumentLineReader::Next(std::string& line) {
  if (at_ < text_.size()) {
    start_ = LineStart::RunsOn;
    TakePiece(line);
    return true;
  }
  start_ = LineStart::Fresh;
  if (!keepsAll_) {
    if (!reader_.NextLine(line)) return false;
    // DocumentLine leaves any other line as it is.
    if (ChangedByDocumentLine(line)) {
      NoteRemovals(line, changes_);
      line = DocumentLine(std::move(line));
    }
    return true;
  }
  if (!reader_.NextLine(text_)) return false;
  if (ChangedByDocumentLine(text_)) KeepAll();
  at_ = 0;
  TakePiece(line);
  return true;
}

void DocumentLineReader::KeepAll() {
  for (const char removed : takenOutOfEveryFormat) {
    if (EraseFirst(text_, removed) && droppedControls.find(removed) != std::string_view::npos) {
      ++changes_.controlsDropped;
    }
  }
  if (text_.find(tab) != std::string::npos) {
    std::string expanded;
    for (const char character : text_) {
      if (character != tab) {
        expanded += character;
        continue;
      }
      ++changes_.tabsExpanded;
      expanded.append(tabWidth - expanded.size() % tabWidth, ' ');
    }
    text_ = std::move(expanded);
  }
  if (text_.size() > static_cast<std::size_t>(textColumns)) ++changes_.linesBroken;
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
  if (rest[length - 1] != ' ') ++changes_.wordsSplit;
  line.assign(rest.substr(0, length));
  at_ += length;
}

std::string DocumentLine(std::string line) {
  if (line.size() > static_cast<std::size_t>(textColumns)) line.resize(textColumns);
  for (const char removed : takenOut)
    EraseFirst(line, removed);
  return line;
}

void NoteRemovals(std::string_view line, LoadReport& report) {
  line = line.substr(0, std::min(line.size(), static_cast<std::size_t>(textColumns)));
  // One search for each character: find_first_of searches its set for every character of the
  // line, which made this the most costly step of a load.
  if (line.find(tab) != std::string_view::npos) ++report.tabsDropped;
  for (const char removed : droppedControls) {
    if (line.find(removed) != std::string_view::npos) ++report.controlsDropped;
  }
}

bool ChangedByDocumentLine(std::string_view line) {
  // Also whether a format that keeps every character breaks the line or makes blanks of a TAB.
  if (line.size() > static_cast<std::size_t>(textColumns)) return true;
  // One search for each character: find_first_of searches its set for every character of the
  // line, which made this the most costly step of a load.
  for (const char removed : takenOut) {
    if (line.find(removed) != std::string_view::npos) return true;
  }
  return false;
}

bool IsEmptyDocumentLine(std::string_view line) {
  // Only the first of each of these characters goes, and a longer line keeps 79 of them.
  if (line.size() > takenOut.size()) return false;
  std::array<bool, takenOut.size()> seen{};
  for (const char character : line) {
    const std::size_t at = takenOut.find(character);
    if (at == std::string_view::npos || seen[at]) return false;
    seen[at] = true;
  }
  return true;
}
