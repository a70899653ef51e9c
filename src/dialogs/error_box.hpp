// The boxes that report errors, and the one handler every raised error reaches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "platform/error.hpp"
#include "platform/platform.hpp"

// The message lines of the box for `code`; empty for a code without a box of its own.
std::vector<std::string_view> ErrorMessageLines(ErrorCode code);

// Beeps twice, draws the box for `code` and waits for a key, which is consumed. The host's
// `reason` (UTF-8), when there is one, stands on the notice line below the box meanwhile. A code
// without a box of its own ends the program after that key, with `why` as the farewell's second
// line.
void ShowErrorBox(Console& console, Platform& platform, ErrorCode code, std::string_view why = {},
                  std::string_view reason = {});

// What an error that ends the editor says on the normal screen: "Error 75 (path/file access
// error) writing other.txt: the file is read-only, a directory or no regular file". The host's
// reason, when it gave one, takes the place of the code's general cause: "Error 57 (device I/O
// error) printing: lp: Error - No default destination.".
std::string ErrorWords(const Error& error);

// What follows the box for an error that abandoned an operation: the editor resumes, or, when it
// cannot go on (for instance without its work file), the program ends once the box is dismissed.
enum class AfterErrorBox { Resume, End };
// Shows the box for an error that abandoned an operation, then does what `after` says. An end
// says what failed in words.
void ErrorTrap(Console& console, Platform& platform, const Error& error, AfterErrorBox after);
