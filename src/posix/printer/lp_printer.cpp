// Print jobs spooled through `lp`: one job per Finish, its bytes on lp's standard input.
//
// The options given to lp, beside the job's title and copy count:
//   document-format=text/plain  the job is text even when it begins as another format would
//                               (a document opening with "%!" is not PostScript);
//   cpi=12                      at the text filter's default of 10 characters an inch a line of
//                               79 does not fit between the margins of common A4 drivers (77
//                               columns); at 12 it takes 6.6 inches, which leaves A4 0.8 inch
//                               and Letter 0.9 inch for each side's margin;
//   collate=true                each copy comes out whole, as the editor's copies always did.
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
#include <vector>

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

// Reaps `child` if it ends before the deadline: ended, with its wait status, or not, with the
// child still running. A child that cannot be waited for counts as one that failed.
LpPrinter::SpoolerEnd AwaitChild(pid_t child, SteadyClock::time_point deadline) {
  const FileDescriptor handle{static_cast<int>(syscall(SYS_pidfd_open, child, 0))};
  LpPrinter::SpoolerEnd end;
  for (;;) {
    const pid_t waited = waitpid(child, &end.status, WNOHANG);
    if (waited == child) break;
    if (waited < 0 && errno != EINTR) {
      end.status = W_EXITCODE(1, 0);
      break;
    }
    if (SteadyClock::now() >= deadline) {
      end.ended = false;
      break;
    }
    // A kernel without process descriptors is asked again at short intervals.
    if (!handle.IsOpen() || !AwaitDescriptor(handle.get(), POLLIN, deadline)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return end;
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
      RaiseFor(EndJob(sent == Outcome::TimedOut ? Wait::NoLonger : Wait::Patiently, sent));
    }
  }
}

void LpPrinter::Finish() {
  if (spooler_ < 0) return;
  const Outcome sent = Flush();
  const Ending ending = EndJob(sent == Outcome::TimedOut ? Wait::NoLonger : Wait::Patiently, sent);
  if (ending.outcome != Outcome::Done) RaiseFor(ending);
}

void LpPrinter::RaiseFor(const Ending& ending) {
  Raise(ending.outcome == Outcome::TimedOut ? ErrorCode::DeviceTimeout : ErrorCode::DeviceIoError,
        ending.reason);
}

void LpPrinter::Abandon() noexcept {
  if (spooler_ < 0) return;
  const Outcome sent = Flush();
  // The job is over without the words of a reason, which nobody would read.
  StopSpooler(sent == Outcome::TimedOut ? Wait::NoLonger : Wait::Patiently);
  complaints_.Close();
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
  if (pipe2(fds, O_CLOEXEC) != 0) Raise(ErrorCodeForErrno(errno, {.device = true}));
  FileDescriptor complaints{fds[0]};
  FileDescriptor complaintEnd{fds[1]};
  SpawnSettings settings;
  // The job on standard input; the request id lp reports must not reach the editor's screen,
  // and its complaints are kept for the user to read with the error.
  posix_spawn_file_actions_adddup2(&settings.actions, readEnd.get(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&settings.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&settings.actions, complaintEnd.get(), STDERR_FILENO);
  // The spooler gets SIGPIPE and the rest as a fresh program would, not as the editor set them.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTSTP}) {
    sigaddset(&defaults, signalNumber);
  }
  posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
  posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> words = {command_,
                                    "-t",
                                    settings_.title,
                                    "-n",
                                    std::to_string(settings_.copies),
                                    "-o",
                                    "document-format=text/plain",
                                    "-o",
                                    "cpi=12",
                                    "-o",
                                    "collate=true"};
  std::vector<char*> arguments;
  for (std::string& word : words)
    arguments.push_back(word.data());
  arguments.push_back(nullptr);
  pid_t child = -1;
  const int failure = posix_spawnp(&child, command_.c_str(), &settings.actions,
                                   &settings.attributes, arguments.data(), environ);
  readEnd.Close();
  complaintEnd.Close();
  if (failure != 0) {
    // Not on PATH, or there but not runnable: either way there is no printer.
    if (failure == ENOENT || failure == EACCES || failure == ENOEXEC) {
      Raise(ErrorCode::DeviceUnavailable);
    }
    Raise(ErrorCodeForErrno(failure, {.device = true}));
  }
  spooler_ = child;
  input_ = std::move(writeEnd);
  complaints_ = std::move(complaints);
  // So that a spooler that stops reading cannot hold the editor for longer than its patience.
  fcntl(input_.get(), F_SETFL, fcntl(input_.get(), F_GETFL) | O_NONBLOCK);
  buffer_.reserve(bufferSize);
}

