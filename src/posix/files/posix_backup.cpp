// The backup of a file kept before a save replaces it, and the name it takes.
#include "posix/files/posix_files.hpp"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "posix/files/file_place.hpp"
#include "posix/files/file_steps.hpp"
#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

std::string PosixFiles::KeepBackup(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  // By the rules a save walks the name by, so that a link it refuses gets no copy made through
  // it either; the copy lies beside the file itself, as the save's own files do.
  const SaveTarget target = ResolveTarget(calls_, name);
  if (!target.status) RaiseFileError(calls_, ENOENT, target.path);
  // What killed backups or saves of the file left beside it goes first.
  TidyBeside(target);
  return KeepBackupAt(target);
}

std::string PosixFiles::KeepBackupAt(const SaveTarget& target) {
  if (!target.status) RaiseFileError(calls_, ENOENT, target.path);
  const OpenedFile original = OpenFoundRegularFile(calls_, target, OpenAccess::ReadOnly);
  const FileStatus& status = original.status;
  // The work file is no file to save over, nor to copy.
  if (IsOpenRecordFile(status)) Raise(ErrorCode::FileAlreadyOpen);

  ReplacementFile copy{calls_, target, privatePermissions};
  const std::string backupPath = target.Beside(BackupCandidate(target.name, 0));
  std::uint64_t copied = 0;
  if (const int error = CopyContents(calls_, original.fd.get(), copy.fd(), copied); error != 0) {
    RaiseFileError(calls_, error, backupPath);
  }
  if (const int error = CarryToCopy(calls_, copy.fd(), status); error != 0) {
    RaiseFileError(calls_, error, backupPath);
  }
  const std::string backup =
      copy.PutInPlace(target, Naming::FirstFreeBackup, Lock::UntilNamed,
                      [&](int error, ReplaceStep) { RaiseFileError(calls_, error, backupPath); });
  return target.Beside(backup);
}

std::string PosixFiles::NextBackupName(const FilePlace& place) {
  // In the directory the file was found in, never walked again.
  const SaveTarget& target = TargetOf(place);
  const FreeBackup free = FirstFreeBackup(calls_, target);
  return free.name.empty() ? std::string{} : target.Beside(free.name);
}

bool PosixFiles::IsWorkingName(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return IsWorkingFileName(slash == std::string::npos ? name : name.substr(slash + 1));
}
