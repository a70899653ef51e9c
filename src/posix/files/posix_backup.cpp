// The identity of a file by name, and the backup of a file kept before its first save.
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

std::optional<FileIdentity> PosixFiles::IdentityOf(const std::string& name) {
  FileStatus status;
  if (name.empty()) return std::nullopt;
  if (calls_.Stat(name, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    RaiseFileError(calls_, errno, name);
  }
  return FileIdentity{.device = status.device, .inode = status.inode};
}

std::string PosixFiles::KeepBackup(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  // By the rules the save that follows walks the name by, so that a link it refuses gets no copy
  // made through it either; the copy lies beside the file itself, as the save's own files do.
  return KeepBackupAt(ResolveTarget(calls_, name));
}

std::string PosixFiles::KeepBackup(const FilePlace& place) {
  return KeepBackupAt(TargetNow(calls_, place, Holds::Unchanged));
}

std::string PosixFiles::KeepBackupAt(const SaveTarget& target) {
  if (!target.status) RaiseFileError(calls_, ENOENT, target.path);
  const OpenedFile original = OpenFoundRegularFile(calls_, target, OpenAccess::ReadOnly);
  const FileStatus& status = original.status;
  // The work file is no file to save over, nor to copy.
  if (IsOpenRecordFile(status)) Raise(ErrorCode::FileAlreadyOpen);
  // What killed backups or saves of the file left beside it goes first.
  TidyBeside(target);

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

std::string PosixFiles::NextBackupName(const std::string& name) {
  // Only a help for the words of a notice: where the name cannot be walked, the backup itself
  // says why.
  try {
    const SaveTarget target = ResolveTarget(calls_, name);
    return target.Beside(FreeBackupName(calls_, target));
  } catch (const Error&) {
    return {};
  }
}

bool PosixFiles::IsWorkingName(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return IsWorkingFileName(slash == std::string::npos ? name : name.substr(slash + 1));
}
