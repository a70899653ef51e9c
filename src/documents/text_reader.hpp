// Reading a text file line by line in the editor's input format, through a buffer of fixed size.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "documents/load_report.hpp"
#include "documents/text_format.hpp"
#include "editor/editor_state.hpp"
#include "editor/text_files.hpp"
#include "platform/platform.hpp"

// With CR line ends, lines end at CR, with a LF right after it taken as part of the line end. Any
// other LF is an ordinary character, and so is a CR right after such a LF; the data ends at the
// file's end or at the first Ctrl-Z. With LF line ends, LF, CR LF and a lone CR each end a line
// and Ctrl-Z is a character. NUL bytes are dropped wherever they are. Only the first textColumns
// characters of a line are kept, so a line of any length costs no more memory than a short one.
class TextLineReader {
 public:
  explicit TextLineReader(TextSource& source, TextFormat format = {})
      : source_(source), format_(format) {}

  // The next line without its line end, cut to 79 characters; false once no data is left.
  bool NextLine(std::string& line);
  // What writing the lines read so far back would not give back: lines cut, bytes dropped or
  // stood in for, line ends written otherwise. (TAB, FF and CR inside lines are the caller's:
  // DocumentLine removes them.)
  const LoadReport& Report() const { return report_; }

 private:
  // Whether bytes are left in the buffer, reading more when it is used up.
  bool Fill();
  // The next byte that is not NUL, left in the buffer, or -1 at the end of the data.
  int PeekByte();
  // Appends as many of `count` bytes as the line has room for.
  void Keep(std::string& line, const char* bytes, std::size_t count);
  void KeepCode(std::string& line, char code);
  // Ends the line: a character left open there is not whole.
  void EndLine(std::string& line);
  // The data ends at a Ctrl-Z just read.
  void EndAtCtrlZ();

  TextSource& source_;
  TextFormat format_;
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

// A text line as the document holds it: its first 79 characters without the first TAB, then the
// first LF, the first FF and the first CR.
std::string DocumentLine(std::string line);
// Counts in `report` what DocumentLine would take out of the line.
void NoteRemovals(std::string_view line, LoadReport& report);
// Whether DocumentLine of the line, cut to 79 characters already, is empty.
bool IsEmptyDocumentLine(std::string_view line);
