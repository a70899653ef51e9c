// Start-up and the main loop: the one place that knows every command.
#pragma once

#include <string_view>

#include "console/console.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/settings.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

// Everything the editor works on, built once by main or by a test.
struct Editor {
  Platform& platform;
  Console& console;
  EditorState& state;
  ParagraphMarks& marks;
  WorkFile& workFile;
  std::string_view notice = noticeText;
};

// Runs start-up and then the main loop for good. The program ends only by ProgramEnd, which
// passes through to the caller.
[[noreturn]] void RunEditor(Editor& editor);
