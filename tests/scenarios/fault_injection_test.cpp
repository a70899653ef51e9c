// The whole editor on the real file layer with one platform operation failing: for every scenario,
// every kind of operation and every errno that can occur there, the N-th call fails, for N = 1, 2,
// ... until the scenario runs through without reaching the failure. After each run the user saw
// the box of the errno's code, no file the user owns changed unless a save completed, no temporary
// file stayed, the editor's state agrees with its work file, work not saved at the end is in the
// emergency copy, and a failure got over left no trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/error_box.hpp"
#include "documents/work_markers.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/errno_codes.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/editor_screen.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/scenario.hpp"

namespace {

using namespace file_test;

enum class PrinterCall { Send, Finish };

// The in-memory printer's failure of one kind of call.
std::optional<InjectedFailure>& PrinterFailure(FakePrinter& printer, PrinterCall call) {
  return call == PrinterCall::Send ? printer.sendFailure : printer.finishFailure;
}

// Failing calls that notes which call it was, for the report and for the outcomes that depend on
// it: a work file that cannot be opened to check its lock counts as locked, and a file whose
// deletion failed has to stay.
class TracedFaults : public FaultySystemCalls {
 public:
  using FaultySystemCalls::FaultySystemCalls;

  void Arm(CallKind kind, int nth, int error, bool sticky) {
    Forget();
    FailAt(kind, nth, error, sticky);
  }
  void ArmShortWrite(int nth, std::size_t bytes) {
    Forget();
    ShortenWriteAt(nth, bytes);
  }

  int Open(const std::string& path, OpenFlags flags, std::uint32_t permissions) override {
    const bool before = FaultReached();
    const int fd = FaultySystemCalls::Open(path, flags, permissions);
    if (!before && FaultReached()) {
      failedCall = "open " + path;
      failedWorkFileCheck = path == workFileName && !flags.create;
    }
    if (fd >= 0 && path == workFileName && flags.create) workFileFd_ = fd;
    return fd;
  }
  long PRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) override {
    const bool before = FaultReached();
    const long result = FaultySystemCalls::PRead(fd, buffer, count, offset);
    NoteRecordCall(before, fd, "read", offset);
    return result;
  }
  long PWrite(int fd, const void* bytes, std::size_t count, std::uint64_t offset) override {
    const bool before = FaultReached();
    const long result = FaultySystemCalls::PWrite(fd, bytes, count, offset);
    NoteRecordCall(before, fd, "write", offset);
    return result;
  }
  int Unlink(const std::string& path) override {
    const bool before = FaultReached();
    const int result = FaultySystemCalls::Unlink(path);
    if (!before && FaultReached()) {
      failedCall = "delete " + path;
      failedDelete = path;
    }
    return result;
  }
  // Every scenario's files are in the current directory.
  int UnlinkAt(int directory, const std::string& name) override {
    const bool before = FaultReached();
    const int result = FaultySystemCalls::UnlinkAt(directory, name);
    if (!before && FaultReached()) {
      failedCall = "delete " + name;
      failedDelete = name;
    }
    return result;
  }

  std::string failedCall;
  std::string failedDelete;
  bool failedWorkFileCheck = false;

 private:
  void Forget() {
    failedCall.clear();
    failedDelete.clear();
    failedWorkFileCheck = false;
  }

  void NoteRecordCall(bool reachedBefore, int fd, const char* what, std::uint64_t offset) {
    if (reachedBefore || !FaultReached() || fd != workFileFd_) return;
    failedCall = std::string(what) + " of record " + std::to_string(offset / recordSize + 1);
  }

  int workFileFd_ = -1;
};

// One kind of operation that can fail, with the failures that can occur there.
struct FaultKind {
  std::optional<CallKind> call;
  std::optional<PrinterCall> printer;
  // errno values for a system call; for the printer, the codes it raises.
  std::vector<int> errors;
  // Every later call fails too, as a disk that stays full.
  bool sticky = false;
  // A write that takes only as many bytes as `errors` gives, in place of an errno.
  bool shortWrite = false;
};

