// Saving a text file.
#include "documents/save_file.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "console/cp437.hpp"
#include "dialogs/box_lines.hpp"
#include "dialogs/file_name_bar.hpp"
#include "documents/file_name.hpp"
#include "documents/text_format.hpp"
#include "editor/word_wrap.hpp"

namespace {

// Keeps the loaded file in a backup when this save is the first over it and the document does
// not hold all of it. Returns whether the save goes over the loaded file.
bool KeepBackupIfDue(TextFiles& textFiles, Files& files, const std::string& hostName) {
  LoadedFile& loaded = textFiles.loaded;
  if (loaded.saved || !loaded.identity || files.IdentityOf(hostName) != loaded.identity) {
    return false;
  }
  if (loaded.whole) return true;
  const std::string backup = files.KeepBackup(hostName);
  std::string typed = TypedFileName(backup).value_or(backup);
  auto& backups = textFiles.backups;
  if (std::find(backups.begin(), backups.end(), typed) == backups.end()) {
    backups.push_back(std::move(typed));
  }
  return true;
}

// Writes the document under `name`, as typed.
void WriteNamed(Editor& editor, std::string_view name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  CheckFileName(name);
  Files& files = editor.platform.files;
  const std::string hostName = HostFileName(name);
  const bool overLoaded = KeepBackupIfDue(editor.textFiles, files, hostName);
  const std::unique_ptr<TextSink> sink = files.CreateTextFile(hostName);
  WriteDocument(*sink, editor.workFile, editor.state.lineCount, editor.textFiles.format);
  if (overLoaded) editor.textFiles.loaded.saved = true;
}

constexpr std::string_view savingNotice[] = {
    "╔═══════════════════════════╗"_cp,
    "║   Saving, Please Wait...  ║"_cp,
    "╚═══════════════════════════╝"_cp,
};

}  // namespace

void WriteDocument(TextSink& sink, WorkFile& workFile, std::int16_t lineCount,
                   const TextFormat& format) {
  CheckNotCutShort(workFile, lineCount);
  RecordReader records{workFile, 1, lineCount};
  const std::string_view lineEnd = LineEndOf(format);
  std::string text;
  for (int line = 1; line <= lineCount; ++line) {
    text.clear();
    AppendEncoded(text, records.Next(), format.encoding);
    text += lineEnd;
    sink.Write(text);
  }
  sink.Commit();
}

void SaveTextFile(Editor& editor) {
  TrimTrailingEmpty(editor.state, editor.workFile);
  const std::string name = FileNameBar(editor.console, editor.platform, SaveBarTitle());
  DrawBoxLines(editor.console, fileNameBarRow, savingNotice);
  Concerning("writing ", name, [&] { WriteNamed(editor, name); });
  editor.state.fileName = name;
  NothingUnsaved(editor.workFile);
}

void QuickSave(Editor& editor) {
  if (editor.state.fileName == untitledName) return;
  Concerning("writing ", editor.state.fileName, [&] { WriteNamed(editor, editor.state.fileName); });
  NothingUnsaved(editor.workFile);
}
