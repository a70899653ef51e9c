// The marker of unsaved changes.
#include "editor/unsaved_marker.hpp"

#include "editor/work_file.hpp"

namespace {

constexpr std::string_view markerHeading = "QuillNote unsaved work\n";

bool Marking(const WorkFile& workFile) {
  return workFile.marker.documentName != nullptr;
}

}  // namespace

void BeforeChange(WorkFile& workFile) {
  // Only the first change after the document was kept costs anything; every later key writes
  // its records alone.
  if (workFile.unsavedChanges || workFile.marker.made || !Marking(workFile)) return;
  workFile.files.WriteMarker(MarkerName(workFile.name),
                             MarkerContents(*workFile.marker.documentName));
  workFile.marker.made = true;
}

void ChangeWritten(WorkFile& workFile) {
  workFile.unsavedChanges = true;
}

void NothingUnsaved(WorkFile& workFile) {
  workFile.unsavedChanges = false;
  DropUnsavedMarker(workFile);
}

void DropUnsavedMarker(WorkFile& workFile) {
  if (!workFile.marker.made) return;
  workFile.files.RemoveMarker(MarkerName(workFile.name));
  workFile.marker.made = false;
}

std::string MarkerName(std::string_view workFilePath) {
  return std::string(workFilePath) + ".unsaved";
}

std::string MarkerContents(std::string_view documentName) {
  std::string contents(markerHeading);
  contents += documentName;
  contents += '\n';
  return contents;
}

std::optional<std::string> MarkedDocumentName(std::string_view contents) {
  if (contents.size() <= markerHeading.size() || !contents.starts_with(markerHeading) ||
      !contents.ends_with('\n')) {
    return std::nullopt;
  }
  contents.remove_prefix(markerHeading.size());
  contents.remove_suffix(1);
  return std::string(contents);
}
