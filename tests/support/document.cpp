/*
 * Converts drawings into documents and documents back into drawings. The constructor that takes a
 * Picture has Parse take each line apart, then Load stores the texts and marks and Place sets the
 * cursor and window. Press sends a key to the editor's own handlers on that state, and Shown reads
 * the records back through Draw, so the result can be compared with an expected Picture. Drawings
 * without exactly one cursor in the document throw std::invalid_argument.
 */
#include "support/document.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>

#include "app/dispatch.hpp"
#include "editor/document_start.hpp"
#include "editor/editing_keys.hpp"

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// One marked line taken apart.
struct DrawnLine {
  std::string text;
  bool endsParagraph = false;
  // The cursor's column, or 0 when the cursor is on another line.
  int cursorColumn = 0;
};

// The paragraph mark comes off first because it stands last, even behind the cursor. "ab··|¶"
// gives the text "ab", cursor column 2 + 2 + 1 = 5 and a paragraph end.
DrawnLine Parse(std::string_view marked) {
  DrawnLine line;
  if (EndsWith(marked, paragraphEndMark)) {
    line.endsParagraph = true;
    marked.remove_suffix(paragraphEndMark.size());
  }
  const std::size_t cursor = marked.find(cursorMark);
  if (cursor == std::string_view::npos) {
    line.text = marked;
  } else {
    std::string_view before = marked.substr(0, cursor);
    const std::string_view after = marked.substr(cursor + cursorMark.size());
    int pastEnd = 0;
    // Each filler counts as one column although it takes more than one byte in UTF-8.
    while (EndsWith(before, pastEndMark)) {
      before.remove_suffix(pastEndMark.size());
      ++pastEnd;
    }
    // Fillers mean that the text has ended, so text behind such a cursor would contradict them.
    if (pastEnd > 0 && !after.empty()) {
      throw std::invalid_argument("text behind a cursor past the end: " + std::string(marked));
    }
    if (after.find(cursorMark) != std::string_view::npos) {
      throw std::invalid_argument("two cursors in " + std::string(marked));
    }
    line.text = std::string(before) + std::string(after);
    line.cursorColumn = static_cast<int>(before.size()) + pastEnd + 1;
  }
  // The loop above took off the fillers directly in front of the cursor; one that is left, as in
  // "ab·" or "a·b|", has no column to stand for.
  if (line.text.find(pastEndMark) != std::string::npos) {
    throw std::invalid_argument("a past-the-end mark away from the cursor: " + std::string(marked));
  }
  return line;
}

}  // namespace

void PrintTo(const Picture& picture, std::ostream* out) {
  *out << "top " << picture.top << (picture.insert ? ", Insert" : ", Overstrike");
  if (!picture.unevenWindow.empty()) *out << ", " << picture.unevenWindow;
  for (const std::string& line : picture.lines)
    *out << "\n    " << testing::PrintToString(line);
  *out << "\n";
}

// The inverse of Parse for one line: "ab" gives "ab|" for column 3 and "ab··|" for column 5.
// Columns count from 1.
std::string CursorAt(std::string_view text, int column) {
  const auto at = static_cast<std::size_t>(column - 1);
  if (at <= text.size()) {
    return std::string(text.substr(0, at)) + std::string(cursorMark) + std::string(text.substr(at));
  }
  std::string marked(text);
  for (std::size_t gap = text.size(); gap < at; ++gap)
    marked += pastEndMark;
  return marked + std::string(cursorMark);
}

Picture Repeated(int count, std::string_view text, int line, std::string marked) {
  std::vector<std::string> lines(static_cast<std::size_t>(count), std::string(text));
  // `line` counts from 1; at() throws when it lies outside the `count` lines.
  lines.at(static_cast<std::size_t>(line - 1)) = std::move(marked);
  return Picture(std::move(lines));
}

Document::Document() {
  CreateParagraphMarks(marks);
  StartDocument(state, marks, workFile, FreshDocument::Empty);
}

