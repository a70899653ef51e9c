// The menu loop shared by the File menu and the Options menu.
#include "dialogs/menu_box.hpp"

#include <cassert>

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "dialogs/box_lines.hpp"
#include "editor/screen.hpp"

namespace {

constexpr int highlightAttribute = 4;

void DrawBox(Console& console, const MenuBoxShape& shape, std::span<const std::string_view> items,
             int selection) {
  SetColors(console, {.foreground = textAttribute});
  const std::string_view head[] = {"╔══════════════════════╗"_cp, shape.titleLine,
                                   "╠══════════════════════╣"_cp};
  int row = DrawBoxLines(console, boxTopRow, head);
  const int firstItemRow = row;
  for (int interior = 1; interior <= shape.interiorRows; ++interior)
    CenterText(console, row++, "║                      ║"_cp);
  CenterText(console, row, "╚══════════════════════╝"_cp);
  // The colour the last item leaves stays in effect for whatever the caller draws next.
  for (int item = 1; item <= static_cast<int>(items.size()); ++item) {
    SetColors(console, {.foreground = item == selection ? highlightAttribute : textAttribute});
    CenterText(console, firstItemRow - 1 + item, items[static_cast<std::size_t>(item) - 1]);
  }
}

}  // namespace

void RunMenuBox(Console& console, Platform& platform, const MenuBoxShape& shape,
                std::span<const std::string_view> items, std::int16_t& selection) {
  assert(!items.empty() && static_cast<int>(items.size()) <= shape.interiorRows);
  const auto count = static_cast<std::int16_t>(items.size());
  for (;;) {
    DrawBox(console, shape, items, selection);
    const ConsoleKey key = WaitForKey(platform, console);
    if (key == ExtendedKey(scanDown)) {
      selection = selection >= count ? std::int16_t{1} : static_cast<std::int16_t>(selection + 1);
    } else if (key == ExtendedKey(scanUp)) {
      selection = selection <= 1 ? count : static_cast<std::int16_t>(selection - 1);
    } else if (key == CharacterKey(keyEnter)) {
      return;
    }
    // Every other key, Escape included, only redraws the box.
  }
}
