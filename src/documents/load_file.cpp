// Loading a text file.
#include "documents/load_file.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "dialogs/box_lines.hpp"
#include "dialogs/file_name_bar.hpp"
#include "dialogs/warning_box.hpp"
#include "documents/file_name.hpp"
#include "documents/load_report.hpp"
#include "documents/paragraph_guess.hpp"
#include "documents/save_file.hpp"
#include "documents/text_reader.hpp"
#include "documents/work_markers.hpp"
#include "editor/document_start.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/record_buffers.hpp"

namespace {

constexpr std::string_view loadingNotice[] = {
    "╔═══════════════════════════╗"_cp,
    "║  Loading, Please Wait...  ║"_cp,
    "╚═══════════════════════════╝"_cp,
};

struct TextSize {
  int lines = 0;
  // What the document does not take of the text, so that saving it would not give it back.
  LoadReport report;
  SoftEnds softEnds = SoftEnds::ByLayout;
};

// The number of document lines the text holds: up to its last line that is not empty. Stops
// reading once the text holds more than a document can.
TextSize MeasureText(TextSource& source, const TextFormat& format) {
  std::string line;
  std::int64_t count = 0;
  std::int64_t lastFilled = 0;
  SoftEndsFinder softEnds;
  if (KeepsEveryCharacter(format)) {
    DocumentLineReader reader{source, format};
    while (lastFilled <= maxLines && reader.Next(line)) {
      ++count;
      if (!line.empty()) lastFilled = count;
      softEnds.Add(line, reader.Start());
    }
    return {static_cast<int>(std::min<std::int64_t>(lastFilled, maxLines + 1)), reader.Report(),
            softEnds.Found()};
  }
  // Without making the document's lines, which costs a copy of each, but of the few that change.
  TextLineReader reader{source, format};
  LoadReport removals;
  while (lastFilled <= maxLines && reader.NextLine(line)) {
    ++count;
    if (!IsEmptyDocumentLine(line)) lastFilled = count;
    // Only a line that DocumentLine changes has anything removed to note.
    if (ChangedByDocumentLine(line)) {
      NoteRemovals(line, removals);
      softEnds.Add(DocumentLine(line), LineStart::Fresh);
    } else {
      softEnds.Add(line, LineStart::Fresh);
    }
  }
  LoadReport report = reader.Report();
  report.tabsDropped += removals.tabsDropped;
  report.controlsDropped += removals.controlsDropped;
  return {static_cast<int>(std::min<std::int64_t>(lastFilled, maxLines + 1)), report,
          softEnds.Found()};
}

// The lines of a load on their way to the work file, gathered into blocks of records. A line
// counts, and the mark of the line before it is set, only once its record is written; and what
// was gathered is written before every read of the text. So a read or a write that fails leaves
// the document as writing each line at once would: the lines read before it, under a count and
// marks that agree with the records.
class StoringSource : public TextSource {
 public:
  StoringSource(TextSource& source, Workspace& editor, SoftEnds softEnds)
      : source_(source), editor_(editor), writer_(editor.workFile, 1), softEnds_(softEnds) {}

  std::size_t Read(std::span<char> buffer) override {
    Store();
    return source_.Read(buffer);
  }
  FileSeen Opened() const override { return source_.Opened(); }

  // A line that runs on from the one before leaves that one a soft line end, inside a word where
  // the load broke it without a blank; any other line end is guessed from the two document lines
  // around it, the last piece of a broken line being one.
  void Add(std::string_view text, LineStart start) {
    if (writer_.Full()) Store();
    if (gathered_ > 0 && start == LineStart::RunsOn) {
      pendingMarks_.push_back(previous_.ends_with(' ') ? 0 : insideAWord);
    } else if (gathered_ > 0) {
      pendingMarks_.push_back(EndsParagraph(previous_, text, softEnds_));
    }
    writer_.Write(text);
    ++gathered_;
    if (!text.empty()) lastFilled_ = gathered_;
    previous_.assign(text);
  }

