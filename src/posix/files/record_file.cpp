// The work file on the host's disk, every call through the system-call seam.
#include "posix/files/record_file.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>

#include "posix/files/file_steps.hpp"
#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

namespace {

// Raises for a file that another running editor may be using and that could not be opened:
// running out of descriptors or memory by its own code, anything else as a lock held, since
// whoever keeps the file from us may be using it and a lock we cannot check is as good as held.
[[noreturn]] void RaiseHeldByAnother(int error) {
  if (error == EMFILE || error == ENFILE || error == ENOMEM) RaiseErrno(error);
  Raise(ErrorCode::PermissionDenied);
}

// Raises PermissionDenied while another program holds the file's lock. A file system that keeps
// no locks cannot have a holder either, so only a lock that someone else holds counts.
void CheckNotHeld(SystemCalls& calls, int fd) {
  if (calls.LockExclusive(fd) != 0 && errno == EWOULDBLOCK) Raise(ErrorCode::PermissionDenied);
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(SystemCalls& calls, OpenRecordFiles& open, FileDescriptor fd, FileStatus identity)
      : calls_(calls), open_(open), fd_(std::move(fd)), identity_(identity) {
    open_.Add(identity_);
  }
  ~PosixRecordFile() override { open_.Remove(identity_); }

  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    CheckRange(offset, buffer.size());
    // A regular file gives fewer bytes than asked only at its end, so one read tells all.
    for (;;) {
      const long count = calls_.PRead(fd_.get(), buffer.data(), buffer.size(), offset);
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    CheckRange(offset, bytes.size());
    if (const int error = PWriteAll(calls_, fd_.get(), bytes, offset); error != 0) {
      RaiseErrno(error);
    }
  }

  void Flush() override {
    while (calls_.DataSync(fd_.get()) != 0) {
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

 private:
  static void CheckRange(std::uint64_t offset, std::size_t length) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (offset > limit || length > limit - offset) Raise(ErrorCode::BadRecordNumber);
  }

  SystemCalls& calls_;
  OpenRecordFiles& open_;
  // Holds the lock for as long as the file is open.
  FileDescriptor fd_;
  FileStatus identity_;
};

}  // namespace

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

std::unique_ptr<RecordFile> CreateRecordFileAt(SystemCalls& calls, OpenRecordFiles& open,
                                               const std::string& name) {
  FileDescriptor fd{
      calls,
      calls.Open(
          name,
          {.access = OpenAccess::ReadWrite, .create = true, .exclusive = true, .noFollow = true},
          privatePermissions)};
  if (!fd.IsOpen()) RaiseFileError(calls, errno, name);
  CheckNotHeld(calls, fd.get());
  // The document's text is the user's alone, whatever the umask would let others see.
  SetExactPermissions(calls, fd.get(), privatePermissions);
  // Every key reads records it has just written; without this each such read would also write
  // the file's access time. A file system that refuses it only costs that time.
  calls.StopAccessTimes(fd.get());
  FileStatus identity;
  if (calls.FStat(fd.get(), identity) != 0) RaiseErrno(errno);
  return std::make_unique<PosixRecordFile>(calls, open, std::move(fd), identity);
}

void DeleteUnlessHeld(SystemCalls& calls, const std::string& name) {
  FileStatus status;
  if (calls.LStat(name, status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    RaiseFileError(calls, errno, name);
  }
  // Only a regular file can be another editor's work file; opening anything else (a device, a
  // pipe) could have effects of its own, and a link is removed, never followed.
  if (status.kind == FileKind::Regular) {
    FileDescriptor fd{calls, calls.Open(name, {.noFollow = true, .nonBlocking = true})};
    if (!fd.IsOpen()) {
      const int error = errno;
      if (error == ENOENT) return;
      RaiseHeldByAnother(error);
    }
    CheckNotHeld(calls, fd.get());
    if ((status.permissions & anyWriteBit) == 0) Raise(ErrorCode::PathFileAccessError);
    if (calls.AccessWrite(name) != 0) RaiseFileError(calls, errno, name);
  }
  if (calls.Unlink(name) != 0) RaiseFileError(calls, errno, name);
}

std::unique_ptr<RecordFile> OpenRecordFileAt(SystemCalls& calls, OpenRecordFiles& open,
                                             const std::string& name) {
  const SaveTarget target = ResolveTarget(calls, name, LastLink::TakenAsItIs);
  if (!target.status) return nullptr;
  // Whoever keeps it from us may be using it, as for a deletion.
  OpenedFile opened = OpenTrustedFile(calls, target, RaiseHeldByAnother);
  if (!opened.fd.IsOpen()) return nullptr;
  CheckNotHeld(calls, opened.fd.get());
  return std::make_unique<PosixRecordFile>(calls, open, std::move(opened.fd), opened.status);
}
