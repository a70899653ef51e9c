// The File menu.
#include "documents/file_menu.hpp"

#include <cstdint>
#include <string_view>

#include "console/cp437.hpp"
#include "dialogs/menu_box.hpp"
#include "dialogs/warning_box.hpp"
#include "documents/load_file.hpp"
#include "documents/save_file.hpp"
#include "documents/work_markers.hpp"
#include "editor/document_start.hpp"

namespace {

// Runs the File menu for a single choice: the menu box leaves the chosen item's number in the
// selection, and the switch hands the workspace on to match. The values start at 1, as the menu's
// selection does, and must keep the order of the items array.
enum FileMenuItem : std::int16_t { LoadItem = 1, SaveItem, NewItem, ExitItem };

}  // namespace

void FileMenu(Workspace& editor) {
  constexpr std::string_view items[] = {"Load File", "Save File", "New File", "Exit"};
  const MenuBoxShape shape{.titleLine = "║       File Menu      ║"_cp, .interiorRows = 4};
  std::int16_t selection = LoadItem;
  RunMenuBox(editor.console, editor.platform, shape, items, selection);
  switch (selection) {
    case LoadItem:
      LoadTextFile(editor);
      break;
    case SaveItem:
      SaveTextFile(editor);
      break;
    case NewItem:
      // Drawn over the menu, whose bottom border on row 12 stays beneath the box's own.
      if (WarningBox(editor.console, editor.platform, WarningTitle())) NewUntitledDocument(editor);
      break;
    // Exit, item 4, lands here: it closes the menu and does not end the program.
    default:
      break;
  }
}

void NewUntitledDocument(Workspace& editor) {
  // The name and the loaded file are reset before the work file is started, so a failure there
  // does not leave the old file tied to the new document.
  NameDocument(editor, untitledName);
  // No file is the new document's own.
  editor.documentFiles.loaded = {};
  Concerning("making the work file ", editor.workFile.name, [&] {
    StartDocument(editor.state, editor.marks, editor.workFile, FreshDocument::Empty);
  });
}
