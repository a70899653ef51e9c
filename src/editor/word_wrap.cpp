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

// Whether the key's line, as the key leaves it, is stored already (the key wrote it before the
// wrap) or is to be written by the plan, first of its steps.
enum class KeyLine { Stored, ToWrite };

// The document as the key and the wrap would leave it, worked out before anything is written,
// and the steps that would write it. From top to bottom it is made of
//   - the lines above the key's line, up to `lastUnchanged_`, as they are stored;
//   - the lines the plan has written, one unbroken run from the key's line down, each with the
//     text and the mark it has in the plan;
//   - every other line of the document: the stored line `shift_` records higher, since Enter's
//     move and each line the wrap inserts push all of them one record down;
//   - past the end of the document, empty lines with the marks the array still holds there.
// A single shift is right for every line below the run only because the run is unbroken and
// every inserted line ends it, which InsertEmptyLine checks.
class PlannedDocument {
 public:
  PlannedDocument(WorkFile& workFile, const ParagraphMarks& marks, EditorState& state,
                  const PendingLine& pending, KeyLine keyLine)
      : workFile_(workFile),
        marks_(marks),
        state_(state),
        lastUnchanged_(state.cursorLine - 1),
        shift_(pending.linesMovedDown) {
    written_[state.cursorLine] = {.text = pending.text, .mark = UnwrittenMark(state.cursorLine)};
    if (keyLine == KeyLine::ToWrite) {
      steps_.push_back({.line = state.cursorLine, .text = pending.text});
    }
  }

  std::string Text(int line) const {
    if (const auto found = written_.find(line); found != written_.end()) return found->second.text;
    const int stored = StoredLine(line);
    return stored == 0 ? std::string{} : ReadRecord(workFile_, stored);
  }

  std::int16_t Mark(int line) const {
    if (const auto found = written_.find(line); found != written_.end()) return found->second.mark;
    return UnwrittenMark(line);
  }

  // Gives `line` a new text; a line written past the end of the document becomes its last. The
  // line keeps the mark it had, whatever the shift or the line count do afterwards.
  void Write(int line, std::string_view text) {
    const std::int16_t mark = Mark(line);
    written_[line] = {.text = std::string(text), .mark = mark};
    steps_.push_back({.line = line, .text = std::string(text)});
    if (line > maxLines) fits_ = false;
    if (line > state_.lineCount) state_.lineCount = Narrow(line);
  }

  // Puts an empty line in at `line`, the line below the written run, moving it and every line
  // below one record down.
  void InsertEmptyLine(int line) {
    const int lastWritten = written_.rbegin()->first;
    if (lastWritten != line - 1 ||
        static_cast<int>(written_.size()) != lastWritten - lastUnchanged_) {
      // The shift would no longer tell where the lines below are stored.
      Raise(ErrorCode::IllegalFunctionCall);
    }
    if (state_.lineCount >= maxLines) fits_ = false;
    // The empty line takes over the mark of the line it pushes down, which keeps its own.
    written_[line] = {.text = {}, .mark = Mark(line)};
    steps_.push_back(
        {.kind = WrapStep::Kind::InsertLine, .line = line, .lastLine = state_.lineCount});
    steps_.push_back({.line = line});
    ++shift_;
    state_.lineCount = Narrow(state_.lineCount + 1);
  }

  // Gives a line the plan has written, or just inserted, a new mark.
  void SetMark(int line, std::int16_t mark) {
    written_.at(line).mark = mark;
    steps_.push_back({.kind = WrapStep::Kind::SetMark, .line = line, .mark = mark});
  }

  int LineCount() const { return state_.lineCount; }
  bool Fits() const { return fits_; }
  std::vector<WrapStep> TakeSteps() { return std::move(steps_); }

 private:
  struct Line {
    std::string text;
    std::int16_t mark = 0;
  };

  // The stored line that an unwritten `line` shows, or 0 for a line past the end.
  int StoredLine(int line) const {
    if (line <= lastUnchanged_) return line;
    if (line <= state_.lineCount) return line - shift_;
    return 0;
  }

  std::int16_t UnwrittenMark(int line) const {
    const int stored = StoredLine(line);
    return marks_[stored == 0 ? line : stored];
  }

