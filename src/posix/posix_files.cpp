// Files on the host's disk, every call through the system-call seam.
#include "posix/posix_files.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <utility>

#include "posix/errno_codes.hpp"
#include "posix/file_steps.hpp"

namespace {

constexpr std::uint32_t anyWriteBit = 0222;
// Write permission for the group and everyone else.
constexpr std::uint32_t othersWrite = 0022;

[[noreturn]] void RaiseErrno(int error) {
  Raise(ErrorCodeForErrno(error));
}

// Whether this process may write the file: the host's own answer, and never a file that nobody
// may write, which its owner marked read-only even where the superuser could write it.
void CheckMayWrite(SystemCalls& calls, const std::string& path, const FileStatus& status) {
  if ((status.permissions & anyWriteBit) == 0) Raise(ErrorCode::PathFileAccessError);
  if (calls.AccessWrite(path) != 0) RaiseFileError(calls, errno, path);
}

// Gives a file just created exactly `permissions`, whatever the umask took from them.
void SetExactPermissions(SystemCalls& calls, int fd, std::uint32_t permissions) {
  FileStatus status;
  if (calls.FStat(fd, status) != 0) RaiseErrno(errno);
  if (status.permissions != permissions && calls.FChmod(fd, permissions) != 0) RaiseErrno(errno);
}

}  // namespace

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(PosixFiles& files, FileDescriptor fd, FileStatus identity)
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
  FileDescriptor fd_;
  FileStatus identity_;
};

namespace {

class PosixTextSource : public TextSource {
 public:
  PosixTextSource(SystemCalls& calls, FileDescriptor fd) : calls_(calls), fd_(std::move(fd)) {}

