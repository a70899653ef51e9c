// Handlers of the cursor and editing keys.
#include "editor/editing_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text.hpp"
#include "editor/word_wrap.hpp"
#include "platform/check.hpp"

namespace {

constexpr int tabWidth = 5;

// The characters of `text` from position `start` on; empty when it starts past the end.
std::string From(std::string_view text, int start) {
  return Substring(text, start, std::max(0, Length(text) - start + 1));
}

// Puts the cursor on `line`, the window following it as far as it must.
void MoveToLine(EditorState& state, int line) {
  state.windowRow = Narrow(std::clamp(state.windowRow + line - state.cursorLine, 1, windowRows));
  state.cursorLine = Narrow(line);
  state.topLine = Narrow(line - state.windowRow + 1);
  state.bottomLine = Narrow(state.topLine + windowRows - 1);
}

// Typed codes that a saved file does not give back to a load in some format: NUL is dropped, LF
// ends the line or is taken out, and so is FF, and Ctrl+Z ends the data.
bool SurvivesSaving(const ConsoleKey& key) {
  if (key.size() != 1) return false;
  constexpr std::string_view lost("\0\n\f\x1a", 4);
  return lost.find(key[0]) == std::string_view::npos;
}

void MoveLines(EditorState& state, int lines) {
  state.cursorLine = Narrow(state.cursorLine + lines);
  state.windowRow = Narrow(state.windowRow + lines);
}

void MovePage(EditorState& state, int lines) {
  state.topLine = Narrow(state.topLine + lines);
  state.bottomLine = Narrow(state.bottomLine + lines);
  state.cursorLine = Narrow(state.cursorLine + lines);
}

// Up and Down keep the column unless the new line ends before it.
void ClampToLine(EditorState& state, WorkFile& workFile) {
  const int length = Length(ReadRecord(workFile, state.cursorLine));
  if (length + 1 < state.cursorColumn)
    state.cursorColumn = Narrow(std::min(length + 1, textColumns));
}

// A full line that ends in the blank it was broken at.
bool EndsInTheLastColumnsBlank(std::string_view line) {
  return Length(line) == textColumns && line.back() == ' ';
}

bool HasAWord(std::string_view line) {
  return line.find_first_not_of(' ') != std::string_view::npos;
}

// A deletion that leaves a paragraph's last line without a word, below a line of the same
// paragraph, takes that line out: the line above ends the paragraph in its place and the cursor
// goes behind its text. Left in, the emptied line would be all that held the paragraph apart from
// the next, and a Del behind the line above takes it out as an empty line between paragraphs.
// Returns whether it took the line out.
bool TakeOutEmptiedLastLine(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                            std::string_view before) {
  const int line = state.cursorLine;
  if (line == 1 || marks[line - 1] == 1) return false;
  if (marks[line] != 1 && line != state.lineCount) return false;
  if (!HasAWord(before) || HasAWord(ReadRecord(workFile, line))) return false;
  TakeOutLine(workFile, marks, line, state.lineCount);
  MoveLines(state, -1);
  CursorEnd(state, workFile);
  return true;
}

}  // namespace

void PageUp(EditorState& state) {
  if (state.topLine > windowRows) MovePage(state, -windowRows);
}

void PageDown(EditorState& state) {
  // Paging stops while fewer than 20 lines lie below the window.
  if (state.lineCount - windowRows > state.bottomLine) MovePage(state, windowRows);
}

void CursorHome(EditorState& state) {
  state.cursorColumn = 1;
}

void CursorEnd(EditorState& state, WorkFile& workFile) {
  const std::string line = ReadRecord(workFile, state.cursorLine);
  // On a full line the cursor lands on the last character, not behind it. When that is the blank
  // the line was broken at, typing there goes behind it, as it does behind a shorter line.
  state.cursorColumn = Narrow(std::min(Length(line) + 1, textColumns));
  if (EndsInTheLastColumnsBlank(line)) state.typingPlace = TypingPlace::BehindTheLine;
}

void CursorLeft(EditorState& state, WorkFile& workFile) {
  state.cursorColumn = Narrow(state.cursorColumn - 1);
  if (state.cursorColumn == 0 && state.cursorLine != 1) {
    const int length = Length(ReadRecord(workFile, state.cursorLine - 1));
    state.cursorColumn = Narrow(std::min(length + 1, textColumns));
    MoveLines(state, -1);
  }
  if (state.cursorColumn == 0) state.cursorColumn = 1;
}