  WorkFile& workFile_;
  const ParagraphMarks& marks_;
  // The plan's cursor and line count, which the wrap changes as it goes.
  EditorState& state_;
  const int lastUnchanged_;
  int shift_;
  std::map<int, Line> written_;
  std::vector<WrapStep> steps_;
  bool fits_ = true;
};

// The column a line of 79 or more characters is broken after: its last blank up to column 79.
// Column 1 is never a break point, so a line whose only blank is there gives 1, like one with
// none, and is broken inside its word instead.
int BreakColumn(std::string_view text) {
  int column = textColumns;
  while (text[static_cast<std::size_t>(column - 1)] != ' ' && column != 1)
    --column;
  return column;
}

// What a line broken after `breakColumn` carries into the next: the rest of it, or nothing when
// the rest is blanks only.
std::string CarriedText(std::string_view text, int breakColumn) {
  std::string carried(text.substr(static_cast<std::size_t>(breakColumn)));
  if (carried.find_first_not_of(' ') == std::string::npos) return {};
  return carried;
}

// The cursor follows its character when `line` is broken: a cursor right of the break, one just
// behind a character typed into column 79 too, goes down with the text. Returns whether it did.
bool FollowCursor(EditorState& state, int line, int breakColumn) {
  if (state.cursorLine != line || state.cursorColumn <= breakColumn) return false;
  state.cursorColumn = Narrow(state.cursorColumn - breakColumn);
  state.cursorLine = Narrow(state.cursorLine + 1);
  state.windowRow = Narrow(state.windowRow + 1);
  return true;
}

// Breaks the cursor's line and every line the carried text overflows, top to bottom.
void Wrap(EditorState& state, PlannedDocument& document) {
  int line = state.cursorLine;
  std::string text = document.Text(line);
  while (Length(text) >= textColumns) {
    // A word longer than a line is broken behind column 78 and goes on in the next line.
    const int lastBlank = BreakColumn(text);
    const bool splitsAWord = lastBlank == 1;
    const int breakColumn = splitsAWord ? cutLength : lastBlank;
    // A line that ran on inside a word hands the rest of that word on.
    const bool endedInsideAWord = document.Mark(line) == insideAWord;
    std::string carried = CarriedText(text, breakColumn);
    if (carried.empty()) {
      // Blanks past the break are never carried, or each overflow would push one more blank in
      // front of the next word; only a blank just typed into the last column goes down, and the
      // cursor with it.
      if (state.cursorColumn != typedPastEnd || state.cursorLine != line) {
        document.Write(line, Substring(text, 1, breakColumn));
        return;
      }
      carried.push_back(' ');
    }
    const bool cursorCameDown = FollowCursor(state, line, breakColumn);
    // The broken line keeps the blank it was broken at as its last character.
    document.Write(line, Substring(text, 1, breakColumn));

    ++line;
    std::string below;
    if (document.Mark(line - 1) == 1) {
      // The paragraph's last line broke: the carried text becomes its new last line, so that the
      // next paragraph neither receives it nor loses its first line's end.
      document.InsertEmptyLine(line);
      document.SetMark(line, 1);
      document.SetMark(line - 1, 0);
    } else {
      below = document.Text(line);
      if (below.empty() && line <= document.LineCount()) {
        // An empty line between paragraphs stays one: the text goes in front of it, still soft.
        document.InsertEmptyLine(line);
        document.SetMark(line, 0);
      }
    }
    if (splitsAWord) {
      document.SetMark(line - 1, insideAWord);
    } else if (endedInsideAWord) {
      document.SetMark(line - 1, 0);
    }
    // The carried text ends in a blank, unless the line it goes in front of begins with one or
    // goes on with the rest of its word.
    const bool restOfTheWord = endedInsideAWord && !below.empty();
    if (carried.back() != ' ' && !below.starts_with(' ') && !restOfTheWord) carried.push_back(' ');
    // Typing behind the text goes on behind it, in front of what the line below held, until a key
    // other than a typed one; on a line of its own it goes on at the cursor as anywhere.
    if (cursorCameDown && (state.typingPlace != TypingPlace::BehindCarriedText || below.empty()))
      state.typingPlace = TypingPlace::AtTheCursor;
    text = carried + below;
    document.Write(line, text);
  }
}

