// The steps that saving a file and keeping a backup of one share: names resolved one directory
// at a time, descriptors and files that are closed or removed on every way out, checked writes
// and flushes, the files left beside a target while it is saved, and what becomes of those a
// killed save left there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posix/system/file_descriptor.hpp"
#include "posix/system/system_calls.hpp"

// Writes reach the disk in blocks of this size, not one call per line.
inline constexpr std::size_t writeBlock = 64 * 1024;
// What the work file, the emergency copy and every file made beside a target start with: the
// text is the user's alone until it is given the mode it is to have.
inline constexpr std::uint32_t privatePermissions = 0600;

// Whether a file the program found by a name, and would read back, rename or replace, can be
// taken for one of its own: a regular file of one link, owned by `user`, that no one else may
// write. Anything else may have been planted, or be shared with someone who could change it.
bool Trusted(const FileStatus& status, std::uint32_t user);
// Why a file is not trusted, in a few words: "a directory", "a file of user 1001", ...
std::string WhyUntrusted(const FileStatus& status, std::uint32_t user);

// The directory a file is in, opened by walking the name one component at a time, and the file's
// own name in it: every later step names the file relative to that directory, so that nothing
// swapped on the way after the walk can send it elsewhere.
struct SaveTarget {
  // Opened without read access, only to name files in.
  FileDescriptor directory;
  // The last component, the file's name in `directory`.
  std::string name;
  // The path it was found by, every symbolic link on the way resolved: for messages, and for the
  // names of the files made beside it as the user would see them.
  std::string path;
  // What `name` is in `directory`, a symbolic link not followed; empty when nothing is there yet.
  std::optional<FileStatus> status;

  // The path of another name in the same directory.
  std::string Beside(const std::string& sibling) const;
};

// Walks `name` one component at a time, each directory opened without following a link and
// checked to be the one looked at. A link on the way is followed as the kernel would, but in a
// sticky directory that everyone may write (such as the shared temporary directory) only when
// this user or the directory's owner made it, the kernel's protection of such links whatever the
// host's setting: anything else raises PermissionDenied, since a link that someone else planted
// there would send a save, or a backup, to a file of their choosing. `last` says whether a link
// that the last component is leads on, or is taken as it is.
enum class LastLink { Followed, TakenAsItIs };
// As many symbolic links as the kernel itself follows before it gives up with ELOOP.
inline constexpr int maxLinkHops = 40;
// The walk's rule for the link `link` found in `directory` (whose path is for messages): in a
// sticky directory that everyone may write, followed only by the link's owner, or when the
// directory's owner made it; PermissionDenied otherwise.
void CheckMayFollow(SystemCalls& calls, int directory, const std::string& directoryPath,
                    const FileStatus& link);
SaveTarget ResolveTarget(SystemCalls& calls, const std::string& name,
                         LastLink last = LastLink::Followed);

// A file this program created in a directory and will remove again unless told to keep it. The
// directory's descriptor must outlive it.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(SystemCalls& calls, int directory, std::string name)
      : calls_(&calls), directory_(directory), name_(std::move(name)) {}
  PendingFile(PendingFile&& other) noexcept
      : calls_(other.calls_), directory_(other.directory_), name_(std::exchange(other.name_, {})) {}
  PendingFile& operator=(PendingFile&&) = delete;
  ~PendingFile() { Remove(); }
  const std::string& name() const { return name_; }
  void Keep() { name_.clear(); }
  // Removes the file now; a file that cannot be removed stays, as there is nothing more to try.
  void Remove() {
    if (!name_.empty()) calls_->UnlinkAt(directory_, name_);
    name_.clear();
  }

 private:
  SystemCalls* calls_ = nullptr;
  int directory_ = -1;
  std::string name_;
};

// Opens `name` in `directory` as every file found by a name is opened: never through a symbolic
// link that it is, and without blocking, so that a FIFO with no writer or a device that waits
// cannot hold the editor. A descriptor that is not open, errno set, when that fails.
FileDescriptor OpenFound(SystemCalls& calls, int directory, const std::string& name,
                         OpenAccess access = OpenAccess::ReadOnly);

// Writes all of `bytes` at the descriptor's offset, retrying short writes; the errno of the
// failure, or 0 when every byte went.
int WriteAll(SystemCalls& calls, int fd, std::string_view bytes);

