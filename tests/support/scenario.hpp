// Runs the whole editor on the fake platform through a key script, and reads back its screen,
// its work file and its state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "documents/workspace.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "support/document_records.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_text.hpp"

// The editor's own pieces, which last across runs of a script, over whatever files and printer
// the harness gives them.
struct ScenarioEditor {
  explicit ScenarioEditor(Files& files) : workFile{files} {}
  ScenarioEditor(const ScenarioEditor&) = delete;
  ScenarioEditor& operator=(const ScenarioEditor&) = delete;

  Console console;
  EditorState state;
  ParagraphMarks marks;
  WorkFile workFile;
  UnsavedWorkMarker unsavedWork{workFile};
  // The file named on the command line, as the host names it.
  std::optional<std::string> startFile;
  // The text format to run with; after a run, also the loaded file and the backups kept.
  DocumentFiles documentFiles;
  // Notices left for the notice line before the start, as main leaves those of earlier work.
  std::vector<std::string> notices;
  // Set when the program ended by itself rather than by running out of keys.
  bool ended = false;
  std::string farewell;

  // Start-up, then the keys of `script` on `terminal`, the one `platform` reads, until the editor
  // waits with none left or ends.
  void RunOn(Platform& platform, FakeTerminal& terminal, std::string_view script);
};

// The editor's pieces on the fake platform with an empty untitled document, for tests that call
// commands and keys one by one rather than through the main loop.
struct FakeWorkspace {
  FakeWorkspace();
  FakeWorkspace(const FakeWorkspace&) = delete;
  FakeWorkspace& operator=(const FakeWorkspace&) = delete;

  FakePlatform fake;
  Console console;
  EditorState state;
  ParagraphMarks marks;
  WorkFile workFile{fake.files};
  UnsavedWorkMarker unsavedWork{workFile};
  Workspace editor{fake.platform, console, state, marks, workFile, unsavedWork};
};

// The fake platform, built before the editor's pieces that use its files.
struct FakeHost {
  FakePlatform fake;
};

// The whole editor on the fake platform.
struct Scenario : FakeHost, ScenarioEditor {
  Scenario() : ScenarioEditor(fake.files) {}

  // Start-up, then the keys of `script` until the editor waits with none left or ends.
  void Run(std::string_view script) { RunOn(fake.platform, fake.terminal, script); }

  std::vector<std::string> Screen() const;
  std::string Row(int row) const;
  std::vector<std::string> Lines();
  std::string WorkFileBytes() const { return fake.files.Bytes(std::string(workFileName)); }
};

// Start-up, then the keys of `script` on `terminal`, the editor's own, until the editor waits with
// none left or ends. Returns the farewell when the program ended by itself.
std::optional<std::string> RunScript(Workspace& editor, FakeTerminal& terminal,
                                     std::string_view script);

// An error box as the user saw it.
struct ShownErrorBox {
  // Row 8, the first line of the message, in code page 437.
  std::string message;
  // The code that the undefined-error box shows; empty for a box with a message of its own.
  std::optional<int> code;
  bool operator==(const ShownErrorBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownErrorBox& box);

// A fake terminal that notes every error box on the console it shows, once, when a key is read or
// a wait begins under it.
class BoxWatchingTerminal : public FakeTerminal {
 public:
  BoxWatchingTerminal(FakeClock& clock, const Console& console)
      : FakeTerminal(clock), console_(console) {}

  ConsoleKey ReadKey() override;
  void Wait(const Console& console, std::optional<double> seconds) override;

  std::vector<ShownErrorBox> boxes;
  // Called before every read and wait, so a test can tell what happened after the last one.
  std::function<void()> beforeInput;

 private:
  void Look();

  const Console& console_;
  // The bells rung up to the last box noted: each box rings twice before it is drawn.
  std::uint32_t bellsAtLastBox_ = 0;
};

// The whole editor over a file layer and a printer of the test's own (the real file layer, say),
// on the fake terminal and clock.
struct HostScenario : ScenarioEditor {
  HostScenario(Files& files, Printer& printer)
      : ScenarioEditor(files), platform{terminal, clock, files, printer} {}

  FakeClock clock;
  BoxWatchingTerminal terminal{clock, console};
  Platform platform;

  void Run(std::string_view script) { RunOn(platform, terminal, script); }
};

// Plants `bytes` as the file `name` for the editor to find.
inline void PutFile(Scenario& scenario, const std::string& name, const std::string& bytes) {
  scenario.fake.files.contents[name] = std::make_shared<std::string>(bytes);
}

// Keys that load `name` through the File menu, agreeing to lose the document, and that save the
// document under `name`.
inline std::string LoadFrom(std::string_view name) {
  return "<F1><Enter>" + std::string(name) + "<Enter>y";
}
inline std::string SaveAs(std::string_view name) {
  return "<F1><Down><Enter>" + std::string(name) + "<Enter>";
}
