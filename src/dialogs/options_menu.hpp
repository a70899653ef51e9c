// The Options menu: the colour scheme and the line spacing, in three boxes that share one
// selection.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "platform/platform.hpp"

// Display colours for attributes 1 (notice, credits), 2 (background) and 3 (frame and text).
struct ColourScheme {
  std::string_view name;
  std::array<int, 3> colours;
};

inline constexpr std::array<ColourScheme, 3> colourSchemes = {{
    {"Blue/White", {15, 1, 7}},
    {"Mono Black", {15, 0, 15}},
    {"Mono Green", {2, 0, 2}},
}};
// The scheme in force at start-up.
inline constexpr const ColourScheme& defaultScheme = colourSchemes[0];

// Assigns the scheme's colours to attributes 1, 2 and 3, in that order; what is on the screen
// takes them at once.
void ApplyColourScheme(Console& console, const ColourScheme& scheme);

// Runs until Exit is chosen in the top box. `lineSpacing` is 1 Single or 2 Double.
void OptionsMenu(Console& console, Platform& platform, std::int16_t& lineSpacing);
