// Drawing the editor screen.
#include "editor/screen.hpp"

#include <string>

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "console/text.hpp"

namespace {

// The sizes of these strings serve as column counts below, so each glyph has to be a single byte.
constexpr std::string_view functionKeyBar =
    "◄File─F1►─◄Print─F2►─◄Quick Save─F3►─◄Options─F4►─◄Quit─F12►───────────────────╜"_cp;
constexpr std::string_view endOfFileMarker = "░▒▓█End of File█▓▒░"_cp;
constexpr std::string_view horizontal = "─"_cp;
constexpr std::string_view vertical = "║"_cp;
// The marker stands in the middle of its line.
constexpr int markerLead = (textColumns - static_cast<int>(endOfFileMarker.size())) / 2;
// Halving drops a remainder: a marker of even length would fill only 78 of the 79 columns and
// leave an old character in the last one.
static_assert(2 * markerLead + static_cast<int>(endOfFileMarker.size()) == textColumns);
constexpr int centreColumn = consoleColumns / 2;
constexpr int titleRow = 1;
constexpr int statusRow = 2;
constexpr int statusBottomRow = 3;
constexpr int keyBarRow = lastWindowRow + 1;
// The widest name the title bar holds with its blanks and corners.
constexpr int longestTitleName = consoleColumns - 4;
constexpr std::string_view shortenedMark = "...";

// `label`, the number with its sign and one blank behind it, padded to `width` characters.
std::string NumberField(std::string_view label, int number, int width) {
  std::string field = std::string(label) + NumberText(number) + " ";
  if (static_cast<int>(field.size()) < width)
    field += Blanks(width - static_cast<int>(field.size()));
  return field;
}

}  // namespace

void CenterText(Console& console, int row, std::string_view text) {
  // A text of 78 characters gives 40 - 39 = 1, the first column.
  const int column = RoundToInteger(centreColumn - static_cast<double>(text.size()) / 2.0);
  SetCursor(console, {.row = row, .column = column, .visible = 0});
  PrintText(console, text, LineEnd::Yes);
}

std::string KeepEnd(std::string_view name, int width) {
  if (static_cast<int>(name.size()) <= width) return std::string(name);
  return std::string(shortenedMark) +
         RightPart(name, width - static_cast<int>(shortenedMark.size()));
}

std::string FitNotice(std::string_view text) {
  if (static_cast<int>(text.size()) <= longestCentredText) return std::string(text);
  return std::string(
             text.substr(0, static_cast<std::size_t>(longestCentredText) - shortenedMark.size())) +
         std::string(shortenedMark);
}

std::string TitleBar(std::string_view fileName) {
  const std::string name = KeepEnd(fileName, longestTitleName);
  const int lead = RoundToInteger(38 - static_cast<double>(name.size()) / 2.0);
  std::string left = std::string("╓"_cp) + RepeatChar(lead, horizontal) + " " + name + " ";
  return left + RepeatChar(consoleColumns - 1 - static_cast<int>(left.size()), horizontal) +
         std::string("╖"_cp);
}

void DrawFrame(Console& console, const EditorState& state, std::string_view notice) {
  SetColors(console, {.foreground = noticeAttribute, .background = backgroundAttribute});
  ClearScreen(console);
  CenterText(console, consoleRows, notice);
  // The status line and the text window set no colours of their own, so they rely on this
  // attribute still being current when they are drawn after the frame.
  SetColors(console, {.foreground = textAttribute});

  SetCursor(console, {.row = keyBarRow, .column = 1, .visible = 0});
  PrintText(console, functionKeyBar, LineEnd::Yes);

  SetCursor(console, {.row = statusBottomRow, .column = 1, .visible = 0});
  PrintText(console,
            std::string("╚"_cp) + RepeatChar(consoleColumns - 2, "═"_cp) + std::string("╣"_cp),
            LineEnd::Yes);

  SetCursor(console, {.row = statusRow, .column = 1, .visible = 0});
  // The blanks wipe the whole status row, so the status line has to be drawn again after each
  // frame.
  PrintText(console, std::string(vertical) + Blanks(consoleColumns - 2) + std::string(vertical),
            LineEnd::Yes);

  SetCursor(console, {.row = titleRow, .column = 1, .visible = 0});
  PrintText(console, TitleBar(state.fileName), LineEnd::Yes);

  // Only column 80 is drawn here; columns 1 to 79 of these rows belong to the text window.
  for (int row = firstWindowRow; row <= lastWindowRow; ++row) {
    SetCursor(console, {.row = row, .column = consoleColumns, .visible = 0});
    PrintText(console, vertical, LineEnd::Yes);
  }
}

