// Start-up and the main loop, which reads each key and does what the dispatch table says.
#pragma once

#include "documents/workspace.hpp"

// Runs start-up and then the main loop for good. The program ends only by ProgramEnd, which
// passes through to the caller once the unsaved work is kept (platform/program_end.hpp).
[[noreturn]] void RunEditor(Workspace& editor);
