// Printing: the Print box, where the number of copies is set, and the bytes sent to the printer.
#pragma once

#include "console/console.hpp"
#include "documents/text_format.hpp"
#include "editor/editor_state.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

// Shows the Print box until Escape, or Enter, which prints every line of the document in the
// chosen number of copies and `state.lineSpacing`: one job of one copy in UTF-8, its lines ended
// as `format` ends them, with the copy count and the document's name as its settings. Keys
// typed while a job fails are dropped. Changes nothing in `state`.
void PrintDocument(Console& console, Platform& platform, const EditorState& state,
                   WorkFile& workFile, const TextFormat& format = {});