void DrawStatusLine(Console& console, const EditorState& state, Platform& platform) {
  // Each number is followed by blanks up to the next field, so that no digit of an earlier,
  // longer number stays, however far it fell while keys were handled without drawing. A number
  // of five digits still puts its blank where "Column:" then goes.
  using Columns = StatusColumns;
  SetCursor(console, {.row = statusRow, .column = Columns::line, .visible = 0});
  PrintText(console, NumberField("Line:", state.cursorLine, Columns::column - Columns::line),
            LineEnd::Yes);

  SetCursor(console, {.row = statusRow, .column = Columns::column, .visible = 0});
  PrintText(console, NumberField("Column:", state.cursorColumn, Columns::cursor - Columns::column),
            LineEnd::Yes);

  SetCursor(console, {.row = statusRow, .column = Columns::cursor, .visible = 0});
  PrintText(console, "Cursor: ", LineEnd::No);
  PrintText(console, state.insertMode == 1 ? "Insert    " : "Overstrike", LineEnd::Yes);

  SetCursor(console, {.row = statusRow, .column = Columns::spacing, .visible = 0});
  PrintText(console, state.lineSpacing == 1 ? "Single" : "Double", LineEnd::Yes);

  SetCursor(console, {.row = statusRow, .column = Columns::date, .visible = 0});
  PrintText(console, "Today's Date: ", LineEnd::No);
  PrintText(console, DateText(platform), LineEnd::Yes);
}

void DrawTextWindow(Console& console, const EditorState& state, WorkFile& workFile) {
  SetCursor(console, {.row = firstWindowRow, .column = 1, .visible = 0});
  // The window's records lie side by side in the file: one read fetches them all.
  const RecordRun window =
      ReadRecords(workFile, state.topLine, state.bottomLine - state.topLine + 1);
  for (int line = state.topLine; line <= state.bottomLine; ++line) {
    if (line == state.lineCount + 1) {
      PrintText(console, Blanks(markerLead) + std::string(endOfFileMarker) + Blanks(markerLead),
                LineEnd::Yes);
      continue;
    }
    const std::size_t index = static_cast<std::size_t>(line - state.topLine);
    // The rows above a record that cannot be read are drawn before its error is raised.
    if (index >= window.lines.size()) Raise(*window.problem);
    const std::string& text = window.lines[index];
    const int length = static_cast<int>(text.size());
    // A line's bytes are shown, never obeyed: a line feed, tab or form feed in a line, from a
    // file or typed, would otherwise move the rows below it and break the frame.
    PrintGlyphs(console, length < textColumns ? text + Blanks(textColumns - length) : text,
                LineEnd::Yes);
  }
}

void PlaceCursor(Console& console, const EditorState& state) {
  const int start = state.insertMode == 1 ? insertCursorStart : overstrikeCursorStart;
  // Window row 1 is screen row 4, and row 19 is screen row 22. The drawing functions above all
  // leave the cursor hidden, so this call comes after them. It uses windowRow as it stands, so the
  // window must already be adjusted: a 0 would put the cursor on the frame in row 3.
  SetCursor(console, {.row = firstWindowRow - 1 + state.windowRow,
                      .column = state.cursorColumn,
                      .visible = 1,
                      .start = start,
                      .stop = bottomCursorLine});
}
