// Saving a text file.
#include "documents/save_file.hpp"

#include <memory>
#include <string>

#include "console/cp437.hpp"
#include "dialogs/file_name_bar.hpp"
#include "documents/file_name.hpp"
#include "editor/screen.hpp"
#include "editor/word_wrap.hpp"

namespace {

constexpr int noticeRow = 6;

std::unique_ptr<TextSink> CreateNamed(Files& files, std::string_view name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  CheckFileName(name);
  return files.CreateTextFile(HostFileName(name));
}

constexpr std::string_view savingNotice[] = {
    "╔═══════════════════════════╗"_cp,
    "║   Saving, Please Wait...  ║"_cp,
    "╚═══════════════════════════╝"_cp,
};

}  // namespace

void WriteDocument(TextSink& sink, WorkFile& workFile, std::int16_t lineCount) {
  RecordReader records{workFile, 1, lineCount};
  std::string text;
  for (int line = 1; line <= lineCount; ++line) {
    text.assign(records.Next());
    text += "\r\n";
    sink.Write(text);
  }
  sink.Commit();
}

void SaveTextFile(Editor& editor) {
  TrimTrailingEmpty(editor.state, editor.workFile);
  const std::string name = FileNameBar(editor.console, editor.platform, SaveBarTitle());
  int row = noticeRow;
  for (const std::string_view line : savingNotice)
    CenterText(editor.console, row++, line);
  const std::unique_ptr<TextSink> sink = CreateNamed(editor.platform.files, name);
  WriteDocument(*sink, editor.workFile, editor.state.lineCount);
  editor.state.fileName = name;
  NothingUnsaved(editor.workFile);
}

void QuickSave(Editor& editor) {
  if (editor.state.fileName == untitledName) return;
  const std::unique_ptr<TextSink> sink = CreateNamed(editor.platform.files, editor.state.fileName);
  WriteDocument(*sink, editor.workFile, editor.state.lineCount);
  NothingUnsaved(editor.workFile);
}