std::string KindName(const FaultKind& kind) {
  if (kind.shortWrite) return "short write";
  if (kind.call) return std::string(CallKindName(*kind.call)) + (kind.sticky ? " from" : "");
  return *kind.printer == PrinterCall::Send ? "printer send" : "printer finish";
}

// The errno values the host reports for each call; EINTR where a signal can interrupt the call,
// which must then be got over without a word.
std::vector<FaultKind> FaultKinds() {
  const auto code = [](ErrorCode c) { return static_cast<int>(c); };
  return {
      {CallKind::Open, {}, {EIO, ENOSPC, EDQUOT, EACCES, EROFS, EMFILE, ENFILE}},
      {CallKind::Read, {}, {EIO, ETIMEDOUT, EINTR}},
      {CallKind::Write, {}, {EIO, ENOSPC, EDQUOT, EFBIG, EINTR}},
      {CallKind::Write, {}, {ENOSPC}, true},
      // Nothing taken means a full disk; a part taken, a write to be made again for the rest.
      {CallKind::Write, {}, {0, 1}, false, true},
      {CallKind::Flush, {}, {EIO, ENOSPC, EDQUOT, EINTR}},
      {CallKind::Rename, {}, {EIO, ENOSPC, EDQUOT, EACCES, EROFS}},
      {CallKind::Delete, {}, {EIO, EACCES, EROFS, EBUSY}},
      {CallKind::Lock, {}, {EWOULDBLOCK, ENOLCK}},
      {CallKind::Stat, {}, {EIO, EACCES, ENOMEM}},
      {CallKind::Change, {}, {EIO, EROFS, EPERM}},
      {CallKind::Close, {}, {EIO, ENOSPC, EDQUOT, EINTR}},
      {{},
       PrinterCall::Send,
       {code(ErrorCode::DeviceIoError), code(ErrorCode::DeviceUnavailable),
        code(ErrorCode::DeviceTimeout), code(ErrorCode::DeviceFault), code(ErrorCode::OutOfPaper)}},
      {{}, PrinterCall::Finish, {code(ErrorCode::DeviceIoError), code(ErrorCode::OutOfPaper)}},
  };
}

// Prose whose lines end near the margin, so that a few characters more wrap them, and enough of
// them for a page down.
std::string Prose() {
  std::string text;
  for (int line = 1; line <= 24; ++line) {
    std::string row = "Line " + std::to_string(line) + " of the notes, with words that run on";
    while (row.size() < 74)
      row += " and on";
    text += row + (line % 6 == 0 ? "\r\n\r\n" : "\r\n");
  }
  return text;
}

struct EditorScenario {
  const char* name = "";
  // The files in the directory before the run, by name; a stale work file among them.
  std::vector<std::pair<std::string, std::string>> files;
  // Second names of the files above (new name, existing name).
  std::vector<std::pair<std::string, std::string>> links;
  // The owner given to those files, when the test may give them one.
  std::optional<uid_t> owner;
  std::optional<std::string> startFile;
  // Ends with the terminal going away, so that unsaved work is kept at every end.
  std::string script;
  // The user's files a completed save replaces by the document; every other one stays as it was.
  std::set<std::string> saveTargets;
  // A file the script loads and then joins no lines of: a document under its name holds at
  // least its lines, so that no part of it can be saved over the whole.
  std::string loaded;
};