LpPrinter::SpoolerEnd LpPrinter::StopSpooler(Wait wait) noexcept {
  buffer_.clear();
  input_.Close();
  const SteadyClock::time_point deadline =
      SteadyClock::now() +
      (wait == Wait::NoLonger ? SteadyClock::duration::zero() : SteadyClock::duration(patience_));
  SpoolerEnd end = AwaitChild(spooler_, deadline);
  if (!end.ended) {
    // A spooler that hangs would hold the editor, and every way out of it, for ever.
    kill(spooler_, SIGKILL);
    while (waitpid(spooler_, &end.status, 0) < 0 && errno == EINTR) {
    }
  }
  spooler_ = -1;
  return end;
}

LpPrinter::Ending LpPrinter::EndJob(Wait wait, Outcome sent) {
  const auto [ended, status] = StopSpooler(wait);
  Ending ending{.outcome = sent, .reason = {}};
  const std::string complaint = FirstComplaint();
  std::string what;
  if (sent == Outcome::TimedOut) {
    what = command_ + " took no more of the job for " + PatienceText();
  } else if (!ended) {
    ending.outcome = Outcome::TimedOut;
    what = command_ + " did not end within " + PatienceText();
  } else if (WIFSIGNALED(status)) {
    ending.outcome = Outcome::Failed;
    what = command_ + " ended by signal " + std::to_string(WTERMSIG(status));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ending.outcome = Outcome::Failed;
    what = command_ + " ended with status " + std::to_string(WEXITSTATUS(status));
  } else if (sent == Outcome::Failed) {
    what = command_ + " stopped reading the job";
  }
  if (ending.outcome == Outcome::Done) return ending;
  // The spooler's own words say best what is wrong; a time-out says first that it was given up.
  if (complaint.empty()) {
    ending.reason = what;
  } else if (ending.outcome == Outcome::TimedOut) {
    ending.reason = what + ": " + complaint;
  } else {
    ending.reason = complaint;
  }
  return ending;
}

std::string LpPrinter::FirstComplaint() {
  std::string text;
  char block[512];
  // The spooler has ended, so what it wrote is all there; one that left a child holding the pipe
  // gives no more than it wrote so far, as the read end does not wait.
  fcntl(complaints_.get(), F_SETFL, fcntl(complaints_.get(), F_GETFL) | O_NONBLOCK);
  while (text.size() < complaintLimit) {
    const ssize_t count = read(complaints_.get(), block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(block, static_cast<std::size_t>(count));
  }
  complaints_.Close();
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  std::string line = text.substr(start, text.find('\n', start) - start);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  if (line.size() > reasonLimit) {
    std::size_t end = reasonLimit;
    // Not in the middle of a character.
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
      --end;
    line.resize(end);
  }
  // Control codes could steer the terminal the reason is shown on.
  for (char& byte : line) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) byte = ' ';
  }
  return line;
}

std::string LpPrinter::PatienceText() const {
  const auto milliseconds = patience_.count();
  if (milliseconds % 1000 != 0) return std::to_string(milliseconds) + " ms";
  const auto seconds = milliseconds / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}
