// Signals: handlers that only flag and wake the waiting loop, and the last-resort terminal restore
// for signals that mean a fault in the program.
#pragma once

#include <termios.h>

#include <string_view>

#include "posix/system/file_descriptor.hpp"

// What arrived since the last look.
struct SignalEvents {
  // SIGTERM, SIGHUP or SIGINT, the first of them that came, or 0: end through the normal path.
  int end = 0;
  // SIGTSTP: give the terminal back and stop.
  bool suspend = false;
  // SIGCONT: the terminal may have been reset by the shell meanwhile.
  bool resume = false;
  // SIGWINCH.
  bool resize = false;
};

// Installs the handlers for its lifetime; there is one at a time. SIGPIPE is ignored meanwhile,
// so that a write to a closed pipe fails with EPIPE instead.
class SignalWatch {
 public:
  SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch();

  // Becomes readable when a signal arrived.
  int WakeDescriptor() const;
  // Clears the flags and drains the wake descriptor.
  SignalEvents TakeEvents();
  // Whether any watched signal is waiting to be taken: a look at the flags, no system call.
  bool AnyRequested() const;
  // What arrived, left for TakeEvents; drains the wake descriptor all the same, so that it turns
  // readable again only on the next signal.
  SignalEvents PeekEvents();
  // Stops the process as SIGTSTP would have, and returns once it is continued.
  void StopProcess();

 private:
  // The self-pipe the handlers write to.
  FileDescriptor wakeRead_;
  FileDescriptor wakeWrite_;
};

// Ends the process as `signalNumber` does by default, for the parent to see how it ended, once
// the program has restored the terminal and kept the work.
[[noreturn]] void EndBySignal(int signalNumber);

// Arms the restore done on SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL, and before a failed
// Check or an uncaught exception says why: `bytes` to `outputFd`, `outputFlags` set on it again
// and `mode` set on `inputFd`, all as a signal handler may. Bytes beyond a few hundred are
// dropped, and so are those a terminal that stopped reading has no room for.
void ArmFatalRestore(int inputFd, const termios& mode, int outputFd, int outputFlags,
                     std::string_view bytes);
void DisarmFatalRestore();
