// Word wrap, reflow and trimming of the document's stored lines.
#include "editor/word_wrap.hpp"

#include <cstdint>
#include <map>
#include <string_view>

#include "console/text.hpp"

namespace {

// The cursor column after a character was typed into column 79.
constexpr int typedPastEnd = 80;

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

std::int16_t Narrow(int value) {
  return static_cast<std::int16_t>(value);
}

// The document as the work file and the marks hold it: every change is written at once.
struct StoredLines {
  WorkFile& workFile;
  ParagraphMarks& marks;
};

std::string ReadLine(StoredLines& lines, int line) {
  return ReadRecord(lines.workFile, line);
}

void WriteLine(StoredLines& lines, int line, std::string_view text) {
  WriteRecord(lines.workFile, line, text);
}

void CutLine(StoredLines& lines, int line, std::string_view text) {
  WriteLine(lines, line, text);
}

std::int16_t MarkOf(const StoredLines& lines, int line) {
  return lines.marks[line];
}

// Copies the lines from the last one up to `line`, each with its mark, one record down; `line`
// is left empty with the mark it had.
void InsertEmptyLine(StoredLines& lines, EditorState& state, int line) {
  MoveRecords(lines.workFile, line, state.lineCount, MoveDirection::Down);
  for (int moved = state.lineCount; moved >= line; --moved)
    lines.marks.Set(moved + 1, lines.marks[moved]);
  state.lineCount = Narrow(state.lineCount + 1);
  WriteRecord(lines.workFile, line, {});
}

// The document as it would stand after a key that has written nothing yet. Lines up to
// `lastUnchanged` are as stored; lines the wrap has written are in `texts`; every other line of
// the document is a stored line `shift` records further up, and past the end lie empty lines
// with the marks the array still holds there.
struct PlannedLines {
  WorkFile& workFile;
  const ParagraphMarks& marks;
  const EditorState& state;
  int lastUnchanged = 0;
  int shift = 0;
  std::map<int, std::string> texts{};
  std::map<int, std::int16_t> pinnedMarks{};
  int firstLine = 0;
  std::string firstLineBefore;
  bool fits = true;
};

// The stored line that `line` would show, or 0 for a line past the end of the document.
int SourceLine(const PlannedLines& lines, int line) {
  if (line <= lines.lastUnchanged) return line;
  if (line <= lines.state.lineCount) return line - lines.shift;
  return 0;
}

std::string ReadLine(PlannedLines& lines, int line) {
  if (const auto found = lines.texts.find(line); found != lines.texts.end()) return found->second;
  const int source = SourceLine(lines, line);
  return source == 0 ? std::string{} : ReadRecord(lines.workFile, source);
}

std::int16_t MarkOf(const PlannedLines& lines, int line) {
  if (const auto found = lines.pinnedMarks.find(line); found != lines.pinnedMarks.end()) {
    return found->second;
  }
  const int source = SourceLine(lines, line);
  return lines.marks[source == 0 ? line : source];
}

void WriteLine(PlannedLines& lines, int line, std::string_view text) {
  // A written line keeps the mark it had, whatever the shift or the line count do afterwards.
  lines.pinnedMarks.try_emplace(line, MarkOf(lines, line));
  lines.texts[line] = std::string(text);
  if (Length(text) > maxRecordText || line > maxLines) lines.fits = false;
}

void CutLine(PlannedLines& lines, int line, std::string_view text) {
  if (line != lines.firstLine || text != lines.firstLineBefore) lines.fits = false;
  WriteLine(lines, line, text);
}

void InsertEmptyLine(PlannedLines& lines, EditorState& state, int line) {
  if (state.lineCount >= maxLines) lines.fits = false;
  lines.pinnedMarks.try_emplace(line, MarkOf(lines, line));
  lines.texts[line] = std::string{};
  ++lines.shift;
  state.lineCount = Narrow(state.lineCount + 1);
}

// The first position of a blank in `text`, or 0 when it has none.
int FirstBlank(std::string_view text) {
  return FindText(text, " ");
}

template <class Lines>
void Wrap(EditorState& state, Lines& lines) {
  std::string text = ReadLine(lines, state.cursorLine);
  if (Length(text) < wrapLength) return;
  int line = state.cursorLine;
  while (Length(text) >= wrapLength) {
    // Column 1 is never a break point, so a line whose only blank is there is cut like one
    // with none.
    int breakColumn = wrapLength;
    while (text[static_cast<std::size_t>(breakColumn - 1)] != ' ' && breakColumn != 1) {
      --breakColumn;
    }
    if (breakColumn == 1) {
      CutLine(lines, line, Substring(text, 1, cutLength));
      state.cursorColumn = Narrow(wrapLength);
      return;
    }

    std::string carried = text.substr(static_cast<std::size_t>(breakColumn));
    if (carried.find_first_not_of(' ') == std::string::npos) carried.clear();
    if (carried.empty() || carried.back() != ' ') carried.push_back(' ');

    if (state.cursorColumn == typedPastEnd && state.cursorLine == line) {
      state.cursorLine = Narrow(state.cursorLine + 1);
      state.windowRow = Narrow(state.windowRow + 1);
      state.cursorColumn = Narrow(Length(carried));
    }
    if (state.cursorColumn > breakColumn && state.cursorLine == line) {
      state.cursorColumn = Narrow(state.cursorColumn - breakColumn);
      state.cursorLine = Narrow(state.cursorLine + 1);
      state.windowRow = Narrow(state.windowRow + 1);
    }

    // The broken line keeps the blank it was broken at as its last character.
    WriteLine(lines, line, Substring(text, 1, breakColumn));

    ++line;
    // Carried text never runs into a paragraph's last line: it gets a line of its own in front.
    if (MarkOf(lines, line) == 1) InsertEmptyLine(lines, state, line);
    text = carried + ReadLine(lines, line);
    WriteLine(lines, line, text);
    if (line > state.lineCount) state.lineCount = Narrow(line);
  }
}

}  // namespace

