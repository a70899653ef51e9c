// Word wrap, reflow and trimming of the document's stored lines.
#include "editor/word_wrap.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "console/text.hpp"
#include "platform/error.hpp"

namespace {

// The cursor column after a character was typed into the last text column.
constexpr int typedPastEnd = textColumns + 1;

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

std::int16_t Narrow(int value) {
  return static_cast<std::int16_t>(value);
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
  std::vector<WrapStep> steps{};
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
  lines.steps.push_back({.line = line, .text = std::string(text)});
  if (Length(text) > maxRecordText || line > maxLines) lines.fits = false;
}

void CutLine(PlannedLines& lines, int line, std::string_view text) {
  if (line != lines.firstLine || text != lines.firstLineBefore) lines.fits = false;
  WriteLine(lines, line, text);
}

void InsertEmptyLine(PlannedLines& lines, EditorState& state, int line) {
  if (state.lineCount >= maxLines) lines.fits = false;
  lines.pinnedMarks.try_emplace(line, MarkOf(lines, line));
  lines.steps.push_back({.insertsLine = true, .line = line, .lastLine = state.lineCount});
  lines.steps.push_back({.line = line});
  lines.texts[line] = std::string{};
  ++lines.shift;
  state.lineCount = Narrow(state.lineCount + 1);
}

// The first position of a blank in `text`, or 0 when it has none.
int FirstBlank(std::string_view text) {
  return FindText(text, " ");
}

void Wrap(EditorState& state, PlannedLines& lines) {
  std::string text = ReadLine(lines, state.cursorLine);
  if (Length(text) < textColumns) return;
  int line = state.cursorLine;
  while (Length(text) >= textColumns) {
    // Column 1 is never a break point, so a line whose only blank is there is cut like one
    // with none.
    int breakColumn = textColumns;
    while (text[static_cast<std::size_t>(breakColumn - 1)] != ' ' && breakColumn != 1) {
      --breakColumn;
    }
    if (breakColumn == 1) {
      CutLine(lines, line, Substring(text, 1, cutLength));
      state.cursorColumn = Narrow(textColumns);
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

// The plan of the wrap after the pending change; the change itself is written only when `write`
// is set.
WrapPlan Plan(const EditorState& state, WorkFile& workFile, const ParagraphMarks& marks,
              const PendingLine& pending, bool write) {
  WrapPlan plan{.state = state};
  PlannedLines lines{.workFile = workFile,
                     .marks = marks,
                     .state = plan.state,
                     .lastUnchanged = state.cursorLine - 1,
                     .shift = pending.linesMovedDown,
                     .firstLine = state.cursorLine,
                     .firstLineBefore = pending.before};
  lines.texts[state.cursorLine] = pending.text;
  if (write) lines.steps.push_back({.line = state.cursorLine, .text = pending.text});
  Wrap(plan.state, lines);
  plan.steps = std::move(lines.steps);
  const int linesDown = plan.state.cursorLine - state.cursorLine;
  plan.fits = lines.fits && plan.state.lineCount <= maxLines && linesDown >= 0 && linesDown <= 1 &&
              plan.state.cursorColumn >= 1 && plan.state.cursorColumn <= textColumns;
  return plan;
}

}  // namespace

WrapPlan PlanWrap(const EditorState& state, WorkFile& workFile, const ParagraphMarks& marks,
                  const PendingLine& pending) {
  return Plan(state, workFile, marks, pending, true);
}

void ApplyWrap(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
               const WrapPlan& plan) {
  for (const WrapStep& step : plan.steps) {
    if (Length(step.text) > maxRecordText) Raise(ErrorCode::BadRecordLength);
  }
  // The document grows before each move, so a move that fails half-way leaves a line twice
  // rather than the last line outside the document.
  for (const WrapStep& step : plan.steps) {
    if (!step.insertsLine) continue;
    for (int moved = step.lastLine; moved >= step.line; --moved)
      marks.Set(moved + 1, marks[moved]);
    state.lineCount = Narrow(std::max<int>(state.lineCount, step.lastLine + 1));
    MoveRecords(workFile, step.line, step.lastLine, MoveDirection::Down);
  }
  state.lineCount = std::max(state.lineCount, plan.state.lineCount);

  // Every line holds what it carries on before the line above gives it up. A line is written
  // each time the wrap would write it, so that the bytes past its length stay as they were, but
  // never longer than 79 characters: that text is there only until the line is broken again.
  std::vector<const WrapStep*> writes;
  for (const WrapStep& step : plan.steps) {
    if (!step.insertsLine) writes.push_back(&step);
  }
  std::stable_sort(writes.begin(), writes.end(),
                   [](const WrapStep* a, const WrapStep* b) { return a->line > b->line; });
  for (std::size_t at = 0; at < writes.size(); ++at) {
    const WrapStep& step = *writes[at];
    const bool last = at + 1 == writes.size() || writes[at + 1]->line != step.line;
    if (!last && Length(step.text) > textColumns) continue;
    WriteRecord(workFile, step.line, step.text);
  }

  state.cursorLine = plan.state.cursorLine;
  state.cursorColumn = plan.state.cursorColumn;
  state.windowRow = plan.state.windowRow;
}

void WrapForward(EditorState& state, WorkFile& workFile, ParagraphMarks& marks) {
  const std::string line = ReadRecord(workFile, state.cursorLine);
  if (Length(line) < textColumns) return;
  ApplyWrap(state, workFile, marks,
            Plan(state, workFile, marks, {.text = line, .before = line}, false));
}

bool WrapFits(const EditorState& state, WorkFile& workFile, const ParagraphMarks& marks,
              const PendingLine& pending) {
  return PlanWrap(state, workFile, marks, pending).fits;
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
    const int room = textColumns - Length(upper);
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
