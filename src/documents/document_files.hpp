// What the run knows of the document's text files: the format they are in, the file the document
// came from, and what a save or load left to keep safe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/text_format.hpp"
#include "platform/platform.hpp"

// The file the document was loaded from or last saved as: the document's own, for the backup
// that the first save over it keeps and for the saves that find it changed.
struct LoadedFile {
  // Where it was found, held so that a save under the document's name looks there and nowhere
  // else; empty when the document came from no file.
  std::shared_ptr<FilePlace> place;
  // What it was as the load opened it or the last save left it.
  std::optional<FileSeen> seen;
  // Whether saving it would give its bytes back; a file that lost something on the way in is
  // kept as it was before the first save replaces it.
  bool whole = true;
  // The first save over it came; no later one keeps a backup.
  bool saved = false;
};

// Everything about the document's text files that lasts for the run.
struct DocumentFiles {
  TextFormat format{};
  LoadedFile loaded{};
  // The backups kept this run, as the user would type their names.
  std::vector<std::string> backups{};
  // The saves cut short by an earlier run's death that this run found, as the host names them.
  std::vector<CutShortSave> cutShort{};
};

// Takes what the file layer found of saves cut short, to be told.
inline void NoteCutShortSaves(DocumentFiles& documentFiles, Files& files) {
  for (CutShortSave& save : files.TakeCutShortSaves())
    documentFiles.cutShort.push_back(std::move(save));
}
