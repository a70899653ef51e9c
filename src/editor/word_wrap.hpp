// Word wrap at the right margin, reflow of a paragraph after a deletion, and dropping empty lines
// from the end of the document. All three work on the stored lines one record at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/record_moves.hpp"
#include "editor/work_file.hpp"

// A line of textColumns or more characters is broken; the search for its break column starts
// at its last text column. A line with no blank to break at is broken inside its word, behind
// this column, and the word goes on at the start of the next line.
inline constexpr int cutLength = textColumns - 1;

// The key whose deletion a reflow follows: Delete removed the character under the cursor, or was
// pressed behind the line's text, where it acts on the line's end.
enum class DeletionKey { Backspace, Delete, DeleteBehindTheText };

// Takes line `line` out of a document of `lineCount` lines: the line above inherits its mark,
// every line below moves up by one, and the last line receives the empty line that follows the
// document. lineCount is left to the caller (TrimTrailingEmpty drops the empty last line).
void TakeOutLine(WorkFile& workFile, ParagraphMarks& marks, int line, int lineCount);

// Pulls words of the following soft lines up into the cursor's line and those below it, as far
// as they fit in 78 characters, with a blank between two words that would otherwise touch (but
// for the two pieces of a word the wrap broke). A line left without a word or joined whole is
// taken out of the paragraph, and a join that brings the paragraph's end up ends the reflow.
// Moves no cursor and keeps lineCount; each line taken out leaves an empty last line for
// TrimTrailingEmpty. Delete behind the text of a paragraph's last line joins that paragraph to
// the next, and the next Delete there takes out one empty line between them.
void ReflowUp(const EditorState& state, WorkFile& workFile, ParagraphMarks& marks, DeletionKey key);

// Drops empty lines from the end of the document, never the cursor's line or one above it.
void TrimTrailingEmpty(EditorState& state, WorkFile& workFile);

// The length of the first line that a text longer than textColumns characters is broken into
// where the wrap breaks a line while typing: up to and with its last blank in columns 2 to 79, or
// cutLength characters when it has none there. The rest is the next line's start, so a text broken
// this way, line after line, keeps every character.
int BrokenLineLength(std::string_view text);

// A key's change to the cursor's line that is not written yet.
struct PendingLine {
  // The cursor's line as the key leaves it, before the wrap.
  std::string text;
  // 1 when the key has moved every line below the cursor's one record down (Enter), else 0.
  int linesMovedDown = 0;
};

// One step of a wrap, in the order the wrap takes them: `text` written as `line`, a line inserted
// at `line` by moving the lines from `line` to `lastLine` one record down, or `line` given `mark`.
struct WrapStep {
  enum class Kind { WriteLine, InsertLine, SetMark };
  Kind kind = Kind::WriteLine;
  int line = 0;
  int lastLine = 0;
  std::string text{};
  std::int16_t mark = 0;
};

// A wrap worked out in full, reading only, before anything of it is written.
struct WrapPlan {
  // The cursor, window row and lineCount the wrap leaves.
  EditorState state;
  std::vector<WrapStep> steps{};
  // Whether the wrap keeps the document whole: every line it writes fits a record, the document
  // stays within maxLines, and the cursor ends in column 1 to 79 at most one line further down.
  bool fits = true;
};

// The pending change, written as the cursor's line, and the wrap after it, worked out without
// writing anything. `state` is the state the key leaves for the wrap.
WrapPlan PlanWrap(const EditorState& state, WorkFile& workFile, const ParagraphMarks& marks,
                  const PendingLine& pending);

// Breaks the cursor's line, once it is 79 or more characters long, at its last blank and carries
// the rest into the next line, line after line while the carried text overflows. The cursor
// follows its character and moves down at most one line.
//
// Typing and Enter come here with the change their key makes: `keyLeaves` is the state the key
// leaves for the wrap and `pending` the cursor's line as the key leaves it, not yet written. The
// wrap is planned in full first; when it would not keep the document whole (a line too long for
// a record, too many lines, the cursor carried too far) nothing is written and the result is
// false. Otherwise `beforeWrite` runs (Enter moves the lines below there), and the plan is
// written so that a failure at any point leaves every line at most 79 characters long and every
// word the document held in it at least once, and the cursor where it was: the lines below are
// moved first, then the lines are written from the bottom up, the cursor's line last, and the
// cursor follows once everything is written.
bool WrapForward(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                 const EditorState& keyLeaves, const PendingLine& pending,
                 const std::function<void()>& beforeWrite = {});
// The wrap of the cursor's line as it is stored.
void WrapForward(EditorState& state, WorkFile& workFile, ParagraphMarks& marks);
