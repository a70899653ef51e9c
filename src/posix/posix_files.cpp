// Files on the host's disk, every call through the system-call seam.
#include "posix/posix_files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <optional>
#include <random>
#include <utility>

#include "posix/errno_codes.hpp"

namespace {

// Writes reach the disk in blocks of this size, not one call per line.
constexpr std::size_t writeBlock = 64 * 1024;
// As many symbolic links as the kernel itself follows before it gives up with ELOOP.
constexpr int maxLinkHops = 40;
constexpr std::uint32_t anyWriteBit = 0222;

// Closes the descriptor on every way out, so a failed check leaks nothing.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(SystemCalls& calls, int fd) : calls_(&calls), fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : calls_(other.calls_), fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) calls_->Close(fd_);
      calls_ = other.calls_;
      fd_ = other.Release();
    }
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) calls_->Close(fd_);
  }
  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports what close reported; the descriptor is gone either way.
  int Close() { return calls_->Close(Release()); }

 private:
  SystemCalls* calls_ = nullptr;
  int fd_ = -1;
};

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

[[noreturn]] void RaiseErrno(int error) {
  Raise(ErrorCodeForErrno(error));
}

// "dir/" for "dir/name", "" for a bare name: what a sibling's name starts with.
std::string DirectoryPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether this process may write the file: the host's own answer, and never a file that nobody
// may write, which its owner marked read-only even where the superuser could write it.
void CheckMayWrite(SystemCalls& calls, const std::string& path, const FileStatus& status) {
  if ((status.permissions & anyWriteBit) == 0) Raise(ErrorCode::PathFileAccessError);
  if (calls.AccessWrite(path) != 0) RaiseFileError(calls, errno, path);
}

