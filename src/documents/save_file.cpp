// Saving a text file.
#include "documents/save_file.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "dialogs/box_lines.hpp"
#include "dialogs/file_name_bar.hpp"
#include "documents/file_name.hpp"
#include "documents/text_format.hpp"
#include "documents/work_markers.hpp"
#include "editor/screen.hpp"
#include "editor/word_wrap.hpp"

namespace {

void NoteBackup(DocumentFiles& documentFiles, const std::string& backup) {
  std::string typed = ShownFileName(backup);
  auto& backups = documentFiles.backups;
  if (std::find(backups.begin(), backups.end(), typed) == backups.end()) {
    backups.push_back(std::move(typed));
  }
}

// Where the name a save writes under came from.
enum class SaveName {
  // Typed by the user at Save File.
  Typed,
  // The document's own, at Quick Save.
  DocumentsOwn,
};

// Keeps the file about to be replaced in a backup when it is due one: the loaded file, at the
// first save over it when the document does not hold all of it; and, for a name the user typed,
// any existing file that is not the document's own, since a slip of the finger must not cost a
// file. Returns whether the save goes over the loaded file.
bool KeepBackupIfDue(Editor& editor, const std::string& hostName, SaveName source) {
  DocumentFiles& documentFiles = editor.documentFiles;
  Files& files = editor.platform.files;
  LoadedFile& loaded = documentFiles.loaded;
  const std::optional<FileIdentity> target = files.IdentityOf(hostName);
  if (!target) return false;
  if (!loaded.saved && loaded.identity == target) {
    if (!loaded.whole) NoteBackup(documentFiles, files.KeepBackup(hostName));
    return true;
  }
  if (source != SaveName::Typed) return false;
  const std::string& own = editor.state.fileName;
  if (own != untitledName && files.IdentityOf(HostFileName(own)) == target) return false;
  NoteBackup(documentFiles, files.KeepBackup(hostName));
  return false;
}

// Writes the document under `name`, as typed.
void WriteNamed(Editor& editor, std::string_view name, SaveName source) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  CheckFileName(name);
  Files& files = editor.platform.files;
  const std::string hostName = HostFileName(name);
  CheckNotOwnName(editor, hostName);
  const bool overLoaded = KeepBackupIfDue(editor, hostName, source);
  const std::unique_ptr<TextSink> sink = files.CreateTextFile(hostName);
  TellCutShortSaves(editor);
  WriteDocument(*sink, editor.workFile, editor.state.lineCount, editor.documentFiles.format);
  if (overLoaded) editor.documentFiles.loaded.saved = true;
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

void TellCutShortSaves(Editor& editor) {
  constexpr std::string_view lead = "A save was cut short: the text from before it is in ";
  std::vector<CutShortSave>& told = editor.documentFiles.cutShort;
  const std::size_t first = told.size();
  NoteCutShortSaves(editor.documentFiles, editor.platform.files);
  for (std::size_t at = first; at < told.size(); ++at) {
    const std::string& backup = told[at].backup;
    LeaveNotice(editor, NoticeNaming(lead, ShownFileName(backup)));
  }
}

void SaveTextFile(Editor& editor) {
  TrimTrailingEmpty(editor.state, editor.workFile);
  const std::string name = FileNameBar(editor.console, editor.platform, SaveBarTitle());
  DrawBoxLines(editor.console, fileNameBarRow, savingNotice);
  Concerning("writing ", name, [&] { WriteNamed(editor, name, SaveName::Typed); });
  NameDocument(editor, name);
  NothingUnsaved(editor.workFile);
}

void QuickSave(Editor& editor) {
  if (editor.state.fileName == untitledName) return;
  Concerning("writing ", editor.state.fileName,
             [&] { WriteNamed(editor, editor.state.fileName, SaveName::DocumentsOwn); });
  NothingUnsaved(editor.workFile);
}
