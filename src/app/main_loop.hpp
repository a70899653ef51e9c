// Start-up and the main loop: the one place that knows every command.
#pragma once

#include "editor/editor.hpp"

// Runs start-up and then the main loop for good. The program ends only by ProgramEnd, which
// passes through to the caller.
[[noreturn]] void RunEditor(Editor& editor);
