// System calls that fail on request, counted by kind.
#include "support/faulty_system_calls.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/raised.hpp"

// There is no default case: a value outside the enumerators drops out of the switch and gets "?".
const char* CallKindName(CallKind kind) {
  switch (kind) {
    case CallKind::Open:
      return "open";
    case CallKind::Read:
      return "read";
    case CallKind::Write:
      return "write";
    case CallKind::Flush:
      return "flush";
    case CallKind::Rename:
      return "rename";
    case CallKind::Delete:
      return "delete";
    case CallKind::Lock:
      return "lock";
    case CallKind::Stat:
      return "stat";
    case CallKind::Change:
      return "change";
    case CallKind::Close:
      return "close";
  }
  return "?";
}

// Replaces the errno failure only. An armed short write or death stays armed, and the counts go
// on. Clearing reached_ makes FaultReached speak of this arming alone.
void FaultySystemCalls::Inject(CallKind kind, InjectedErrno failure) {
  faultKind_ = kind;
  fault_ = failure;
  reached_ = false;
}

// Lives beside the errno failure rather than replacing it, but both share reached_, so arming this
// one also forgets that the other was reached.
void FaultySystemCalls::InjectShortWrite(Injected<std::size_t> shortWrite) {
  shortWrite_ = shortWrite;
  reached_ = false;
}

// Gives the smaller of the limit and the request: with a limit of 3, a write of 10 bytes is cut to
// 3, while one of 2 stays 2.
std::size_t FaultySystemCalls::WriteLength(std::size_t count) {
  if (!FailsThisCall(shortWrite_)) return count;
  reached_ = true;
  return shortWrite_->code < count ? shortWrite_->code : count;
}

// Every forwarded call passes through here before the real one, except EffectiveUser and
// CreationMask, which are neither counted nor able to fail. The call is counted even if it then
// fails, and death is tested first, for calls of every kind.
bool FaultySystemCalls::Fails(CallKind kind) {
  ++counts_[static_cast<std::size_t>(kind)];
  if (FailsThisCall(death_)) std::raise(death_->code);
  // The kind is compared first, so calls of other kinds do not use up the countdown. With
  // FailAt(Write, 2, ...), the sequence write, read, write fails at the second write.
  if (faultKind_ != kind || !FailsThisCall(fault_)) return false;
  reached_ = true;
  errno = fault_->code;
  return true;
}

int FaultySystemCalls::Open(const std::string& path, OpenFlags flags, std::uint32_t permissions) {
  if (Fails(CallKind::Open)) return -1;
  return real_.Open(path, flags, permissions);
}

long FaultySystemCalls::Read(int fd, void* buffer, std::size_t count) {
  if (Fails(CallKind::Read)) return -1;
  return real_.Read(fd, buffer, count);
}

long FaultySystemCalls::PRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  if (Fails(CallKind::Read)) return -1;
  return real_.PRead(fd, buffer, count, offset);
}

// Fails comes first, so a write refused with an errno never reaches WriteLength and does not count
// towards an armed short write.
long FaultySystemCalls::Write(int fd, const void* bytes, std::size_t count) {
  if (Fails(CallKind::Write)) return -1;
  const std::size_t length = WriteLength(count);
  // A write cut to nothing returns 0 without a real call. A caller's own request for 0 bytes still
  // goes through.
  if (length == 0 && count != 0) return 0;
  return real_.Write(fd, bytes, length);
}

long FaultySystemCalls::PWrite(int fd, const void* bytes, std::size_t count, std::uint64_t offset) {
  if (Fails(CallKind::Write)) return -1;
  const std::size_t length = WriteLength(count);
  if (length == 0 && count != 0) return 0;
  return real_.PWrite(fd, bytes, length, offset);
}

int FaultySystemCalls::FSync(int fd) {
  if (Fails(CallKind::Flush)) return -1;
  return real_.FSync(fd);
}

// Shares one count with FSync: after one FSync, a DataSync is the second Flush call.
int FaultySystemCalls::DataSync(int fd) {
  if (Fails(CallKind::Flush)) return -1;
  return real_.DataSync(fd);
}

// Counted as a Change, so a failure armed for Write does not hit a truncation.
int FaultySystemCalls::FTruncate(int fd, std::uint64_t length) {
  if (Fails(CallKind::Change)) return -1;
  return real_.FTruncate(fd, length);
}

int FaultySystemCalls::Close(int fd) {
  // A failing close still releases the descriptor, as the real one does.
  const bool fails = Fails(CallKind::Close);
  // The real close below may overwrite errno, so the injected value is kept here and put back
  // before returning -1.
  const int error = errno;
  const int result = real_.Close(fd);
  if (!fails) return result;
  errno = error;
  return -1;
}

int FaultySystemCalls::FStat(int fd, FileStatus& status) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.FStat(fd, status);
}

