// The menu box every menu follows: a 24-column frame with a title, one item a row, the Up and
// Down arrows moving the highlight, and Enter choosing. There is no other way out.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.hpp"
#include "platform/platform.hpp"

struct MenuBoxShape {
  // "║", the title in a field of 22 characters, "║".
  std::string_view titleLine;
  // Blank rows inside the frame; at least the number of items.
  int interiorRows = 0;
};

// Draws the box and its items, and loops on keys until Enter. `selection` (1-based) is the
// highlighted item on entry and the chosen one on return; menus that share one selection across
// several boxes pass the same variable. Leaves the box on the screen.
void RunMenuBox(Console& console, Platform& platform, const MenuBoxShape& shape,
                std::span<const std::string_view> items, std::int16_t& selection);
