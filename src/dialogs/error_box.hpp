// The boxes that report errors, and the one handler every raised error reaches.
#pragma once

#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/error.hpp"
#include "platform/platform.hpp"

// The message lines of the box for `code`; empty for a code without a box of its own.
std::vector<std::string_view> ErrorMessageLines(ErrorCode code);

// Beeps twice, draws the box for `code` and waits for a key, which is consumed. A code without a
// box of its own ends the program after that key.
void ShowErrorBox(Console& console, Platform& platform, ErrorCode code);

// Shows the box for an error that abandoned an operation. With `endAfterBox` (the editor cannot
// go on, for instance without its work file) the program ends once the box is dismissed.
void ErrorTrap(Console& console, Platform& platform, ErrorCode code, bool endAfterBox);
