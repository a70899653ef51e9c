// The file-name prompt bar.
#include "dialogs/file_name_bar.hpp"

#include "console/cp437.hpp"
#include "console/input_line.hpp"

// Prints a three-row bar from row 6 and reads the name typed inside it. The two title functions
// supply the top border, so loading and saving share the same prompt.
std::string_view LoadBarTitle() {
  return "╔═════════════════════════════════Load a file══════════════════════════════════╗"_cp;
}
std::string_view SaveBarTitle() {
  return "╔═════════════════════════════════Save a file══════════════════════════════════╗"_cp;
}

std::string FileNameBar(Console& console, Platform& platform, std::string_view titleLine) {
  SetCursor(console, {.row = fileNameBarRow, .column = 1});
  PrintText(console, titleLine, LineEnd::Yes);
  PrintText(console,
            "║                                                                              ║"_cp,
            LineEnd::Yes);
  PrintText(console,
            "╚══════════════════════════════════════════════════════════════════════════════╝"_cp,
            LineEnd::Yes);
  // Printing leaves the cursor below the bar, so it is moved back to row 7, column 2, just inside
  // the left border, before input starts.
  SetCursor(console, {.row = fileNameBarRow + 1, .column = 2});
  return InputLine(console, platform);
}
