// The start of a document afresh, over a work file created anew.
#pragma once

#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"

// What the fresh document is for.
enum class FreshDocument {
  // An empty untitled document of one empty line, its line spacing 1.
  Empty,
  // A document that a load fills: no line is written, and the line spacing stays as it was.
  ToBeLoaded,
};

// Closes, deletes and creates the work file anew, and gives the state and marks of an untitled
// document of one empty line, with cursor and window at its top, over a work file that holds
// nothing unsaved. insertMode stays as it was. A work file that cannot be made anew raises as the
// host does, and the cursor, lines and marks are then left as they were (an Empty document has its
// name and line spacing already).
void StartDocument(EditorState& state, ParagraphMarks& marks, WorkFile& workFile,
                   FreshDocument fresh);
