// The scenario harness.
#include "support/scenario.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "app/main_loop.hpp"
#include "console/cp437.hpp"
#include "editor/document_start.hpp"
#include "support/document.hpp"

// RunEditor is left by exception: ScriptEnd gives nothing, as a plain return does, and ProgramEnd
// gives its farewell. Any other exception goes on to the caller.
std::optional<std::string> RunScript(Workspace& editor, FakeTerminal& terminal,
                                     std::string_view script) {
  terminal.Script(script);
  try {
    RunEditor(editor);
  } catch (const ScriptEnd&) {
  } catch (const ProgramEnd& end) {
    return end.farewell;
  }
  return std::nullopt;
}

FakeWorkspace::FakeWorkspace() {
  CreateParagraphMarks(marks);
  StartDocument(state, marks, workFile, FreshDocument::Empty);
}

void ScenarioEditor::RunOn(Platform& platform, FakeTerminal& terminal, std::string_view script) {
  Workspace editor{platform, console, state, marks, workFile, unsavedWork};
  // Taking the start file and the notices out leaves both empty, so a second run on the same
  // scenario does not start with them again.
  editor.startFile = std::exchange(startFile, std::nullopt);
  editor.documentFiles = std::move(documentFiles);
  editor.notices = std::exchange(notices, {});
  const std::optional<std::string> end = RunScript(editor, terminal, script);
  // The Workspace lasts for this run only, so its document files are moved back for the test and
  // the next run to see.
  documentFiles = std::move(editor.documentFiles);
  if (end) {
    ended = true;
    farewell = *end;
  }
}

std::ostream& operator<<(std::ostream& out, const ShownErrorBox& box) {
  out << "box \"" << box.message << "\"";
  if (box.code) out << " code " << *box.code;
  return out;
}

namespace {

constexpr int boxColumn = 28;
constexpr int boxWidth = 24;

// Columns 28 to 51 of a row, where every box line stands, as code page 437 bytes.
std::string BoxLine(const Console& console, int row) {
  // Each cell adds one byte, border included, so the line has 24 bytes and compares directly with
  // the `_cp` literals.
  std::string line;
  for (int column = boxColumn; column < boxColumn + boxWidth; ++column)
    line += static_cast<char>(console.At(row, column).code);
  return line;
}

}  // namespace

void BoxWatchingTerminal::Look() {
  // An unchanged bell count means no box since the last one noted. If the bells rang but row 6
  // shows no title, the count is not stored, and the next call looks again.
  if (console_.bells == bellsAtLastBox_) return;
  if (BoxLine(console_, 6) != "║        Error!!       ║"_cp) return;
  bellsAtLastBox_ = console_.bells;
  ShownErrorBox box{.message = BoxLine(console_, 8), .code = std::nullopt};
  // For this message, row 18 holds the code: substr drops the one-byte border, and stoi skips the
  // blanks and stops after the digits.
  if (box.message == "║  Undefinened Error!  ║"_cp)
    box.code = std::stoi(BoxLine(console_, 18).substr(1));
  boxes.push_back(std::move(box));
}

ConsoleKey BoxWatchingTerminal::ReadKey() {
  if (beforeInput) beforeInput();
  // The box is noted before the base call, which takes the key that may dismiss it and may leave
  // by exception.
  Look();
  return FakeTerminal::ReadKey();
}

void BoxWatchingTerminal::Wait(const Console& console, std::optional<double> seconds) {
  if (beforeInput) beforeInput();
  Look();
  FakeTerminal::Wait(console, seconds);
}

std::vector<std::string> Scenario::Screen() const {
  return ScreenRows(console);
}
std::string Scenario::Row(int row) const {
  return ScreenRow(console, row);
}

// Record numbers start at 1, so line n of the document is read from record n.
std::vector<std::string> Scenario::Lines() {
  std::vector<std::string> lines;
  for (int line = 1; line <= state.lineCount; ++line)
    lines.push_back(ReadRecord(workFile, line));
  return lines;
}

Picture Shown(Scenario& scenario) {
  return Draw(scenario.Lines(), scenario.marks, scenario.state);
}
