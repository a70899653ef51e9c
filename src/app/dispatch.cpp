// The dispatch table.
#include "app/dispatch.hpp"

#include <array>

#include "dialogs/error_box.hpp"
#include "dialogs/options_menu.hpp"
#include "dialogs/warning_box.hpp"
#include "documents/file_menu.hpp"
#include "documents/print_document.hpp"
#include "documents/save_file.hpp"
#include "editor/editing_keys.hpp"
#include "platform/check.hpp"

namespace {

// The function keys that have no command yet are read and dropped.
void IgnoreKey(Workspace&) {}

void Print(Workspace& e) {
  Concerning("printing", {}, [&] {
    PrintDocument(e.console, e.platform, e.state, e.workFile, e.documentFiles.format);
  });
}

void ChooseOptions(Workspace& e) {
  Concerning("setting the colours", {},
             [&] { OptionsMenu(e.console, e.platform, e.state.lineSpacing); });
}

void Quit(Workspace& e) {
  QuitWarning(e.console, e.platform);
}

DispatchRow CommandRow(ConsoleKey key, Command command, After after) {
  return {.key = key, .command = command, .after = after};
}

DispatchRow EditingRow(ConsoleKey key, EditingHandler edit) {
  return {.key = key, .edit = edit};
}

// The editor's handlers as the table calls them, each given what it works on. Only those that can
// lengthen the document refuse a key.
template <void (*handler)(EditorState&)>
bool OnState(EditorState& state, WorkFile&, ParagraphMarks&, const ConsoleKey&) {
  handler(state);
  return true;
}
template <void (*handler)(EditorState&, WorkFile&)>
bool OnLines(EditorState& state, WorkFile& workFile, ParagraphMarks&, const ConsoleKey&) {
  handler(state, workFile);
  return true;
}
template <void (*handler)(EditorState&, WorkFile&, ParagraphMarks&)>
bool OnParagraphs(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                  const ConsoleKey&) {
  handler(state, workFile, marks);
  return true;
}
bool SplitAtCursor(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                   const ConsoleKey&) {
  return SplitLine(state, workFile, marks);
}

// In the order they are tried; the first row that matches applies. A key that matches none is
// typed when it is one character, and left alone when it is two.
const auto& Table() {
  static const std::array rows = {
      CommandRow(ExtendedKey(scanF1), FileMenu, After::FullRedraw),
      CommandRow(ExtendedKey(scanF2), Print, After::FullRedraw),
      CommandRow(ExtendedKey(scanF5), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF3), QuickSave, After::FullRedraw),
      CommandRow(ExtendedKey(scanF4), ChooseOptions, After::FullRedraw),
      CommandRow(ExtendedKey(scanF6), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF7), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF8), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF9), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF10), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF11), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF12), Quit, After::FullRedraw),
      EditingRow(ExtendedKey(scanPageUp), OnState<PageUp>),
      EditingRow(ExtendedKey(scanPageDown), OnState<PageDown>),
      EditingRow(ExtendedKey(scanHome), OnState<CursorHome>),
      EditingRow(ExtendedKey(scanEnd), OnLines<CursorEnd>),
      EditingRow(CharacterKey(keyBackspace), OnParagraphs<DeleteLeft>),
      EditingRow(ExtendedKey(scanDelete), OnParagraphs<DeleteUnder>),
      EditingRow(ExtendedKey(scanInsert), OnState<SwitchInsertMode>),
      EditingRow(ExtendedKey(scanLeft), OnLines<CursorLeft>),
      EditingRow(ExtendedKey(scanUp), OnLines<CursorUp>),
      EditingRow(ExtendedKey(scanDown), OnLines<CursorDown>),
      EditingRow(ExtendedKey(scanRight), OnLines<CursorRight>),
      EditingRow(CharacterKey(keyEnter), SplitAtCursor),
      EditingRow(CharacterKey(keyTab), OnState<TabRight>),
      EditingRow(ExtendedKey(scanCtrlLeft), OnLines<WordLeft>),
      EditingRow(ExtendedKey(scanCtrlRight), OnLines<WordRight>),
  };
  return rows;
}

// Every other two-character key (Ctrl+Home, Alt with a letter, ...) does what F5 does: nothing
// but the redraw of the editing cycle.
bool LeaveAsItIs(EditorState&, WorkFile&, ParagraphMarks&, const ConsoleKey&) {
  return true;
}

}  // namespace

const DispatchRow& RowFor(const ConsoleKey& key) {
  for (const DispatchRow& row : Table()) {
    if (row.key == key) return row;
  }
  static const DispatchRow unlisted = EditingRow({}, LeaveAsItIs);
  if (key.size() == 2 && key[0] == '\0') return unlisted;
  static const DispatchRow typing = EditingRow({}, TypeKey);
  return typing;
}

bool PressEditingKey(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                     const ConsoleKey& key) {
  const DispatchRow& row = RowFor(key);
  Check(row.edit != nullptr, "a command pressed as an editing key");
  // Only a typed key goes on from the place the key before it left for typing; a refused key
  // changes nothing.
  const TypingPlace left = state.typingPlace;
  if (row.edit != TypeKey) state.typingPlace = TypingPlace::AtTheCursor;
  const bool done = row.edit(state, workFile, marks, key);
  if (!done) state.typingPlace = left;
  return done;
}
