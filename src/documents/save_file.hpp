// Writing the document as a text file: Save File under a name typed, and Quick Save under its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "documents/editor.hpp"
#include "documents/text_format.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

// Lines 1 to `lineCount`, each in the text format and followed by its line end, then puts the
// file in place.
void WriteDocument(TextSink& sink, WorkFile& workFile, std::int16_t lineCount,
                   const TextFormat& format);

// The "Save File" item: drops the empty lines at the end, asks for a name and writes the
// document under it, which becomes the document's name once the file is complete.
// The first save of either kind over the loaded file, when the document does not hold all of it,
// first keeps the file as it was in a backup, and so does Save File over an existing file that is
// not the document's own; a backup that fails fails the save.
void SaveTextFile(Editor& editor);

// Takes what the file layer found of saves cut short since it was last asked: each is said at
// once on the notice line and again at the end.
void TellCutShortSaves(Editor& editor);

// F3: writes the document under its own name without a word; nothing for an untitled one.
void QuickSave(Editor& editor);
