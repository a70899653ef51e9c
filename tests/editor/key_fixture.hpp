// A document laid straight into a work file, and the editing keys applied to it the way the main
// loop applies them: the handler, then the window adjustment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/editing_keys.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "platform/keys.hpp"
#include "support/fake_platform.hpp"

struct KeyDocument {
  FakeFiles files;
  WorkFile workFile{files};
  EditorState state;
  ParagraphMarks marks;

  // `hardEnds` lists the lines marked as ending a paragraph.
  explicit KeyDocument(const std::vector<std::string>& lines,
                       const std::vector<int>& hardEnds = {}) {
    CreateParagraphMarks(marks);
    NewDocument(state, marks, workFile);
    for (std::size_t at = 0; at < lines.size(); ++at)
      WriteRecord(workFile, static_cast<int>(at) + 1, lines[at]);
    state.lineCount = static_cast<std::int16_t>(lines.empty() ? 1 : lines.size());
    for (int line : hardEnds)
      marks.Set(line, 1);
  }

  // Puts the cursor on `line` and `column`, shown on window row `windowRow`.
  void Place(int line, int column, int windowRow = 1) {
    state.cursorLine = static_cast<std::int16_t>(line);
    state.cursorColumn = static_cast<std::int16_t>(column);
    state.windowRow = static_cast<std::int16_t>(windowRow);
    state.topLine = static_cast<std::int16_t>(line - windowRow + 1);
    state.bottomLine = static_cast<std::int16_t>(state.topLine + windowRows - 1);
  }

  // The key's handler as the dispatch table picks it, then AdjustWindow. False when the key was
  // refused (the main loop beeps).
  bool Press(const ConsoleKey& key) {
    const bool done = HandleEditingKey(state, workFile, marks, key);
    AdjustWindow(state.topLine, state.bottomLine, state.windowRow);
    return done;
  }

  // Presses every key of a script ("ab<Enter><Left>"); false when any was refused.
  bool PressKeys(std::string_view script) {
    bool allDone = true;
    for (const ScriptEvent& event : ParseKeyScript(script)) {
      if (const auto* key = std::get_if<ConsoleKey>(&event)) allDone = Press(*key) && allDone;
    }
    return allDone;
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int line = 1; line <= state.lineCount; ++line)
      lines.push_back(ReadRecord(workFile, line));
    return lines;
  }

  std::vector<int> HardEnds() const {
    std::vector<int> ends;
    for (int line = 1; line <= state.lineCount; ++line) {
      if (marks[line] == 1) ends.push_back(line);
    }
    return ends;
  }
};
