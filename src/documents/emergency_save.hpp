// Keeping unsaved work when the program ends in a way the user did not choose.
#pragma once

#include <string>
#include <string_view>

#include "documents/text_format.hpp"
#include "editor/editor_state.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

struct UnsavedWorkCopy {
  bool kept = false;
  // The copy's name once it was kept, or why it could not be: "error 61", ...
  std::string name;
  std::string why;
  // The line that tells the user where the work is, or why it could not be kept.
  std::string line;
};

// Writes the document as Save File would into a new file of the current directory, named after the
// last part of `fileName` with ".save" (".save.1", ".save.2", ... when taken), never over a file.
UnsavedWorkCopy SaveUnsavedWork(Files& files, const EditorState& state, WorkFile& workFile,
                                const TextFormat& format = {});

// Leaves the record that the copy `copyName` holds the unsaved work of the run that ends, for the
// next start beside the work file `workFilePath` to tell on its screen: this end may have come
// with no terminal left to read the farewell on. Never raises: the farewell still says it, and
// the record only repeats it.
void RecordKeptCopy(Files& files, std::string_view workFilePath,
                    const std::string& copyName) noexcept;
