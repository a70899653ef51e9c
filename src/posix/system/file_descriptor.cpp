// A file descriptor with one owner, closed on every way out.
#include "posix/system/file_descriptor.hpp"

#include <unistd.h>

#include "posix/system/system_calls.hpp"

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    calls_ = other.calls_;
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  const int fd = Release();
  return calls_ != nullptr ? calls_->Close(fd) : close(fd);
}