void PrintTo(const EditorScenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

const std::string letter = "Dear reader,\r\n\r\nthe old letter, kept as it was.\r\n";

// Each scenario names only what it uses; the compiler would ask for every field.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<EditorScenario> Scenarios() {
  return {
      {.name = "StartUp",
       .files = {{"document.dat", std::string("\x03\x00old", 5)},
                 {"untitled.txt.save", "kept before\r\n"}},
       .script = "Hi there<Hangup>"},
      {.name = "StartWithAFile",
       .files = {{"letter.txt", letter}},
       .startFile = "letter.txt",
       .script = "<End>!<Hangup>",
       .loaded = "letter.txt"},
      // Longer than one read, so that a failure can stop the load half-way, in lines too long for
      // the document, which cuts them.
      {.name = "Load",
       .files = {{"letter.txt", letter + Repeat(Repeat("long line ", 100) + "\r\n", 18)}},
       .script = "abc" + LoadFrom("letter.txt") + "<Down>y<F3><Hangup>",
       .saveTargets = {"letter.txt"},
       .loaded = "letter.txt"},
      {.name = "SaveOverAFile",
       .files = {{"letter.txt", letter}},
       .script = "A new letter<Enter>in two lines" + SaveAs("letter.txt") + "<Hangup>",
       .saveTargets = {"letter.txt"}},
      // Replaced by a new file that is given the old one's owner.
      {.name = "SaveOverAnotherUsersFile",
       .files = {{"letter.txt", letter}},
       .owner = nobody,
       .script = "Owned" + SaveAs("letter.txt") + "<Hangup>",
       .saveTargets = {"letter.txt"}},
      {.name = "SaveANewFile",
       .script = "Fresh words" + SaveAs("fresh.txt") + "<Hangup>",
       .saveTargets = {"fresh.txt"}},
      // Written in place, its old contents copied aside.
      {.name = "SaveOverAFileOfTwoLinks",
       .files = {{"letter.txt", letter}},
       .links = {{"alias.txt", "letter.txt"}},
       .script = "Both names" + SaveAs("letter.txt") + "<Hangup>",
       .saveTargets = {"letter.txt", "alias.txt"}},
      {.name = "QuickSave",
       .files = {{"letter.txt", letter}},
       .startFile = "letter.txt",
       .script = "<End> Yours.<F3><Hangup>",
       .saveTargets = {"letter.txt"},
       .loaded = "letter.txt"},
      // Two copies, double spaced.
      {.name = "Print",
       .script = "first line<Enter>second line<F4><Down><Enter><Enter><Down><Enter><F2>+<Enter>"
                 "x<Hangup>"},
      {.name = "NewFile", .script = "abc<Enter>def<F1><Down><Down><Enter>yghi<Hangup>"},
      {.name = "OptionsMenu",
       .script = "abc<F4><Enter><Down><Enter><Enter><Enter><Down><Enter>d<Hangup>"},
      // Typing past the margin in both modes, Enter, joins by Backspace and Del, pages.
      {.name = "EditingKeys",
       .files = {{"notes.txt", Prose()}},
       .startFile = "notes.txt",
       .script = "<End> wrapped<Ins><Home>In front <Enter><Backspace><End><Del><PgDn><End>!"
                 "<Enter><Ins>x<PgUp>y<Hangup>"},
  };
}
#pragma GCC diagnostic pop

