// The work file on the host's disk, and the record files open now.
#include "posix/files/record_file.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>
#include <variant>

#include "posix/files/file_steps.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

namespace {

// The failure of a file that another running editor may be using and that could not be opened:
// running out of descriptors or memory by its own code, anything else as a lock held, since
// whoever keeps the file from us may be using it and a lock we cannot check is as good as held.
ErrorCode HeldByAnother(int error) {
  if (error == EMFILE || error == ENFILE || error == ENOMEM) return ErrorCodeForErrno(error);
  return ErrorCode::PermissionDenied;
}

// Takes the file's lock; true while another program holds it. A file system that keeps no locks
// cannot have a holder either, so only a lock that someone else holds counts.
bool LockedElsewhere(SystemCalls& calls, int fd) {
  return calls.LockExclusive(fd) != 0 && errno == EWOULDBLOCK;
}

}  // namespace

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(PosixFiles& files, FileDescriptor fd, FileStatus identity)
      : files_(files), fd_(std::move(fd)), identity_(identity) {
    files_.records_.Add(identity_);
  }
  ~PosixRecordFile() override { files_.records_.Remove(identity_); }

  std::variant<std::size_t, Unreadable> Read(std::uint64_t offset,
                                             std::span<char> buffer) override {
    if (!InRange(offset, buffer.size())) return Unreadable{ErrorCode::BadRecordNumber};
    // A regular file gives fewer bytes than asked only at its end, so one read tells all.
    for (;;) {
      const long count = files_.calls_.PRead(fd_.get(), buffer.data(), buffer.size(), offset);
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) return Unreadable{ErrorCodeForErrno(errno)};
    }
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    CheckRange(offset, bytes.size());
    if (const int error = PWriteAll(files_.calls_, fd_.get(), bytes, offset); error != 0) {
      RaiseErrno(error);
    }
  }

  void Flush() override {
    while (files_.calls_.DataSync(fd_.get()) != 0) {
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

 private:
  static bool InRange(std::uint64_t offset, std::size_t length) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return offset <= limit && length <= limit - offset;
  }
  static void CheckRange(std::uint64_t offset, std::size_t length) {
    if (!InRange(offset, length)) Raise(ErrorCode::BadRecordNumber);
  }

  PosixFiles& files_;
  // Holds the lock for as long as the file is open.
  FileDescriptor fd_;
  FileStatus identity_;
};

bool OpenRecordFiles::Holds(const FileStatus& status) const {
  return std::any_of(open_.begin(), open_.end(),
                     [&](const FileStatus& open) { return open.SameFileAs(status); });
}

void OpenRecordFiles::Refuse(const FileStatus& status) const {
  if (Holds(status)) Raise(ErrorCode::FileAlreadyOpen);
}

void OpenRecordFiles::Remove(const FileStatus& status) {
  const auto found = std::find_if(open_.begin(), open_.end(),
                                  [&](const FileStatus& open) { return open.SameFileAs(status); });
  if (found != open_.end()) open_.erase(found);
}

std::unique_ptr<RecordFile> PosixFiles::CreateRecordFile(const std::string& name) {
  FileDescriptor fd{
      calls_,
      calls_.Open(
          name,
          {.access = OpenAccess::ReadWrite, .create = true, .exclusive = true, .noFollow = true},
          privatePermissions)};
  if (!fd.IsOpen()) RaiseFileError(calls_, errno, name);
  if (LockedElsewhere(calls_, fd.get())) Raise(ErrorCode::PermissionDenied);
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
      Raise(HeldByAnother(error));
    }
    if (LockedElsewhere(calls_, fd.get())) Raise(ErrorCode::PermissionDenied);
    if ((status.permissions & anyWriteBit) == 0) Raise(ErrorCode::PathFileAccessError);
    if (calls_.AccessWrite(name) != 0) RaiseFileError(calls_, errno, name);
  }
  if (calls_.Unlink(name) != 0) RaiseFileError(calls_, errno, name);
}

Found<std::unique_ptr<RecordFile>> PosixFiles::OpenRecordFile(const std::string& name) {
  using Opened = std::unique_ptr<RecordFile>;
  return Telling<Opened>([&]() -> Found<Opened> {
    const SaveTarget target = ResolveTarget(calls_, name, LastLink::TakenAsItIs);
    if (!target.status) return Absent{};
    // Whoever keeps it from us may be using it, as for a deletion.
    Found<OpenedFile> found = OpenTrustedFile(calls_, target, HeldByAnother);
    auto* opened = std::get_if<OpenedFile>(&found);
    if (opened == nullptr) return NotOpened<Opened>(found);
    if (LockedElsewhere(calls_, opened->fd.get())) return Unreadable{ErrorCode::PermissionDenied};
    return std::make_unique<PosixRecordFile>(*this, std::move(opened->fd), opened->status);
  });
}
