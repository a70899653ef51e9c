// Fuzz target: a text file of any bytes loaded, saved and loaded again, the document checked
// against the file format read independently of the loader.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "documents/file_name.hpp"
#include "documents/load_file.hpp"
#include "documents/save_file.hpp"
#include "documents/workspace.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/fuzz_targets.hpp"
#include "support/fake_platform.hpp"
#include "support/scenario.hpp"

namespace {

constexpr char fileName[] = "letter.txt";
constexpr std::size_t lineColumns = textColumns;

void EraseFirst(std::string& line, char character) {
  const std::size_t at = line.find(character);
  if (at != std::string::npos) line.erase(at, 1);
}

// The document lines the format makes of the bytes, trailing empty lines included.
std::vector<std::string> FormatLines(std::string_view bytes) {
  std::string data;
  for (const char byte : bytes) {
    if (byte == '\x1A') break;
    if (byte != '\0') data.push_back(byte);
  }
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < data.size()) {
    std::string line;
    bool afterOrdinaryLineFeed = false;
    while (at < data.size()) {
      const char byte = data[at++];
      if (byte == '\r' && !afterOrdinaryLineFeed) {
        if (at < data.size() && data[at] == '\n') ++at;
        break;
      }
      afterOrdinaryLineFeed = byte == '\n';
      line.push_back(byte);
    }
    if (line.size() > lineColumns) line.resize(lineColumns);
    for (const char removed : {'\t', '\n', '\f', '\r'})
      EraseFirst(line, removed);
    lines.push_back(line);
  }
  return lines;
}

// Whether the first word of `next`, all of it when it has no blank, and a blank would fit behind
// `line` within 78 columns.
bool FirstWordFits(const std::string& line, const std::string& next) {
  const std::size_t word = std::min(next.find(' '), next.size());
  return line.size() + word + 1 < lineColumns;
}

bool EndsInBlank(const std::string& line) {
  return !line.empty() && line.back() == ' ';
}

// Whether `next` starts with one blank, what deleting its first word leaves, and not two.
bool OneBlankInFront(const std::string& next) {
  return next.size() >= 2 && next[0] == ' ' && next[1] != ' ';
}

// Whether the file holds a line as this editor's wrap leaves one, ending in a blank with a next
// line whose first word, behind one blank in front of it if it has one, did not fit: then a soft
// line is one that ends in a blank.
bool TrustsTrailingBlanks(const std::vector<std::string>& lines) {
  for (std::size_t at = 0; at + 1 < lines.size(); ++at) {
    const std::string& line = lines[at];
    const std::string& next = lines[at + 1];
    if (!EndsInBlank(line) || next.empty()) continue;
    if (next.front() != ' ' && !FirstWordFits(line, next)) return true;
    if (OneBlankInFront(next) && !FirstWordFits(line + " ", next.substr(1))) return true;
  }
  return false;
}

bool Alphanumeric(unsigned char code) {
  return std::isalnum(code) != 0 || (code >= 128 && code <= 165) || (code >= 224 && code <= 235);
}

// "-", "*", "+", "•", "#", "##", ">", "(iv)", "12.", "3)", "b)".
bool ListOrHeadingMark(std::string word) {
  if (word == "-" || word == "*" || word == "+" || word == "\x07") return true;
  if (word.find_first_not_of('#') == std::string::npos || word.front() == '>') return true;
  const auto alphanumeric = [](char c) { return Alphanumeric(static_cast<unsigned char>(c)); };
  if (word.size() >= 3 && word.size() <= 5 && word.front() == '(' && word.back() == ')')
    return std::all_of(word.begin() + 1, word.end() - 1, alphanumeric);
  if (word.size() < 2 || (word.back() != '.' && word.back() != ')')) return false;
  const char close = word.back();
  word.pop_back();
  if (word.size() == 1 && close == ')' && alphanumeric(word[0])) return true;
  return word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos;
}

std::string FirstWordOf(const std::string& line) {
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  const std::size_t end = std::min(line.find(' ', start), line.size());
  return line.substr(start, end - start);
}

