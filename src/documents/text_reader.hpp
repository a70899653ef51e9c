// Reading a text file line by line in the editor's input format, through a buffer of fixed size.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "documents/load_report.hpp"
#include "documents/paragraph_guess.hpp"
#include "documents/text_format.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "platform/platform.hpp"

// The most characters of a text line kept in a format that keeps every character: more would make
// more lines than a document holds.
inline constexpr std::size_t longestTextLine = static_cast<std::size_t>(maxLines + 1) * textColumns;

// Whether the format keeps every character of a line: any format but the default, which cuts
// lines to 79 characters and takes out their first TAB, as the classic program did.
constexpr bool KeepsEveryCharacter(const TextFormat& format) {
  return format != TextFormat{};
}

constexpr std::size_t LineLimit(const TextFormat& format) {
  return KeepsEveryCharacter(format) ? longestTextLine : static_cast<std::size_t>(textColumns);
}

// With CR line ends, lines end at CR, with a LF right after it taken as part of the line end. Any
// other LF is an ordinary character, and so is a CR right after such a LF; the data ends at the
// file's end or at the first Ctrl-Z. With LF line ends, LF, CR LF and a lone CR each end a line
// and Ctrl-Z is a character. NUL bytes are dropped wherever they are. In the default format only
// the first textColumns characters of a line are kept, so a line of any length costs no more
// memory than a short one; in any other, a line is kept whole up to longestTextLine characters.
class TextLineReader {
 public:
  explicit TextLineReader(TextSource& source, TextFormat format = {})
      : source_(source), format_(format), limit_(LineLimit(format)) {}

  // The next line without its line end, cut to the format's limit; false once no data is left.
  bool NextLine(std::string& line);
  // What writing the lines read so far back would not give back: lines cut, bytes dropped,
  // stood in for or written in a plain form, line ends written otherwise. (TAB, FF and CR inside
  // lines are the caller's: DocumentLine removes them.)
  LoadReport Report() const;

 private:
  // Whether bytes are left in the buffer, reading more when it is used up.
  bool Fill();
  // The next byte that is not NUL, left in the buffer, or -1 at the end of the data.
  int PeekByte();
  // Appends as many of `count` bytes as the line has room for.
  void Keep(std::string& line, const char* bytes, std::size_t count);
  // Cuts the line to the limit.
  void Limit(std::string& line);
  // Ends the line: a character left open there is not whole.
  void EndLine(std::string& line);
  // The data ends at a Ctrl-Z just read.
  void EndAtCtrlZ();
  // Takes the LF that may follow the CR the last line ended at.
  void FinishLineEnd();

  TextSource& source_;
  TextFormat format_;
  std::size_t limit_;
  Utf8Decoder decoder_;
  LoadReport report_;
  // The line being read lost its end.
  bool lineCut_ = false;
  std::array<char, 16384> buffer_{};
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  bool ended_ = false;
  // The last line ended at a CR, whose LF may still follow.
  bool afterLineEnd_ = false;
};

// The document lines a text file gives. In the default format each text line is one, made by
// DocumentLine. In any other every character is kept: the first LF, FF and CR of a line still go,
// each TAB becomes blanks up to the next multiple of 8 columns, as a terminal shows it, and a line
// longer than 79 characters becomes several, broken where the wrap breaks a line while typing.
class DocumentLineReader {
 public:
  DocumentLineReader(TextSource& source, const TextFormat& format)
      : reader_(source, format), keepsAll_(KeepsEveryCharacter(format)) {}

  // The next document line; false once no data is left.
  bool Next(std::string& line);
  // How the line last given begins: whether it goes on with the text line of the one before it.
  LineStart Start() const { return start_; }
  // What saving the lines read so far would not give back.
  LoadReport Report() const;

 private:
  // Makes the text line read a document's text: every character kept.
  void KeepAll();
  // Gives the next document line of the text line.
  void TakePiece(std::string& line);

  TextLineReader reader_;
  bool keepsAll_;
  // What this reader changed of the lines it was given: removals, TABs, breaks.
  LoadReport changes_;
  LineStart start_ = LineStart::Fresh;
  // The text line being given, and where its part not given yet starts.
  std::string text_;
  std::size_t at_ = 0;
};

// A text line as the document holds it in the default format: its first 79 characters without the
// first TAB, then the first LF, the first FF and the first CR.
std::string DocumentLine(std::string line);
// Whether DocumentLine changes the line: it is too long, or holds a TAB, LF, FF or CR.
bool ChangedByDocumentLine(std::string_view line);
// Counts in `report` what DocumentLine would take out of the line.
void NoteRemovals(std::string_view line, LoadReport& report);
// Whether DocumentLine of the line, cut to 79 characters already, is empty.
bool IsEmptyDocumentLine(std::string_view line);
