// The editor screen: title bar, status line, text window, function-key bar and notice line.
#pragma once

#include <string_view>

#include "console/console.hpp"
#include "editor/editor_state.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

// The text window occupies screen rows 4 to 22; the cursor stands on row windowRow + 3.
inline constexpr int firstWindowRow = 4;

// Writes at most 78 characters centred on column 40, with a line end; the cursor stays hidden.
void CenterText(Console& console, int row, std::string_view text);
// Clears the screen and draws everything that changes only at a full redraw.
void DrawFrame(Console& console, const EditorState& state, std::string_view notice);
void DrawStatusLine(Console& console, const EditorState& state, Platform& platform);
void DrawTextWindow(Console& console, const EditorState& state, WorkFile& workFile);
void PlaceCursor(Console& console, const EditorState& state);
// The title bar's 80 characters; a name too long for it keeps its end visible.
std::string TitleBar(std::string_view fileName);
