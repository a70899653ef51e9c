// The marker of unsaved changes.
#include "editor/unsaved_marker.hpp"

#include "editor/work_file.hpp"

namespace {

// Builds and parses two small text records whose names derive from the work file's path, and keeps
// the marker in step with the document's state. BeforeChange makes the marker ahead of a first
// change, ChangeWritten then notes that the change is stored, and NothingUnsaved clears both. The
// flags they share live in the WorkFile.
constexpr std::string_view markerHeading = "QuillNote unsaved work\n";
constexpr std::string_view keptHeading = "QuillNote kept work\n";

// The second line, one for each text format.
struct FormatLine {
  TextFormat format;
  std::string_view line;
};
// Writing and reading share this table, so a format without a row would give a marker that cannot
// be read back. No line is the start of another, so at most one row matches.
constexpr FormatLine formatLines[] = {
    {{TextFormat::LineEnds::Cr, TextFormat::Encoding::Cp437}, "cr cp437\n"},
    {{TextFormat::LineEnds::Cr, TextFormat::Encoding::Utf8}, "cr utf-8\n"},
    {{TextFormat::LineEnds::Lf, TextFormat::Encoding::Cp437}, "lf cp437\n"},
    {{TextFormat::LineEnds::Lf, TextFormat::Encoding::Utf8}, "lf utf-8\n"},
};

// A null document name turns marking off.
bool Marking(const WorkFile& workFile) {
  return workFile.marker.documentName != nullptr;
}

}  // namespace

void BeforeChange(WorkFile& workFile) {
  // Only the first change after the document was kept costs anything; every later key writes
  // its records alone.
  if (workFile.unsavedChanges || workFile.marker.made || !Marking(workFile)) return;
  const UnsavedMarker& marker = workFile.marker;
  // A null format is recorded as the default one, "cr cp437".
  workFile.files.WriteMarker(
      MarkerName(workFile.name),
      MarkerContents({.documentName = *marker.documentName,
                      .format = marker.format != nullptr ? *marker.format : TextFormat{}}));
  // Set only after the write returned, so a write that raises leaves the next change to try again.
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
  // A marker that this WorkFile did not make is left alone.
  if (!workFile.marker.made) return;
  workFile.files.RemoveMarker(MarkerName(workFile.name));
  workFile.marker.made = false;
}

std::string MarkerName(std::string_view workFilePath) {
  return std::string(workFilePath) + ".unsaved";
}

std::string MarkerContents(const MarkedWork& work) {
  std::string contents(markerHeading);
  for (const FormatLine& each : formatLines) {
    if (each.format == work.format) contents += each.line;
  }
  // Last, so that any byte of a name, a line end included, reads back as it was.
  contents += work.documentName;
  contents += '\n';
  return contents;
}

std::optional<MarkedWork> ReadMarkerContents(std::string_view contents) {
  if (!contents.starts_with(markerHeading)) return std::nullopt;
  contents.remove_prefix(markerHeading.size());
  for (const FormatLine& each : formatLines) {
    if (!contents.starts_with(each.line)) continue;
    contents.remove_prefix(each.line.size());
    if (!contents.ends_with('\n')) return std::nullopt;
    // Only the final line end goes: "a\nb\n" gives the name "a\nb", and "\n" alone an empty name.
    contents.remove_suffix(1);
    return MarkedWork{.documentName = std::string(contents), .format = each.format};
  }
  return std::nullopt;
}

std::string KeptRecordName(std::string_view workFilePath) {
  return std::string(workFilePath) + ".kept";
}

// `copyName` must be non-empty and hold no line end, or ReadKeptRecord refuses the record.
std::string KeptRecordContents(std::string_view copyName) {
  return std::string(keptHeading) + std::string(copyName) + "\n";
}

std::optional<std::string> ReadKeptRecord(std::string_view contents) {
  if (!contents.starts_with(keptHeading)) return std::nullopt;
  contents.remove_prefix(keptHeading.size());
  // The heading's own line end is no name's.
  if (!contents.ends_with('\n')) return std::nullopt;
  contents.remove_suffix(1);
  if (contents.empty() || contents.find('\n') != std::string_view::npos) return std::nullopt;
  return std::string(contents);
}