  void Store() {
    writer_.Flush();
    EditorState& state = editor_.state;
    if (lastFilled_ > state.lineCount) state.lineCount = static_cast<std::int16_t>(lastFilled_);
    // Only lines above the last that holds text are marked: should the load stop here, the
    // document ends with that line, and no mark is left past its end.
    std::size_t taken = 0;
    while (taken < pendingMarks_.size() && marked_ + 1 < lastFilled_)
      editor_.marks.Set(++marked_, pendingMarks_[taken++]);
    pendingMarks_.erase(pendingMarks_.begin(),
                        pendingMarks_.begin() + static_cast<std::ptrdiff_t>(taken));
  }

 private:
  TextSource& source_;
  Workspace& editor_;
  RecordWriter writer_;
  // Lines gathered, the last of them that holds text, and the last line whose mark is set.
  int gathered_ = 0;
  int lastFilled_ = 0;
  int marked_ = 0;
  SoftEnds softEnds_;
  std::string previous_;
  // Marks of the lines after `marked_`, each waiting for the record of the line after it and for
  // a line with text further down.
  std::vector<std::int16_t> pendingMarks_;
};

// A load fills a fresh work file with lines that are the file's, no one's unsaved work.
class LoadInProgress {
 public:
  explicit LoadInProgress(WorkFile& workFile) : workFile_(workFile) { workFile_.loading = true; }
  LoadInProgress(const LoadInProgress&) = delete;
  LoadInProgress& operator=(const LoadInProgress&) = delete;
  ~LoadInProgress() { EndLoad(workFile_); }

 private:
  WorkFile& workFile_;
};

}  // namespace

void LoadTextFile(Workspace& editor) {
  const std::string name = FileNameBar(editor.console, editor.platform, LoadBarTitle());
  if (name.empty()) return;
  if (!WarningBox(editor.console, editor.platform, WarningTitle())) return;
  DrawBoxLines(editor.console, fileNameBarRow, loadingNotice);
  Concerning("reading ", name, [&] { LoadNamedFile(editor, name); });
}

void LoadNamedFile(Workspace& editor, const std::string& name, WhenAbsent absent) {
  CheckFileName(name);
  Files& files = editor.platform.files;
  const std::string hostName = HostFileName(name);
  CheckNotOwnName(editor, hostName);
  const TextFormat& format = editor.documentFiles.format;
  // Looked up once: both passes read the file found, and the saves under its name look for it
  // where it was found.
  const std::shared_ptr<FilePlace> place = files.FindFile(hostName);
  if (absent == WhenAbsent::NameDocument && place->Vacant()) {
    NameDocument(editor, name);
    return;
  }
  // A first pass finds the length, so that a file the document cannot hold is refused whole, and
  // whether the document can hold all of it.
  const TextSize size = MeasureText(*files.OpenTextFile(*place), format);
  const int lines = size.lines;
  if (lines > maxLines) Raise(ErrorCode::OutOfMemory);
  const std::unique_ptr<TextSource> source = files.OpenTextFile(*place);
  TellCutShortSaves(editor, files.TakeCutShortSaves());

  EditorState& state = editor.state;
  // Not whole until the whole of it is read: a load cut short by a failure leaves less than the
  // file, which a save over it must not destroy either.
  editor.documentFiles.loaded = {
      .place = place, .seen = source->Opened(), .whole = false, .saved = false};
  StartDocument(state, editor.marks, editor.workFile, FreshDocument::ToBeLoaded);
  // Whatever fails from here on leaves a document that agrees with its records, its lines those
  // of the file. A kill before the end leaves no marker, so that the next start keeps nothing of
  // them.
  NameDocument(editor, untitledName);
  const LoadInProgress inProgress{editor.workFile};
  StoringSource loaded{*source, editor, size.softEnds};
  DocumentLineReader reader{loaded, format};
  std::string text;
  // Stops at the count of the first pass, should the file have grown since.
  for (int line = 1; line <= lines && reader.Next(text); ++line)
    loaded.Add(text, reader.Start());
  loaded.Store();
  editor.marks.Set(state.lineCount, 1);
  NameDocument(editor, name);
  NothingUnsaved(editor.workFile);
  editor.documentFiles.loaded.whole = size.report.Whole();
  if (!size.report.Whole()) {
    // The backup the first save keeps, as the host would name it now.
    const std::string backup = files.NextBackupName(*place);
    LeaveNotice(editor,
                LoadNotice(size.report, format, backup.empty() ? backup : ShownFileName(backup)));
  }
}
