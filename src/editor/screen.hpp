// The editor screen: title bar, status line, text window, function-key bar and notice line.
#pragma once

#include <string_view>

#include "console/console.hpp"
#include "editor/editor_state.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

// The text window occupies screen rows 4 to 22; the cursor stands on row
// firstWindowRow - 1 + windowRow.
inline constexpr int firstWindowRow = 4;
inline constexpr int lastWindowRow = firstWindowRow + windowRows - 1;

// The columns the status line's fields start in, each field running up to the next.
struct StatusColumns {
  static constexpr int line = 2;
  static constexpr int column = 13;
  static constexpr int cursor = 24;
  static constexpr int spacing = 46;
  static constexpr int date = 55;
};

// Attributes by their role on the screen; the colour schemes give 1 to 3 their colours.
// The notice line, and the idle screen's credits.
inline constexpr int noticeAttribute = 1;
// The background of the editor screen and of every box drawn over it.
inline constexpr int backgroundAttribute = 2;
// Everything else: title bar, frame, status fields, text lines, and every box.
inline constexpr int textAttribute = 3;

// Cursor shapes: a thin line at the bottom of the cell in Insert mode, a block from the cell's
// second line down in Overstrike mode.
inline constexpr int insertCursorStart = bottomCursorLine;
inline constexpr int overstrikeCursorStart = 1;

// A centred text is at most this long; a longer one would start in column 0.
inline constexpr int longestCentredText = consoleColumns - 2;

// Writes at most longestCentredText characters centred on column 40, with a line end; the
// cursor stays hidden.
void CenterText(Console& console, int row, std::string_view text);
// Clears the screen and draws everything that changes only at a full redraw.
void DrawFrame(Console& console, const EditorState& state, std::string_view notice);
void DrawStatusLine(Console& console, const EditorState& state, Platform& platform);
void DrawTextWindow(Console& console, const EditorState& state, WorkFile& workFile);
void PlaceCursor(Console& console, const EditorState& state);
// The title bar's 80 characters; a name too long for it keeps its end visible.
std::string TitleBar(std::string_view fileName);
// `name` in at most `width` characters: a longer one keeps its end, where a path names the file,
// after "...".
std::string KeepEnd(std::string_view name, int width);
// A notice for the notice line, cut to the longest text that can be centred.
std::string FitNotice(std::string_view text);
