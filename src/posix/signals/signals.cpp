// Signals: handlers that only flag and wake the waiting loop, and the last-resort terminal restore
// for signals that mean a fault in the program.
#include "posix/signals/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "platform/check.hpp"

namespace {

// Handlers can reach nothing else, so the state they share lives here.
volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t resumeRequested = 0;
volatile std::sig_atomic_t resizeRequested = 0;
// Which of SIGTSTP and SIGCONT came last: a stop already continued is not taken any more. The
// watched handlers block one another, so the count is never torn.
volatile std::sig_atomic_t signalCount = 0;
volatile std::sig_atomic_t suspendAt = 0;
volatile std::sig_atomic_t resumeAt = 0;
// The write end of the watch's self-pipe, for the handlers.
int wakeWrite = -1;
bool watchInstalled = false;

volatile std::sig_atomic_t fatalArmed = 0;
int fatalInputFd = -1;
int fatalOutputFd = -1;
int fatalOutputFlags = 0;
termios fatalMode{};
std::array<char, 512> fatalBytes{};
std::size_t fatalLength = 0;

constexpr std::array watchedSignals = {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
// Faults, and the other signals that end the process by default when sent from outside;
// SIGPROF stays with whatever profiler set it.
constexpr std::array fatalSignals = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGQUIT,
                                     SIGTRAP, SIGSYS,  SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};
// A closed terminal or printer pipe fails its write with EPIPE instead of ending the program.
// SIGXFSZ is the file system calls' to ignore.
constexpr std::array ignoredSignals = {SIGPIPE};

struct sigaction previousWatched[watchedSignals.size()];
struct sigaction previousFatal[fatalSignals.size()];
struct sigaction previousIgnored[ignoredSignals.size()];

void Wake() {
  const int savedErrno = errno;
  const char byte = 0;
  // A full pipe already says that something arrived.
  [[maybe_unused]] const ssize_t ignored = write(wakeWrite, &byte, 1);
  errno = savedErrno;
}

void OnWatchedSignal(int signalNumber) {
  switch (signalNumber) {
    case SIGTSTP:
      suspendRequested = 1;
      signalCount = signalCount + 1;
      suspendAt = signalCount;
      break;
    case SIGCONT:
      resumeRequested = 1;
      signalCount = signalCount + 1;
      resumeAt = signalCount;
      break;
    case SIGWINCH:
      resizeRequested = 1;
      break;
    default:
      if (endSignal == 0) endSignal = signalNumber;
      break;
  }
  Wake();
}

// Gives the terminal back once, from a handler or before the words of a fault.
void RestoreForFatal() {
  if (!fatalArmed) return;
  fatalArmed = 0;
  std::size_t sent = 0;
  while (sent < fatalLength) {
    const ssize_t count = write(fatalOutputFd, fatalBytes.data() + sent, fatalLength - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) {
      // The output does not block; a terminal that makes no room soon is left as it is.
      pollfd out{.fd = fatalOutputFd, .events = POLLOUT, .revents = 0};
      if (poll(&out, 1, 100) > 0) continue;
    }
    if (count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  fcntl(fatalOutputFd, F_SETFL, fatalOutputFlags);
  tcsetattr(fatalInputFd, TCSANOW, &fatalMode);
  tcflush(fatalInputFd, TCIFLUSH);
}

// The words of an exception nobody caught come after the terminal is back, as a failed check's.
std::terminate_handler previousTerminate = nullptr;
void OnTerminate() {
  RestoreForFatal();
  if (previousTerminate) previousTerminate();
  std::abort();
}

void OnFatalSignal(int signalNumber) {
  RestoreForFatal();
  // The handler was reset on entry and the signal is not blocked, so this ends the process as the
  // signal would have, core dump included.
  raise(signalNumber);
}

// Whether the handler runs with the watched signals blocked.
enum class WhileHandled { OthersArrive, WatchedBlocked };

void Install(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous,
             WhileHandled whileHandled = WhileHandled::OthersArrive) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (whileHandled == WhileHandled::WatchedBlocked) {
    for (const int watched : watchedSignals)
      sigaddset(&action.sa_mask, watched);
  }
  action.sa_flags = flags;
  sigaction(signalNumber, &action, previous);
}

// Blocks the watched signals for its lifetime.
class WatchedBlocked {
 public:
  WatchedBlocked() {
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signalNumber : watchedSignals)
      sigaddset(&watched, signalNumber);
    sigprocmask(SIG_BLOCK, &watched, &previous_);
  }
  WatchedBlocked(const WatchedBlocked&) = delete;
  WatchedBlocked& operator=(const WatchedBlocked&) = delete;
  ~WatchedBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

// What the flags say; a stop that a later SIGCONT already continued is no stop.
SignalEvents CurrentEvents() {
  return SignalEvents{
      .end = endSignal,
      .suspend = suspendRequested != 0 && !(resumeRequested && resumeAt > suspendAt),
      .resume = resumeRequested != 0,
      .resize = resizeRequested != 0};
}

}  // namespace

SignalWatch::SignalWatch() {
  Check(!watchInstalled, "one signal watch at a time");
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "signal pipe");
  }
  wakeRead_ = FileDescriptor{fds[0]};
  wakeWrite_ = FileDescriptor{fds[1]};
  wakeWrite = fds[1];
  watchInstalled = true;
  endSignal = 0;
  suspendRequested = 0;
  resumeRequested = 0;
  resizeRequested = 0;
  for (std::size_t i = 0; i < watchedSignals.size(); ++i) {
    Install(watchedSignals[i], OnWatchedSignal, SA_RESTART, &previousWatched[i],
            WhileHandled::WatchedBlocked);
  }
  for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
    Install(fatalSignals[i], OnFatalSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER),
            &previousFatal[i]);
  }
  for (std::size_t i = 0; i < ignoredSignals.size(); ++i) {
    Install(ignoredSignals[i], SIG_IGN, 0, &previousIgnored[i]);
  }
  previousTerminate = std::set_terminate(OnTerminate);
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < watchedSignals.size(); ++i) {
    sigaction(watchedSignals[i], &previousWatched[i], nullptr);
  }
  for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
    sigaction(fatalSignals[i], &previousFatal[i], nullptr);
  }
  for (std::size_t i = 0; i < ignoredSignals.size(); ++i) {
    sigaction(ignoredSignals[i], &previousIgnored[i], nullptr);
  }
  std::set_terminate(previousTerminate);
  // The handlers are gone: the pipe closes with the watch.
  wakeWrite = -1;
  watchInstalled = false;
}

