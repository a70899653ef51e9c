// The safe open and the safe replace, every call through the system-call seam.
#include "posix/files/safe_files.hpp"

#include <cerrno>
#include <optional>

#include "posix/system/errno_codes.hpp"

namespace {

// Why this user cannot take the file found by a name for their own; empty when they can.
std::optional<Untrusted> Distrusted(SystemCalls& calls, const FileStatus& status) {
  // One reading of the effective user serves both the verdict and the reason, so the two cannot
  // disagree about whom the file was judged for.
  const std::uint32_t user = calls.EffectiveUser();
  if (Trusted(status, user)) return std::nullopt;
  return Untrusted{WhyUntrusted(status, user)};
}

}  // namespace

void RaiseErrno(int error) {
  Raise(ErrorCodeForErrno(error));
}

void CheckMayWrite(SystemCalls& calls, const SaveTarget& target) {
  // The status must be there, as it is read unchecked; CheckReplaceable returns early for a target
  // without one. Mode 0444 & 0222 gives 0 and raises before the host is asked, while 0644 & 0222
  // gives 0200 and goes on to the host's own answer.
  if ((target.status->permissions & anyWriteBit) == 0) Raise(ErrorCode::PathFileAccessError);
  if (calls.AccessWriteAt(target.directory.get(), target.name) != 0) {
    RaiseFileError(calls, errno, target.path);
  }
}

void SetExactPermissions(SystemCalls& calls, int fd, std::uint32_t permissions) {
  FileStatus status;
  if (calls.FStat(fd, status) != 0) RaiseErrno(errno);
  // The mode is changed only where it differs: a file asked for as 0666 under a umask of 022
  // arrives as 0644 and needs the call, one that already matches does not.
  if (status.permissions != permissions && calls.FChmod(fd, permissions) != 0) RaiseErrno(errno);
}

OpenedFile OpenFoundRegularFile(SystemCalls& calls, const SaveTarget& target, OpenAccess access) {
  OpenedFile opened{OpenFound(calls, target.directory.get(), target.name, access), {}};
  if (!opened.fd.IsOpen()) {
    RaiseFileError(calls, errno, target.path, {.regularFileOnly = true});
  }
  // Asked of the descriptor, not the name, so a later rename cannot change which file the checks
  // below judge.
  if (calls.FStat(opened.fd.get(), opened.status) != 0) RaiseFileError(calls, errno, target.path);
  if (opened.status.kind != FileKind::Regular || !opened.status.SameFileAs(*target.status)) {
    Raise(ErrorCode::PathFileAccessError);
  }
  return opened;
}

Found<OpenedFile> OpenTrustedFile(SystemCalls& calls, const SaveTarget& target,
                                  const std::function<ErrorCode(int)>& openFailure) {
  if (std::optional<Untrusted> why = Distrusted(calls, *target.status)) return *why;
  OpenedFile opened{OpenFound(calls, target.directory.get(), target.name), {}};
  if (!opened.fd.IsOpen()) {
    // Kept at once, since a later call may overwrite errno before `openFailure` sees it.
    const int error = errno;
    if (error == ENOENT) return Absent{};
    return Unreadable{openFailure(error)};
  }
  if (calls.FStat(opened.fd.get(), opened.status) != 0) {
    return Unreadable{ErrorCodeForErrno(errno)};
  }
  // Judged again by what was opened, whatever took the name since the look.
  if (!opened.status.SameFileAs(*target.status)) {
    return Untrusted{"replaced while it was looked at"};
  }
  // The same file may have changed owner or mode since the look, so matching identity alone does
  // not settle trust; this status is the fresh one.
  if (std::optional<Untrusted> why = Distrusted(calls, opened.status)) return *why;
  return opened;
}

ReplacementFile::ReplacementFile(SystemCalls& calls, const SaveTarget& target,
                                 std::uint32_t permissions)
    : ReplacementFile(calls, CreateSibling(calls, target, permissions)) {}

ReplacementFile::ReplacementFile(SystemCalls& calls, std::pair<PendingFile, FileDescriptor> made)
    : calls_(&calls), file_(std::move(made.first)), fd_(std::move(made.second)) {}

