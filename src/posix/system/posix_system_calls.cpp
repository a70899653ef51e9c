// The host's own file system calls, with the program's types for flags and file status.
#include "posix/system/posix_system_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace {

// Carries out the SystemCalls interface on the host. Open and OpenAt translate their flags through
// OpenFlagBits; the four stat calls share Convert, which fills a FileStatus with the help of
// KindOf; calls that take an offset or a length check it with FitsOffset before narrowing it to
// off_t. Failures travel as -1 with the reason in errno, so cleanup after a failure must keep
// errno. A short read or write, or EINTR, comes back to the caller as the host gave it.
int OpenFlagBits(OpenFlags flags) {
  int bits = O_CLOEXEC;
  switch (flags.access) {
    case OpenAccess::ReadOnly:
      bits |= O_RDONLY;
      break;
    case OpenAccess::WriteOnly:
      bits |= O_WRONLY;
      break;
    case OpenAccess::ReadWrite:
      bits |= O_RDWR;
      break;
  }
  if (flags.create) bits |= O_CREAT;
  if (flags.exclusive) bits |= O_EXCL;
  if (flags.noFollow) bits |= O_NOFOLLOW;
  if (flags.nonBlocking) bits |= O_NONBLOCK;
  if (flags.directory) bits |= O_DIRECTORY;
  // O_PATH opens a place in the tree, not the contents, so the access mode chosen above is taken
  // out again.
  if (flags.pathOnly) bits = (bits & ~O_ACCMODE) | O_PATH;
  return bits;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::SymbolicLink;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

int Convert(int result, const struct stat& raw, FileStatus& status) {
  // On failure `status` keeps its old contents, and errno is still the one the stat call left.
  if (result != 0) return result;
  // With st_mode 0104755 the kind is Regular and the permissions are 04755. The seconds are
  // widened to 64 bits before the multiplication, so 2 s and 5 ns become 2'000'000'005.
  status = FileStatus{.kind = KindOf(raw.st_mode),
                      .device = static_cast<std::uint64_t>(raw.st_dev),
                      .inode = static_cast<std::uint64_t>(raw.st_ino),
                      .permissions = static_cast<std::uint32_t>(raw.st_mode & 07777),
                      .owner = static_cast<std::uint32_t>(raw.st_uid),
                      .group = static_cast<std::uint32_t>(raw.st_gid),
                      .linkCount = static_cast<std::uint64_t>(raw.st_nlink),
                      .size = static_cast<std::uint64_t>(raw.st_size),
                      .changed = static_cast<std::int64_t>(raw.st_ctim.tv_sec) * 1'000'000'000 +
                                 raw.st_ctim.tv_nsec};
  return 0;
}

// An offset that off_t cannot hold is refused as the kernel would refuse it.
bool FitsOffset(std::uint64_t offset) {
  return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

}  // namespace

PosixSystemCalls::PosixSystemCalls() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The same call that ignores the signal saves the action it replaces, which the destructor puts
  // back.
  sigaction(SIGXFSZ, &ignore, &previousFileSizeAction_);
}

PosixSystemCalls::~PosixSystemCalls() {
  sigaction(SIGXFSZ, &previousFileSizeAction_, nullptr);
}

int PosixSystemCalls::Open(const std::string& path, OpenFlags flags, std::uint32_t permissions) {
  // The umask still applies to a file created here: permissions 0666 under a umask of 022 give
  // 0644.
  return open(path.c_str(), OpenFlagBits(flags), static_cast<mode_t>(permissions));
}

long PosixSystemCalls::Read(int fd, void* buffer, std::size_t count) {
  return read(fd, buffer, count);
}

long PosixSystemCalls::PRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  // Without this check the cast could turn a huge offset into a negative one.
  if (!FitsOffset(offset)) {
    errno = EINVAL;
    return -1;
  }
  return pread(fd, buffer, count, static_cast<off_t>(offset));
}

long PosixSystemCalls::Write(int fd, const void* bytes, std::size_t count) {
  return write(fd, bytes, count);
}

long PosixSystemCalls::PWrite(int fd, const void* bytes, std::size_t count, std::uint64_t offset) {
  if (!FitsOffset(offset)) {
    // EFBIG rather than the EINVAL of PRead: ErrorCodeForErrno makes the first DiskFull and the
    // second BadFileName.
    errno = EFBIG;
    return -1;
  }
  return pwrite(fd, bytes, count, static_cast<off_t>(offset));
}

int PosixSystemCalls::FSync(int fd) {
  return fsync(fd);
}

int PosixSystemCalls::DataSync(int fd) {
  return fdatasync(fd);
}

int PosixSystemCalls::FTruncate(int fd, std::uint64_t length) {
  // A length past off_t is a file too big, as in PWrite, and the file is left as it was.
  if (!FitsOffset(length)) {
    errno = EFBIG;
    return -1;
  }
  return ftruncate(fd, static_cast<off_t>(length));
}

int PosixSystemCalls::Close(int fd) {
  return close(fd);
}

int PosixSystemCalls::FStat(int fd, FileStatus& status) {
  struct stat raw {};
  return Convert(fstat(fd, &raw), raw, status);
}