// A line's text must fit a record only as it is written: on the way, a receiving line holds its
// carried text in front of its own, which may be longer, only until the wrap breaks it again at
// its next step, and that text is never written.
bool EveryWriteFitsARecord(const std::vector<WrapStep>& steps) {
  const WrapStep* longText = nullptr;
  for (const WrapStep& step : steps) {
    if (step.kind != WrapStep::Kind::WriteLine) continue;
    if (longText != nullptr && step.line != longText->line) return false;
    longText = Length(step.text) > maxRecordText ? &step : nullptr;
  }
  return longText == nullptr;
}

// The plan of the wrap after the pending change.
WrapPlan Plan(const EditorState& state, WorkFile& workFile, const ParagraphMarks& marks,
              const PendingLine& pending, KeyLine keyLine) {
  WrapPlan plan{.state = state};
  PlannedDocument document(workFile, marks, plan.state, pending, keyLine);
  Wrap(plan.state, document);
  plan.steps = document.TakeSteps();
  const int linesDown = plan.state.cursorLine - state.cursorLine;
  plan.fits = document.Fits() && EveryWriteFitsARecord(plan.steps) &&
              plan.state.lineCount <= maxLines && linesDown >= 0 && linesDown <= 1 &&
              plan.state.cursorColumn >= 1 && plan.state.cursorColumn <= textColumns;
  return plan;
}

// The first position of a blank in `text`, or 0 when it has none.
int FirstBlank(std::string_view text) {
  return FindText(text, " ");
}

void CheckRecordLengths(const WrapPlan& plan) {
  // A plan that fits was checked as it was made.
  if (!plan.fits && !EveryWriteFitsARecord(plan.steps)) Raise(ErrorCode::BadRecordLength);
}

// Inserts the plan's lines and sets its marks, in the plan's order, before any text is written.
// The document grows before each move, so a move that fails half-way leaves a line twice rather
// than the last line outside the document.
void InsertLines(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                 const WrapPlan& plan) {
  for (const WrapStep& step : plan.steps) {
    if (step.kind == WrapStep::Kind::SetMark) {
      marks.Set(step.line, step.mark);
      continue;
    }
    if (step.kind != WrapStep::Kind::InsertLine) continue;
    marks.Shift(step.line, step.lastLine, 1);
    state.lineCount = Narrow(std::max<int>(state.lineCount, step.lastLine + 1));
    MoveRecords(workFile, step.line, step.lastLine, MoveDirection::Down);
  }
  state.lineCount = std::max(state.lineCount, plan.state.lineCount);
}

// Every line holds what it carries on before the line above gives it up. A line is written each
// time the wrap would write it, so that the bytes past its length stay as they were, but never
// longer than 79 characters: that text is there only until the line is broken again.
void WriteLinesBottomUp(WorkFile& workFile, const WrapPlan& plan) {
  std::vector<const WrapStep*> writes;
  for (const WrapStep& step : plan.steps) {
    if (step.kind == WrapStep::Kind::WriteLine) writes.push_back(&step);
  }
  std::stable_sort(writes.begin(), writes.end(),
                   [](const WrapStep* a, const WrapStep* b) { return a->line > b->line; });
  for (std::size_t at = 0; at < writes.size(); ++at) {
    const WrapStep& step = *writes[at];
    const bool lastOfItsLine = at + 1 == writes.size() || writes[at + 1]->line != step.line;
    if (!lastOfItsLine && Length(step.text) > textColumns) continue;
    WriteRecord(workFile, step.line, step.text);
  }
}

void ApplyWrap(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
               const WrapPlan& plan) {
  CheckRecordLengths(plan);
  InsertLines(state, workFile, marks, plan);
  WriteLinesBottomUp(workFile, plan);
  state.cursorLine = plan.state.cursorLine;
  state.cursorColumn = plan.state.cursorColumn;
  state.windowRow = plan.state.windowRow;
  state.typingPlace = plan.state.typingPlace;
}

}  // namespace

WrapPlan PlanWrap(const EditorState& state, WorkFile& workFile, const ParagraphMarks& marks,
                  const PendingLine& pending) {
  return Plan(state, workFile, marks, pending, KeyLine::ToWrite);
}

int BrokenLineLength(std::string_view text) {
  const int breakColumn = BreakColumn(text);
  return breakColumn == 1 ? cutLength : breakColumn;
}

