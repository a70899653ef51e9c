// Handlers of the cursor and editing keys, which the dispatch table binds to their keys. None
// draws; the main loop adjusts the window and redraws after each.
#pragma once

#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "platform/keys.hpp"

void PageUp(EditorState& state);
void PageDown(EditorState& state);
void CursorHome(EditorState& state);
void CursorEnd(EditorState& state, WorkFile& workFile);
void CursorLeft(EditorState& state, WorkFile& workFile);
void CursorRight(EditorState& state, WorkFile& workFile);
void CursorUp(EditorState& state, WorkFile& workFile);
void CursorDown(EditorState& state, WorkFile& workFile);
// To the start of the word before the cursor; to the start of the next word, or behind the last
// character of the document when none follows. Line ends part words, and empty lines are passed.
void WordLeft(EditorState& state, WorkFile& workFile);
void WordRight(EditorState& state, WorkFile& workFile);
void TabRight(EditorState& state);
void SwitchInsertMode(EditorState& state);

void DeleteLeft(EditorState& state, WorkFile& workFile, ParagraphMarks& marks);
void DeleteUnder(EditorState& state, WorkFile& workFile, ParagraphMarks& marks);

// The handlers that can lengthen the document return false when they refused the key before
// writing anything (the document would outgrow its limits); the caller then beeps. TypeKey also
// refuses a code that a save and a load would not carry back (NUL, LF, FF and Ctrl+Z) and a
// two-character key, which types nothing.
bool SplitLine(EditorState& state, WorkFile& workFile, ParagraphMarks& marks);
bool TypeKey(EditorState& state, WorkFile& workFile, ParagraphMarks& marks, const ConsoleKey& key);
