// Runs the real program in a pseudo-terminal of its own, in a fresh directory, and reads the
// terminal's screen back through a terminal emulator, cell by cell.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_directory.hpp"

struct VTerm;
struct VTermScreen;

using namespace std::chrono_literals;

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  // Set, or with no value removed, on top of TERM=xterm-256color, COLORTERM=truecolor and
  // LANG=C.UTF-8.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // Applied to the terminal before the program starts, so that restoring can be told from
  // resetting to defaults.
  std::function<void(termios&)> adjustMode;
  // Runs the program below a stand-in shell, in a foreground process group of its own, as job
  // control does; without it the program leads its own session and stop signals are discarded.
  bool jobControl = false;
  // Resource limits for the program, as `ulimit` would set them.
  std::vector<std::pair<int, rlim_t>> limits;
  // Descriptors the program finds open from 3 on, to use up a limit on them.
  int heldDescriptors = 0;
  // Signals the program is started with ignored, as `nohup` and some service managers start it.
  std::vector<int> ignoredSignals;
  // The command line after the program's name.
  std::vector<std::string> arguments;
  // Files put into the program's directory before it starts: name and contents.
  std::vector<std::pair<std::string, std::string>> files;
  // Runs the program as an unprivileged user (nobody, when the test runs as the superuser, who
  // may write any file), owner of the directory and of the files put there.
  bool unprivileged = false;
  // Without it the terminal has one screen only, as some multiplexers have by default.
  bool alternateScreen = true;
  // A directory of the test's own to run in, which the session leaves in place, so that a later
  // session finds what an earlier one left; a fresh one of the session's own when empty.
  std::string directory;
};

// What the terminal was last told beyond the cells.
struct TerminalProps {
  bool alternateScreen = false;
  bool cursorVisible = true;
  int cursorShape = 1;
};

class PtySession {
 public:
  using Clock = std::chrono::steady_clock;

  PtySession(const std::string& program, SessionOptions options = {});
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  // Kills the program if it still runs, and removes its directory.
  ~PtySession();

  void Send(std::string_view bytes);
  void Signal(int signalNumber);
  // Sets the window size; the kernel tells the program with SIGWINCH.
  void Resize(int rows, int columns);

  // Reads the program's output into the screen until `condition` holds; false at the deadline.
  bool WaitFor(const std::function<bool()>& condition, Clock::duration timeout = 10s);
  // Reads until no byte came for `quiet`, or `timeout` passed.
  void WaitQuiet(Clock::duration quiet, Clock::duration timeout = 10s);
  // Reads until the program ended and all it wrote is on the screen; false at the deadline.
  bool WaitForExit(Clock::duration timeout = 10s);
  // As WaitFor and WaitForExit, with a terminal that has stopped reading what the program writes.
  bool WaitUnread(const std::function<bool()>& condition, Clock::duration timeout);
  bool WaitForExitUnread(Clock::duration timeout);
  // The terminal has no room left for the program's output, so its next write waits.
  bool OutputFull() const;
  // Closes the terminal's side, as a terminal window closed under the program does.
  void Hangup();

  bool Exited() const { return exited_; }
  // The raw status from wait4, and what the program used, once it exited.
  int WaitStatus() const { return waitStatus_; }
  const rusage& Usage() const { return usage_; }
  // The program's process; the status and usage above are of its parent under job control.
  pid_t Pid() const { return programPid_; }

  // 1-based row of the screen as UTF-8, blanks for empty cells.
  std::string Row(int row) const;
  std::vector<std::string> Screen() const;
  // 0xRRGGBB of a 1-based cell.
  std::uint32_t Foreground(int row, int column) const;
  std::uint32_t Background(int row, int column) const;
  // The palette index a cell was given, when it was given one rather than an RGB colour.
  std::optional<int> ForegroundIndex(int row, int column) const;
  std::optional<int> BackgroundIndex(int row, int column) const;
  // Whether a 1-based cell is shown in reverse video.
  bool Reversed(int row, int column) const;
  bool AlternateScreen() const { return props_.alternateScreen; }
  bool CursorVisible() const { return props_.cursorVisible; }
  // 1 block, 2 underline, 3 bar, as the terminal was last told.
  int CursorShape() const { return props_.cursorShape; }
  std::pair<int, int> Cursor() const;

  // The mode of the terminal as the program's side of it has it now.
  termios Mode() const;
  const termios& ModeBeforeStart() const { return modeBefore_; }

  std::string Directory() const { return directory_; }
  // The whole file in the program's directory; no value when it does not exist.
  std::optional<std::string> FileBytes(const std::string& name) const;

  // Every byte the program has written so far.
  std::uint64_t BytesReceived() const { return bytesReceived_; }
  // Those bytes, for a look when a test fails.
  const std::string& Transcript() const { return transcript_; }
  Clock::time_point StartTime() const { return started_; }
  // When the last bytes were read from the program.
  Clock::time_point LastByteTime() const { return lastByte_; }

 private:
  // Feeds what is there to read; waits at most `wait` for the first byte. False when nothing came.
  bool Pump(Clock::duration wait);
  void Reap(bool block);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  pid_t programPid_ = -1;
  bool exited_ = false;
  int waitStatus_ = 0;
  rusage usage_{};
  termios modeBefore_{};
  std::string directory_;
  // Where the unprivileged user's copy of the program lies, removed with the session.
  std::string programCopyDirectory_;
  // The directory of the session's own, when it was given none.
  std::optional<TempDirectory> ownDirectory_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  TerminalProps props_;
  std::uint64_t bytesReceived_ = 0;
  std::string transcript_;
  Clock::time_point started_{};
  Clock::time_point lastByte_{};
};

// Today's local date as the status line shows it, month-day-year.
std::string TodayText();
