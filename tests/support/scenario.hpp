// Runs the whole editor on the fake platform through a key script, and reads back its screen,
// its work file and its state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "support/fake_platform.hpp"

struct Scenario {
  FakePlatform fake;
  Console console;
  EditorState state;
  ParagraphMarks marks;
  WorkFile workFile{fake.files};
  // The file named on the command line, as the host names it.
  std::optional<std::string> startFile;
  // Set when the program ended by itself rather than by running out of keys.
  bool ended = false;
  std::string farewell;

  // Start-up, then the keys of `script` until the editor waits with none left or ends.
  void Run(std::string_view script);

  std::vector<std::string> Screen() const;
  std::string Row(int row) const;
  std::vector<std::string> Lines();
  std::string WorkFileBytes() const { return fake.files.Bytes(std::string(workFileName)); }
};

// Keys that load `name` through the File menu, agreeing to lose the document, and that save the
// document under `name`.
inline std::string LoadFrom(std::string_view name) {
  return "<F1><Enter>" + std::string(name) + "<Enter>y";
}
inline std::string SaveAs(std::string_view name) {
  return "<F1><Down><Enter>" + std::string(name) + "<Enter>";
}

// One row of the console as UTF-8.
std::string ScreenRow(const Console& console, int row);
std::vector<std::string> ScreenRows(const Console& console);
// Attribute bytes of one row, two hex digits a cell: "1F" is white on blue.
std::string AttributeRow(const Console& console, int row);
// `count` copies of `text`.
std::string Repeat(std::string_view text, int count);

// Compares all 25 rows; a failure lists each differing row with its number and first column.
void ExpectScreen(const Console& console, const std::vector<std::string>& expected);
