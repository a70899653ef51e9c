// System calls that fail on request, armed as every failure of the tests is
// (support/injected_failure.hpp): the N-th call of a chosen kind fails with a chosen errno, so a
// test can walk a failure through every step of an operation (N = 1, 2, ... until no call fails).
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "posix/system/system_calls.hpp"
#include "support/injected_failure.hpp"

enum class CallKind {
  Open,    // open, openat, fcntl(F_DUPFD)
  Read,    // read, pread
  Write,   // write, pwrite
  Flush,   // fsync, fdatasync
  Rename,  // renameat, with or without replacing
  Delete,  // unlink, unlinkat
  Lock,    // flock
  Stat,    // fstat, stat, lstat, fstatat, readlinkat, access, directory listing
  Change,  // ftruncate, fchown, fchmod, fcntl
  Close,
};

inline constexpr std::size_t callKindCount = 10;

const char* CallKindName(CallKind kind);

class FaultySystemCalls : public SystemCalls {
 public:
  explicit FaultySystemCalls(SystemCalls& real) : real_(real) {}

  // Arms `failure` for the calls of `kind` from now on, in place of any failure armed before.
  void Inject(CallKind kind, InjectedErrno failure);
  // Arms a write that takes at most `code` bytes and returns how many it took, as a disk that
  // fills up in the middle of a write; 0 takes nothing at all.
  void InjectShortWrite(Injected<std::size_t> shortWrite);
  // The same, counted as a walk counts: the `nth` call from now (counting from 1) fails; with
  // `sticky`, every later call of that kind fails too, as a disk that stays full.
  void FailAt(CallKind kind, int nth, int error, bool sticky = false) {
    Inject(kind, {.code = error, .after = nth - 1, .times = sticky ? -1 : 1});
  }
  void ShortenWriteAt(int nth, std::size_t bytes) {
    InjectShortWrite({.code = bytes, .after = nth - 1, .times = 1});
  }
  // From now on, the process kills itself with SIGKILL at the `nth` call of any kind (counting
  // from 1), before making it: a crash at that point, for a test that runs it in a child.
  void DieAt(int nth) {
    death_.reset();
    if (nth > 0) death_ = Injected<int>{.code = SIGKILL, .after = nth - 1, .times = 1};
  }
  void ClearFault() {
    fault_.reset();
    shortWrite_.reset();
  }
  // Whether the armed failure was reached since it was armed.
  bool FaultReached() const { return reached_; }
  // Calls of `kind` made since construction or the last ResetCounts.
  int Count(CallKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  void ResetCounts() { counts_ = {}; }

  int Open(const std::string& path, OpenFlags flags, std::uint32_t permissions) override;
  long Read(int fd, void* buffer, std::size_t count) override;
  long PRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) override;
  long Write(int fd, const void* bytes, std::size_t count) override;
  long PWrite(int fd, const void* bytes, std::size_t count, std::uint64_t offset) override;
  int FSync(int fd) override;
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
  std::uint32_t EffectiveUser() override { return real_.EffectiveUser(); }
  std::uint32_t CreationMask() override { return real_.CreationMask(); }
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
  // Counts the call; true when it is to fail, with errno already set.
  bool Fails(CallKind kind);
  // How many of `count` bytes the write about to be made may take.
  std::size_t WriteLength(std::size_t count);

  SystemCalls& real_;
  std::array<int, callKindCount> counts_{};
  CallKind faultKind_{};
  std::optional<InjectedErrno> fault_;
  std::optional<Injected<std::size_t>> shortWrite_;
  bool reached_ = false;
  // The signal the process kills itself with, armed as a failure of any call.
  std::optional<Injected<int>> death_;
};

// A walk that kills an operation at each of its calls in turn, as a crash or a power cut could.
struct KillWalk {
  // Sets the disk up before each run.
  std::function<void()> prepare = [] {};
  // The operation, run in a child process over the FaultySystemCalls; it is to end by returning.
  std::function<void()> run;
  // Looks at what the run killed at call `nth` left.
  std::function<void(int nth)> killed = [](int) {};
  // Looks at what the run that went to its end left.
  std::function<void()> finished = [] {};
};

// Kills walk.run at its first call through `faulty`, then at its second, and so on, each time in
// a child process of its own, until a run goes to its end; fails the test when one raises, ends
// another way, or still calls at call `limit`. Returns how many runs were killed.
int KillAtEveryCall(FaultySystemCalls& faulty, int limit, const KillWalk& walk);
