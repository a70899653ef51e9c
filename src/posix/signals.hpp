// Signals: handlers that only flag and wake the waiting loop, and the last-resort terminal restore
// for signals that mean a fault in the program.
#pragma once

#include <termios.h>

#include <string_view>

// What arrived since the last look.
struct SignalEvents {
  // SIGTERM, SIGHUP or SIGINT: end through the normal path.
  bool end = false;
  // SIGTSTP: give the terminal back and stop.
  bool suspend = false;
  // SIGCONT: the terminal may have been reset by the shell meanwhile.
  bool resume = false;
  // SIGWINCH.
  bool resize = false;
};

// Installs the handlers for its lifetime; there is one at a time. SIGPIPE is ignored meanwhile.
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
  // Stops the process as SIGTSTP would have, and returns once it is continued.
  void StopProcess();
};

// Arms the restore done on SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL: `bytes` to `outputFd` and
// `mode` set on `inputFd`, both from inside the handler. Bytes beyond a few hundred are dropped.
void ArmFatalRestore(int inputFd, const termios& mode, int outputFd, std::string_view bytes);
void DisarmFatalRestore();
