// What the records beside the work file say: the marker of unsaved work, which names the document
// and its text format, and the record of where an earlier run kept its work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "documents/text_format.hpp"
#include "documents/workspace.hpp"

// What of the work file had reached the disk at its last flush.
struct FlushedWork {
  // The document's lines then, and the bytes of the file.
  int lines = 0;
  std::uint64_t bytes = 0;
  bool operator==(const FlushedWork&) const = default;
};

// What a marker says of the work it stands for.
struct MarkedWork {
  std::string documentName;
  TextFormat format;
  // Empty until the work file was first flushed after the marker was made.
  std::optional<FlushedWork> flushed{};
  bool operator==(const MarkedWork&) const = default;
};
std::string MarkerContents(const MarkedWork& work);
// Empty for bytes that are not a whole marker.
std::optional<MarkedWork> ReadMarkerContents(std::string_view contents);

// From now on the first change after the document was kept makes the marker, naming the document
// as it is named now and the run's text format. Start-up calls it; the commands tested or measured
// on their own make no marker.
void StartMarkingUnsavedWork(Workspace& editor);
// Names the document `name`, and, once unsaved work is marked, the marker that its next first
// change makes. A marker made already stays as it was made.
void NameDocument(Workspace& editor, std::string_view name);

// Flushes the work file when changes wait and their time has come (at once for the first change
// after the document was kept), and then says in the marker what reached the disk, so that the
// next start can tell what a power cut took. Raises as the host does when the flush fails.
void KeepWorkOnDisk(Workspace& editor);

// Raises BadFileName for a name that the program gives files of its own, which it removes or
// replaces: the marker and the kept record beside the work file, and the host's temporaries and
// copies aside. The work file itself is refused by the host as the file open.
void CheckNotOwnName(Workspace& editor, const std::string& hostName);

// The record beside the work file of where a run that ended without the user's quit kept its
// unsaved work, so that the next start there tells it once on its screen.
std::string KeptRecordName(std::string_view workFilePath);
// Names the copy as the user would type it.
std::string KeptRecordContents(std::string_view copyName);
// The copy's name; empty for bytes that are not a whole record.
std::optional<std::string> ReadKeptRecord(std::string_view contents);
