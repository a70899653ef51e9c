// The File menu of F1: Load File, Save File, New File and Exit.
#pragma once

#include "documents/editor.hpp"

// Opens with "Load File" highlighted and returns once an item was chosen and carried out.
void FileMenu(Editor& editor);
