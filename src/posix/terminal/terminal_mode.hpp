// Raw mode and the alternate screen for as long as the program runs, and exactly the terminal
// the user had afterwards.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// False when `fd` is no terminal whose mode can be read, so raw mode is out of reach.
bool CanEnterRawMode(int fd);

enum class WriteEnd {
  // Every byte.
  Written,
  // The terminal went away; there is nobody left to show anything to.
  Gone,
  // The wake descriptor turned readable first.
  Woken,
  // The terminal made no room for as long as the caller would wait.
  TimedOut,
};

// Writes `bytes` to `fd`, whose writes should not block, waiting in poll for room, and removes
// what it wrote from `bytes`. Gives up early once `wakeFd` (unless -1) is readable, or once no
// byte went out for `patience`.
WriteEnd WriteTerminal(int fd, std::string_view& bytes, int wakeFd,
                       std::optional<std::chrono::milliseconds> patience);

// The bytes of `bytes` from `cut` on that finish the UTF-8 character or the escape sequence that
// `cut` falls inside; empty when `cut` falls between them.
std::string_view RestOfUnit(std::string_view bytes, std::size_t cut);

// How long the program's own words to a terminal (entering, restoring, the last line) wait for
// it to read: a terminal that stopped reading must not keep the program from ending.
inline constexpr std::chrono::milliseconds endPatience{250};

// What becomes of keys typed but not read when the terminal's mode changes.
enum class TypedAhead { Dropped, Kept };

class TerminalMode {
 public:
  // Saves the mode of `inputFd` and enters raw mode, the alternate screen and a hidden cursor.
  TerminalMode(int inputFd, int outputFd);
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode();

  // Written once the terminal is given back at the end, for the normal screen to keep.
  void SayAtEnd(std::string bytes) { farewell_ = std::move(bytes); }

  // Gives the terminal back as it was, for a stop; Resume takes it again.
  void Suspend();
  void Resume();

  int InputDescriptor() const { return inputFd_; }
  int OutputDescriptor() const { return outputFd_; }

  // Writes to the output as WriteTerminal does, sending first what a write given up on owes.
  WriteEnd Write(std::string_view& bytes, int wakeFd,
                 std::optional<std::chrono::milliseconds> patience);
  // Gives up on what the last Write left of its bytes. Only the rest of a character or an escape
  // sequence that it cut into is kept, to go first next time, so that the terminal takes nothing
  // that follows for a part of it.
  void GiveUp();

 private:
  // Every byte, or what the terminal takes within endPatience.
  void WriteOrGiveUp(std::string_view bytes);
  // Dropping what was typed before the program ran.
  void Enter(TypedAhead typed = TypedAhead::Dropped);
  // Dropping what was typed for the editor and not read, so that the shell never gets it.
  void Leave(std::string_view farewell, TypedAhead typed);

  int inputFd_;
  int outputFd_;
  // The output's file status flags as they were; the program's own writes never block.
  int outputFlags_ = 0;
  std::string farewell_;
  std::string owed_;
  // What would finish the unit the last Write cut into.
  std::string cutTail_;
  termios saved_{};
  termios raw_{};
  bool entered_ = false;
};
