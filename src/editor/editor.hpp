// Everything the editor works on, built once by main or by a test and handed to every command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/settings.hpp"
#include "editor/text_files.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

struct Editor {
  Platform& platform;
  Console& console;
  EditorState& state;
  ParagraphMarks& marks;
  WorkFile& workFile;
  std::string_view notice = noticeText;
  // The file named when the program was started, as the host names it; loaded once the start
  // screen is up, then cleared.
  std::optional<std::string> startFile{};
  TextFiles textFiles{};
};
