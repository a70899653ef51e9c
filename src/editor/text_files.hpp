// How the document's text files are read and written, and what a load left to keep safe.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

// The conventions of every text file the program reads or writes, the printer's bytes included.
struct TextFormat {
  enum class LineEnds {
    // CR and CR LF end a line, a lone LF is a character, Ctrl+Z ends the data; CR LF is written.
    Cr,
    // LF, CR LF and a lone CR end a line, Ctrl+Z is a character; LF is written.
    Lf,
  };
  enum class Encoding {
    // The bytes are the codes, as they are.
    Cp437,
    // UTF-8: each character with a code page 437 glyph is that code; control codes are their
    // bytes.
    Utf8,
  };
  LineEnds lineEnds = LineEnds::Cr;
  Encoding encoding = Encoding::Cp437;

  bool operator==(const TextFormat&) const = default;
};

// The conventions of the files of a Linux machine.
inline constexpr TextFormat unixTextFormat{TextFormat::LineEnds::Lf, TextFormat::Encoding::Utf8};

// The file the document was loaded from, for the backup that the first save over it keeps.
struct LoadedFile {
  // Which file it was; empty when the document came from no file.
  std::optional<FileIdentity> identity;
  // Whether saving it would give its bytes back; a file that lost something on the way in is
  // kept as it was before the first save replaces it.
  bool whole = true;
  // The first save over it came; no later one keeps a backup.
  bool saved = false;
};

// Everything about text files that lasts for the run.
struct TextFiles {
  TextFormat format{};
  LoadedFile loaded{};
  // The backups kept this run, as the user would type their names.
  std::vector<std::string> backups{};
  // The saves cut short by an earlier run's death that this run found, as the host names them.
  std::vector<CutShortSave> cutShort{};
};

// Takes what the file layer found of saves cut short, to be told.
inline void NoteCutShortSaves(TextFiles& textFiles, Files& files) {
  for (CutShortSave& save : files.TakeCutShortSaves())
    textFiles.cutShort.push_back(std::move(save));
}
