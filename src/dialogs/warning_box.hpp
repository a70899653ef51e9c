// The warning that unsaved work will be lost, and quitting.
#pragma once

#include <span>
#include <string_view>

#include "console/console.hpp"
#include "platform/platform.hpp"

// Title lines of the warning box.
std::string_view WarningTitle();
std::string_view QuitWarningTitle();

// Draws the box with `titleLine` over the screen and waits for one key: true for Y or y.
bool WarningBox(Console& console, Platform& platform, std::string_view titleLine);
// The same box saying `message` instead, three lines as wide as the box's, the question last.
bool WarningBox(Console& console, Platform& platform, std::string_view titleLine,
                std::span<const std::string_view, 3> message);
// Ends the program when the user confirms; otherwise returns with nothing changed.
void QuitWarning(Console& console, Platform& platform);
