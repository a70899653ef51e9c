// Start-up and the main loop.
#include "app/main_loop.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "app/dispatch.hpp"
#include "console/host.hpp"
#include "dialogs/error_box.hpp"
#include "dialogs/idle_screen.hpp"
#include "dialogs/options_menu.hpp"
#include "documents/emergency_save.hpp"
#include "documents/file_menu.hpp"
#include "documents/file_name.hpp"
#include "documents/load_file.hpp"
#include "documents/work_markers.hpp"
#include "editor/screen.hpp"
#include "editor/settings.hpp"
#include "platform/check.hpp"
#include "platform/keys.hpp"
#include "platform/program_end.hpp"

namespace {

constexpr double idleSeconds = 120;

void DrawCycle(Workspace& editor) {
  DrawStatusLine(editor.console, editor.state, editor.platform);
  Concerning("reading the work file ", editor.workFile.name,
             [&] { DrawTextWindow(editor.console, editor.state, editor.workFile); });
  PlaceCursor(editor.console, editor.state);
}

// Whether the screen shows the editor as the last key left it. Keys already waiting are handled
// before anything is drawn, so it may show an earlier one.
enum class Screen { UpToDate, Behind };

// A dialog opens over the screen as it would have been after the last key.
After Dispatch(Workspace& editor, const ConsoleKey& key, Screen screen) {
  const DispatchRow& row = RowFor(key);
  if (row.command != nullptr) {
    if (screen == Screen::Behind && row.after == After::FullRedraw) DrawCycle(editor);
    // A command may load another document: typing starts at the cursor again.
    editor.state.typingPlace = TypingPlace::AtTheCursor;
    row.command(editor);
    return row.after;
  }
  const bool done = Concerning("editing the work file ", editor.workFile.name, [&] {
    return PressEditingKey(editor.state, editor.workFile, editor.marks, key);
  });
  // Keys that could lengthen the document beep when they are refused at its limits.
  if (!done) Beep(editor.console);
  if (std::exchange(editor.unsavedWork.taken, false)) {
    // Told at once, on a screen drawn afresh: a crash from now on would lose these changes.
    LeaveNotice(editor, NoticeNaming("No recovery after a crash: another file holds ",
                                     ShownFileName(editor.unsavedWork.name)));
    return After::FullRedraw;
  }
  return row.after;
}

void StartUp(Workspace& editor) {
  Concerning("setting the colours", {}, [&] { ApplyColourScheme(editor.console, defaultScheme); });
  CreateParagraphMarks(editor.marks);
  StartMarkingUnsavedWork(editor);
  NewUntitledDocument(editor);
}

// The file named at start is loaded as Load File loads it, with no question since nothing could be
// lost yet; a name that does not exist yet starts an empty document under it for F3 to create.
// Drawn first, so that a failure shows its box over the start screen.
void LoadStartFile(Workspace& editor, const std::string& hostName) {
  DrawFrame(editor.console, editor.state, noticeText);
  DrawStatusLine(editor.console, editor.state, editor.platform);
  DrawTextWindow(editor.console, editor.state, editor.workFile);
  if (hostName.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  const std::optional<std::string> name = TypedFileName(hostName);
  if (!name) Raise(ErrorCode::BadFileName);
  Concerning("reading ", *name, [&] { LoadNamedFile(editor, *name, WhenAbsent::NameDocument); });
}

// The next key, or nothing once 120 seconds have passed without one. The period counts across
// midnight, and a key that arrives in the very pass that sees the time-out is dropped.
// Changes that wait to be flushed to the disk are flushed when their time comes, also while no
// key comes.
std::optional<ConsoleKey> WaitForEditorKey(Workspace& editor) {
  const float start = ClockSeconds(editor.platform);
  for (;;) {
    ConsoleKey key = ReadKey(editor.platform);
    const double elapsed = ElapsedSeconds(start, ClockSeconds(editor.platform));
    if (elapsed >= idleSeconds) return std::nullopt;
    if (!key.empty()) return key;
    double wait = idleSeconds - elapsed;
    const double now = editor.platform.clock.SecondsSinceMidnight();
    if (const std::optional<double> flush = SecondsToFlush(editor.workFile, now)) {
      if (*flush <= 0) {
        KeepWorkOnDisk(editor);
        continue;
      }
      wait = std::min(wait, *flush);
    }
    editor.platform.terminal.Wait(editor.console, wait);
  }
}

void CheckWindow(const EditorState& state) {
  Check(state.cursorLine == state.topLine + state.windowRow - 1, "window lost the cursor");
  Check(state.bottomLine == state.topLine + windowRows - 1, "window is 19 lines high");
  Check(state.cursorLine >= 1 && state.cursorLine <= state.lineCount, "cursor in document");
}

// The main loop, resuming at the top after every error, until the program ends.
class MainLoop {
 public:
  explicit MainLoop(Workspace& editor) : editor_(editor) {}

  [[noreturn]] void Run() {
    for (;;) {
      std::optional<Error> failure;
      try {
        RunOnce();
      } catch (const Error& error) {
        failure = error;
      } catch (const std::bad_alloc&) {
        failure = Error{.code = ErrorCode::OutOfMemory};
      }
      if (failure) ShowFailure(*failure);
    }
  }

 private:
  void RunOnce() {
    if (!startedUp_) {
      StartUp(editor_);
      startedUp_ = true;
    }
    if (editor_.startFile) {
      const std::string name = std::move(*editor_.startFile);
      editor_.startFile.reset();
      LoadStartFile(editor_, name);
    }
    RunFromTop();
  }

  // One pass from the full redraw until a command that returns to it.
  void RunFromTop() {
    Workspace& editor = editor_;
    if (editor.notices.empty()) {
      DrawFrame(editor.console, editor.state, noticeText);
    } else {
      // Shown once: the next full redraw brings the next notice or the usual line back.
      const std::string notice = std::move(editor.notices.front());
      editor.notices.erase(editor.notices.begin());
      DrawFrame(editor.console, editor.state, notice);
    }
    std::uint32_t bellsShown = editor.console.bells;
    for (;;) {
      CheckWindow(editor.state);
      // Keys that are already waiting, a paste above all, are handled before anything is drawn;
      // only the screen after the last of them is seen. A key that rang the bell is shown at
      // once all the same, so that each bell sounds as it would after every key.
      const bool waiting = editor.platform.terminal.KeyWaiting();
      const bool rang = editor.console.bells != bellsShown;
      const Screen screen = !waiting || rang ? Screen::UpToDate : Screen::Behind;
      if (screen == Screen::UpToDate) DrawCycle(editor);
      if (waiting && rang) editor.platform.terminal.Wait(editor.console, 0.0);
      bellsShown = editor.console.bells;
      const std::optional<ConsoleKey> key = WaitForEditorKey(editor);
      if (!key) {
        IdleScreen(editor.console, editor.platform);
        return;
      }
      keyRead_ = true;
      const After after = Dispatch(editor, *key, screen);
      // The first change since the document was kept reaches the disk before the next key.
      KeepWorkOnDisk(editor);
      if (after == After::FullRedraw) return;
      AdjustWindow(editor.state.topLine, editor.state.bottomLine, editor.state.windowRow);
    }
  }

  void ShowFailure(const Error& failure) {
    const AfterErrorBox after = !startedUp_ || !editor_.workFile.IsOpen() || !keyRead_
                                    ? AfterErrorBox::End
                                    : AfterErrorBox::Resume;
    keyRead_ = false;
    try {
      ErrorTrap(editor_.console, editor_.platform, failure, after);
    } catch (const Error& error) {
      // The box itself could not be shown; there is nothing left to report it with.
      EndProgram("QuillNote: error " + std::to_string(static_cast<int>(error.code)));
    }
  }

  Workspace& editor_;
  bool startedUp_ = false;
  // Whether the editor got as far as a key since it last resumed. Cleared at each resumption: an
  // error before the next key means the redraw itself fails, and showing its box again and again
  // would hold the user for ever.
  bool keyRead_ = true;
};

// The backups kept this run, so that the user knows where the files are as they were.
void AddBackupsToFarewell(DocumentFiles& documentFiles, Files& files, std::string& farewell) {
  for (const std::string& backup : documentFiles.backups) {
    if (!farewell.empty()) farewell += '\n';
    farewell += "Kept the file as it was before the first save in " + OnOneFarewellLine(backup);
  }
  // Also what a load or save that failed afterwards found.
  NoteCutShortSaves(documentFiles, files);
  for (const CutShortSave& save : documentFiles.cutShort) {
    if (!farewell.empty()) farewell += '\n';
    farewell += "A save of " + OnOneFarewellLine(ShownFileName(save.file)) +
                " was cut short: its text from before it is in " +
                OnOneFarewellLine(ShownFileName(save.backup));
  }
}

}  // namespace

void RunEditor(Workspace& editor) {
  try {
    MainLoop{editor}.Run();
  } catch (ProgramEnd& end) {
    // The end's second step: the work is kept here, and main turns the end into the exit. Work
    // that could not be copied keeps its marker, so that the next start tries again.
    bool keepMarker = false;
    if (!end.chosen && editor.workFile.unsavedChanges) {
      const UnsavedWorkCopy copy = SaveUnsavedWork(editor.platform.files, editor.state,
                                                   editor.workFile, editor.documentFiles.format);
      if (!end.farewell.empty()) end.farewell += '\n';
      end.farewell += copy.line;
      keepMarker = !copy.kept;
      if (copy.kept) RecordKeptCopy(editor.workFile.files, editor.workFile.name, copy.name);
    }
    if (!keepMarker) editor.unsavedWork.Remove();
    AddBackupsToFarewell(editor.documentFiles, editor.platform.files, end.farewell);
    throw;
  }
}
