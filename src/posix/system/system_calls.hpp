// The host's file system calls behind one interface, so that tests can make any of them fail.
// Each call behaves as its POSIX namesake: it returns what the call returns (-1 on failure) and
// leaves the failure in errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class OpenAccess { ReadOnly, WriteOnly, ReadWrite };

// The flags of open(2) that the file code uses; every descriptor is opened close-on-exec.
struct OpenFlags {
  OpenAccess access = OpenAccess::ReadOnly;
  bool create = false;       // O_CREAT
  bool exclusive = false;    // O_EXCL
  bool noFollow = false;     // O_NOFOLLOW
  bool nonBlocking = false;  // O_NONBLOCK
  bool directory = false;    // O_DIRECTORY
  // O_PATH: a directory to name files in, which needs no permission to read it.
  bool pathOnly = false;
};

// Whether a rename may replace what has the name it gives.
enum class RenameMode { Replace, NoReplace };

enum class FileKind {
  Regular,
  Directory,
  SymbolicLink,
  Fifo,
  CharacterDevice,
  BlockDevice,
  Socket,
  Other
};

// What stat(2) tells about a file, in the fields the file code needs.
struct FileStatus {
  FileKind kind = FileKind::Other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The permission bits, set-id and sticky bits included (mode & 07777).
  std::uint32_t permissions = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t linkCount = 0;
  std::uint64_t size = 0;
  // The last change of its contents or its inode (a write, a rename, a new mode), in nanoseconds.
  std::int64_t changed = 0;

  bool SameFileAs(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  // open(2); `permissions` is used only when the file is created.
  virtual int Open(const std::string& path, OpenFlags flags, std::uint32_t permissions = 0) = 0;
  virtual long Read(int fd, void* buffer, std::size_t count) = 0;
  virtual long PRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) = 0;
  virtual long Write(int fd, const void* bytes, std::size_t count) = 0;
  virtual long PWrite(int fd, const void* bytes, std::size_t count, std::uint64_t offset) = 0;
  virtual int FSync(int fd) = 0;
  // fdatasync(2): the data and the length, not the times.
  virtual int DataSync(int fd) { return FSync(fd); }
  virtual int FTruncate(int fd, std::uint64_t length) = 0;
  // The descriptor is released even when close reports a failure.
  virtual int Close(int fd) = 0;
  virtual int FStat(int fd, FileStatus& status) = 0;
  virtual int Stat(const std::string& path, FileStatus& status) = 0;
  virtual int LStat(const std::string& path, FileStatus& status) = 0;
  // faccessat(AT_FDCWD, path, W_OK, AT_EACCESS): may this process write the file?
  virtual int AccessWrite(const std::string& path) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // flock(fd, LOCK_EX | LOCK_NB): fails with EWOULDBLOCK while another open file holds it.
  virtual int LockExclusive(int fd) = 0;
  virtual int FChown(int fd, std::uint32_t owner, std::uint32_t group) = 0;
  virtual int FChmod(int fd, std::uint32_t permissions) = 0;
  // fcntl(F_SETFL) without O_NONBLOCK, for a descriptor opened without blocking.
  virtual int ClearNonBlocking(int fd) = 0;
  // fcntl(F_SETFL) with O_NOATIME, for a file of this program's own that it reads between its
  // writes: reading it then changes nothing on the disk.
  virtual int StopAccessTimes(int fd) = 0;
  // fcntl(F_DUPFD_CLOEXEC): a second descriptor of the same open file, sharing its lock.
  virtual int Duplicate(int fd) = 0;
  // geteuid(2); never fails.
  virtual std::uint32_t EffectiveUser() = 0;
  // The permission bits the umask takes from a file created; never fails.
  virtual std::uint32_t CreationMask() = 0;

  // Calls on a name in the directory open as `directory`, so that nothing looked at
  // before can be swapped for something else between the look and the use. `name` is one
  // component; none of them follows a symbolic link that `name` itself is.
  // openat(2), with O_NOFOLLOW whatever `flags` say.
  virtual int OpenAt(int directory, const std::string& name, OpenFlags flags,
                     std::uint32_t permissions = 0) = 0;
  // fstatat(2) with AT_SYMLINK_NOFOLLOW.
  virtual int StatAt(int directory, const std::string& name, FileStatus& status) = 0;
  // readlinkat(2) into `target`, whatever its length.
  virtual int ReadLinkAt(int directory, const std::string& name, std::string& target) = 0;
  // faccessat(2) for writing, by the effective ids.
  virtual int AccessWriteAt(int directory, const std::string& name) = 0;
  // renameat(2). With NoReplace, gives `from` the name `to` only when nothing has that name
  // (EEXIST otherwise): renameat2 with RENAME_NOREPLACE, or linkat(2) and unlinkat(2) where the
  // file system has no such rename.
  virtual int RenameAt(int fromDirectory, const std::string& from, int toDirectory,
                       const std::string& to, RenameMode mode) = 0;
  virtual int UnlinkAt(int directory, const std::string& name) = 0;
  // The names in the directory open as `directory`, "." and ".." left out.
  virtual int ListDirectoryAt(int directory, std::vector<std::string>& names) = 0;
};
