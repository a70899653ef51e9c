// Saving a text file.
#include "documents/save_file.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.hpp"
#include "dialogs/box_lines.hpp"
#include "dialogs/file_name_bar.hpp"
#include "dialogs/warning_box.hpp"
#include "documents/file_name.hpp"
#include "documents/text_format.hpp"
#include "documents/work_markers.hpp"
#include "editor/record_buffers.hpp"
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

// Why a save asks before it writes over the file the name holds: three lines of the warning box.
using Question = std::span<const std::string_view, 3>;

constexpr std::string_view changedOnDisk[] = {
    "║ FILE CHANGED ON DISK ║"_cp,
    "║  SINCE LOAD OR SAVE! ║"_cp,
    "║  WRITE ANYWAY (Y/N)? ║"_cp,
};
constexpr std::string_view replacedOnDisk[] = {
    "║   FILE ON DISK WAS   ║"_cp,
    "║ REPLACED BY ANOTHER! ║"_cp,
    "║  WRITE ANYWAY (Y/N)? ║"_cp,
};
constexpr std::string_view takenByAnotherUser[] = {
    "║  ANOTHER USER'S FILE ║"_cp,
    "║  HAS TAKEN ITS NAME! ║"_cp,
    "║  WRITE ANYWAY (Y/N)? ║"_cp,
};
constexpr std::string_view fileExists[] = {
    "║  A FILE OF THAT NAME ║"_cp,
    "║    ALREADY EXISTS!   ║"_cp,
    "║  OVERWRITE IT (Y/N)? ║"_cp,
};
constexpr std::string_view anotherUsersFileExists[] = {
    "║ THAT FILE EXISTS AND ║"_cp,
    "║  IS ANOTHER USER'S!  ║"_cp,
    "║  OVERWRITE IT (Y/N)? ║"_cp,
};

// What a save is about to write over, as the look at its name found it.
struct SaveOver {
  // The file the name holds is the document's own, as it was last seen.
  bool documentsOwn = false;
  // Asked before anything is written, when the file there is not as the document last saw it.
  std::optional<Question> question;
};

// Whether a save goes under the document's own name, looked for where its file was found.
enum class Naming { Typed, DocumentsOwn };

// `there`, what the name holds, against the document's own file as last seen.
SaveOver Judge(const LoadedFile& own, const std::optional<FileSeen>& there, Naming naming) {
  if (!there) return {};
  const std::optional<FileSeen>& last = own.seen;
  // An owner that changed, as when a new file got the old one's inode, tells another file.
  if (last && there->identity == last->identity && there->othersOwn == last->othersOwn) {
    const bool unchanged = there->size == last->size && there->changed == last->changed;
    return {.documentsOwn = true,
            .question = unchanged ? std::nullopt : std::optional<Question>(changedOnDisk)};
  }
  if (naming == Naming::DocumentsOwn && last) {
    return {.question = there->othersOwn ? Question(takenByAnotherUser) : Question(replacedOnDisk)};
  }
  return {.question = there->othersOwn ? Question(anotherUsersFileExists) : Question(fileExists)};
}

// Writes the document under `name`, as typed, unless the user, asked first, declines: then
// nothing is written and this returns false. The name is looked up once, where the document's own
// file was found when it is the document's name, and the backup and the save both go to the file
// that look found: a name that holds another file by the time they run fails them.
bool WriteNamed(Workspace& editor, std::string_view name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  CheckFileName(name);
  Files& files = editor.platform.files;
  const std::string hostName = HostFileName(name);
  CheckNotOwnName(editor, hostName);
  DocumentFiles& documentFiles = editor.documentFiles;
  LoadedFile& own = documentFiles.loaded;
  const Naming naming =
      own.place && name == editor.state.fileName ? Naming::DocumentsOwn : Naming::Typed;
  const auto look = [&] {
    return naming == Naming::DocumentsOwn ? files.FindAgain(*own.place) : files.FindFile(hostName);
  };
  std::unique_ptr<FilePlace> place = look();
  SaveOver over = Judge(own, place->Seen(), naming);
  while (over.question) {
    if (!WarningBox(editor.console, editor.platform, WarningTitle(), *over.question)) return false;
    // What the answer was given for, unless the file changed again while the box waited.
    std::unique_ptr<FilePlace> again = look();
    if (again->Seen() == place->Seen()) break;
    place = std::move(again);
    over = Judge(own, place->Seen(), naming);
  }
  // A file the document did not come from, or one that is not as the document left it, is kept
  // as it was: so is the document's own, at the first save over it, when the load did not take
  // all of it.
  const bool firstSaveOverPart = over.documentsOwn && !own.saved && !own.whole;
  const bool backup = place->Seen() && (!over.documentsOwn || firstSaveOverPart);
  Files::SaveStart start =
      files.StartSave(*place, backup ? Files::BackupFirst::Yes : Files::BackupFirst::No);
  if (!start.backup.empty()) NoteBackup(documentFiles, start.backup);
  TellCutShortSaves(editor, std::move(start.cutShort));
  const std::unique_ptr<TextSink> sink = std::move(start.sink);
  WriteDocument(*sink, editor.workFile, editor.state.lineCount, documentFiles.format);
  // The document's own file from now on, as this save left it.
  own = {.place = std::move(place), .seen = sink->Placed(), .whole = true, .saved = true};
  return true;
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
  // An exception while reading or writing skips this, so an incomplete text is never committed.
  sink.Commit();
}

void TellCutShortSaves(Workspace& editor, std::vector<CutShortSave> found) {
  constexpr std::string_view lead = "A save was cut short: the text from before it is in ";
  for (CutShortSave& save : found) {
    LeaveNotice(editor, NoticeNaming(lead, ShownFileName(save.backup)));
    editor.documentFiles.cutShort.push_back(std::move(save));
  }
}

void SaveTextFile(Workspace& editor) {
  TrimTrailingEmpty(editor.state, editor.workFile);
  const std::string name = FileNameBar(editor.console, editor.platform, SaveBarTitle());
  DrawBoxLines(editor.console, fileNameBarRow, savingNotice);
  if (!Concerning("writing ", name, [&] { return WriteNamed(editor, name); })) return;
  NameDocument(editor, name);
  NothingUnsaved(editor.workFile);
}

void QuickSave(Workspace& editor) {
  if (editor.state.fileName == untitledName) return;
  if (!Concerning("writing ", editor.state.fileName,
                  [&] { return WriteNamed(editor, editor.state.fileName); })) {
    return;
  }
  NothingUnsaved(editor.workFile);
}