namespace {

// Raised by the caller's rule, and by the errno's code should that rule not raise.
[[noreturn]] void Fail(const std::function<void(int, ReplaceStep)>& raise, int error,
                       ReplaceStep step) {
  // `raise` is expected to throw and so not come back; the line after it keeps the noreturn
  // promise if it does.
  raise(error, step);
  RaiseErrno(error);
}

}  // namespace

FileDescriptor ReplacementFile::Settle(Lock lock,
                                       const std::function<void(int, ReplaceStep)>& raise) {
  SystemCalls& calls = *calls_;
  // Without a second descriptor the lock ends at the close.
  FileDescriptor heldLock;
  // Duplicated before FlushAndClose below closes fd_. For the other two lock kinds the returned
  // descriptor stays empty: UntilClosed lets the lock go at the close, and WhileHeld leaves fd_
  // itself open to keep it.
  if (lock == Lock::UntilNamed) heldLock = FileDescriptor{calls, calls.Duplicate(fd_.get())};
  if (lock == Lock::WhileHeld) {
    if (FlushToDisk(calls, fd_.get()) != 0) Fail(raise, errno, ReplaceStep::Flush);
  } else if (const std::optional<ReplaceStep> failed = FlushAndClose(calls, fd_)) {
    Fail(raise, errno, *failed);
  }
  return heldLock;
}

void ReplacementFile::Placed(const SaveTarget& target) {
  // Reached only after a name was taken; a failed rename raises earlier, with file_ still due for
  // removal.
  file_.Keep();
  SyncDirectory(*calls_, target);
}

std::string ReplacementFile::PutInPlace(const SaveTarget& target, Naming naming, Lock lock,
                                        const std::function<void(int, ReplaceStep)>& raise,
                                        const std::string& given) {
  SystemCalls& calls = *calls_;
  // Never read again, but it must live to the end of the function: with Lock::UntilNamed it
  // carries the lock across the rename.
  const FileDescriptor heldLock = Settle(lock, raise);
  const int directory = target.directory.get();
  std::string name;
  switch (naming) {
    case Naming::OverTarget:
    case Naming::TargetIfFree:
    case Naming::GivenIfFree:
      name = naming == Naming::GivenIfFree ? given : target.name;
      // Both names are relative to the one directory descriptor, so the rename stays inside that
      // directory. With NoReplace a name already taken is a failure that goes to `raise` as
      // ReplaceStep::Rename.
      if (calls.RenameAt(
              directory, file_.name(), directory, name,
              naming == Naming::OverTarget ? RenameMode::Replace : RenameMode::NoReplace) != 0) {
        Fail(raise, errno, ReplaceStep::Rename);
      }
      break;
    case Naming::FirstFreeBackup:
      name = TakeBackupName(calls, target, file_.name());
      break;
  }
  Placed(target);
  return name;
}

bool ReplacementFile::PutInPlaceIfFree(const SaveTarget& target, Lock lock,
                                       const std::function<void(int, ReplaceStep)>& raise) {
  const FileDescriptor heldLock = Settle(lock, raise);
  const int directory = target.directory.get();
  if (calls_->RenameAt(directory, file_.name(), directory, target.name, RenameMode::NoReplace) !=
      0) {
    // A taken name is an answer here, not an error, so EEXIST alone skips `raise` and ends in
    // false.
    if (errno != EEXIST) Fail(raise, errno, ReplaceStep::Rename);
    Discard();
    return false;
  }
  Placed(target);
  return true;
}

std::optional<ReplaceStep> FlushAndClose(SystemCalls& calls, FileDescriptor& fd) {
  // A failed flush returns with the descriptor still open. InPlaceSink's Undo relies on being able
  // to tell: it writes the old text back through an open descriptor and reopens the target by name
  // only after a close.
  if (FlushToDisk(calls, fd.get()) != 0) return ReplaceStep::Flush;
  // An interrupted close has released the descriptor all the same, and the bytes are on the
  // disk since the flush.
  if (fd.Close() != 0 && errno != EINTR) return ReplaceStep::Close;
  return std::nullopt;
}

void ReplacementFile::Discard() {
  // Settle may already have closed the descriptor, as when PutInPlaceIfFree finds the name taken;
  // with Lock::WhileHeld, or before Settle ran, it is still open.
  if (fd_.IsOpen()) fd_.Close();
  file_.Remove();
}