int PosixSystemCalls::Stat(const std::string& path, FileStatus& status) {
  struct stat raw {};
  return Convert(stat(path.c_str(), &raw), raw, status);
}

int PosixSystemCalls::LStat(const std::string& path, FileStatus& status) {
  struct stat raw {};
  return Convert(lstat(path.c_str(), &raw), raw, status);
}

int PosixSystemCalls::AccessWrite(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS);
}

int PosixSystemCalls::Unlink(const std::string& path) {
  return unlink(path.c_str());
}

int PosixSystemCalls::LockExclusive(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB);
}

int PosixSystemCalls::FChown(int fd, std::uint32_t owner, std::uint32_t group) {
  return fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group));
}

int PosixSystemCalls::FChmod(int fd, std::uint32_t permissions) {
  return fchmod(fd, static_cast<mode_t>(permissions));
}

int PosixSystemCalls::ClearNonBlocking(int fd) {
  // F_SETFL replaces the whole set of status flags, so they are read first and just one bit
  // changes; flags such as O_APPEND survive.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int PosixSystemCalls::StopAccessTimes(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  // Linux allows O_NOATIME only to the file's owner or a privileged process; for others this fails
  // with EPERM.
  return fcntl(fd, F_SETFL, flags | O_NOATIME);
}

int PosixSystemCalls::Duplicate(int fd) {
  // The 0 is the lowest number the new descriptor may have. Close-on-exec is set in the same step,
  // since a duplicate does not inherit it.
  return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

std::uint32_t PosixSystemCalls::EffectiveUser() {
  return static_cast<std::uint32_t>(geteuid());
}

std::uint32_t PosixSystemCalls::CreationMask() {
  // Read by setting it, and set back at once: the program has no other thread to see it change.
  const mode_t mask = umask(077);
  umask(mask);
  return static_cast<std::uint32_t>(mask);
}

int PosixSystemCalls::OpenAt(int directory, const std::string& name, OpenFlags flags,
                             std::uint32_t permissions) {
  // A name that is a symbolic link fails with ELOOP. With pathOnly and without `directory`, the
  // link itself is opened instead.
  return openat(directory, name.c_str(), OpenFlagBits(flags) | O_NOFOLLOW,
                static_cast<mode_t>(permissions));
}

int PosixSystemCalls::StatAt(int directory, const std::string& name, FileStatus& status) {
  struct stat raw {};
  return Convert(fstatat(directory, name.c_str(), &raw, AT_SYMLINK_NOFOLLOW), raw, status);
}

int PosixSystemCalls::ReadLinkAt(int directory, const std::string& name, std::string& target) {
  // A 300-byte target fills these 256 bytes, then fits in 512. One of exactly 256 bytes takes the
  // second round too, since a full buffer looks the same as a cut one.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return -1;
    // A result that fills the buffer may have been cut: try again with more room.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      // readlinkat writes no terminating NUL, so its result alone gives the length. `target` is
      // assigned only on success.
      buffer.resize(static_cast<std::size_t>(length));
      target = std::move(buffer);
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int PosixSystemCalls::AccessWriteAt(int directory, const std::string& name) {
  return faccessat(directory, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
}

int PosixSystemCalls::RenameAt(int fromDirectory, const std::string& from, int toDirectory,
                               const std::string& to, RenameMode mode) {
  if (mode == RenameMode::Replace)
    return renameat(fromDirectory, from.c_str(), toDirectory, to.c_str());
  // The test for a taken name and the rename are one step in the kernel, so no other process can
  // take the name in between.
  if (renameat2(fromDirectory, from.c_str(), toDirectory, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // A file system (or kernel) without the flag says so with EINVAL; a link then takes the name
  // as exclusively, and the old name goes after it.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // linkat fails with EEXIST when the name is taken, which keeps the promise of NoReplace.
  if (linkat(fromDirectory, from.c_str(), toDirectory, to.c_str(), 0) != 0) return -1;
  // Until this call the file has both names, so at no moment is it without one. The new name
  // already stands, and the result is 0 whatever comes of the removal.
  unlinkat(fromDirectory, from.c_str(), 0);
  return 0;
}

int PosixSystemCalls::UnlinkAt(int directory, const std::string& name) {
  return unlinkat(directory, name.c_str(), 0);
}

// Opening "." gives a read position separate from that of `directory`; a duplicate would share it,
// and a second listing could start at the end. It also lets `directory` be a pathOnly descriptor,
// which cannot be read itself, but the directory must then grant read permission here.
int PosixSystemCalls::ListDirectoryAt(int directory, std::vector<std::string>& names) {
  // A descriptor of its own, which closedir closes, read from the start.
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    // close may overwrite errno, and the caller needs the reason fdopendir failed. The descriptor
    // is still ours to close, because fdopendir takes it over only on success.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  names.clear();
  // readdir returns null both at the end and on failure, and only errno tells them apart.
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    // Copied at once, because the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Taken before closedir can change it. After a failure `names` holds the entries read so far;
  // after success errno is 0.
  const int error = errno;
  closedir(listing);
  errno = error;
  return error == 0 ? 0 : -1;
}
