// Raw mode and the alternate screen for as long as the program runs, and exactly the terminal
// the user had afterwards.
#pragma once

#include <termios.h>

#include <string>

// False when `fd` is no terminal whose mode can be read, so raw mode is out of reach.
bool CanEnterRawMode(int fd);

class TerminalMode {
 public:
  // Saves the mode of `inputFd` and enters raw mode, the alternate screen and a hidden cursor.
  TerminalMode(int inputFd, int outputFd);
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode();

  // Gives the terminal back as it was, for a stop; Resume takes it again.
  void Suspend();
  void Resume();

  int InputDescriptor() const { return inputFd_; }
  int OutputDescriptor() const { return outputFd_; }
  const termios& SavedMode() const { return saved_; }

  // The bytes that undo what entering wrote.
  static const std::string& RestoreBytes();

 private:
  void Enter();
  void Leave();

  int inputFd_;
  int outputFd_;
  termios saved_{};
  termios raw_{};
  bool entered_ = false;
};

// Writes every byte unless the terminal is gone; retries interrupted and partial writes.
void WriteAll(int fd, std::string_view bytes);