  std::size_t Read(std::span<char> buffer) override {
    for (;;) {
      const long count = calls_.Read(fd_.get(), buffer.data(), buffer.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

 private:
  SystemCalls& calls_;
  FileDescriptor fd_;
};

// How a sink puts its bytes in place.
enum class SaveRoad {
  // Into a temporary file that Commit renames over the target.
  Replace,
  // Into the target itself, over its old text, which waits in a copy aside until Commit.
  InPlace,
  // Into a temporary file that Commit gives the target's name only if nothing has it yet.
  Fresh,
};

class PosixTextSink : public TextSink {
 public:
  // `written` is the descriptor the bytes go to and `writtenFile` the temporary file to remove
  // if the save does not complete; `aside` and `asideFd` the copy of the old text and `old` the
  // target's status, for writing in place; `target` the name the file ends up under.
  PosixTextSink(SystemCalls& calls, SaveRoad road, std::string target, FileDescriptor written,
                PendingFile writtenFile, PendingFile aside = {}, FileDescriptor asideFd = {},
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
    // Written over the old text, the target is cut to the new length only now that all of it
    // is there.
    if (road_ == SaveRoad::InPlace && calls_.FTruncate(fd_.get(), written_) != 0) Fail(errno);
    if (FlushToDisk(calls_, fd_.get()) != 0) Fail(errno);
    // The lock of a temporary file lasts until it has its name, so that no other save takes it
    // for a killed one's; without a second descriptor it ends at the close.
    FileDescriptor lock;
    if (road_ != SaveRoad::InPlace) lock = FileDescriptor{calls_, calls_.Duplicate(fd_.get())};
    // An interrupted close has released the descriptor all the same, and the bytes are on the
    // disk since the flush.
    if (fd_.Close() != 0 && errno != EINTR) Fail(errno);
    if (road_ == SaveRoad::Replace && calls_.Rename(writtenFile_.path(), target_) != 0) {
      Fail(errno);
    }
    if (road_ == SaveRoad::Fresh && calls_.RenameNoReplace(writtenFile_.path(), target_) != 0) {
      Fail(errno);
    }
    committed_ = true;
    writtenFile_.Keep();
    // The old text is no longer needed once the new one is on the disk: a save killed before
    // this has its old text put back by the next one.
    aside_.Remove();
    SyncDirectoryOf(calls_, target_);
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
    written_ += bytes.size();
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

  // Puts the old text back into the target from the copy. When that cannot be done (a disk that
  // takes nothing more), the copy itself takes the target's name, so that the name the user
  // knows keeps the old text, though the other links no longer share it.
  void Restore() {
    if (!fd_.IsOpen()) {
      fd_ = FileDescriptor{calls_, calls_.Open(target_, {.access = OpenAccess::WriteOnly,
                                                         .noFollow = true,
                                                         .nonBlocking = true})};
    }
    const bool restored = fd_.IsOpen() && PutBack(calls_, asideFd_.get(), fd_.get());
    if (fd_.IsOpen()) fd_.Close();
    if (restored) {
      aside_.Remove();
      return;
    }
    // Owner and mode as far as they can be given back, set-id bits included; failing the rename
    // too, the copy stays where it is, as it holds the only whole version, and the next save of
    // the target puts it back.
    CarryOwnership(calls_, asideFd_.get(), old_, old_.permissions);
    if (calls_.Rename(aside_.path(), target_) == 0) SyncDirectoryOf(calls_, target_);
    aside_.Keep();
  }

  SystemCalls& calls_;
  SaveRoad road_;
  std::string target_;
  FileDescriptor fd_;
  PendingFile writtenFile_;
  PendingFile aside_;
  // Holds the copy's lock until the save is over.
  FileDescriptor asideFd_;
  // The target as it was, for the road that writes in place.
  FileStatus old_;
  std::string buffer_;
  std::uint64_t written_ = 0;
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
  FileDescriptor fd{
      calls_,
      calls_.Open(
          name,
          {.access = OpenAccess::ReadWrite, .create = true, .exclusive = true, .noFollow = true},
          privatePermissions)};
  if (!fd.IsOpen()) RaiseFileError(calls_, errno, name);
  // A file system that keeps no locks cannot have a holder either, so only a lock that someone
  // else holds counts.
  if (calls_.LockExclusive(fd.get()) != 0 && errno == EWOULDBLOCK) {
    Raise(ErrorCode::PermissionDenied);
  }
  // The document's text is the user's alone, whatever the umask would let others see.
  SetExactPermissions(calls_, fd.get(), privatePermissions);
  // Every key reads records it has just written; without this each such read would also write
  // the file's access time. A file system that refuses it only costs that time.
  calls_.StopAccessTimes(fd.get());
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
    FileDescriptor fd{calls_, calls_.Open(name, {.noFollow = true, .nonBlocking = true})};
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
  // A file that a killed save left part new, part old gets its old text back before it is read.
  // Only a help: where the name cannot be walked, the open below says why.
  try {
    const SaveTarget target = ResolveTarget(calls_, name);
    if (target.status && target.status->kind == FileKind::Regular &&
        !IsOpenRecordFile(*target.status)) {
      TidyAfterKilledSaves(calls_, target.path, target.status);
    }
  } catch (const Error&) {
  }
  // Without blocking, so that a FIFO with no writer or a device that waits cannot hold the editor.
  FileDescriptor fd{calls_, calls_.Open(name, {.nonBlocking = true})};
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
    TidyAfterKilledSaves(calls_, target.path, std::nullopt);
    auto [file, fd] = CreateSibling(calls_, target.path, 0666);
    return std::make_unique<PosixTextSink>(calls_, SaveRoad::Replace, std::move(target.path),
                                           std::move(fd), std::move(file));
  }
  const FileStatus& old = *target.status;
  if (old.kind != FileKind::Regular) Raise(ErrorCode::PathFileAccessError);
  if (IsOpenRecordFile(old)) Raise(ErrorCode::FileAlreadyOpen);
  CheckMayWrite(calls_, target.path, old);
  TidyAfterKilledSaves(calls_, target.path, old);

  if (old.linkCount == 1) {
    auto [file, fd] = CreateSibling(calls_, target.path, privatePermissions);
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

  // Written in place, so that every link and the owner stay. The old text goes first to a copy
  // aside that is whole on the disk, under a name that says what it holds, before the target's
  // first byte changes: a save killed at any point leaves it there for the next one to put back.
  FileDescriptor fd{calls_, calls_.Open(target.path, {.access = OpenAccess::ReadWrite,
                                                      .noFollow = true,
                                                      .nonBlocking = true})};
  if (!fd.IsOpen()) RaiseFileError(calls_, errno, target.path, {.regularFileOnly = true});
  FileStatus opened;
  if (calls_.FStat(fd.get(), opened) != 0) RaiseErrno(errno);
  if (opened.kind != FileKind::Regular || !opened.SameFileAs(old)) {
    Raise(ErrorCode::PathFileAccessError);
  }
  if (calls_.ClearNonBlocking(fd.get()) != 0) RaiseErrno(errno);
  auto [copy, copyFd] = CreateSibling(calls_, target.path, privatePermissions);
  // Readable by whoever may read the target, as far as the owner and group can be given: a
  // non-root user cannot give the copy away, which the superuser does.
  if (const int error = CarryOwnership(calls_, copyFd.get(), old, old.permissions & 0777);
      error != 0) {
    RaiseErrno(error);
  }
  std::uint64_t copied = 0;
  if (const int error = CopyContents(calls_, fd.get(), copyFd.get(), copied); error != 0) {
    RaiseErrno(error);
  }
  if (FlushToDisk(calls_, copyFd.get()) != 0) RaiseErrno(errno);
  // Only a whole copy has the name that a later save puts back.
  const std::string asidePath = AsideName(target.path, old.inode);
  if (calls_.RenameNoReplace(copy.path(), asidePath) != 0) RaiseErrno(errno);
  copy.Keep();
  PendingFile aside{calls_, asidePath};
  SyncDirectoryOf(calls_, target.path);
  return std::make_unique<PosixTextSink>(calls_, SaveRoad::InPlace, std::move(target.path),
                                         std::move(fd), PendingFile{}, std::move(aside),
                                         std::move(copyFd), old);
}

std::unique_ptr<TextSink> PosixFiles::CreateNewTextFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  FileStatus existing;
  if (calls_.LStat(name, existing) == 0) return nullptr;
  if (errno != ENOENT) RaiseFileError(calls_, errno, name);
  if (DirectoryPartMissing(calls_, name)) Raise(ErrorCode::PathNotFound);
  TidyAfterKilledSaves(calls_, name, std::nullopt);
  // Written whole under a temporary name first, so that a copy under its own name is complete.
  auto [file, fd] = CreateSibling(calls_, name, privatePermissions);
  SetExactPermissions(calls_, fd.get(), privatePermissions);
  return std::make_unique<PosixTextSink>(calls_, SaveRoad::Fresh, name, std::move(fd),
                                         std::move(file));
}

std::unique_ptr<RecordFile> PosixFiles::OpenRecordFile(const std::string& name) {
  FileStatus status;
  if (calls_.LStat(name, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    RaiseFileError(calls_, errno, name);
  }
  // Anything but a regular file is no earlier run's work; a link is never followed.
  if (status.kind != FileKind::Regular) return nullptr;
  FileDescriptor fd{calls_, calls_.Open(name, {.noFollow = true, .nonBlocking = true})};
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
  auto [file, fd] = CreateSibling(calls_, name, privatePermissions);
  SetExactPermissions(calls_, fd.get(), privatePermissions);
  if (const int error = WriteAll(calls_, fd.get(), contents); error != 0) RaiseErrno(error);
  if (FlushToDisk(calls_, fd.get()) != 0) RaiseErrno(errno);
  if (fd.Close() != 0 && errno != EINTR) RaiseErrno(errno);
  if (calls_.Rename(file.path(), name) != 0) RaiseFileError(calls_, errno, name);
  file.Keep();
  // So that the marker outlives a power cut with the changes it stands for.
  SyncDirectoryOf(calls_, name);
}

std::optional<std::string> PosixFiles::ReadMarker(const std::string& name, std::size_t limit) {
  FileStatus status;
  if (calls_.LStat(name, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    RaiseFileError(calls_, errno, name);
  }
  if (status.kind != FileKind::Regular) return std::nullopt;
  FileDescriptor fd{calls_, calls_.Open(name, {.noFollow = true, .nonBlocking = true})};
  if (!fd.IsOpen()) {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    RaiseFileError(calls_, errno, name);
  }
  FileStatus opened;
  if (calls_.FStat(fd.get(), opened) != 0) RaiseErrno(errno);
  // Believed only when no one but this user can have written it: a marker someone else made, or
  // a link to another's file, would tell of work that is not there.
  if (opened.kind != FileKind::Regular || opened.linkCount != 1 ||
      opened.owner != calls_.EffectiveUser() || (opened.permissions & othersWrite) != 0) {
    return std::nullopt;
  }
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
