// Print jobs spooled through `lp`: one job per Finish, its bytes on lp's standard input.
#include "posix/printer/lp_printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "posix/system/deadline.hpp"
#include "posix/system/errno_codes.hpp"
#include "posix/system/file_descriptor.hpp"

extern char** environ;

namespace {

// Spawn settings that are released on every way out.
struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Waits until `fd` is ready for `events` or the deadline passes; false at the deadline.
bool AwaitDescriptor(int fd, short events, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd watched{.fd = fd, .events = events, .revents = 0};
    const int ready = poll(&watched, 1, PollTimeout(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;
  }
}

// Reaps `child` if it ends before the deadline: true with its wait status, or false with the
// child still running. A child that cannot be waited for counts as one that failed.
bool AwaitChild(pid_t child, int& status, SteadyClock::time_point deadline) {
  const FileDescriptor handle{static_cast<int>(syscall(SYS_pidfd_open, child, 0))};
  bool ended = true;
  for (;;) {
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child) break;
    if (waited < 0 && errno != EINTR) {
      status = W_EXITCODE(1, 0);
      break;
    }
    if (SteadyClock::now() >= deadline) {
      ended = false;
      break;
    }
    // A kernel without process descriptors is asked again at short intervals.
    if (!handle.IsOpen() || !AwaitDescriptor(handle.get(), POLLIN, deadline)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return ended;
}

}  // namespace

LpPrinter::~LpPrinter() {
  Abandon();
}

void LpPrinter::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (spooler_ < 0) Start();
  while (!bytes.empty()) {
    const std::size_t room = bufferSize - buffer_.size();
    const std::size_t taken = bytes.size() < room ? bytes.size() : room;
    buffer_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (buffer_.size() < bufferSize) return;
    // A spooler that stopped reading (EPIPE, as SIGPIPE is ignored) or never reads: this job
    // is lost.
    if (const Outcome sent = Flush(); sent != Outcome::Done) {
      EndJob(sent == Outcome::TimedOut ? Wait::NoLonger : Wait::Patiently);
      RaiseFor(sent);
    }
  }
}

void LpPrinter::Finish() {
  if (spooler_ < 0) return;
  const Outcome sent = Flush();
  const Outcome ended = EndJob(sent == Outcome::TimedOut ? Wait::NoLonger : Wait::Patiently);
  if (sent != Outcome::Done) RaiseFor(sent);
  if (ended != Outcome::Done) RaiseFor(ended);
}

void LpPrinter::RaiseFor(Outcome outcome) {
  Raise(outcome == Outcome::TimedOut ? ErrorCode::DeviceTimeout : ErrorCode::DeviceIoError);
}

void LpPrinter::Abandon() noexcept {
  if (spooler_ < 0) return;
  EndJob(Flush() == Outcome::TimedOut ? Wait::NoLonger : Wait::Patiently);
}

LpPrinter::Outcome LpPrinter::Flush() {
  std::string_view bytes = buffer_;
  Outcome outcome = Outcome::Done;
  while (!bytes.empty()) {
    const ssize_t count = write(input_.get(), bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) {
      // Patience runs afresh with every byte the spooler takes.
      if (AwaitDescriptor(input_.get(), POLLOUT, SteadyClock::now() + patience_)) continue;
      outcome = Outcome::TimedOut;
      break;
    }
    if (count <= 0) {
      outcome = Outcome::Failed;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  buffer_.clear();
  return outcome;
}

void LpPrinter::Start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Raise(ErrorCodeForErrno(errno, {.device = true}));
  FileDescriptor readEnd{fds[0]};
  FileDescriptor writeEnd{fds[1]};
  SpawnSettings settings;
  // The job on standard input; the request id lp reports, and its complaints, must not reach
  // the editor's screen.
  posix_spawn_file_actions_adddup2(&settings.actions, readEnd.get(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&settings.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&settings.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The spooler gets SIGPIPE and the rest as a fresh program would, not as the editor set them.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTSTP}) {
    sigaddset(&defaults, signalNumber);
  }
  posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
  posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGDEF);

  char* arguments[] = {command_.data(), nullptr};
  pid_t child = -1;
  const int failure = posix_spawnp(&child, command_.c_str(), &settings.actions,
                                   &settings.attributes, arguments, environ);
  readEnd.Close();
  if (failure != 0) {
    // Not on PATH, or there but not runnable: either way there is no printer.
    if (failure == ENOENT || failure == EACCES || failure == ENOEXEC) {
      Raise(ErrorCode::DeviceUnavailable);
    }
    Raise(ErrorCodeForErrno(failure, {.device = true}));
  }
  spooler_ = child;
  input_ = std::move(writeEnd);
  // So that a spooler that stops reading cannot hold the editor for longer than its patience.
  fcntl(input_.get(), F_SETFL, fcntl(input_.get(), F_GETFL) | O_NONBLOCK);
  buffer_.reserve(bufferSize);
}

LpPrinter::Outcome LpPrinter::EndJob(Wait wait) {
  buffer_.clear();
  input_.Close();
  int status = 0;
  Outcome outcome = Outcome::Done;
  const SteadyClock::time_point deadline =
      SteadyClock::now() +
      (wait == Wait::NoLonger ? SteadyClock::duration::zero() : SteadyClock::duration(patience_));
  if (!AwaitChild(spooler_, status, deadline)) {
    // A spooler that hangs would hold the editor, and every way out of it, for ever.
    kill(spooler_, SIGKILL);
    while (waitpid(spooler_, &status, 0) < 0 && errno == EINTR) {
    }
    outcome = Outcome::TimedOut;
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    outcome = Outcome::Failed;
  }
  spooler_ = -1;
  return outcome;
}
