// Writing the document as a text file: Save File under a name typed, and Quick Save under its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "documents/text_format.hpp"
#include "documents/workspace.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

// Lines 1 to `lineCount`, each in the text format and followed by its line end, then puts the
// file in place.
void WriteDocument(TextSink& sink, WorkFile& workFile, std::int16_t lineCount,
                   const TextFormat& format);

// The "Save File" item: drops the empty lines at the end, asks for a name and writes the
// document under it, which becomes the document's name once the file is complete.
// Both kinds of save ask first, in a warning box, when the name holds a file that is not the
// document's own (the one it was loaded from or last saved as), saying when it is another user's,
// or when that file changed since the load or the last save; any key but Y goes back with nothing
// written. A file that is not the document's own is kept as it was in a backup before it is
// replaced, and so is the loaded file at the first save over it when the document does not hold
// all of it; a backup that fails fails the save.
void SaveTextFile(Workspace& editor);

// Says each of the saves cut short that the file layer found at once on the notice line, and keeps
// it to be said again at the end.
void TellCutShortSaves(Workspace& editor, std::vector<CutShortSave> found);

// F3: writes the document under its own name, looked for where the document's own file was found,
// without a word unless the file there is no longer as the document left it (see SaveTextFile);
// nothing for an untitled one.
void QuickSave(Workspace& editor);
