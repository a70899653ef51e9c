// The look at what an earlier run left.
#include "app/earlier_work.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "documents/emergency_save.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "documents/work_markers.hpp"
#include "documents/workspace.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/record_format.hpp"
#include "editor/screen.hpp"

namespace {

// The editor writes no record after the one below the longest document.
constexpr int lastRecord = maxLines + 1;
constexpr int recordsAtOnce = 512;

struct RecordSurvey {
  // Why the bytes cannot be a work file.
  std::optional<std::string> foreign;
  // The last record that holds text; the document ends there, but for empty lines.
  int lastFilled = 0;
  // How long the file is.
  std::uint64_t bytes = 0;
  // Why the file could not be read through, when it could not.
  std::optional<ErrorCode> unreadable;
};

// Why a record the editor would refuse shows that the file is no work file.
std::string WhyForeign(int record, const char* bytes, std::size_t present, ErrorCode problem) {
  const std::string where = "record " + std::to_string(record);
  if (problem == ErrorCode::BadRecordLength) {
    return where + " gives a length of " + std::to_string(StoredLength(bytes)) + ", more than " +
           std::to_string(maxRecordText);
  }
  if (present < lengthBytes) return "the file ends inside the length of " + where;
  return "the text of " + where + " runs past the end of the file";
}

// Reads the file through, a block of records at a time, as the editor would read each record.
RecordSurvey SurveyRecords(RecordFile& file) {
  std::vector<char> block(static_cast<std::size_t>(recordsAtOnce) * recordSize);
  RecordSurvey survey;
  for (int first = 1;; first += recordsAtOnce) {
    const std::variant<std::size_t, Unreadable> read = file.Read(RecordOffset(first), block);
    if (const auto* failed = std::get_if<Unreadable>(&read)) {
      survey.unreadable = failed->code;
      return survey;
    }
    const std::size_t got = std::get<std::size_t>(read);
    survey.bytes = RecordOffset(first) + got;
    const RecordBlock records(block.data(), got, recordsAtOnce);
    for (int index = 0; index < recordsAtOnce; ++index) {
      const BlockRecord each = records[index];
      if (each.present == 0) return survey;
      const int record = first + index;
      if (record > lastRecord) {
        survey.foreign = "longer than any work file";
        return survey;
      }
      if (!each.Readable()) {
        survey.foreign = WhyForeign(record, each.bytes, each.present, each.decoded.Problem());
        return survey;
      }
      if (each.decoded.Length() > 0) survey.lastFilled = record;
    }
    if (got < block.size()) return survey;
  }
}

// The copy that the earlier run kept itself as it ended, told once: the record goes. Only a record
// this user alone could have written is believed (Files::ReadMarker); any other stays unread, as
// it tells nothing the start needs.
void TakeKeptRecord(Files& files, const std::string& workFilePath, EarlierWork& earlier) {
  const std::string name = KeptRecordName(workFilePath);
  const Found<std::string> found = files.ReadMarker(name, markerLimit);
  const auto* contents = std::get_if<std::string>(&found);
  if (contents == nullptr) return;
  // A file by that name that says something else is not the program's to remove.
  const std::optional<std::string> copy = ReadKeptRecord(*contents);
  if (!copy) return;
  earlier.notices.push_back(EarlierWorkNotice(*copy));
  files.RemoveMarker(name);
}

// How much of an earlier run's work a start kept, beside what its marker says reached the disk.
struct KeptWork {
  int lines = 0;
  std::optional<FlushedWork> flushed;
  // The work file is shorter than it was at its last flush: a power cut took what the disk had.
  bool shortOfFlushed = false;
};

std::string Lines(int count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// "Unsaved work of an earlier run was kept in notes.txt.save: 12 lines", or what part of it.
std::string KeptLine(const std::string& copyName, const KeptWork& kept) {
  if (kept.shortOfFlushed) {
    return "Only " + std::to_string(kept.lines) + " of the " + Lines(kept.flushed->lines) +
           " of an earlier run's unsaved work were left; they were kept in " + copyName;
  }
  return "Unsaved work of an earlier run was kept in " + copyName + ": " + Lines(kept.lines);
}

std::string KeptWorkNotice(const std::string& copyName, const KeptWork& kept) {
  if (kept.shortOfFlushed) {
    return NoticeNaming("Only " + std::to_string(kept.lines) + " of " + Lines(kept.flushed->lines) +
                            " of earlier unsaved work are in ",
                        copyName);
  }
  return NoticeNaming("Unsaved work of an earlier run (" + Lines(kept.lines) + ") is in ",
                      copyName);
}

// `lead` and why nothing was kept: "... document.dat holds no text".
std::string NothingKeptLine(std::string_view lead, const std::string& path, const KeptWork& kept) {
  if (kept.shortOfFlushed) {
    return std::string(lead) + path + " lost all of its " + Lines(kept.flushed->lines);
  }
  return std::string(lead) + path + " holds no text";
}

// Someone else's file by the work file's or the marker's name (a shared directory) is never read,
// replaced or removed: the editor does not start there.
EarlierWork Distrusted(const std::string& name, const Untrusted& why) {
  return {.refusal = name + " is not this user's own file (" + why.why +
                     "), so it was left as it is; edit in another directory",
          .kept = {}};
}

// Without its work file a marker stands for nothing; a file by its name that is no marker stays.
EarlierWork DropLoneMarker(Files& files, const std::string& markerName) {
  const Found<std::string> found = files.ReadMarker(markerName, markerLimit);
  if (const auto* why = std::get_if<Untrusted>(&found)) return Distrusted(markerName, *why);
  const auto* contents = std::get_if<std::string>(&found);
  if (contents != nullptr && ReadMarkerContents(*contents)) files.RemoveMarker(markerName);
  return {};
}

// What a work file that holds records of text and its marker say was left unsaved.
struct MarkedEarlierWork {
  MarkedWork work;
  // Whether a marker of the program's own says so, which goes once the work is kept; one that
  // could not be read stays.
  bool markerRead = false;
};

// Keeps the work that the marker says the work file holds, as its emergency copy would have.
EarlierWork KeepEarlierWork(Files& files, const std::string& path, std::unique_ptr<RecordFile> file,
                            const RecordSurvey& survey, const MarkedEarlierWork& marked) {
  const std::string markerName = MarkerName(path);
  const MarkedWork& work = marked.work;
  const KeptWork kept{.lines = std::max(1, survey.lastFilled),
                      .flushed = work.flushed,
                      .shortOfFlushed = work.flushed && survey.bytes < work.flushed->bytes};
  if (survey.lastFilled == 0) {
    // Nothing but empty lines: no copy is made, and the start says how much of the work was
    // lost, as far as the marker knows it.
    if (marked.markerRead) files.RemoveMarker(markerName);
    return {
        .refusal = std::nullopt,
        .kept = NothingKeptLine("Unsaved work of an earlier run could not be kept: ", path, kept),
        .notices = {FitNotice(NothingKeptLine("Earlier unsaved work not kept: ", path, kept))}};
  }
  EditorState state;
  state.fileName = work.documentName;
  state.lineCount = static_cast<std::int16_t>(kept.lines);
  WorkFile earlier{files, path};
  earlier.file = std::move(file);
  const UnsavedWorkCopy copy = SaveUnsavedWork(files, state, earlier, work.format);
  if (!copy.kept) {
    return {.refusal = path + " holds unsaved work of an earlier run that could not be kept (" +
                       copy.why + "), so it was left as it is",
            .kept = {}};
  }
  if (marked.markerRead) files.RemoveMarker(markerName);
  return {.refusal = std::nullopt,
          .kept = KeptLine(copy.name, kept),
          .notices = {KeptWorkNotice(copy.name, kept)}};
}

// What the work file and its marker show of an earlier run; empty when the work file could not
// be opened (another editor holds it, or it is out of reach), so that nothing else is touched:
// the start says so in its box.
std::optional<EarlierWork> LookAtWorkFile(Files& files, const TextFormat& format,
                                          const std::string& path) {
  Found<std::unique_ptr<RecordFile>> opened = files.OpenRecordFile(path);
  if (const auto* why = std::get_if<Untrusted>(&opened)) return Distrusted(path, *why);
  if (std::holds_alternative<Unreadable>(opened)) return std::nullopt;
  const std::string markerName = MarkerName(path);
  if (std::holds_alternative<Absent>(opened)) return DropLoneMarker(files, markerName);
  std::unique_ptr<RecordFile> file = std::move(std::get<std::unique_ptr<RecordFile>>(opened));

  const RecordSurvey survey = SurveyRecords(*file);
  if (survey.unreadable) {
    return EarlierWork{.refusal = path + " could not be read (error " +
                                  std::to_string(static_cast<int>(*survey.unreadable)) +
                                  "), so it was left as it is",
                       .kept = {}};
  }
  if (survey.foreign) {
    return EarlierWork{.refusal = path + " is not a work file (" + *survey.foreign +
                                  "), so it was left as it is; rename it to edit here",
                       .kept = {}};
  }

  const Found<std::string> marker = files.ReadMarker(markerName, markerLimit);
  if (const auto* why = std::get_if<Untrusted>(&marker)) return Distrusted(markerName, *why);
  if (std::holds_alternative<Absent>(marker)) return EarlierWork{};
  MarkedEarlierWork marked{
      .work = MarkedWork{.documentName = std::string(untitledName), .format = format}};
  if (const auto* contents = std::get_if<std::string>(&marker)) {
    const std::optional<MarkedWork> read = ReadMarkerContents(*contents);
    // A file of this user's by the marker's name that says something else is no marker: it
    // stays, and the work file is scratch as ever.
    if (!read) return EarlierWork{};
    marked = {.work = *read, .markerRead = true};
  }
  // A marker that cannot be read still says that work was left unsaved.
  return KeepEarlierWork(files, path, std::move(file), survey, marked);
}

}  // namespace

std::string EarlierWorkNotice(std::string_view copyName) {
  constexpr std::string_view lead = "Unsaved work of an earlier run is in ";
  return NoticeNaming(lead, copyName);
}

EarlierWork LookAtEarlierWork(Files& files, const TextFormat& format,
                              std::string_view workFilePath) {
  const std::string path(workFilePath);
  std::optional<EarlierWork> earlier = LookAtWorkFile(files, format, path);
  if (!earlier) return {};
  // The copy an abrupt end left is named first, then the one the run before kept itself.
  if (!earlier->refusal) TakeKeptRecord(files, path, *earlier);
  return std::move(*earlier);
}
