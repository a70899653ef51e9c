// The identity of a file by name, and the backup of a file kept before its first save.
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "posix/errno_codes.hpp"
#include "posix/posix_files.hpp"

namespace {

// Numbered backups stop here; a directory holding that many is not one to fill further.
constexpr int maxNumberedBackups = 1000;
constexpr std::size_t copyBlock = 64 * 1024;
constexpr std::uint32_t permissionBits = 0777;

// A descriptor closed on every way out.
class OpenFile {
 public:
  OpenFile(SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) calls_.Close(fd_);
  }
  int get() const { return fd_; }
  int Close() { return calls_.Close(std::exchange(fd_, -1)); }

 private:
  SystemCalls& calls_;
  int fd_;
};

// A temporary file removed again unless it was put in place.
class Temporary {
 public:
  Temporary(SystemCalls& calls, std::string path) : calls_(calls), path_(std::move(path)) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!path_.empty()) calls_.Unlink(path_);
  }
  const std::string& path() const { return path_; }
  void Placed() { path_.clear(); }

 private:
  SystemCalls& calls_;
  std::string path_;
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name~` when nothing is there or a regular file of one link, which is replaced; otherwise the
// first numbered name that nothing holds. Anything else by these names is never touched.
std::string BackupName(SystemCalls& calls, const std::string& name) {
  for (int number = 0; number < maxNumberedBackups; ++number) {
    const std::string candidate =
        number == 0 ? name + "~" : name + ".~" + std::to_string(number) + "~";
    FileStatus status;
    if (calls.LStat(candidate, status) != 0) {
      if (errno == ENOENT) return candidate;
      RaiseFileError(calls, errno, candidate);
    }
    if (number == 0 && status.kind == FileKind::Regular && status.linkCount == 1) {
      return candidate;
    }
  }
  Raise(ErrorCode::PathFileAccessError);
}

// Writes every byte, retrying short writes; errno of the failure or 0.
int PutAll(SystemCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const long count = calls.Write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

int Flush(SystemCalls& calls, int fd) {
  for (;;) {
    if (calls.FSync(fd) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// A new file beside `target`, under a name nobody can guess or have taken, private until its
// mode is set.
std::pair<std::string, int> CreateTemporary(SystemCalls& calls, const std::string& target) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  const std::string stem = DirectoryOf(target) + "." + LastPart(target).substr(0, 100) + ".";
  for (int attempt = 0;; ++attempt) {
    std::string path = stem;
    for (int i = 0; i < 12; ++i)
      path += letters[pick(entropy)];
    path += ".tmp";
    const int fd = calls.Open(
        path,
        {.access = OpenAccess::WriteOnly, .create = true, .exclusive = true, .noFollow = true},
        0600);
    if (fd >= 0) {
      // Held while open, as a save's temporaries are, so that no tidying removes it meanwhile.
      calls.LockExclusive(fd);
      return {std::move(path), fd};
    }
    if (errno != EEXIST || attempt == 100) RaiseFileError(calls, errno, path);
  }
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
  OpenFile original{calls_, calls_.Open(name, {.nonBlocking = true})};
  if (original.get() < 0) RaiseFileError(calls_, errno, name, {.regularFileOnly = true});
  FileStatus status;
  if (calls_.FStat(original.get(), status) != 0) RaiseFileError(calls_, errno, name);
  if (status.kind != FileKind::Regular) Raise(ErrorCode::PathFileAccessError);

  const std::string backup = BackupName(calls_, name);
  auto [path, fd] = CreateTemporary(calls_, backup);
  Temporary temporary{calls_, std::move(path)};
  OpenFile copy{calls_, fd};
  std::string block(copyBlock, '\0');
  for (std::uint64_t offset = 0;;) {
    const long count = calls_.PRead(original.get(), block.data(), block.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) RaiseFileError(calls_, errno, name);
    if (count == 0) break;
    const auto length = static_cast<std::size_t>(count);
    if (const int error = PutAll(calls_, copy.get(), {block.data(), length}); error != 0) {
      RaiseFileError(calls_, error, backup);
    }
    offset += length;
  }
  // Readable by no more people than the file itself; an owner that cannot be given stays ours.
  calls_.FChown(copy.get(), status.owner, status.group);
  if (calls_.FChmod(copy.get(), status.permissions & permissionBits) != 0) {
    RaiseFileError(calls_, errno, backup);
  }
  if (const int error = Flush(calls_, copy.get()); error != 0)
    RaiseFileError(calls_, error, backup);
  if (copy.Close() != 0 && errno != EINTR) RaiseFileError(calls_, errno, backup);
  if (calls_.Rename(temporary.path(), backup) != 0) RaiseFileError(calls_, errno, backup);
  temporary.Placed();
  std::string directory = DirectoryOf(backup);
  if (directory.empty()) directory = ".";
  OpenFile directoryFd{calls_, calls_.Open(directory, {.directory = true})};
  if (directoryFd.get() >= 0) calls_.FSync(directoryFd.get());
  return backup;
}