// Delegating first sets up the marks and the work file that Load then writes to.
Document::Document(const Picture& picture) : Document() {
  std::vector<std::string> lines;
  std::vector<int> lineMarks;
  int cursorLine = 0;
  int cursorColumn = 0;
  bool pastTheEnd = false;
  for (const std::string& marked : picture.lines) {
    // From here on entries add to `lineMarks` alone, which so grows longer than `lines` and sets
    // marks past the document's end.
    if (marked == endOfDocument) {
      pastTheEnd = true;
      continue;
    }
    const DrawnLine line = Parse(marked);
    if (line.cursorColumn != 0) {
      if (cursorLine != 0 || pastTheEnd) {
        throw std::invalid_argument("a drawing needs one cursor in the document");
      }
      cursorLine = static_cast<int>(lines.size()) + 1;
      cursorColumn = line.cursorColumn;
    }
    if (pastTheEnd && !line.text.empty()) {
      throw std::invalid_argument("text past the end of the document: " + marked);
    }
    if (!pastTheEnd) lines.push_back(line.text);
    lineMarks.push_back(line.endsParagraph ? 1 : 0);
  }
  if (cursorLine == 0) throw std::invalid_argument("a drawing needs one cursor in the document");
  Load(lines, lineMarks);
  Place(cursorLine, cursorColumn, picture.top);
  state.insertMode = picture.insert ? 1 : 0;
}

void Document::Load(const std::vector<std::string>& lines, const std::vector<int>& lineMarks,
                    int first) {
  for (std::size_t at = 0; at < lines.size(); ++at)
    WriteRecord(workFile, first + static_cast<int>(at), lines[at]);
  // The array has no entries past the last line it can hold.
  for (std::size_t at = 0; at < lineMarks.size() && first + static_cast<int>(at) <= maxLines; ++at)
    marks.Set(first + static_cast<int>(at), Narrow(lineMarks[at]));
  state.lineCount = Narrow(std::max(1, first - 1 + static_cast<int>(lines.size())));
}

void Document::Place(int line, int column, int top) {
  state.cursorLine = Narrow(line);
  state.cursorColumn = Narrow(column);
  state.topLine = Narrow(top);
  state.windowRow = Narrow(line - top + 1);
  state.bottomLine = Narrow(top + windowRows - 1);
}

// The window is adjusted after a refused key too.
bool Document::Press(const ConsoleKey& key) {
  const bool done = PressEditingKey(state, workFile, marks, key);
  AdjustWindow(state.topLine, state.bottomLine, state.windowRow);
  return done;
}

bool Document::PressKeys(std::string_view script) {
  bool allDone = true;
  for (const ScriptEvent& event : ParseKeyScript(script)) {
    // Press stands in front of && so that the keys after a refused one are still pressed. Idle and
    // hangup events are skipped.
    if (const auto* key = std::get_if<ConsoleKey>(&event)) allDone = Press(*key) && allDone;
  }
  return allDone;
}

Picture Document::Shown() {
  return Draw(Lines(), marks, state);
}

std::vector<std::string> Document::Lines(int first) {
  std::vector<std::string> lines;
  for (int line = first; line <= state.lineCount; ++line)
    lines.push_back(ReadRecord(workFile, line));
  return lines;
}

std::vector<int> Document::Marks(int count, int first) const {
  std::vector<int> result;
  for (int line = first; line < first + count; ++line)
    result.push_back(marks[line]);
  return result;
}

Picture Draw(const std::vector<std::string>& lines, const ParagraphMarks& marks,
             const EditorState& state) {
  Picture picture;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const int line = static_cast<int>(at) + 1;
    std::string marked = lines[at];
    // The cursor goes in before the paragraph mark, which Parse expects last: "ab|¶".
    if (line == state.cursorLine && state.cursorColumn >= 1)
      marked = CursorAt(marked, state.cursorColumn);
    if (marks[line] == 1) marked += paragraphEndMark;
    picture.lines.push_back(std::move(marked));
  }
  // The extra line keeps a stray cursor from going unnoticed, since no line above shows it.
  if (state.cursorLine < 1 || state.cursorLine > static_cast<int>(lines.size()) ||
      state.cursorColumn < 1) {
    picture.lines.push_back("cursor outside the document at line " +
                            std::to_string(state.cursorLine) + " column " +
                            std::to_string(state.cursorColumn));
  }
  picture.top = state.topLine;
  picture.insert = state.insertMode == 1;
  if (state.windowRow != state.cursorLine - state.topLine + 1 ||
      state.bottomLine != state.topLine + windowRows - 1) {
    picture.unevenWindow = "window row " + std::to_string(state.windowRow) + ", bottom line " +
                           std::to_string(state.bottomLine);
  }
  return picture;
}
