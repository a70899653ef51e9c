// The one-line input field for file names.
#pragma once

#include <string>

#include "console/console.hpp"
#include "platform/platform.hpp"

// Lets the user type a line at the cursor and returns it read as one item: leading and trailing
// blanks dropped, a double-quoted item taken as it stands. A line that is not one item is
// refused with "Redo from start" and asked for again below. Ctrl+C ends the program.
std::string InputLine(Console& console, Platform& platform);
