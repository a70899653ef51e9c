// The steps that saving a file and keeping a backup of one share: descriptors and files that are
// closed or removed on every way out, checked writes and flushes, the files left beside a target
// while it is saved, and the tidying of what a killed save left there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "posix/file_descriptor.hpp"
#include "posix/system_calls.hpp"

// Writes reach the disk in blocks of this size, not one call per line.
inline constexpr std::size_t writeBlock = 64 * 1024;
// What the work file, the emergency copy and every file made beside a target start with: the
// text is the user's alone until it is given the mode it is to have.
inline constexpr std::uint32_t privatePermissions = 0600;

// A file this program created and will remove again unless told to keep it.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(SystemCalls& calls, std::string path) : calls_(&calls), path_(std::move(path)) {}
  PendingFile(PendingFile&& other) noexcept
      : calls_(other.calls_), path_(std::exchange(other.path_, {})) {}
  PendingFile& operator=(PendingFile&&) = delete;
  ~PendingFile() { Remove(); }
  const std::string& path() const { return path_; }
  void Keep() { path_.clear(); }
  // Removes the file now; a file that cannot be removed stays, as there is nothing more to try.
  void Remove() {
    if (!path_.empty()) calls_->Unlink(path_);
    path_.clear();
  }

 private:
  SystemCalls* calls_ = nullptr;
  std::string path_;
};

// The file a name leads to, every symbolic link on the way followed as the kernel would;
// `status` is empty when no file is there yet.
struct SaveTarget {
  std::string path;
  std::optional<FileStatus> status;
};

// Walks `name` one component at a time and returns a path that holds no symbolic link. A link in
// a sticky directory that everyone may write (such as the shared temporary directory) is
// followed only when this user or the directory's owner made it, the kernel's protection of such
// links, whatever the host's setting: anything else raises PermissionDenied, since a link that
// someone else planted there would send a save, or a backup, to a file of their choosing.
SaveTarget ResolveTarget(SystemCalls& calls, const std::string& name);

// Writes all of `bytes` at the descriptor's offset, retrying short writes; the errno of the
// failure, or 0 when every byte went.
int WriteAll(SystemCalls& calls, int fd, std::string_view bytes);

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

// Makes the names in the directory of `path` last, as far as the host lets it: a failure has
// nothing to undo and is not reported.
void SyncDirectoryOf(SystemCalls& calls, const std::string& path);

// Creates a file beside `target`, named after it as the tidying below knows, under a name nobody
// can guess or have taken, never through a symbolic link, and locks it for as long as it is open:
// a later save removes only what no running save holds. A file system without locks leaves it
// unlocked, and so never removed.
std::pair<PendingFile, FileDescriptor> CreateSibling(SystemCalls& calls, const std::string& target,
                                                     std::uint32_t permissions);

// A new name beside `target` for a whole copy of its text as it was while the save that writes
// over it runs, naming the inode it belongs to.
std::string AsideName(const std::string& target, std::uint64_t inode);

// What a killed save of `target` left beside it: the files CreateSibling made for it are removed,
// and the old text it had copied aside is put back into the target it belongs to (same inode,
// `targetStatus`), since a save killed while writing in place leaves the target part new, part
// old. Only files of this program's names, made by a save of the target, and that no running
// save holds locked. Nothing here is reported: what cannot be tidied stays as it is, under a name
// that says what it holds.
void TidyAfterKilledSaves(SystemCalls& calls, const std::string& target,
                          const std::optional<FileStatus>& targetStatus);