bool WrapForward(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                 const EditorState& keyLeaves, const PendingLine& pending,
                 const std::function<void()>& beforeWrite) {
  const WrapPlan plan = Plan(keyLeaves, workFile, marks, pending, KeyLine::ToWrite);
  if (!plan.fits) return false;
  if (beforeWrite) beforeWrite();
  ApplyWrap(state, workFile, marks, plan);
  return true;
}

void WrapForward(EditorState& state, WorkFile& workFile, ParagraphMarks& marks) {
  const std::string line = ReadRecord(workFile, state.cursorLine);
  if (Length(line) < textColumns) return;
  ApplyWrap(state, workFile, marks, Plan(state, workFile, marks, {.text = line}, KeyLine::Stored));
}

void TakeOutLine(WorkFile& workFile, ParagraphMarks& marks, int line, int lineCount) {
  WriteRecord(workFile, line, {});
  marks.Shift(line, lineCount + 1, -1);
  MoveRecords(workFile, line + 1, lineCount + 1, MoveDirection::Up);
}

void ReflowUp(const EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
              DeletionKey key) {
  if (state.cursorLine == state.lineCount) return;
  const int lineCount = state.lineCount;
  const auto takeOut = [&](int line) { TakeOutLine(workFile, marks, line, lineCount); };

  if (marks[state.cursorLine] == 1) {
    // A paragraph's last line pulls nothing up. Delete behind its text makes it run on, so that
    // the next deletion there pulls the following paragraph up; Backspace never does, nor a Delete
    // of its last character. A line the reflow below makes the last one is not judged so, or it
    // would take the next paragraph's end with it.
    if (key == DeletionKey::DeleteBehindTheText) marks.Set(state.cursorLine, 0);
    return;
  }
  if (key == DeletionKey::DeleteBehindTheText &&
      ReadRecord(workFile, state.cursorLine + 1).empty()) {
    // Behind a line that runs on, Delete takes out one empty line, so that the next paragraph is
    // reached across the empty lines between; the line keeps running on.
    const std::int16_t end = marks[state.cursorLine];
    takeOut(state.cursorLine + 1);
    marks.Set(state.cursorLine, end);
  }

  int line = state.cursorLine;
  while (marks[line] != 1 && line != lineCount) {
    std::string upper = ReadRecord(workFile, line);
    std::string lower = ReadRecord(workFile, line + 1);
    // A following line that starts with a blank has no first word to pull.
    int wordEnd = FirstBlank(lower);
    if (wordEnd == 1) wordEnd = 0;
    // A line read from a file ends without a blank: its last word and the next line's first one
    // need one between them. The pieces of a word the wrap broke have none.
    const bool insideItsWord = marks[line] == insideAWord;
    if (!upper.empty() && upper.back() != ' ' && !lower.empty() && lower.front() != ' ' &&
        !insideItsWord)
      upper.push_back(' ');
    const int room = textColumns - Length(upper);

    if (wordEnd != 0 && room > wordEnd) {
      upper += lower.substr(0, static_cast<std::size_t>(wordEnd));
      lower.erase(0, static_cast<std::size_t>(wordEnd));
      WriteRecord(workFile, line, upper);
      // The rest of a broken word came up whole, and the blank behind it.
      if (insideItsWord) marks.Set(line, 0);
      // A line whose last word went up is no line of the paragraph any more, even with blanks left.
      if (lower.find_first_not_of(' ') == std::string::npos) {
        takeOut(line + 1);
      } else {
        WriteRecord(workFile, line + 1, lower);
      }
      // The same pair is looked at again: the next word may fit as well.
    } else if (wordEnd == 0 && !lower.empty() && Length(lower) < room) {
      WriteRecord(workFile, line, upper + lower);
      takeOut(line + 1);
      // A join that brought the paragraph's end up ends the reflow there.
      if (marks[line] == 1) break;
      ++line;
    } else {
      ++line;
    }
  }
}

void TrimTrailingEmpty(EditorState& state, WorkFile& workFile) {
  // Lines cut away by another program read as empty, but must never be dropped as such.
  CheckNotCutShort(workFile, state.lineCount);
  int line = state.lineCount;
  std::string text = ReadRecord(workFile, line);
  while (text.empty() && state.cursorLine < line) {
    state.lineCount = Narrow(state.lineCount - 1);
    --line;
    text = ReadRecord(workFile, line);
  }
}
