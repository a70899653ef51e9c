// The boxes drawn over the editor screen: lines of one width, each centred on its own row.
#pragma once

#include <span>
#include <string_view>

#include "console/console.hpp"

// The row of a box's top border.
inline constexpr int boxTopRow = 5;

// Centres each line on its own row from `row` down; returns the row below the last one.
int DrawBoxLines(Console& console, int row, std::span<const std::string_view> lines);
