// Everything the editor works on, built once by main or by a test and handed to every command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "documents/document_files.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/screen.hpp"
#include "editor/settings.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

struct Workspace {
  Platform& platform;
  Console& console;
  EditorState& state;
  ParagraphMarks& marks;
  WorkFile& workFile;
  UnsavedWorkMarker& unsavedWork;
  // The file named when the program was started, as the host names it; loaded once the start
  // screen is up, then cleared.
  std::optional<std::string> startFile{};
  DocumentFiles documentFiles{};
  // One-off notices, each shown on the notice line instead of noticeText at one full redraw, in
  // the order they were left.
  std::vector<std::string> notices{};
};

// Leaves a notice for the next full redraw that has none yet to show.
inline void LeaveNotice(Workspace& editor, std::string_view text) {
  editor.notices.push_back(FitNotice(text));
}

// A notice of `lead` followed by a file's `name`, which gives up its start, not its end, when the
// notice line cannot hold both.
inline std::string NoticeNaming(std::string_view lead, std::string_view name) {
  return std::string(lead) + KeepEnd(name, longestCentredText - static_cast<int>(lead.size()));
}