int FaultySystemCalls::Stat(const std::string& path, FileStatus& status) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.Stat(path, status);
}

int FaultySystemCalls::LStat(const std::string& path, FileStatus& status) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.LStat(path, status);
}

int FaultySystemCalls::AccessWrite(const std::string& path) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.AccessWrite(path);
}

int FaultySystemCalls::Unlink(const std::string& path) {
  if (Fails(CallKind::Delete)) return -1;
  return real_.Unlink(path);
}

int FaultySystemCalls::LockExclusive(int fd) {
  if (Fails(CallKind::Lock)) return -1;
  return real_.LockExclusive(fd);
}

int FaultySystemCalls::FChown(int fd, std::uint32_t owner, std::uint32_t group) {
  if (Fails(CallKind::Change)) return -1;
  return real_.FChown(fd, owner, group);
}

int FaultySystemCalls::FChmod(int fd, std::uint32_t permissions) {
  if (Fails(CallKind::Change)) return -1;
  return real_.FChmod(fd, permissions);
}

int FaultySystemCalls::ClearNonBlocking(int fd) {
  if (Fails(CallKind::Change)) return -1;
  return real_.ClearNonBlocking(fd);
}

int FaultySystemCalls::StopAccessTimes(int fd) {
  if (Fails(CallKind::Change)) return -1;
  return real_.StopAccessTimes(fd);
}

int FaultySystemCalls::Duplicate(int fd) {
  if (Fails(CallKind::Open)) return -1;
  return real_.Duplicate(fd);
}

int FaultySystemCalls::OpenAt(int directory, const std::string& name, OpenFlags flags,
                              std::uint32_t permissions) {
  if (Fails(CallKind::Open)) return -1;
  return real_.OpenAt(directory, name, flags, permissions);
}

int FaultySystemCalls::StatAt(int directory, const std::string& name, FileStatus& status) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.StatAt(directory, name, status);
}

// An injected failure returns before `target` is touched, so it keeps what the caller had in it.
int FaultySystemCalls::ReadLinkAt(int directory, const std::string& name, std::string& target) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.ReadLinkAt(directory, name, target);
}

int FaultySystemCalls::AccessWriteAt(int directory, const std::string& name) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.AccessWriteAt(directory, name);
}

int FaultySystemCalls::RenameAt(int fromDirectory, const std::string& from, int toDirectory,
                                const std::string& to, RenameMode mode) {
  if (Fails(CallKind::Rename)) return -1;
  return real_.RenameAt(fromDirectory, from, toDirectory, to, mode);
}

int FaultySystemCalls::UnlinkAt(int directory, const std::string& name) {
  if (Fails(CallKind::Delete)) return -1;
  return real_.UnlinkAt(directory, name);
}

int FaultySystemCalls::ListDirectoryAt(int directory, std::vector<std::string>& names) {
  if (Fails(CallKind::Stat)) return -1;
  return real_.ListDirectoryAt(directory, names);
}

// The last run is the one that ends before its nth call. An operation of 3 calls is killed at 1, 2
// and 3, finishes at nth = 4 and gives 3. As nth must stay below `limit`, that walk needs a limit
// of at least 5.
int KillAtEveryCall(FaultySystemCalls& faulty, int limit, const KillWalk& walk) {
  int deaths = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("killed at call " + std::to_string(nth));
    if (nth >= limit) {
      ADD_FAILURE() << "the operation never stops calling";
      return deaths;
    }
    walk.prepare();
    // Empties the stdio buffers before the fork, so the child does not start with a copy of
    // pending output that could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      // Armed in the child's copy of `faulty` only: the parent stays able to make calls in
      // prepare, killed and finished, and the calls of prepare are not counted towards nth.
      faulty.DieAt(nth);
      // _exit skips exit handlers and static destructors, which belong to the parent's test run.
      // Only the exit status comes back, so a failed expectation inside walk.run goes unnoticed
      // here; checks belong in killed or finished.
      _exit(RaisedCode(walk.run) ? 1 : 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
      ADD_FAILURE() << "the run could not be waited for";
      return deaths;
    }
    if (WIFEXITED(status)) {
      // This expectation is not fatal, so finished still looks at the disk after a run that
      // raised.
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the run raised";
      walk.finished();
      return deaths;
    }
    // Only SIGKILL counts as the planned death; a crash such as SIGSEGV ends the walk as a
    // failure.
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      ADD_FAILURE() << "the run ended by another signal";
      return deaths;
    }
    ++deaths;
    walk.killed(nth);
    // A fatal assertion in a callback returns from that callback alone, so the walk has to ask for
    // it here. Non-fatal failures let the walk go on to the next call.
    if (::testing::Test::HasFatalFailure()) return deaths;
  }
}
