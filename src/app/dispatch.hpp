// The dispatch table: every key the editor reads and what it does, commands and editing keys in
// one place.
#pragma once

#include "documents/editor.hpp"
#include "platform/keys.hpp"

// Where the main loop goes on after a key: back to the full redraw, or on in the editing cycle.
enum class After { FullRedraw, EditingCycle };

// A command works on the whole editor and may open dialogs.
using Command = void (*)(Editor&);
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

// The row of `key`: the first that matches, and for every other key the one that types it.
const DispatchRow& RowFor(const ConsoleKey& key);
