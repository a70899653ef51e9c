// The Options menu.
#include "dialogs/options_menu.hpp"

#include "console/cp437.hpp"
#include "dialogs/menu_box.hpp"
#include "editor/screen.hpp"

namespace {

constexpr MenuBoxShape optionsBox{.titleLine = "║       Options        ║"_cp, .interiorRows = 3};

constexpr std::string_view topItems[] = {"Color Scheme", "Line Spacing", "Exit"};
constexpr std::string_view schemeItems[] = {colourSchemes[0].name, colourSchemes[1].name,
                                            colourSchemes[2].name};
constexpr std::string_view spacingItems[] = {"Single", "Double"};

enum TopItem : std::int16_t { ColourSchemeItem = 1, LineSpacingItem = 2, ExitItem = 3 };

}  // namespace

void ApplyColourScheme(Console& console, const ColourScheme& scheme) {
  for (int attribute = noticeAttribute; attribute <= textAttribute; ++attribute) {
    SetPalette(console, attribute,
               scheme.colours[static_cast<std::size_t>(attribute - noticeAttribute)]);
  }
}

void OptionsMenu(Console& console, Platform& platform, std::int16_t& lineSpacing) {
  // One selection for all three boxes: a box opens on whatever item number it holds, so the
  // scheme box opens on its first item and the spacing box on its second.
  std::int16_t selection = 1;
  for (;;) {
    RunMenuBox(console, platform, optionsBox, topItems, selection);
    switch (selection) {
      case ColourSchemeItem:
        RunMenuBox(console, platform, optionsBox, schemeItems, selection);
        ApplyColourScheme(console, colourSchemes[static_cast<std::size_t>(selection - 1)]);
        break;
      case LineSpacingItem:
        RunMenuBox(console, platform, optionsBox, spacingItems, selection);
        lineSpacing = selection;
        break;
      default:
        return;
    }
  }
}
