// The dispatch table: every key the editor reads and what it does, commands and editing keys in
// one place.
#pragma once

#include "documents/workspace.hpp"
#include "platform/keys.hpp"

// Where the main loop goes on after a key: back to the full redraw, or on in the editing cycle.
enum class After { FullRedraw, EditingCycle };

// A command works on the whole editor and may open dialogs.
using Command = void (*)(Workspace&);
// An editing key changes the document or the cursor and draws nothing. False when it refused the
// key before writing anything (the document would outgrow its limits); the caller then beeps.
using EditingHandler = bool (*)(EditorState&, WorkFile&, ParagraphMarks&, const ConsoleKey&);

struct DispatchRow {
  ConsoleKey key;
  // Exactly one of the two is set.
  Command command = nullptr;
  EditingHandler edit = nullptr;
  After after = After::EditingCycle;
};

// The row of `key`: the first that matches; for every other two-character key one that does
// nothing, and for every other character the one that types it.
const DispatchRow& RowFor(const ConsoleKey& key);

// Applies an editing key as the main loop does, without the loop around it. False when the key was
// refused. `key` must be no command.
bool PressEditingKey(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                     const ConsoleKey& key);
