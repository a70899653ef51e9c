// Backups on the host's disk, every call through the system-call seam.
#include "posix/files/backups.hpp"

#include <cerrno>
#include <cstdint>

#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

std::string CopyToBackup(SystemCalls& calls, const OpenRecordFiles& records,
                         const SaveTarget& target) {
  if (!target.status) RaiseFileError(calls, ENOENT, target.path);
  const OpenedFile original = OpenFoundRegularFile(calls, target, OpenAccess::ReadOnly);
  const FileStatus& status = original.status;
  // The work file is no file to save over, nor to copy.
  records.Refuse(status);

  ReplacementFile copy{calls, target, privatePermissions};
  // Only errors use this path, as the real name is settled at the rename: for doc.txt it is
  // doc.txt~, even if that is taken and the backup ends up as doc.txt.~1~.
  const std::string backupPath = target.Beside(BackupCandidate(target.name, 0));
  std::uint64_t copied = 0;
  if (const int error = CopyContents(calls, original.fd.get(), copy.fd(), copied); error != 0) {
    RaiseFileError(calls, error, backupPath);
  }
  // Done once the text is whole, so the copy stays at 0600 while it fills. A 0644 file passes on
  // owner, group and mode; a 0666 one, which others may write, leaves its copy at 0600.
  if (const int error = CarryToCopy(calls, copy.fd(), status); error != 0) {
    RaiseFileError(calls, error, backupPath);
  }
  const std::string backup =
      copy.PutInPlace(target, Naming::FirstFreeBackup, Lock::UntilNamed,
                      [&](int error, ReplaceStep) { RaiseFileError(calls, error, backupPath); });
  return target.Beside(backup);
}

std::string NextBackupPath(SystemCalls& calls, const SaveTarget& target) {
  // A failed look and a run of taken numbers both give an empty name, so neither raises here.
  const FreeBackup free = FirstFreeBackup(calls, target);
  return free.name.empty() ? std::string{} : target.Beside(free.name);
}