void CursorRight(EditorState& state, WorkFile& workFile) {
  const int length = Length(ReadRecord(workFile, state.cursorLine));
  if (length >= state.cursorColumn) {
    if (state.cursorLine != state.lineCount) {
      state.cursorColumn = Narrow(state.cursorColumn + 1);
      if (state.cursorColumn == textColumns + 1) {
        state.cursorColumn = 1;
        MoveLines(state, 1);
      }
    } else if (state.cursorColumn != textColumns) {
      state.cursorColumn = Narrow(state.cursorColumn + 1);
    }
    return;
  }
  // Past the end of a line the cursor goes on to the start of the next, but not past the last.
  if (state.cursorLine < state.lineCount) {
    state.cursorColumn = 1;
    MoveLines(state, 1);
  }
}

void CursorUp(EditorState& state, WorkFile& workFile) {
  if (state.cursorLine == 1) return;
  MoveLines(state, -1);
  ClampToLine(state, workFile);
}

void CursorDown(EditorState& state, WorkFile& workFile) {
  if (state.cursorLine >= state.lineCount) return;
  MoveLines(state, 1);
  ClampToLine(state, workFile);
}

void WordLeft(EditorState& state, WorkFile& workFile) {
  int line = state.cursorLine;
  std::string text = ReadRecord(workFile, line);
  std::size_t at = std::min(static_cast<std::size_t>(state.cursorColumn - 1), text.size());
  // Back over what is no word, line ends too, then to the start of the word reached.
  for (;;) {
    while (at > 0 && !IsWordCharacter(text[at - 1]))
      --at;
    if (at > 0) break;
    if (line == 1) {
      MoveToLine(state, 1);
      state.cursorColumn = 1;
      return;
    }
    --line;
    text = ReadRecord(workFile, line);
    at = text.size();
  }
  while (at > 0 && IsWordCharacter(text[at - 1]))
    --at;
  MoveToLine(state, line);
  state.cursorColumn = Narrow(static_cast<int>(at) + 1);
}

void WordRight(EditorState& state, WorkFile& workFile) {
  int line = state.cursorLine;
  std::string text = ReadRecord(workFile, line);
  auto at = static_cast<std::size_t>(state.cursorColumn - 1);
  // Out of the word the cursor is in, which a line end ends, then over what is no word.
  while (at < text.size() && IsWordCharacter(text[at]))
    ++at;
  for (;;) {
    while (at < text.size() && !IsWordCharacter(text[at]))
      ++at;
    if (at < text.size()) break;
    if (line >= state.lineCount) {
      // No word follows: to the end of the document.
      MoveToLine(state, state.lineCount);
      CursorEnd(state, workFile);
      return;
    }
    ++line;
    text = ReadRecord(workFile, line);
    at = 0;
  }
  MoveToLine(state, line);
  state.cursorColumn = Narrow(static_cast<int>(at) + 1);
}

void TabRight(EditorState& state) {
  if (state.cursorColumn <= textColumns - tabWidth) {
    state.cursorColumn = Narrow(state.cursorColumn + tabWidth);
  }
}

void SwitchInsertMode(EditorState& state) {
  state.insertMode = state.insertMode == 0 ? 1 : 0;
}

void DeleteLeft(EditorState& state, WorkFile& workFile, ParagraphMarks& marks) {
  // At column 1 nothing is removed and the line is not joined to the one above; only the reflow
  // runs.
  bool tookOut = false;
  if (state.cursorColumn > 1) {
    const std::string line = ReadDocumentRecord(workFile, state.cursorLine);
    const std::string shortened =
        Substring(line, 1, state.cursorColumn - 2) + From(line, state.cursorColumn);
    state.cursorColumn = Narrow(state.cursorColumn - 1);
    WriteRecord(workFile, state.cursorLine, shortened);
    tookOut = TakeOutEmptiedLastLine(state, workFile, marks, line);
  }
  if (!tookOut) ReflowUp(state, workFile, marks, DeletionKey::Backspace);
  TrimTrailingEmpty(state, workFile);
}

