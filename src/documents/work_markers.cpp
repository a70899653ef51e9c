// The records beside the work file.
#include "documents/work_markers.hpp"

namespace {

constexpr std::string_view markerHeading = "QuillNote unsaved work\n";
constexpr std::string_view keptHeading = "QuillNote kept work\n";

// The second line, one for each text format.
struct FormatLine {
  TextFormat format;
  std::string_view line;
};
constexpr FormatLine formatLines[] = {
    {{TextFormat::LineEnds::Cr, TextFormat::Encoding::Cp437}, "cr cp437\n"},
    {{TextFormat::LineEnds::Cr, TextFormat::Encoding::Utf8}, "cr utf-8\n"},
    {{TextFormat::LineEnds::Lf, TextFormat::Encoding::Cp437}, "lf cp437\n"},
    {{TextFormat::LineEnds::Lf, TextFormat::Encoding::Utf8}, "lf utf-8\n"},
};

}  // namespace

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

void StartMarkingUnsavedWork(Editor& editor) {
  editor.workFile.marker.contents = MarkerContents(
      {.documentName = editor.state.fileName, .format = editor.documentFiles.format});
}

void NameDocument(Editor& editor, std::string_view name) {
  editor.state.fileName = name;
  // No marker is made while it has no contents.
  if (!editor.workFile.marker.contents.empty()) StartMarkingUnsavedWork(editor);
}

std::optional<MarkedWork> ReadMarkerContents(std::string_view contents) {
  if (!contents.starts_with(markerHeading)) return std::nullopt;
  contents.remove_prefix(markerHeading.size());
  for (const FormatLine& each : formatLines) {
    if (!contents.starts_with(each.line)) continue;
    contents.remove_prefix(each.line.size());
    if (!contents.ends_with('\n')) return std::nullopt;
    contents.remove_suffix(1);
    return MarkedWork{.documentName = std::string(contents), .format = each.format};
  }
  return std::nullopt;
}

std::string KeptRecordName(std::string_view workFilePath) {
  return std::string(workFilePath) + ".kept";
}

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
