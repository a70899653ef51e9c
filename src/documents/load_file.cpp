// Loading a text file.
#include "documents/load_file.hpp"

#include <memory>
#include <string>

#include "console/cp437.hpp"
#include "dialogs/file_name_bar.hpp"
#include "dialogs/warning_box.hpp"
#include "documents/file_name.hpp"
#include "documents/text_reader.hpp"
#include "editor/screen.hpp"

namespace {

constexpr int noticeRow = 6;

// An empty untitled document over the work file just emptied: whatever fails from here on leaves
// a document that agrees with its records, and the lines read are its only changes.
void StartUntitled(EditorState& state, ParagraphMarks& marks, WorkFile& workFile) {
  state.fileName = untitledName;
  state.lineCount = 1;
  state.cursorLine = 1;
  state.cursorColumn = 1;
  state.windowRow = 1;
  state.topLine = 1;
  state.bottomLine = windowRows;
  ClearParagraphMarks(marks);
  workFile.unsavedChanges = false;
}

}  // namespace

std::string_view LoadingNotice(int row) {
  constexpr std::string_view lines[] = {
      "╔═══════════════════════════╗"_cp,
      "║  Loading, Please Wait...  ║"_cp,
      "╚═══════════════════════════╝"_cp,
  };
  return lines[row - noticeRow];
}

std::int16_t EndsParagraph(std::string_view line, std::string_view next) {
  if (next.starts_with(' ')) return 1;
  const std::size_t blank = next.find(' ');
  if (blank == std::string_view::npos) return 0;
  const int room = documentColumns - static_cast<int>(line.size());
  return room > static_cast<int>(blank) + 1 ? 1 : 0;
}

int CountDocumentLines(TextSource& source) {
  TextLineReader reader{source};
  std::string line;
  int count = 0;
  int lastFilled = 0;
  while (reader.NextLine(line)) {
    ++count;
    if (!DocumentLine(line).empty()) lastFilled = count;
  }
  return lastFilled;
}

void LoadTextFile(Editor& editor) {
  const std::string name = FileNameBar(editor.console, editor.platform, LoadBarTitle());
  if (name.empty()) return;
  if (!WarningBox(editor.console, editor.platform, WarningTitle())) return;
  for (int row = noticeRow; row < noticeRow + 3; ++row)
    CenterText(editor.console, row, LoadingNotice(row));
  CheckFileName(name);
  const std::string hostName = HostFileName(name);
  // A first pass finds the length, so that a file the document cannot hold is refused whole.
  const int lines = CountDocumentLines(*editor.platform.files.OpenTextFile(hostName));
  if (lines > maxLines) Raise(ErrorCode::OutOfMemory);
  const std::unique_ptr<TextSource> source = editor.platform.files.OpenTextFile(hostName);

  EditorState& state = editor.state;
  ResetWorkFile(editor.workFile);
  StartUntitled(state, editor.marks, editor.workFile);
  TextLineReader reader{*source};
  std::string text;
  std::string previous;
  // Stops at the count of the first pass, should the file have grown since.
  for (int line = 1; line <= lines && reader.NextLine(text); ++line) {
    text = DocumentLine(std::move(text));
    WriteRecord(editor.workFile, line, text);
    if (line > 1) editor.marks.Set(line - 1, EndsParagraph(previous, text));
    if (!text.empty()) state.lineCount = static_cast<std::int16_t>(line);
    previous.swap(text);
  }
  editor.marks.Set(state.lineCount, 1);
  state.fileName = name;
  editor.workFile.unsavedChanges = false;
}
