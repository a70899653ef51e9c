// The editor's variables, and keeping the window on the cursor.
#include "editor/editor_state.hpp"

// Prints the state as name=value pairs, typingPlace as its number, and brings a window row one
// step outside the window back in.
std::ostream& operator<<(std::ostream& out, const EditorState& state) {
  return out << "{fileName=\"" << state.fileName << "\" lineCount=" << state.lineCount
             << " cursorLine=" << state.cursorLine << " cursorColumn=" << state.cursorColumn
             << " windowRow=" << state.windowRow << " topLine=" << state.topLine
             << " bottomLine=" << state.bottomLine << " insertMode=" << state.insertMode
             << " lineSpacing=" << state.lineSpacing
             << " typingPlace=" << static_cast<int>(state.typingPlace) << "}";
}

void AdjustWindow(std::int16_t& topLine, std::int16_t& bottomLine, std::int16_t& windowRow) {
  if (windowRow == windowRows + 1) {
    windowRow = windowRows;
    ++topLine;
    ++bottomLine;
  }
  if (windowRow == 0) {
    windowRow = 1;
    --topLine;
    --bottomLine;
  }
}