void DeleteUnder(EditorState& state, WorkFile& workFile, ParagraphMarks& marks) {
  const std::string line = ReadDocumentRecord(workFile, state.cursorLine);
  WriteRecord(workFile, state.cursorLine,
              Substring(line, 1, state.cursorColumn - 1) + From(line, state.cursorColumn + 1));
  // Only a Del pressed behind the text acts on the line's end; one that takes the line's last
  // character keeps it.
  if (!TakeOutEmptiedLastLine(state, workFile, marks, line))
    ReflowUp(
        state, workFile, marks,
        Length(line) < state.cursorColumn ? DeletionKey::DeleteBehindTheText : DeletionKey::Delete);
  TrimTrailingEmpty(state, workFile);
}

bool SplitLine(EditorState& state, WorkFile& workFile, ParagraphMarks& marks) {
  if (state.lineCount >= maxLines) return false;
  // Moving the lines below leaves the cursor's line where it is, so it can be read first and the
  // wrap of its tail checked before anything is written.
  const std::string line = ReadDocumentRecord(workFile, state.cursorLine);
  const std::string head = Substring(line, 1, state.cursorColumn - 1);
  const std::string tail = From(line, state.cursorColumn);

  EditorState split = state;
  split.lineCount = Narrow(split.lineCount + 1);
  MoveLines(split, 1);
  split.cursorColumn = 1;
  const int headLine = state.cursorLine;
  const auto makeRoom = [&] {
    const int last = state.lineCount;
    state.lineCount = Narrow(last + 1);
    MoveRecords(workFile, headLine + 1, last, MoveDirection::Down);
    marks.Shift(headLine + 1, last, 1);
    // The tail ends the way the split line ended; the head now ends a paragraph.
    marks.Set(headLine + 1, marks[headLine]);
    marks.Set(headLine, 1);
  };
  if (!WrapForward(state, workFile, marks, split, {.text = tail, .linesMovedDown = 1}, makeRoom))
    return false;
  // The tail is written before the head gives it up.
  WriteRecord(workFile, headLine, head);
  // The new line takes up the rest of its paragraph, as after a deletion; like Backspace, this
  // clears no paragraph end.
  ReflowUp(state, workFile, marks, DeletionKey::Backspace);
  TrimTrailingEmpty(state, workFile);
  return true;
}

bool TypeKey(EditorState& state, WorkFile& workFile, ParagraphMarks& marks, const ConsoleKey& key) {
  Check(!key.empty(), "typing an empty key");
  if (!SurvivesSaving(key)) return false;
  // A change is written only over a line the file still holds as the editor left it.
  const std::string before = ReadDocumentRecord(workFile, state.cursorLine);
  const bool behindTheLine = state.typingPlace == TypingPlace::BehindTheLine &&
                             state.cursorColumn == textColumns && EndsInTheLastColumnsBlank(before);
  const bool behindCarriedText =
      state.typingPlace == TypingPlace::BehindCarriedText && state.cursorColumn <= Length(before);
  // Behind the blank that ends a full line is the column past the last one.
  const int column = behindTheLine ? textColumns + 1 : state.cursorColumn;
  std::string line = before;
  // Typing past the end first fills the gap up to and including the cursor's column with blanks.
  if (Length(line) < column) line.append(static_cast<std::size_t>(column - Length(line)), ' ');
  // Every key typed is one character: SurvivesSaving refused the others.
  if (state.insertMode == 0 && !behindCarriedText) {
    Overwrite(line, column, 1, key);
  } else {
    line.insert(static_cast<std::size_t>(column - 1), key);
  }

  EditorState typed = state;
  // Behind a full line the cursor goes down behind the key; a blank goes down under it, as one
  // typed into column 79 does.
  typed.cursorColumn = Narrow(behindTheLine && key == " " ? textColumns + 1 : column + 1);
  // Typing behind the text goes on behind it when the wrap carries it into the next line.
  const bool typedBehindTheText = behindCarriedText || Length(before) < column;
  typed.typingPlace =
      typedBehindTheText ? TypingPlace::BehindCarriedText : TypingPlace::AtTheCursor;
  const int keyLine = state.cursorLine;
  if (!WrapForward(state, workFile, marks, typed, {.text = line})) return false;
  // Without a wrap that carried it down, the cursor stays behind carried text only where it was.
  if (state.cursorLine == keyLine && !behindCarriedText)
    state.typingPlace = TypingPlace::AtTheCursor;
  return true;
}
