// The two ways every file of the host is touched safely: opened as a file found by a walk is
// opened (never through a link, never waiting on a device), and replaced by a new file that is
// whole on the disk before it takes the old one's name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/error.hpp"
#include "platform/platform.hpp"
#include "posix/files/file_steps.hpp"
#include "posix/system/file_descriptor.hpp"
#include "posix/system/system_calls.hpp"

// The write bits of owner, group and others.
inline constexpr std::uint32_t anyWriteBit = 0222;

[[noreturn]] void RaiseErrno(int error);

// Whether this process may write the file: the host's own answer, and never a file that nobody
// may write, which its owner marked read-only even where the superuser could write it.
void CheckMayWrite(SystemCalls& calls, const SaveTarget& target);

// Gives a file just created exactly `permissions`, whatever the umask took from them.
void SetExactPermissions(SystemCalls& calls, int fd, std::uint32_t permissions);

// A file opened by the safe opens below, and what it is.
struct OpenedFile {
  FileDescriptor fd;
  FileStatus status;
};

// Opens the file the walk found at `target`, which must be there, and checks that what opened is
// that same regular file: PathFileAccessError for anything else, whatever took the name since
// the look. It stays open without blocking until the caller clears that.
OpenedFile OpenFoundRegularFile(SystemCalls& calls, const SaveTarget& target, OpenAccess access);

// Opens the file at `target`, which must be there, only when this user can take it for their
// own, before the open and again by what opened (Untrusted otherwise). A file gone meanwhile is
// Absent; any other failure to open is Unreadable with the code `openFailure` gives its errno.
Found<OpenedFile> OpenTrustedFile(SystemCalls& calls, const SaveTarget& target,
                                  const std::function<ErrorCode(int)>& openFailure);

// What a trusted open that opened nothing, `found`, told, as the look that made it tells it.
template <typename Contents>
Found<Contents> NotOpened(const Found<OpenedFile>& found) {
  if (const auto* why = std::get_if<Untrusted>(&found)) return *why;
  if (const auto* failed = std::get_if<Unreadable>(&found)) return *failed;
  return Absent{};
}

// The steps of a look that tells its outcome rather than raising it: a failure the host's steps
// below it raise (a walk, a read), as they raise it for a save, is told as Unreadable here.
template <typename Contents, typename Look>
Found<Contents> Telling(Look&& look) {
  try {
    return look();
  } catch (const Error& error) {
    return Unreadable{error.code};
  }
}

// The steps of putting a new file in place, each one that can fail named for whoever reports it.
enum class ReplaceStep { Flush, Close, Rename };

// The name a new file takes in the target's directory.
enum class Naming {
  // The target's own name, replacing whatever has it.
  OverTarget,
  // The target's own name, only when nothing has it yet.
  TargetIfFree,
  // A name the caller gives, only when nothing has it yet.
  GivenIfFree,
  // The target's first free backup name, without replacing anything.
  FirstFreeBackup,
};

// How long the new file's lock lasts.
enum class Lock {
  // Until it has its name, so that no tidying takes it for a killed save's meanwhile.
  UntilNamed,
  // Until it is closed, before the rename: a file no tidying looks for.
  UntilClosed,
  // For as long as the caller holds the descriptor, which stays open (see TakeDescriptor).
  WhileHeld,
};

// A new file beside a target, made by CreateSibling, written by the caller and then put in place
// whole: flushed to the disk, closed, renamed, and the directory flushed, so that the name leads
// to the old file or the whole new one at every moment, a power cut included. Removed on every
// other way out.
class ReplacementFile {
 public:
  ReplacementFile(SystemCalls& calls, const SaveTarget& target, std::uint32_t permissions);
  ReplacementFile(ReplacementFile&&) = default;

  int fd() const { return fd_.get(); }

  // Puts the file in place beside `target`, the one it was made beside; returns the name it
  // took. A failure of one of the steps goes to `raise` with its errno, which raises as the
  // caller reports it (the file is removed as the raise passes); a backup name that cannot be
  // taken raises as TakeBackupName does.
  std::string PutInPlace(const SaveTarget& target, Naming naming, Lock lock,
                         const std::function<void(int, ReplaceStep)>& raise,
                         const std::string& given = {});
  // Puts the file in place under the target's own name only if nothing has it yet, as PutInPlace
  // with Naming::TargetIfFree; false, the file removed, when something took the name first.
  bool PutInPlaceIfFree(const SaveTarget& target, Lock lock,
                        const std::function<void(int, ReplaceStep)>& raise);
  // The descriptor of a file put in place with Lock::WhileHeld.
  FileDescriptor TakeDescriptor() { return std::move(fd_); }
  // Gives up the file now, the descriptor closed and the file removed.
  void Discard();

 private:
  ReplacementFile(SystemCalls& calls, std::pair<PendingFile, FileDescriptor> made);
  // The steps before the rename, as `lock` asks; holds the lock that lasts until the name is
  // taken.
  FileDescriptor Settle(Lock lock, const std::function<void(int, ReplaceStep)>& fail);
  // The steps after the name was taken.
  void Placed(const SaveTarget& target);

  SystemCalls* calls_;
  PendingFile file_;
  FileDescriptor fd_;
};

// Flushes the file to the disk, then closes it: how every file written ends before it is put in
// place. The step that failed, errno set, or empty when both went.
std::optional<ReplaceStep> FlushAndClose(SystemCalls& calls, FileDescriptor& fd);