// Writes all of `bytes` at the descriptor's offset, retrying short writes; the errno of the
// failure, or 0 when every byte went.
int WriteAll(SystemCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const long count = calls.Write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    // A disk that takes nothing more is full, whatever it calls it.
    if (count == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

// fsync(2), made again when a signal interrupted it.
int FlushToDisk(SystemCalls& calls, int fd) {
  for (;;) {
    if (calls.FSync(fd) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// Copies the whole of `from` to `to` at their own offsets, from the start; errno or 0.
int CopyContents(SystemCalls& calls, int from, int to) {
  std::string block(writeBlock, '\0');
  std::uint64_t offset = 0;
  for (;;) {
    const long count = calls.PRead(from, block.data(), block.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    std::string_view rest(block.data(), static_cast<std::size_t>(count));
    while (!rest.empty()) {
      const long put = calls.PWrite(to, rest.data(), rest.size(), offset);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return ENOSPC;
      rest.remove_prefix(static_cast<std::size_t>(put));
      offset += static_cast<std::uint64_t>(put);
    }
  }
}

// Creates a file beside `target` under a name nobody can guess or have taken, never through a
// symbolic link.
std::pair<PendingFile, Descriptor> CreateSibling(SystemCalls& calls, const std::string& target,
                                                 std::uint32_t permissions) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  // Cut, so that a name near the longest allowed still leaves room for the additions.
  const std::string stem = DirectoryPrefix(target) + "." + BaseName(target).substr(0, 100) + ".";
  for (int attempt = 0;; ++attempt) {
    std::string path = stem;
    for (int i = 0; i < 12; ++i)
      path += letters[pick(entropy)];
    path += ".tmp";
    const int fd = calls.Open(
        path,
        {.access = OpenAccess::ReadWrite, .create = true, .exclusive = true, .noFollow = true},
        permissions);
    if (fd >= 0) return {PendingFile{calls, std::move(path)}, Descriptor{calls, fd}};
    if (errno != EEXIST || attempt == 100) RaiseFileError(calls, errno, path);
  }
}

// The file a name leads to, following symbolic links as the kernel would; `status` is empty
// when no file is there yet.
struct SaveTarget {
  std::string path;
  std::optional<FileStatus> status;
};

SaveTarget ResolveTarget(SystemCalls& calls, const std::string& name) {
  std::string path = name;
  for (int hops = 0;; ++hops) {
    FileStatus status;
    if (calls.LStat(path, status) != 0) {
      const int error = errno;
      if (error != ENOENT || DirectoryPartMissing(calls, path)) {
        RaiseFileError(calls, error, path);
      }
      return {std::move(path), std::nullopt};
    }
    if (status.kind != FileKind::SymbolicLink) return {std::move(path), status};
    if (hops == maxLinkHops) RaiseErrno(ELOOP);
    std::string link;
    if (calls.ReadLink(path, link) != 0) RaiseFileError(calls, errno, path);
    if (link.empty()) RaiseErrno(ENOENT);
    path = link.front() == '/' ? link : DirectoryPrefix(path) + link;
  }
}

}  // namespace

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(PosixFiles& files, Descriptor fd, FileStatus identity)
      : files_(files), fd_(std::move(fd)), identity_(identity) {
    files_.recordFiles_.push_back(identity_);
  }
  ~PosixRecordFile() override {
    auto& open = files_.recordFiles_;
    const auto found = std::find_if(open.begin(), open.end(), [&](const FileStatus& status) {
      return status.SameFileAs(identity_);
    });
    if (found != open.end()) open.erase(found);
  }

  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    CheckRange(offset, buffer.size());
    // A regular file gives fewer bytes than asked only at its end, so one read tells all.
    for (;;) {
      const long count = files_.calls_.PRead(fd_.get(), buffer.data(), buffer.size(), offset);
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    CheckRange(offset, bytes.size());
    std::size_t put = 0;
    while (put < bytes.size()) {
      const long count =
          files_.calls_.PWrite(fd_.get(), bytes.data() + put, bytes.size() - put, offset + put);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) RaiseErrno(errno);
      if (count == 0) Raise(ErrorCode::DiskFull);
      put += static_cast<std::size_t>(count);
    }
  }

 private:
  static void CheckRange(std::uint64_t offset, std::size_t length) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (offset > limit || length > limit - offset) Raise(ErrorCode::BadRecordNumber);
  }

  PosixFiles& files_;
  // Holds the lock for as long as the file is open.
  Descriptor fd_;
  FileStatus identity_;
};

namespace {

class PosixTextSource : public TextSource {
 public:
  PosixTextSource(SystemCalls& calls, Descriptor fd) : calls_(calls), fd_(std::move(fd)) {}

  std::size_t Read(std::span<char> buffer) override {
    for (;;) {
      const long count = calls_.Read(fd_.get(), buffer.data(), buffer.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

 private:
  SystemCalls& calls_;
  Descriptor fd_;
};

// How a sink puts its bytes in place.
enum class SaveRoad {
  // Into a temporary file that Commit renames over the target.
  Replace,
  // Into the target itself, whose old contents wait in a copy aside until Commit.
  InPlace,
  // Into a file this sink created, removed again unless committed.
  Fresh,
};

class PosixTextSink : public TextSink {
 public:
  // `written` is the descriptor the bytes go to and `writtenFile` the file to remove if the save
  // does not complete (the temporary, or the fresh file); `aside` and `asideFd` the copy of the
  // old contents and `old` the target's status, for writing in place; `target` the name the
  // file ends up under.
  PosixTextSink(SystemCalls& calls, SaveRoad road, std::string target, Descriptor written,
                PendingFile writtenFile, PendingFile aside = {}, Descriptor asideFd = {},
                FileStatus old = {})
      : calls_(calls),
        road_(road),
        target_(std::move(target)),
        fd_(std::move(written)),
        writtenFile_(std::move(writtenFile)),
        aside_(std::move(aside)),
        asideFd_(std::move(asideFd)),
        old_(old) {
    buffer_.reserve(writeBlock);
  }

  ~PosixTextSink() override {
    if (!committed_) Abandon();
  }

  void Write(std::string_view bytes) override {
    CheckUsable();
    if (buffer_.size() + bytes.size() > writeBlock) Drain();
    if (bytes.size() >= writeBlock) {
      Put(bytes);
      return;
    }
    buffer_.append(bytes);
  }

  void Commit() override {
    CheckUsable();
    Drain();
    if (FlushToDisk(calls_, fd_.get()) != 0) Fail(errno);
    // An interrupted close has released the descriptor all the same, and the bytes are on the
    // disk since the flush.
    if (fd_.Close() != 0 && errno != EINTR) Fail(errno);
    if (road_ == SaveRoad::Replace && calls_.Rename(writtenFile_.path(), target_) != 0) {
      Fail(errno);
    }
    committed_ = true;
    writtenFile_.Keep();
    // The old contents are no longer needed once the new ones are on the disk.
    aside_.Remove();
    if (road_ != SaveRoad::InPlace) SyncDirectory();
  }

 private:
  void CheckUsable() {
    // A sink that lost bytes must never put a file with a hole in place.
    if (failure_) Raise(*failure_);
    if (committed_) Raise(ErrorCode::BadFileNameOrNumber);
  }

  [[noreturn]] void Fail(int error) {
    failure_ = ErrorCodeForErrno(error);
    Abandon();
    Raise(*failure_);
  }

  void Drain() {
    if (buffer_.empty()) return;
    Put(buffer_);
    buffer_.clear();
  }

  void Put(std::string_view bytes) {
    if (const int error = WriteAll(calls_, fd_.get(), bytes); error != 0) Fail(error);
  }

  // Leaves the disk as it was before the sink was made. Never throws: it runs on the way to the
  // error handler.
  void Abandon() {
    if (abandoned_) return;
    abandoned_ = true;
    if (road_ == SaveRoad::InPlace) {
      Restore();
      return;
    }
    if (fd_.IsOpen()) fd_.Close();
    writtenFile_.Remove();
  }

  // Puts the old contents back into the target from the copy. When that cannot be done (a disk
  // that takes nothing more), the copy itself takes the target's name, so that the name the user
  // knows keeps the old contents, though the other links no longer share them.
  void Restore() {
    if (!fd_.IsOpen()) {
      fd_ = Descriptor{calls_, calls_.Open(target_, {.access = OpenAccess::WriteOnly,
                                                     .noFollow = true,
                                                     .nonBlocking = true})};
    }
    const bool restored = fd_.IsOpen() && calls_.FTruncate(fd_.get(), 0) == 0 &&
                          CopyContents(calls_, asideFd_.get(), fd_.get()) == 0 &&
                          FlushToDisk(calls_, fd_.get()) == 0;
    if (fd_.IsOpen()) fd_.Close();
    if (restored) {
      aside_.Remove();
      return;
    }
    // Owner and mode as far as they can be given back; failing the rename too, the copy stays
    // where it is, as it holds the only whole version.
    calls_.FChown(asideFd_.get(), old_.owner, old_.group);
    calls_.FChmod(asideFd_.get(), old_.permissions);
    calls_.Rename(aside_.path(), target_);
    aside_.Keep();
  }

  // Makes the new name itself last. The file is already in place, so a failure here has nothing
  // left to undo and is not reported.
  void SyncDirectory() {
    std::string directory = DirectoryPrefix(target_);
    if (directory.empty()) directory = ".";
    Descriptor fd{calls_, calls_.Open(directory, {.directory = true})};
    if (fd.IsOpen()) calls_.FSync(fd.get());
  }

  SystemCalls& calls_;
  SaveRoad road_;
  std::string target_;
  Descriptor fd_;
  PendingFile writtenFile_;
  PendingFile aside_;
  Descriptor asideFd_;
  // The target as it was, for the road that writes in place.
  FileStatus old_;
  std::string buffer_;
  std::optional<ErrorCode> failure_;
  bool committed_ = false;
  bool abandoned_ = false;
};

}  // namespace

bool PosixFiles::IsOpenRecordFile(const FileStatus& status) const {
  return std::any_of(recordFiles_.begin(), recordFiles_.end(),
                     [&](const FileStatus& open) { return open.SameFileAs(status); });
}

std::unique_ptr<RecordFile> PosixFiles::CreateRecordFile(const std::string& name) {
  Descriptor fd{
      calls_,
      calls_.Open(
          name,
          {.access = OpenAccess::ReadWrite, .create = true, .exclusive = true, .noFollow = true},
          0644)};
  if (!fd.IsOpen()) RaiseFileError(calls_, errno, name);
  // A file system that keeps no locks cannot have a holder either, so only a lock that someone
  // else holds counts.
  if (calls_.LockExclusive(fd.get()) != 0 && errno == EWOULDBLOCK) {
    Raise(ErrorCode::PermissionDenied);
  }
  FileStatus identity;
  if (calls_.FStat(fd.get(), identity) != 0) RaiseErrno(errno);
  return std::make_unique<PosixRecordFile>(*this, std::move(fd), identity);
}

void PosixFiles::DeleteIfExists(const std::string& name) {
  FileStatus status;
  if (calls_.LStat(name, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    RaiseFileError(calls_, errno, name);
  }
  // Only a regular file can be another editor's work file; opening anything else (a device, a
  // pipe) could have effects of its own, and a link is removed, never followed.
  if (status.kind == FileKind::Regular) {
    Descriptor fd{calls_, calls_.Open(name, {.noFollow = true, .nonBlocking = true})};
    if (!fd.IsOpen()) {
      const int error = errno;
      if (error == ENOENT) return;
      if (error == EMFILE || error == ENFILE || error == ENOMEM) RaiseErrno(error);
      // Whoever keeps it from us may be using it: a lock we cannot check is as good as held.
      Raise(ErrorCode::PermissionDenied);
    }
    if (calls_.LockExclusive(fd.get()) != 0 && errno == EWOULDBLOCK) {
      Raise(ErrorCode::PermissionDenied);
    }
    CheckMayWrite(calls_, name, status);
  }
  if (calls_.Unlink(name) != 0) RaiseFileError(calls_, errno, name);
}

std::unique_ptr<TextSource> PosixFiles::OpenTextFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  // Without blocking, so that a FIFO with no writer or a device that waits cannot hold the editor.
  Descriptor fd{calls_, calls_.Open(name, {.nonBlocking = true})};
  if (!fd.IsOpen()) RaiseFileError(calls_, errno, name, {.regularFileOnly = true});
  FileStatus status;
  if (calls_.FStat(fd.get(), status) != 0) RaiseErrno(errno);
  if (status.kind != FileKind::Regular) Raise(ErrorCode::PathFileAccessError);
  if (IsOpenRecordFile(status)) Raise(ErrorCode::FileAlreadyOpen);
  if (calls_.ClearNonBlocking(fd.get()) != 0) RaiseErrno(errno);
  return std::make_unique<PosixTextSource>(calls_, std::move(fd));
}

std::unique_ptr<TextSink> PosixFiles::CreateTextFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  SaveTarget target = ResolveTarget(calls_, name);
  if (!target.status) {
    auto [file, fd] = CreateSibling(calls_, target.path, 0666);
    return std::make_unique<PosixTextSink>(calls_, SaveRoad::Replace, std::move(target.path),
                                           std::move(fd), std::move(file));
  }
  const FileStatus& old = *target.status;
  if (old.kind != FileKind::Regular) Raise(ErrorCode::PathFileAccessError);
  if (IsOpenRecordFile(old)) Raise(ErrorCode::FileAlreadyOpen);
  CheckMayWrite(calls_, target.path, old);

  if (old.linkCount == 1) {
    auto [file, fd] = CreateSibling(calls_, target.path, 0600);
    FileStatus created;
    if (calls_.FStat(fd.get(), created) != 0) RaiseErrno(errno);
    bool ownerKept = true;
    if (created.owner != old.owner || created.group != old.group) {
      if (calls_.FChown(fd.get(), old.owner, old.group) != 0) {
        if (errno != EPERM) RaiseErrno(errno);
        ownerKept = false;
      }
    }
    if (ownerKept) {
      // After the owner, which would clear set-id bits given before it.
      if (calls_.FChmod(fd.get(), old.permissions) != 0) RaiseErrno(errno);
      return std::make_unique<PosixTextSink>(calls_, SaveRoad::Replace, std::move(target.path),
                                             std::move(fd), std::move(file));
    }
  }

  // Written in place, so that every link and the owner stay; the copy aside reaches the disk
  // before the target is emptied.
  Descriptor fd{calls_, calls_.Open(target.path, {.access = OpenAccess::ReadWrite,
                                                  .noFollow = true,
                                                  .nonBlocking = true})};
  if (!fd.IsOpen()) RaiseFileError(calls_, errno, target.path, {.regularFileOnly = true});
  FileStatus opened;
  if (calls_.FStat(fd.get(), opened) != 0) RaiseErrno(errno);
  if (opened.kind != FileKind::Regular || !opened.SameFileAs(old)) {
    Raise(ErrorCode::PathFileAccessError);
  }
  if (calls_.ClearNonBlocking(fd.get()) != 0) RaiseErrno(errno);
  auto [copy, copyFd] = CreateSibling(calls_, target.path, 0600);
  if (const int error = CopyContents(calls_, fd.get(), copyFd.get()); error != 0) {
    RaiseErrno(error);
  }
  if (FlushToDisk(calls_, copyFd.get()) != 0) RaiseErrno(errno);
  // From here on the sink owns the copy and puts it back if the save does not complete.
  if (calls_.FTruncate(fd.get(), 0) != 0) RaiseErrno(errno);
  return std::make_unique<PosixTextSink>(calls_, SaveRoad::InPlace, std::move(target.path),
                                         std::move(fd), PendingFile{}, std::move(copy),
                                         std::move(copyFd), old);
}

std::unique_ptr<TextSink> PosixFiles::CreateNewTextFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  const int fd = calls_.Open(
      name, {.access = OpenAccess::WriteOnly, .create = true, .exclusive = true, .noFollow = true},
      0666);
  if (fd < 0) {
    if (errno == EEXIST) return nullptr;
    RaiseFileError(calls_, errno, name);
  }
  return std::make_unique<PosixTextSink>(calls_, SaveRoad::Fresh, name, Descriptor{calls_, fd},
                                         PendingFile{calls_, name});
}

std::unique_ptr<RecordFile> PosixFiles::OpenRecordFile(const std::string& name) {
  FileStatus status;
  if (calls_.LStat(name, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    RaiseFileError(calls_, errno, name);
  }
  // Anything but a regular file is no earlier run's work; a link is never followed.
  if (status.kind != FileKind::Regular) return nullptr;
  Descriptor fd{calls_, calls_.Open(name, {.noFollow = true, .nonBlocking = true})};
  if (!fd.IsOpen()) {
    const int error = errno;
    if (error == ENOENT) return nullptr;
    if (error == EMFILE || error == ENFILE || error == ENOMEM) RaiseErrno(error);
    // Whoever keeps it from us may be using it, as for a deletion.
    Raise(ErrorCode::PermissionDenied);
  }
  FileStatus opened;
  if (calls_.FStat(fd.get(), opened) != 0) RaiseErrno(errno);
  if (opened.kind != FileKind::Regular || !opened.SameFileAs(status)) return nullptr;
  if (calls_.LockExclusive(fd.get()) != 0 && errno == EWOULDBLOCK) {
    Raise(ErrorCode::PermissionDenied);
  }
  return std::make_unique<PosixRecordFile>(*this, std::move(fd), opened);
}

void PosixFiles::WriteMarker(const std::string& name, std::string_view contents) {
  auto [file, fd] = CreateSibling(calls_, name, 0600);
  if (const int error = WriteAll(calls_, fd.get(), contents); error != 0) RaiseErrno(error);
  if (FlushToDisk(calls_, fd.get()) != 0) RaiseErrno(errno);
  if (fd.Close() != 0 && errno != EINTR) RaiseErrno(errno);
  if (calls_.Rename(file.path(), name) != 0) RaiseFileError(calls_, errno, name);
  file.Keep();
  // So that the marker outlives a power cut with the changes it stands for; it is in place
  // already, so a directory that cannot be flushed fails nothing.
  std::string directory = DirectoryPrefix(name);
  if (directory.empty()) directory = ".";
  Descriptor directoryFd{calls_, calls_.Open(directory, {.directory = true})};
  if (directoryFd.IsOpen()) FlushToDisk(calls_, directoryFd.get());
}

std::optional<std::string> PosixFiles::ReadMarker(const std::string& name, std::size_t limit) {
  FileStatus status;
  if (calls_.LStat(name, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    RaiseFileError(calls_, errno, name);
  }
  if (status.kind != FileKind::Regular) return std::nullopt;
  Descriptor fd{calls_, calls_.Open(name, {.noFollow = true, .nonBlocking = true})};
  if (!fd.IsOpen()) {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    RaiseFileError(calls_, errno, name);
  }
  FileStatus opened;
  if (calls_.FStat(fd.get(), opened) != 0) RaiseErrno(errno);
  if (opened.kind != FileKind::Regular) return std::nullopt;
  std::string contents(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const long count = calls_.PRead(fd.get(), contents.data() + got, limit - got, got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) RaiseErrno(errno);
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  contents.resize(got);
  return contents;
}

void PosixFiles::RemoveMarker(const std::string& name) noexcept {
  calls_.Unlink(name);
}
