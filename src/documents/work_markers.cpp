// The records beside the work file.
#include "documents/work_markers.hpp"

namespace {

constexpr std::string_view markerHeading = "QuillNote unsaved work\n";
constexpr std::string_view keptHeading = "QuillNote kept work\n";
// "on disk: 12 lines, 1040 bytes\n" once the work file was flushed, and this line before: always
// one of them, so that a name that reads like the other is never taken for it. A marker of an
// earlier version has neither.
constexpr std::string_view flushedLead = "on disk: ";
constexpr std::string_view notYetFlushed = "on disk: not yet\n";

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

// A decimal number without sign or leading zeros, taken from the front of `text`.
std::optional<std::uint64_t> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && digits < 19 && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  if (digits == 0 || (digits > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t number = 0;
  for (std::size_t at = 0; at < digits; ++at)
    number = number * 10 + static_cast<std::uint64_t>(text[at] - '0');
  text.remove_prefix(digits);
  return number;
}

bool TakeText(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// The flushed line at the front of `contents`, taken from it.
std::optional<FlushedWork> ReadFlushedLine(std::string_view& contents) {
  std::string_view rest = contents;
  if (!TakeText(rest, flushedLead)) return std::nullopt;
  const std::optional<std::uint64_t> lines = TakeNumber(rest);
  if (!lines || *lines > static_cast<std::uint64_t>(maxLines) + 1 || !TakeText(rest, " lines, "))
    return std::nullopt;
  const std::optional<std::uint64_t> bytes = TakeNumber(rest);
  if (!bytes || !TakeText(rest, " bytes\n")) return std::nullopt;
  contents = rest;
  return FlushedWork{.lines = static_cast<int>(*lines), .bytes = *bytes};
}

}  // namespace

std::string MarkerContents(const MarkedWork& work) {
  std::string contents(markerHeading);
  for (const FormatLine& each : formatLines) {
    if (each.format == work.format) contents += each.line;
  }
  if (work.flushed) {
    contents += flushedLead;
    contents += std::to_string(work.flushed->lines) + " lines, " +
                std::to_string(work.flushed->bytes) + " bytes\n";
  } else {
    contents += notYetFlushed;
  }
  // Last, so that any byte of a name, a line end included, reads back as it was.
  contents += work.documentName;
  contents += '\n';
  return contents;
}

void StartMarkingUnsavedWork(Workspace& editor) {
  editor.unsavedWork.contents = MarkerContents(
      {.documentName = editor.state.fileName, .format = editor.documentFiles.format});
}

void NameDocument(Workspace& editor, std::string_view name) {
  editor.state.fileName = name;
  // No marker is made while it has no contents.
  if (!editor.unsavedWork.contents.empty()) StartMarkingUnsavedWork(editor);
}

std::optional<MarkedWork> ReadMarkerContents(std::string_view contents) {
  if (!TakeText(contents, markerHeading)) return std::nullopt;
  for (const FormatLine& each : formatLines) {
    if (!TakeText(contents, each.line)) continue;
    std::optional<FlushedWork> flushed;
    if (!TakeText(contents, notYetFlushed) && contents.starts_with(flushedLead)) {
      flushed = ReadFlushedLine(contents);
      if (!flushed) return std::nullopt;
    }
    if (!contents.ends_with('\n')) return std::nullopt;
    contents.remove_suffix(1);
    return MarkedWork{
        .documentName = std::string(contents), .format = each.format, .flushed = flushed};
  }
  return std::nullopt;
}

void KeepWorkOnDisk(Workspace& editor) {
  WorkFile& workFile = editor.workFile;
  const double now = editor.platform.clock.SecondsSinceMidnight();
  const std::optional<double> wait = SecondsToFlush(workFile, now);
  if (!wait || *wait > 0) return;
  Concerning("writing the work file ", workFile.name, [&] { FlushWorkFile(workFile, now); });
  const UnsavedWorkMarker& marker = editor.unsavedWork;
  if (!marker.made) return;
  const MarkedWork work{
      .documentName = editor.state.fileName,
      .format = editor.documentFiles.format,
      .flushed = FlushedWork{.lines = editor.state.lineCount, .bytes = workFile.lengthWritten}};
  // A failure leaves the marker as it was, which is still true of the file; the box says why.
  Concerning("writing the marker ", marker.name, [&] {
    workFile.files.WriteMarker(marker.name, MarkerContents(work), Files::MarkerPlace::Replacing);
  });
}

void CheckNotOwnName(Workspace& editor, const std::string& hostName) {
  const auto last = [](const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  const std::string& work = editor.workFile.name;
  const std::string name = last(hostName);
  if (name == last(MarkerName(work)) || name == last(KeptRecordName(work)) ||
      editor.platform.files.IsWorkingName(hostName)) {
    Raise(ErrorCode::BadFileName);
  }
}

std::string KeptRecordName(std::string_view workFilePath) {
  return std::string(workFilePath) + ".kept";
}

std::string KeptRecordContents(std::string_view copyName) {
  return std::string(keptHeading) + std::string(copyName) + "\n";
}

std::optional<std::string> ReadKeptRecord(std::string_view contents) {
  if (!TakeText(contents, keptHeading)) return std::nullopt;
  // The heading's own line end is no name's.
  if (!contents.ends_with('\n')) return std::nullopt;
  contents.remove_suffix(1);
  if (contents.empty() || contents.find('\n') != std::string_view::npos) return std::nullopt;
  return std::string(contents);
}