void WrapForward(EditorState& state, WorkFile& workFile, ParagraphMarks& marks) {
  StoredLines lines{workFile, marks};
  Wrap(state, lines);
}

bool WrapFits(const EditorState& state, WorkFile& workFile, const ParagraphMarks& marks,
              const PendingLine& pending) {
  EditorState planned = state;
  PlannedLines lines{.workFile = workFile,
                     .marks = marks,
                     .state = planned,
                     .lastUnchanged = planned.cursorLine - 1,
                     .shift = pending.linesMovedDown,
                     .firstLine = planned.cursorLine,
                     .firstLineBefore = pending.before};
  lines.texts[planned.cursorLine] = pending.text;
  Wrap(planned, lines);
  const int linesDown = planned.cursorLine - state.cursorLine;
  return lines.fits && planned.lineCount <= maxLines && linesDown >= 0 && linesDown <= 1 &&
         planned.cursorColumn >= 1 && planned.cursorColumn <= wrapLength;
}

void ReflowUp(const EditorState& state, WorkFile& workFile, ParagraphMarks& marks) {
  if (state.cursorLine == state.lineCount) return;
  const int lineCount = state.lineCount;

  int line = state.cursorLine;
  std::string upper = ReadRecord(workFile, line);
  std::string lower = ReadRecord(workFile, line + 1);
  // A following line that starts with a blank has no first word to pull.
  int wordEnd = FirstBlank(lower);
  if (wordEnd == 1) wordEnd = 0;

  while (marks[line] != 1 && line != lineCount) {
    const int room = wrapLength - Length(upper);
    if (wordEnd != 0 && room > wordEnd) {
      upper += lower.substr(0, static_cast<std::size_t>(wordEnd));
      lower.erase(0, static_cast<std::size_t>(wordEnd));
      WriteRecord(workFile, line, upper);
      WriteRecord(workFile, line + 1, lower);
      // The same pair is looked at again: the next word may fit as well.
    } else if (wordEnd == 0 && !lower.empty() && Length(lower) < room) {
      WriteRecord(workFile, line, upper + lower);
      WriteRecord(workFile, line + 1, {});
      // The joined line's mark moves up with its text, and every line below it moves up by one;
      // the last line receives the empty line that follows the document.
      for (int moved = line; moved <= lineCount; ++moved)
        marks.Set(moved, marks[moved + 1]);
      MoveRecords(workFile, line + 2, lineCount + 1, MoveDirection::Up);
      ++line;
    } else {
      ++line;
    }
    upper = ReadRecord(workFile, line);
    lower = ReadRecord(workFile, line + 1);
    wordEnd = FirstBlank(lower);
    if (wordEnd == 1) wordEnd = 0;
  }

  // A cursor past the end of a paragraph's last line makes it run on, so that the next deletion
  // there pulls the following paragraph up.
  const std::string cursorText = ReadRecord(workFile, state.cursorLine);
  if (marks[state.cursorLine] == 1 && Length(cursorText) < state.cursorColumn) {
    marks.Set(state.cursorLine, 0);
  }
}

void TrimTrailingEmpty(EditorState& state, WorkFile& workFile) {
  int line = state.lineCount;
  std::string text = ReadRecord(workFile, line);
  while (text.empty() && state.cursorLine < line) {
    state.lineCount = Narrow(state.lineCount - 1);
    --line;
    text = ReadRecord(workFile, line);
  }
}
