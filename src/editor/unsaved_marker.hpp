// The marker beside the work file while the document holds changes that no file has: a run that
// ends without the chance to keep them leaves it behind, so that the next start keeps them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/text_files.hpp"

struct WorkFile;

struct UnsavedMarker {
  // The name of the document whose changes the marker stands for; no marker is made while unset.
  const std::string* documentName = nullptr;
  // The text format its copy is written in; the default one while unset.
  const TextFormat* format = nullptr;
  // Whether this run made the marker that is there now.
  bool made = false;
};

// Before a change goes to the work file: the first since the document was last kept makes the
// marker, so that it is on the disk before the change is. Raises as the host does when the
// marker cannot be made, and the change is then not written.
void BeforeChange(WorkFile& workFile);
// After a change reached the work file.
void ChangeWritten(WorkFile& workFile);
// Nothing in the document needs keeping any more: it was saved, loaded or started afresh. The
// marker goes.
void NothingUnsaved(WorkFile& workFile);
// The program ends with its unsaved changes copied in an emergency or given up by the user: the
// marker goes, and the changes still count as unsaved in this document.
void DropUnsavedMarker(WorkFile& workFile);

// The marker's name beside the work file `workFilePath`.
std::string MarkerName(std::string_view workFilePath);
// The most bytes a marker holds: its first line and the longest document name.
inline constexpr std::size_t markerLimit = 64 * 1024;
// What a marker says of the work it stands for.
struct MarkedWork {
  std::string documentName;
  TextFormat format;
  bool operator==(const MarkedWork&) const = default;
};
std::string MarkerContents(const MarkedWork& work);
// Empty for bytes that are not a whole marker.
std::optional<MarkedWork> ReadMarkerContents(std::string_view contents);

// The record beside the work file of where a run that ended without the user's quit kept its
// unsaved work, so that the next start there tells it once on its screen.
std::string KeptRecordName(std::string_view workFilePath);
// Names the copy as the user would type it.
std::string KeptRecordContents(std::string_view copyName);
// The copy's name; empty for bytes that are not a whole record.
std::optional<std::string> ReadKeptRecord(std::string_view contents);
