// The identity of a file by name, and the backup of a file kept before its first save.
#include "posix/posix_files.hpp"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "posix/errno_codes.hpp"
#include "posix/file_steps.hpp"

namespace {

// Numbered backups stop here; a directory holding that many is not one to fill further.
constexpr int maxNumberedBackups = 1000;
// Names taken by others between the look and the rename before the backup gives up.
constexpr int maxNameRaces = 100;
constexpr std::uint32_t permissionBits = 0777;

// The first of `name~`, `name.~1~`, `name.~2~`, ... that nothing holds. Whatever holds one of
// these names, an older backup included, is never touched: the file as it was before any session
// survives every later one.
std::string ChooseBackupName(SystemCalls& calls, const std::string& name) {
  for (int number = 0; number < maxNumberedBackups; ++number) {
    std::string candidate = number == 0 ? name + "~" : name + ".~" + std::to_string(number) + "~";
    FileStatus status;
    if (calls.LStat(candidate, status) != 0) {
      if (errno == ENOENT) return candidate;
      RaiseFileError(calls, errno, candidate);
    }
  }
  Raise(ErrorCode::PathFileAccessError);
}

}  // namespace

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
  const SaveTarget target = ResolveTarget(calls_, name);
  const std::string& file = target.path;
  if (!target.status) RaiseFileError(calls_, ENOENT, file);
  FileDescriptor original{calls_, calls_.Open(file, {.noFollow = true, .nonBlocking = true})};
  if (!original.IsOpen()) RaiseFileError(calls_, errno, file, {.regularFileOnly = true});
  FileStatus status;
  if (calls_.FStat(original.get(), status) != 0) RaiseFileError(calls_, errno, file);
  if (status.kind != FileKind::Regular || !status.SameFileAs(*target.status)) {
    Raise(ErrorCode::PathFileAccessError);
  }
  // The work file is no file to save over, nor to copy.
  if (IsOpenRecordFile(status)) Raise(ErrorCode::FileAlreadyOpen);
  // What killed backups or saves of the file left beside it goes first.
  TidyAfterKilledSaves(calls_, file, status);

  std::string backup = ChooseBackupName(calls_, file);
  auto [copy, copyFd] = CreateSibling(calls_, file, privatePermissions);
  std::uint64_t copied = 0;
  if (const int error = CopyContents(calls_, original.get(), copyFd.get(), copied); error != 0) {
    RaiseFileError(calls_, error, backup);
  }
  if (const int error =
          CarryOwnership(calls_, copyFd.get(), status, status.permissions & permissionBits);
      error != 0) {
    RaiseFileError(calls_, error, backup);
  }
  if (FlushToDisk(calls_, copyFd.get()) != 0) RaiseFileError(calls_, errno, backup);
  // Locked until it has its name, so that no tidying takes it for a killed backup's meanwhile.
  const FileDescriptor lock{calls_, calls_.Duplicate(copyFd.get())};
  if (copyFd.Close() != 0 && errno != EINTR) RaiseFileError(calls_, errno, backup);
  for (int attempt = 0;; ++attempt) {
    if (calls_.RenameNoReplace(copy.path(), backup) == 0) break;
    // Something took the free name since it was looked at: the next free one is chosen.
    if (errno != EEXIST || attempt == maxNameRaces) RaiseFileError(calls_, errno, backup);
    backup = ChooseBackupName(calls_, file);
  }
  copy.Keep();
  SyncDirectoryOf(calls_, backup);
  return backup;
}