int SignalWatch::WakeDescriptor() const {
  return wakeRead_.get();
}

SignalEvents SignalWatch::TakeEvents() {
  // Drain first: a signal arriving after this point sets its flag and writes a fresh byte.
  char drain[64];
  while (read(wakeRead_.get(), drain, sizeof drain) > 0) {
  }
  // Held back meanwhile, so that none lands between the look and the clearing.
  const WatchedBlocked blocked;
  const SignalEvents events = CurrentEvents();
  endSignal = 0;
  suspendRequested = 0;
  resumeRequested = 0;
  resizeRequested = 0;
  return events;
}

bool SignalWatch::AnyRequested() const {
  return endSignal != 0 || suspendRequested != 0 || resumeRequested != 0 || resizeRequested != 0;
}

SignalEvents SignalWatch::PeekEvents() {
  char drain[64];
  while (read(wakeRead_.get(), drain, sizeof drain) > 0) {
  }
  return CurrentEvents();
}

void SignalWatch::StopProcess() {
  struct sigaction ours {};
  Install(SIGTSTP, SIG_DFL, 0, &ours);
  raise(SIGTSTP);
  // Running again: SIGCONT came, and its handler has flagged it.
  sigaction(SIGTSTP, &ours, nullptr);
}

void EndBySignal(int signalNumber) {
  // Whatever disposition the program was started with: it asked to end, and it ends.
  std::signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  // Only when the signal could not end the process.
  std::_Exit(128 + signalNumber);
}

void ArmFatalRestore(int inputFd, const termios& mode, int outputFd, int outputFlags,
                     std::string_view bytes) {
  fatalArmed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fatalInputFd = inputFd;
  fatalOutputFd = outputFd;
  fatalOutputFlags = outputFlags;
  fatalMode = mode;
  fatalLength = bytes.size() < fatalBytes.size() ? bytes.size() : fatalBytes.size();
  std::memcpy(fatalBytes.data(), bytes.data(), fatalLength);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fatalArmed = 1;
  beforeCheckFails = RestoreForFatal;
}

void DisarmFatalRestore() {
  fatalArmed = 0;
  beforeCheckFails = nullptr;
}
