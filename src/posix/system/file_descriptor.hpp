// A file descriptor with one owner, closed on every way out.
#pragma once

class SystemCalls;

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Closed with close(2).
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // Closed through `calls`, which must outlive it, so that a test sees the close and can fail it.
  FileDescriptor(SystemCalls& calls, int fd) : calls_(&calls), fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : calls_(other.calls_), fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // A failure to close is not reported: whoever needs to know calls Close.
  ~FileDescriptor() { Close(); }

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and returns what close returned (0 when nothing was open); the descriptor is gone
  // either way.
  int Close();

 private:
  SystemCalls* calls_ = nullptr;
  int fd_ = -1;
};