// Writes all of `bytes` at `offset`, retrying short writes; the errno of the failure (ENOSPC for
// a disk that takes nothing more), or 0 when every byte went.
int PWriteAll(SystemCalls& calls, int fd, std::string_view bytes, std::uint64_t offset);

// fsync(2), made again when a signal interrupted it; -1 with errno set when it failed.
int FlushToDisk(SystemCalls& calls, int fd);

// Copies the whole of `from` over `to` at their own offsets, from the start, and counts the bytes
// in `copied`; errno or 0. What `to` held past the copied length stays: the caller cuts it once
// the copy is whole, so that `to` is never shorter than before while the copy runs.
int CopyContents(SystemCalls& calls, int from, int to, std::uint64_t& copied);

// Writes the whole of the copy `aside` over the file `target`, then cuts `target` to the copy's
// length; true when that is on the disk.
bool PutBack(SystemCalls& calls, int aside, int target);

// Gives `fd`, a copy of the file `file` that this process made, the file's owner and group as far
// as this user may (the group alone when only that can be given), then `permissions`. It stays
// readable by no more people than the file: a copy left in another group loses what the file
// gave its group, and gives others only what the file gave both its group and others, as the
// file's group are others to the copy; a set-id bit goes with an owner or group not given.
// Returns errno, or 0.
int CarryOwnership(SystemCalls& calls, int fd, const FileStatus& file, std::uint32_t permissions);

// CarryOwnership for a copy the program keeps of `file`, such as a backup, with the file's own
// mode; but a copy of a file that others than its owner may write stays this user's, with only
// the owner's bits of that mode, so that no one else can write or fill it.
int CarryToCopy(SystemCalls& calls, int fd, const FileStatus& file);

// Makes the names in `target`'s directory last, as far as the host lets it: a failure has
// nothing to undo and is not reported.
void SyncDirectory(SystemCalls& calls, const SaveTarget& target);

// Creates a file beside the target, named after it as the tidying below knows, under a name
// nobody can guess or have taken, never through a symbolic link, and locks it for as long as it
// is open: a later save removes only what no running save holds. A file system without locks
// leaves it unlocked, and so never removed.
std::pair<PendingFile, FileDescriptor> CreateSibling(SystemCalls& calls, const SaveTarget& target,
                                                     std::uint32_t permissions);

// A new name beside `target` for a whole copy of its text as it was while the save that writes
// over it runs, naming the inode it belongs to.
std::string AsideName(const std::string& target, std::uint64_t inode);

// The longest name a directory entry takes on the host's file systems, in bytes.
inline constexpr std::size_t longestName = 255;

// `name` when `extra` more bytes still fit beside it in a directory entry; otherwise its start
// and a hash of the whole of it, short enough for them, so that a name made from it still says
// whose it is and two names that begin alike never share one.
std::string FittedName(const std::string& name, std::size_t extra);

// The host's one rule for backup names: number 0 of `name` is `name~`, number N `name.~N~`, each
// made from FittedName where the whole name leaves no room for the ending.
std::string BackupCandidate(const std::string& name, std::uint64_t number);

// Whether `name` is one this program gives the files it makes beside a target: a temporary or
// a copy aside, of any target.
bool IsWorkingFileName(std::string_view name);

// The first of backup numbers 0 to 999 beside the target that nothing holds; past those, numbers
// chosen at random until a free one comes. Empty when none came: `error` is then the errno of the
// look at the name `looked` that failed, or 0 when every number tried was taken.
struct FreeBackup {
  std::string name;
  int error = 0;
  std::string looked;
};
FreeBackup FirstFreeBackup(SystemCalls& calls, const SaveTarget& target);

// Gives the file `from` of the target's directory the first free backup name without replacing
// anything, choosing again when another takes a name meanwhile; returns that name, or, empty, why
// none was taken (as FirstFreeBackup says it). TakeBackupName raises that failure.
FreeBackup TakeFreeBackupName(SystemCalls& calls, const SaveTarget& target,
                              const std::string& from);
std::string TakeBackupName(SystemCalls& calls, const SaveTarget& target, const std::string& from);

// What killed saves of the target left beside it, as far as this user made it and no running
// save holds it: their temporary files are removed, and a copy of the target's text from before
// a save that was killed while writing it in place is kept as the target's next free backup,
// never put back, since the target may have changed since. Returns the paths of those backups.
// Nothing here raises: what cannot be tidied stays as it is, under a name that says what it holds.
std::vector<std::string> TidyAfterKilledSaves(SystemCalls& calls, const SaveTarget& target);