// Lines of a text up to its last one that is not empty, as a load counts them.
int LineCount(std::string text) {
  while (text.ends_with("\r\n"))
    text.resize(text.size() - 2);
  return text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

bool IsSecondName(const EditorScenario& scenario, const std::string& name) {
  return std::any_of(scenario.links.begin(), scenario.links.end(),
                     [&](const auto& link) { return link.first == name; });
}

// The document in the save format: every line and CR LF, from the work file's bytes on disk.
std::string SavedForm(const std::string& workBytes, int lineCount) {
  std::string text;
  for (int line = 1; line <= lineCount; ++line)
    text += StoredRecord(workBytes, line) + "\r\n";
  return text;
}

// Whether `name` is an emergency copy: "x.save" or "x.save.N".
bool IsEmergencyCopy(const std::string& name) {
  const std::size_t at = name.rfind(".save");
  if (at == std::string::npos) return false;
  const std::string rest = name.substr(at + 5);
  return rest.empty() || (rest[0] == '.' && rest.size() > 1 &&
                          rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

ShownErrorBox BoxOf(ErrorCode code) {
  const std::vector<std::string_view> lines = ErrorMessageLines(code);
  if (!lines.empty()) return {std::string(lines.front()), std::nullopt};
  return {std::string("║  Undefinened Error!  ║"_cp), static_cast<int>(code)};
}

// What one run left behind.
struct Outcome {
  EditorState state;
  ParagraphMarks marks;
  bool workFileOpen = false;
  bool unsaved = false;
  bool ended = false;
  std::string farewell;
  std::vector<ShownErrorBox> boxes;
  std::vector<std::string> jobs;
  Snapshot disk;
  // The failure struck after the last key was read: while the program ended.
  bool faultAtEnd = false;
  // The terminal went away while an error box waited for its key.
  bool goneUnderBox = false;
};

class FaultInjection : public TempDirectoryTest,
                       public ::testing::WithParamInterface<EditorScenario> {
 protected:
  void Prepare() {
    // The test's own directory, whatever the current one.
    for (const auto& item : fs::directory_iterator(directory_))
      fs::remove_all(item.path());
    for (const auto& [name, bytes] : GetParam().files)
      WriteFile(name, bytes);
    for (const auto& [name, existing] : GetParam().links)
      fs::create_hard_link(existing, name);
    if (GetParam().owner && geteuid() == 0) {
      for (const auto& [name, bytes] : GetParam().files)
        ASSERT_EQ(chown(name.c_str(), *GetParam().owner, *GetParam().owner), 0);
    }
  }

  // One run of the whole editor, on the real file layer with whatever failure is armed.
  Outcome Run(const std::function<bool()>& faultReached) {
    Outcome outcome;
    PosixFiles files{faulty};
    HostScenario scenario{files, printer};
    scenario.startFile = GetParam().startFile;
    bool reachedAtLastInput = false;
    scenario.terminal.beforeInput = [&] { reachedAtLastInput = faultReached(); };
    scenario.Run(GetParam().script);
    outcome.state = scenario.state;
    outcome.marks = scenario.marks;
    outcome.workFileOpen = scenario.workFile.IsOpen();
    outcome.unsaved = scenario.workFile.unsavedChanges;
    outcome.ended = scenario.ended;
    outcome.farewell = scenario.farewell;
    outcome.boxes = scenario.terminal.boxes;
    outcome.jobs = printer.jobs;
    outcome.faultAtEnd = faultReached() && !reachedAtLastInput;
    const std::vector<Console>& shown = scenario.terminal.shown;
    outcome.goneUnderBox = scenario.terminal.events.empty() && !shown.empty() &&
                           ScreenRow(shown.back(), 6).find("Error!!") != std::string::npos;
    // Taken while the work file is still open, as the user's next look at the directory would
    // find it after the end.
    outcome.disk = TakeSnapshot(".");
    return outcome;
  }

  PosixSystemCalls real;
  TracedFaults faulty{real};
  FakePrinter printer;
};

// Every record up to lineCount holds a line of at most 79 characters, every one after it is
// empty, and the window and cursor stand where the main loop keeps them.
void ExpectStateAgreesWithWorkFile(const Outcome& outcome, const std::string& workBytes) {
  const EditorState& state = outcome.state;
  SCOPED_TRACE(::testing::Message() << state);
  EXPECT_GE(state.lineCount, 1);
  EXPECT_LE(state.lineCount, maxLines);
  EXPECT_GE(state.cursorLine, 1);
  EXPECT_LE(state.cursorLine, state.lineCount);
  EXPECT_GE(state.cursorColumn, 1);
  EXPECT_LE(state.cursorColumn, textColumns);
  EXPECT_GE(state.windowRow, 1);
  EXPECT_LE(state.windowRow, windowRows);
  EXPECT_EQ(state.cursorLine, state.topLine + state.windowRow - 1);
  EXPECT_EQ(state.bottomLine, state.topLine + windowRows - 1);
  EXPECT_TRUE(state.insertMode == 0 || state.insertMode == 1);
  EXPECT_TRUE(state.lineSpacing == 1 || state.lineSpacing == 2);
  EXPECT_EQ(outcome.marks.entries.size(), static_cast<std::size_t>(maxLines + 1));
  for (const std::int16_t mark : outcome.marks.entries) {
    if (mark != 0 && mark != 1) {
      ADD_FAILURE() << "a paragraph mark of " << mark;
      break;
    }
  }
  if (!outcome.workFileOpen) return;
  const std::size_t records = (workBytes.size() + recordSize - 1) / recordSize;
  for (std::size_t line = 1; line <= records; ++line) {
    const std::size_t offset = (line - 1) * recordSize;
    const DecodedRecord decoded = DecodeRecord(
        workBytes.data() + offset, PresentBytes(workBytes.size(), static_cast<int>(line)));
    if (!decoded.Readable()) {
      ADD_FAILURE() << "record " << line << " cut short";
      return;
    }
    const std::size_t length = static_cast<std::size_t>(decoded.Length());
    if (static_cast<int>(line) <= state.lineCount) {
      EXPECT_LE(length, 79u) << "line " << line;
    } else {
      EXPECT_EQ(length, 0u) << "record " << line << " after the last line";
    }
  }
}

// One failure armed, and what became of it.
struct Armed {
  const FaultKind& kind;
  int error;
  // The code the failure raises where it strikes.
  ErrorCode code;
  bool reached;
  // The failing call was the open that checks a work file's lock before it is deleted.
  bool workFileCheck;
  // The deletion that failed, whose file stays.
  std::string failedDelete;
};

// The box of the failure's code, or none; the undefined-error box ends the program with its code.
void ExpectTheFailuresBox(const Outcome& outcome, const Armed& armed) {
  // One failure shows one box; a disk that stays full one for every write tried.
  if (!armed.kind.sticky) {
    EXPECT_LE(outcome.boxes.size(), 1u);
  }
  EXPECT_TRUE(outcome.ended);
  for (const ShownErrorBox& box : outcome.boxes) {
    EXPECT_TRUE(armed.reached) << "a box with no failure";
    if (armed.workFileCheck && box == BoxOf(ErrorCode::PermissionDenied)) {
      // A work file that cannot be opened may be another editor's: counted as locked.
    } else {
      EXPECT_EQ(box, BoxOf(armed.code));
    }
  }
  if (outcome.boxes.empty()) return;
  const ShownErrorBox& last = outcome.boxes.back();
  if (last.code && !outcome.goneUnderBox) {
    EXPECT_TRUE(outcome.farewell.starts_with("Undefinened Error! Error Code: " +
                                             std::to_string(*last.code)))
        << outcome.farewell;
  }
}

// The name the farewell says the unsaved work went to, or an empty one.
std::string KeptIn(const Outcome& outcome) {
  const std::string kept = "Unsaved work was kept in ";
  const std::size_t at = outcome.farewell.find(kept);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kept.size();
  return outcome.farewell.substr(start, outcome.farewell.find('\n', start) - start);
}

// The file a backup kept, when `name` is the name of one: "x~" or "x.~N~".
std::optional<std::string> BackedUp(const std::string& name) {
  if (!name.ends_with('~')) return std::nullopt;
  const std::size_t numbered = name.rfind(".~");
  if (numbered != std::string::npos && numbered + 3 < name.size()) return name.substr(0, numbered);
  return name.substr(0, name.size() - 1);
}

// Every file of the user's as it was, or a target holding the whole document once saved; no new
// file but the work file, a saved target, the emergency copy and a file whose very deletion failed.
void ExpectUserFilesKept(const EditorScenario& scenario, const Snapshot& before,
                         const Outcome& outcome, const Armed& armed, const std::string& saved) {
  for (const auto& [name, entry] : before) {
    if (name == workFileName) continue;
    const auto found = outcome.disk.find(name);
    if (found == outcome.disk.end()) {
      ADD_FAILURE() << name << " is gone";
      continue;
    }
    if (!scenario.saveTargets.contains(name)) {
      EXPECT_EQ(found->second, entry) << name << " changed";
      continue;
    }
    if (armed.kind.sticky && IsSecondName(scenario, name)) {
      // A file written in place whose old contents cannot be written back either: the copy of
      // them takes the name saved under, and the other names keep what the disk took.
    } else if (found->second.data != entry.data) {
      EXPECT_EQ(found->second.data, saved) << name << " holds neither old nor new bytes";
    }
    EXPECT_EQ(found->second.permissions, entry.permissions) << name;
  }
  const std::string keptIn = KeptIn(outcome);
  for (const auto& [name, entry] : outcome.disk) {
    if (before.contains(name) || name == workFileName || name == MarkerName(workFileName)) {
      continue;
    }
    if (name == KeptRecordName(workFileName)) {
      EXPECT_FALSE(keptIn.empty()) << name << " names no copy";
      continue;
    }
    if (scenario.saveTargets.contains(name)) {
      EXPECT_EQ(entry.data, saved) << name << " was created with less than the document";
    } else if (name == keptIn) {
      EXPECT_TRUE(IsEmergencyCopy(name)) << name;
    } else if (const auto original = BackedUp(name);
               original && scenario.saveTargets.contains(*original) && before.contains(*original)) {
      // Kept before the first save over a file that did not load whole: the file as it was.
      EXPECT_EQ(entry.data, before.at(*original).data) << name << " is not the file as it was";
    } else if (name != armed.failedDelete) {
      ADD_FAILURE() << name << " stays behind";
    }
  }
}

// Work not saved when the program ended is in the emergency copy, whole, unless the failure
// struck the copy itself; saved work gets no copy.
void ExpectUnsavedWorkKept(const Outcome& outcome, const Armed& armed, const std::string& saved) {
  const std::string keptIn = KeptIn(outcome);
  if (!outcome.ended || !outcome.unsaved || !outcome.workFileOpen) {
    EXPECT_TRUE(keptIn.empty()) << "a copy of work that was saved: " << outcome.farewell;
    return;
  }
  if (keptIn.empty()) {
    EXPECT_TRUE(outcome.faultAtEnd || armed.kind.sticky)
        << "unsaved work not kept: " << outcome.farewell;
    EXPECT_NE(outcome.farewell.find("Unsaved work could not be kept: error " +
                                    std::to_string(static_cast<int>(armed.code))),
              std::string::npos)
        << outcome.farewell;
  } else if (outcome.disk.contains(keptIn)) {
    EXPECT_EQ(outcome.disk.at(keptIn).data, saved) << "the emergency copy";
  } else {
    ADD_FAILURE() << "the farewell names " << keptIn << ", which is not there";
  }
}

// After the end the marker of unsaved changes is there only for work that no copy kept, so that
// the next start keeps it; one whose removal failed stays too.
void ExpectMarkerOnlyForWorkNotKept(const Outcome& outcome, const Armed& armed) {
  if (!outcome.ended) return;
  const std::string marker = MarkerName(workFileName);
  const bool notKept = outcome.unsaved && KeptIn(outcome).empty();
  if (notKept) {
    EXPECT_TRUE(outcome.disk.contains(marker)) << "work not kept, and no marker of it";
  } else if (armed.failedDelete != marker) {
    EXPECT_FALSE(outcome.disk.contains(marker)) << "a marker for work kept or given up";
  }
}

// A failure the program got over changes nothing the user could see; an interrupted call and a
// write that took part of its bytes are always got over.
void ExpectGotOverWithoutTrace(const Outcome& outcome, const Outcome& reference,
                               const Armed& armed) {
  const bool passing = armed.kind.shortWrite ? armed.error > 0 : armed.error == EINTR;
  if (passing) {
    EXPECT_TRUE(outcome.boxes.empty()) << "a passing failure reported as one";
  }
  if (!outcome.boxes.empty() || (outcome.faultAtEnd && !passing)) return;
  EXPECT_EQ(outcome.state, reference.state);
  EXPECT_EQ(outcome.marks, reference.marks);
  EXPECT_EQ(outcome.farewell, reference.farewell);
  EXPECT_EQ(outcome.jobs, reference.jobs);
  Snapshot disk = outcome.disk;
  Snapshot expected = reference.disk;
  disk.erase(armed.failedDelete);
  for (Snapshot* each : {&disk, &expected}) {
    for (auto& [name, entry] : *each)
      entry.inode = 0;
  }
  EXPECT_EQ(disk, expected);
}

TEST_P(FaultInjection, NoFailureLosesWorkOrChangesAFileThatWasNotSaved) {
  const EditorScenario& scenario = GetParam();
  Prepare();
  faulty.ClearFault();
  faulty.ResetCounts();
  const Outcome reference = Run([] { return false; });
  ASSERT_TRUE(reference.boxes.empty()) << reference.boxes.front();
  ASSERT_TRUE(reference.ended);
  std::string calls;
  for (const FaultKind& kind : FaultKinds()) {
    if (kind.sticky || kind.shortWrite) continue;
    const int count = kind.call                            ? faulty.Count(*kind.call)
                      : *kind.printer == PrinterCall::Send ? printer.sends
                                                           : printer.finishes;
    calls += " " + KindName(kind) + " " + std::to_string(count);
  }

  int runs = 0;
  for (const FaultKind& kind : FaultKinds()) {
    for (const int error : kind.errors) {
      for (int nth = 1;; ++nth) {
        ASSERT_LT(nth, 100000) << "the scenario never stops calling";
        SCOPED_TRACE(KindName(kind) + " call " + std::to_string(nth) + " fails with " +
                     (kind.shortWrite ? "bytes "
                      : kind.call     ? "errno "
                                      : "code ") +
                     std::to_string(error));
        Prepare();
        const Snapshot before = TakeSnapshot(".");
        const auto faultReached = [&] {
          return kind.call ? faulty.FaultReached()
                           : HasFailed(PrinterFailure(printer, *kind.printer));
        };
        if (kind.shortWrite) {
          faulty.ArmShortWrite(nth, static_cast<std::size_t>(error));
        } else if (kind.call) {
          faulty.Arm(*kind.call, nth, error, kind.sticky);
        } else {
          PrinterFailure(printer, *kind.printer) =
              InjectedFailure{.code = static_cast<ErrorCode>(error), .after = nth - 1, .times = 1};
        }
        printer.jobs.clear();
        const Outcome outcome = Run(faultReached);
        const Armed armed{.kind = kind,
                          .error = error,
                          .code = kind.shortWrite ? ErrorCode::DiskFull
                                  : kind.call     ? ErrorCodeForErrno(error)
                                                  : static_cast<ErrorCode>(error),
                          .reached = faultReached(),
                          .workFileCheck = faulty.failedWorkFileCheck,
                          .failedDelete = faulty.failedDelete};
        faulty.ClearFault();
        printer.sendFailure.reset();
        printer.finishFailure.reset();
        ++runs;
        SCOPED_TRACE(faulty.failedCall);

        const std::string workBytes = outcome.disk.contains(std::string(workFileName))
                                          ? outcome.disk.at(std::string(workFileName)).data
                                          : std::string{};
        ExpectStateAgreesWithWorkFile(outcome, workBytes);
        const std::string saved = SavedForm(workBytes, outcome.state.lineCount);
        ExpectTheFailuresBox(outcome, armed);
        ExpectUserFilesKept(scenario, before, outcome, armed, saved);
        ExpectUnsavedWorkKept(outcome, armed, saved);
        ExpectMarkerOnlyForWorkNotKept(outcome, armed);
        if (!scenario.loaded.empty() && outcome.state.fileName == scenario.loaded) {
          EXPECT_GE(outcome.state.lineCount, LineCount(before.at(scenario.loaded).data))
              << "a part of " << scenario.loaded << " under its name";
        }
        ExpectGotOverWithoutTrace(outcome, reference, armed);
        if (!armed.reached) break;
        // Enough to tell what went wrong, without a flood of the same.
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() >
            20) {
          return;
        }
      }
    }
  }
  std::cout << scenario.name << ": " << runs << " runs; calls made without failures:" << calls
            << "\n";
  RecordProperty("runs", runs);
}

std::string ScenarioName(const ::testing::TestParamInfo<EditorScenario>& scenario) {
  return scenario.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, FaultInjection, ::testing::ValuesIn(Scenarios()),
                         ScenarioName);

}  // namespace