// The mark the guess gives line `line` followed by `next`.
int ExpectedMark(const std::string& line, const std::string& next, bool trustsBlanks) {
  if (line.empty() || next.empty()) return 1;
  // Lines other programs never run together, in any file.
  const auto letterless = [](const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return Alphanumeric(static_cast<unsigned char>(c)); });
  };
  if (letterless(line) || letterless(next)) return 1;
  const std::string first = FirstWordOf(line);
  if (!first.empty() && first.find_first_not_of('#') == std::string::npos) return 1;
  if (ListOrHeadingMark(FirstWordOf(next))) return 1;
  // A word the wrap cut behind column 78.
  if (line.size() == lineColumns - 1 && line.find(' ', 1) == std::string::npos &&
      next.front() != ' ')
    return insideAWord;
  if (trustsBlanks && OneBlankInFront(next))
    return EndsInBlank(line) && !FirstWordFits(line + " ", next.substr(1)) ? 0 : 1;
  if (next.front() == ' ' || FirstWordFits(line, next)) return 1;
  if (trustsBlanks) return EndsInBlank(line) ? 0 : 1;
  return 0;
}

struct LoadFixture : FakeWorkspace {
  // The record bytes of the work file: every record's length and text, checked whole.
  std::vector<std::string> Records() const {
    const std::string bytes = fake.files.Bytes(workFile.name);
    std::vector<std::string> records;
    for (std::size_t at = 0; at < bytes.size(); at += recordSize) {
      const int line = static_cast<int>(at / recordSize) + 1;
      const DecodedRecord decoded =
          DecodeRecord(bytes.data() + at, PresentBytes(bytes.size(), line));
      FuzzCheck(decoded.Readable(), "a record cut short or of a bad length");
      records.emplace_back(RecordText(bytes.data() + at, decoded));
    }
    return records;
  }
};

// The document holds `lines`, the marks the layout gives, and
// the cursor at the top under the file's name.
void ExpectLoaded(const LoadFixture& loaded, const std::vector<std::string>& lines) {
  const EditorState& state = loaded.state;
  FuzzCheck(state.lineCount == static_cast<int>(lines.size()), "the line count");
  FuzzCheck(state.cursorLine == 1 && state.cursorColumn == 1 && state.windowRow == 1 &&
                state.topLine == 1 && state.bottomLine == windowRows,
            "the cursor and window");
  FuzzCheck(state.fileName == fileName, "the file name");
  const std::vector<std::string> records = loaded.Records();
  // The messages are made only for a failure: the checks run for every line.
  for (std::size_t line = 1; line <= records.size(); ++line) {
    const std::string& record = records[line - 1];
    if (line <= lines.size()) {
      if (record.size() > lineColumns) FuzzCheck(false, "line " + std::to_string(line) + " long");
      if (record != lines[line - 1]) FuzzCheck(false, "line " + std::to_string(line));
    } else if (!record.empty()) {
      FuzzCheck(false, "record " + std::to_string(line) + " after the last line");
    }
  }
  const int lineCount = state.lineCount;
  const std::vector<std::int16_t>& marks = loaded.marks.entries;
  FuzzCheck(marks.size() == static_cast<std::size_t>(maxLines) + 1, "the marks' size");
  const bool trustsBlanks = TrustsTrailingBlanks(lines);
  for (int line = 0; line <= lineCount; ++line) {
    int expected = line == lineCount ? 1 : 0;
    if (line >= 1 && line < lineCount) {
      expected = ExpectedMark(lines[static_cast<std::size_t>(line - 1)],
                              lines[static_cast<std::size_t>(line)], trustsBlanks);
    }
    if (marks[static_cast<std::size_t>(line)] != expected) {
      FuzzCheck(false, "the mark of line " + std::to_string(line));
    }
  }
  // In one comparison: a loop over every entry would cost the fuzzer more than the load.
  static const std::vector<std::int16_t> zeros(maxLines + 1, 0);
  FuzzCheck(std::memcmp(marks.data() + lineCount + 1, zeros.data(),
                        (marks.size() - static_cast<std::size_t>(lineCount) - 1) *
                            sizeof(std::int16_t)) == 0,
            "a mark after the last line");
}

// Whether the save format keeps the lines through a load: none holds a character the reader
// takes as a line end or drops or removes.
bool SurvivesSaving(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find_first_of(std::string_view("\t\n\f\r\0\x1A", 6)) != std::string::npos) {
      return false;
    }
  }
  return true;
}

// The bytes without the line ends and empty lines at their end, which a save need not give back.
std::string_view WithoutTrailingLineEnds(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
    bytes.remove_suffix(1);
  return bytes;
}

// The bytes that are neither blank nor a control code that a load may take out or make blanks.
std::string Visible(std::string_view bytes) {
  std::string visible;
  for (const char byte : bytes) {
    if (std::string_view(" \t\n\r\f\0", 6).find(byte) == std::string_view::npos) visible += byte;
  }
  return visible;
}

