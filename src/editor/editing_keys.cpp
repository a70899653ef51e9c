// Handlers of the cursor and editing keys.
#include "editor/editing_keys.hpp"

void PageUp(EditorState&) {}
void PageDown(EditorState&) {}
void CursorHome(EditorState&) {}
void CursorEnd(EditorState&, WorkFile&) {}
void CursorLeft(EditorState&, WorkFile&) {}
void CursorRight(EditorState&, WorkFile&) {}
void CursorUp(EditorState&, WorkFile&) {}
void CursorDown(EditorState&, WorkFile&) {}
void TabRight(EditorState&) {}
void SwitchInsertMode(EditorState&) {}
bool DeleteLeft(EditorState&, WorkFile&, ParagraphMarks&) { return true; }
bool DeleteUnder(EditorState&, WorkFile&, ParagraphMarks&) { return true; }
bool SplitLine(EditorState&, WorkFile&, ParagraphMarks&) { return true; }
bool TypeKey(EditorState&, WorkFile&, ParagraphMarks&, const ConsoleKey&) { return true; }
