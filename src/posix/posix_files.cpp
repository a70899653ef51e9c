// Files on the host's disk: the locked record file and deletion that respects another's lock.
#include "posix/posix_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "posix/errno_codes.hpp"

namespace {

// Closes the descriptor on every way out, so a failed check leaks nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

off_t CheckedOffset(std::uint64_t offset, std::size_t length) {
  constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > maxOffset || length > maxOffset - offset) Raise(ErrorCode::BadRecordNumber);
  return static_cast<off_t>(offset);
}

// Takes the lock. A file system that keeps no locks cannot have a holder either, so only a lock
// that someone else holds counts.
bool HeldElsewhere(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    const off_t start = CheckedOffset(offset, buffer.size());
    // A regular file gives fewer bytes than asked only at its end, so one read tells all.
    for (;;) {
      const ssize_t count = pread(fd_.get(), buffer.data(), buffer.size(), start);
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseFileError(errno, name_);
    }
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    const off_t start = CheckedOffset(offset, bytes.size());
    std::size_t put = 0;
    while (put < bytes.size()) {
      const ssize_t count = pwrite(fd_.get(), bytes.data() + put, bytes.size() - put,
                                   start + static_cast<off_t>(put));
      if (count < 0) {
        if (errno == EINTR) continue;
        RaiseFileError(errno, name_);
      }
      // A disk that takes nothing more is full, whatever it calls it.
      if (count == 0) Raise(ErrorCode::DiskFull);
      put += static_cast<std::size_t>(count);
    }
  }

 private:
  // Holds the lock for as long as the file is open.
  FileDescriptor fd_;
  std::string name_;
};

}  // namespace

std::unique_ptr<RecordFile> PosixFiles::CreateRecordFile(const std::string& name) {
  FileDescriptor fd{open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
  if (fd.get() < 0) RaiseFileError(errno, name);
  if (HeldElsewhere(fd.get())) Raise(ErrorCode::PermissionDenied);
  return std::make_unique<PosixRecordFile>(fd.release(), name);
}

void PosixFiles::DeleteIfExists(const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    RaiseFileError(errno, name);
  }
  // Only a regular file can be another editor's work file; opening anything else (a device, a
  // pipe) could have effects of its own, and a link is removed, never followed.
  if (S_ISREG(status.st_mode)) {
    FileDescriptor fd{open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    // Unreadable to us means not ours to check; the unlink below decides whether it may go.
    if (fd.get() >= 0 && HeldElsewhere(fd.get())) Raise(ErrorCode::PermissionDenied);
    if (unlink(name.c_str()) != 0) RaiseFileError(errno, name);
    return;
  }
  if (unlink(name.c_str()) != 0) RaiseFileError(errno, name);
}
