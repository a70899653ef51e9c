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
void IgnoreKey(Editor&) {}

void Print(Editor& e) {
  Concerning("printing", {}, [&] {
    PrintDocument(e.console, e.platform, e.state, e.workFile, e.documentFiles.format);
  });
}

void SetColours(Editor& e) {
  Concerning("setting the colours", {},
             [&] { OptionsMenu(e.console, e.platform, e.state.lineSpacing); });
}

void Quit(Editor& e) {
  QuitWarning(e.console, e.platform);
}

DispatchRow CommandRow(ConsoleKey key, Command command, After after) {
  return {.key = key, .command = command, .after = after};
}

DispatchRow EditingRow(ConsoleKey key, EditingHandler edit) {
  return {.key = key, .edit = edit};
}

// In the order they are tried; the first row that matches applies, and a key that matches none is
// typed.
const auto& Table() {
  using S = EditorState;
  using W = WorkFile;
  using M = ParagraphMarks;
  using K = ConsoleKey;
  static const std::array rows = {
      CommandRow(ExtendedKey(scanF1), FileMenu, After::FullRedraw),
      CommandRow(ExtendedKey(scanF2), Print, After::FullRedraw),
      CommandRow(ExtendedKey(scanF5), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF3), QuickSave, After::FullRedraw),
      CommandRow(ExtendedKey(scanF4), SetColours, After::FullRedraw),
      CommandRow(ExtendedKey(scanF6), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF7), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF8), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF9), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF10), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF11), IgnoreKey, After::EditingCycle),
      CommandRow(ExtendedKey(scanF12), Quit, After::FullRedraw),
      EditingRow(ExtendedKey(scanPageUp), [](S& s, W&, M&, const K&) { return PageUp(s), true; }),
      EditingRow(ExtendedKey(scanPageDown),
                 [](S& s, W&, M&, const K&) { return PageDown(s), true; }),
      EditingRow(ExtendedKey(scanHome), [](S& s, W&, M&, const K&) { return CursorHome(s), true; }),
      EditingRow(ExtendedKey(scanEnd),
                 [](S& s, W& w, M&, const K&) { return CursorEnd(s, w), true; }),
      EditingRow(CharacterKey(keyBackspace),
                 [](S& s, W& w, M& m, const K&) { return DeleteLeft(s, w, m), true; }),
      EditingRow(ExtendedKey(scanDelete),
                 [](S& s, W& w, M& m, const K&) { return DeleteUnder(s, w, m), true; }),
      EditingRow(ExtendedKey(scanInsert),
                 [](S& s, W&, M&, const K&) { return SwitchInsertMode(s), true; }),
      EditingRow(ExtendedKey(scanLeft),
                 [](S& s, W& w, M&, const K&) { return CursorLeft(s, w), true; }),
      EditingRow(ExtendedKey(scanUp),
                 [](S& s, W& w, M&, const K&) { return CursorUp(s, w), true; }),
      EditingRow(ExtendedKey(scanDown),
                 [](S& s, W& w, M&, const K&) { return CursorDown(s, w), true; }),
      EditingRow(ExtendedKey(scanRight),
                 [](S& s, W& w, M&, const K&) { return CursorRight(s, w), true; }),
      EditingRow(CharacterKey(keyEnter),
                 [](S& s, W& w, M& m, const K&) { return SplitLine(s, w, m); }),
      EditingRow(CharacterKey(keyTab), [](S& s, W&, M&, const K&) { return TabRight(s), true; }),
  };
  return rows;
}

}  // namespace

const DispatchRow& RowFor(const ConsoleKey& key) {
  for (const DispatchRow& row : Table()) {
    if (row.key == key) return row;
  }
  static const DispatchRow typing = EditingRow({}, TypeKey);
  return typing;
}

bool PressEditingKey(EditorState& state, WorkFile& workFile, ParagraphMarks& marks,
                     const ConsoleKey& key) {
  const DispatchRow& row = RowFor(key);
  Check(row.edit != nullptr, "a command pressed as an editing key");
  return row.edit(state, workFile, marks, key);
}
