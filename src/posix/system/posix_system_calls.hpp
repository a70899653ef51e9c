// The host's own file system calls.
#pragma once

#include <signal.h>

#include "posix/system/system_calls.hpp"

// Implements SystemCalls with the host's real calls; those that can fail return -1 and leave the
// reason in errno, where ErrorCodeForErrno can use it. The object's only state is the SIGXFSZ
// action it replaced. Descriptors belong to the callers, and a FileDescriptor built with this
// object closes through it, so the object must outlive that descriptor.
class PosixSystemCalls : public SystemCalls {
 public:
  // Ignores SIGXFSZ while it lives, so that a write past the file-size limit fails with EFBIG
  // (shown as a full disk) instead of ending the editor. Nothing else in the program touches it.
  PosixSystemCalls();
  ~PosixSystemCalls() override;
  // The destructor of a copy would restore the old signal action while the first object still
  // needs SIGXFSZ ignored.
  PosixSystemCalls(const PosixSystemCalls&) = delete;
  PosixSystemCalls& operator=(const PosixSystemCalls&) = delete;

  int Open(const std::string& path, OpenFlags flags, std::uint32_t permissions) override;
  long Read(int fd, void* buffer, std::size_t count) override;
  long PRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) override;
  long Write(int fd, const void* bytes, std::size_t count) override;
  long PWrite(int fd, const void* bytes, std::size_t count, std::uint64_t offset) override;
  int FSync(int fd) override;
  // Overrides the default, which would do a full FSync.
  int DataSync(int fd) override;
  int FTruncate(int fd, std::uint64_t length) override;
  int Close(int fd) override;
  int FStat(int fd, FileStatus& status) override;
  int Stat(const std::string& path, FileStatus& status) override;
  int LStat(const std::string& path, FileStatus& status) override;
  int AccessWrite(const std::string& path) override;
  int Unlink(const std::string& path) override;
  int LockExclusive(int fd) override;
  int FChown(int fd, std::uint32_t owner, std::uint32_t group) override;
  int FChmod(int fd, std::uint32_t permissions) override;
  int ClearNonBlocking(int fd) override;
  int StopAccessTimes(int fd) override;
  int Duplicate(int fd) override;
  std::uint32_t EffectiveUser() override;
  std::uint32_t CreationMask() override;
  int OpenAt(int directory, const std::string& name, OpenFlags flags,
             std::uint32_t permissions) override;
  int StatAt(int directory, const std::string& name, FileStatus& status) override;
  int ReadLinkAt(int directory, const std::string& name, std::string& target) override;
  int AccessWriteAt(int directory, const std::string& name) override;
  int RenameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               RenameMode mode) override;
  int UnlinkAt(int directory, const std::string& name) override;
  int ListDirectoryAt(int directory, std::vector<std::string>& names) override;

 private:
  // Filled by the constructor and read by the destructor. Signal actions belong to the whole
  // process, so of two objects alive at once the later one must go first: it saved "ignore", the
  // earlier one the original action.
  struct sigaction previousFileSizeAction_ {};
};
