// The File menu of F1: Load File, Save File, New File and Exit.
#pragma once

#include "documents/workspace.hpp"

// Opens with "Load File" highlighted and returns once an item was chosen and carried out.
void FileMenu(Workspace& editor);

// What New File does once the warning is answered, and start-up does first: an empty document
// named untitled.txt.
void NewUntitledDocument(Workspace& editor);
