// Drawing a box line by line.
#include "dialogs/box_lines.hpp"

#include "editor/screen.hpp"

int DrawBoxLines(Console& console, int row, std::span<const std::string_view> lines) {
  for (const std::string_view line : lines)
    CenterText(console, row++, line);
  return row;
}