// A load that calls itself whole saves back the bytes it read, in either format.
void ExpectWholeLoadsSavedBack(std::string_view data, const TextFormat& format,
                               std::size_t readLimit) {
  LoadFixture fixture;
  fixture.editor.documentFiles.format = format;
  fixture.fake.files.textReadLimit = readLimit;
  const std::string hostName = HostFileName(fileName);
  fixture.fake.files.contents[hostName] = std::make_shared<std::string>(data);
  try {
    LoadNamedFile(fixture.editor, fileName);
  } catch (const Error& error) {
    FuzzCheck(error.code == ErrorCode::OutOfMemory, "a load failed");
    return;
  }
  std::string loaded;
  for (const std::string& record : fixture.Records()) {
    FuzzCheck(record.size() <= lineColumns, "a line longer than 79 characters");
    loaded += record;
  }
  // Bytes as codes, so that nothing stands in for a character: every one is kept.
  if (format == TextFormat{TextFormat::LineEnds::Lf, TextFormat::Encoding::Cp437}) {
    FuzzCheck(Visible(loaded) == Visible(data), "a character lost");
  }
  // A load that did not take the file whole says so on the notice line, in what the line holds.
  const std::vector<std::string>& notices = fixture.editor.notices;
  FuzzCheck(notices.size() == (fixture.editor.documentFiles.loaded.whole ? 0u : 1u),
            "a notice for a load not whole, and for none other");
  for (const std::string& notice : notices)
    FuzzCheck(!notice.empty() && notice.size() <= 78, "a notice the notice line cannot hold");
  if (!fixture.editor.documentFiles.loaded.whole) return;
  QuickSave(fixture.editor);
  FuzzCheck(
      WithoutTrailingLineEnds(fixture.fake.files.Bytes(hostName)) == WithoutTrailingLineEnds(data),
      "a load called whole did not save back its bytes");
  FuzzCheck(!fixture.fake.files.Exists(hostName + "~"), "a backup of a whole load");
}

}  // namespace

void FuzzLoadFile(std::string_view data) {
  // The first byte gives the most bytes a read of the file returns (0 for no limit); the rest is
  // the file.
  std::size_t readLimit = 1 << 16;
  if (!data.empty()) {
    if (data.front() != '\0') readLimit = static_cast<unsigned char>(data.front());
    data.remove_prefix(1);
  }
  ExpectWholeLoadsSavedBack(data, {}, readLimit);
  ExpectWholeLoadsSavedBack(data, unixTextFormat, readLimit);
  ExpectWholeLoadsSavedBack(data, {TextFormat::LineEnds::Cr, TextFormat::Encoding::Utf8},
                            readLimit);
  ExpectWholeLoadsSavedBack(data, {TextFormat::LineEnds::Lf, TextFormat::Encoding::Cp437},
                            readLimit);
  LoadFixture fixture;
  fixture.fake.files.textReadLimit = readLimit;
  const std::string hostName = HostFileName(fileName);
  fixture.fake.files.contents[hostName] = std::make_shared<std::string>(data);

  std::vector<std::string> lines = FormatLines(data);
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  if (lines.empty()) lines.emplace_back();
  const bool tooLong = lines.size() > static_cast<std::size_t>(maxLines);
  const EditorState before = fixture.state;
  try {
    LoadNamedFile(fixture.editor, fileName);
  } catch (const Error& error) {
    FuzzCheck(error.code == ErrorCode::OutOfMemory && tooLong,
              "a load refused with code " + std::to_string(static_cast<int>(error.code)));
    FuzzCheck(fixture.state == before && fixture.Records() == std::vector<std::string>{""},
              "a refused load changed the document");
    return;
  }
  FuzzCheck(!tooLong, "a file of more lines than a document holds was loaded");
  ExpectLoaded(fixture, lines);
  if (!SurvivesSaving(lines)) return;

  QuickSave(fixture.editor);
  std::string saved;
  for (const std::string& line : lines)
    saved += line + "\r\n";
  FuzzCheck(fixture.fake.files.Bytes(hostName) == saved, "the saved file");
  const std::vector<std::string> records = fixture.Records();
  const ParagraphMarks marks = fixture.marks;
  LoadNamedFile(fixture.editor, fileName);
  FuzzCheck(fixture.Records() == records, "the records loaded again");
  FuzzCheck(fixture.marks == marks, "the marks loaded again");
  ExpectLoaded(fixture, lines);
}
