// The Files seam of the host for text files and backups: each call the steps of the file beside
// it, at the target its walk or its place gives.
#include "posix/files/posix_files.hpp"

#include <cerrno>
#include <utility>

#include "posix/files/backups.hpp"
#include "posix/files/file_place.hpp"
#include "posix/files/file_steps.hpp"
#include "posix/files/markers.hpp"
#include "posix/files/text_files.hpp"
#include "posix/system/errno_codes.hpp"

std::unique_ptr<FilePlace> PosixFiles::FindFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  return RefuseRecordFile(
      std::make_unique<PosixFilePlace>(ResolveTarget(calls_, name), calls_.EffectiveUser()));
}

std::unique_ptr<FilePlace> PosixFiles::FindAgain(const FilePlace& place) {
  return RefuseRecordFile(LookAgain(calls_, place));
}

std::unique_ptr<FilePlace> PosixFiles::RefuseRecordFile(std::unique_ptr<PosixFilePlace> place) {
  const std::optional<FileStatus>& status = place->target().status;
  if (status) records_.Refuse(*status);
  return place;
}

std::unique_ptr<TextSource> PosixFiles::OpenTextFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  return OpenTextAt(ResolveTarget(calls_, name));
}

std::unique_ptr<TextSource> PosixFiles::OpenTextFile(const FilePlace& place) {
  return OpenTextAt(TargetNow(calls_, place, Holds::SameFile));
}

// By the walk a save makes, so that a load reads only what a save of it would write.
std::unique_ptr<TextSource> PosixFiles::OpenTextAt(const SaveTarget& target) {
  CheckReadable(calls_, records_, target);
  // What killed saves of the file left beside it, before it is read.
  TidyBeside(target);
  return OpenTextSource(calls_, records_, target);
}

Files::SaveStart PosixFiles::StartSave(const FilePlace& place, BackupFirst backup) {
  // Looked at once for all the steps, and the directory scanned once.
  SaveTarget target = TargetNow(calls_, place, Holds::Unchanged);
  CheckReplaceable(calls_, records_, target);
  TidyBeside(target);
  SaveStart start;
  // The sink first, which changes nothing under the name before its first byte: a sink that
  // cannot be made then leaves no backup unsaid, and a backup that fails takes the sink with it.
  start.sink = CreateTextSink(calls_, SameTarget(calls_, target));
  if (backup == BackupFirst::Yes && target.status) {
    start.backup = CopyToBackup(calls_, records_, target);
  }
  start.cutShort = TakeCutShortSaves();
  return start;
}

std::unique_ptr<TextSink> PosixFiles::CreateTextFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  SaveTarget target = ResolveTarget(calls_, name);
  CheckReplaceable(calls_, records_, target);
  TidyBeside(target);
  return CreateTextSink(calls_, std::move(target));
}

std::string PosixFiles::KeepBackup(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  // By the rules a save walks the name by, so that a link it refuses gets no copy made through
  // it either; the copy lies beside the file itself, as the save's own files do.
  const SaveTarget target = ResolveTarget(calls_, name);
  if (!target.status) RaiseFileError(calls_, ENOENT, target.path);
  // What killed backups or saves of the file left beside it goes first.
  TidyBeside(target);
  return CopyToBackup(calls_, records_, target);
}

std::unique_ptr<TextSink> PosixFiles::CreateNewTextFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  SaveTarget target = ResolveTarget(calls_, name, LastLink::TakenAsItIs);
  if (target.status) return nullptr;
  TidyBeside(target);
  return CreateNewTextSink(calls_, std::move(target));
}

std::string PosixFiles::NextBackupName(const FilePlace& place) {
  // In the directory the file was found in, never walked again.
  return NextBackupPath(calls_, TargetOf(place));
}

bool PosixFiles::IsWorkingName(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return IsWorkingFileName(slash == std::string::npos ? name : name.substr(slash + 1));
}

void PosixFiles::TidyBeside(const SaveTarget& target) {
  for (const std::string& backup : TidyAfterKilledSaves(calls_, target))
    cutShort_.push_back({.file = target.path, .backup = backup});
}

std::vector<CutShortSave> PosixFiles::TakeCutShortSaves() {
  return std::exchange(cutShort_, {});
}

bool PosixFiles::WriteMarker(const std::string& name, std::string_view contents,
                             MarkerPlace place) {
  return WriteMarkerFile(calls_, name, contents, place);
}

Found<std::string> PosixFiles::ReadMarker(const std::string& name, std::size_t limit) {
  return ReadMarkerFile(calls_, name, limit);
}

void PosixFiles::RemoveMarker(const std::string& name) noexcept {
  RemoveMarkerFile(calls_, name);
}
