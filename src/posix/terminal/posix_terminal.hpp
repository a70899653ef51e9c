// The console on the terminal of standard input and output: decoded keys, frames as diffs, and
// sleeping in poll until a key, a signal or the deadline.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "posix/signals/signals.hpp"
#include "posix/system/deadline.hpp"
#include "posix/terminal/key_decoder.hpp"
#include "posix/terminal/render.hpp"
#include "posix/terminal/terminal_mode.hpp"

// What the environment and terminfo say of the terminal, found before it is touched.
struct HostTerminal {
  // Why the editor cannot drive it, in one line; no value when it can.
  std::optional<std::string> refusal;
  ColourDepth depth = ColourDepth::Monochrome;
};
HostTerminal DescribeHostTerminal();

// For the notice line when the locale's character set is not UTF-8, which the screen is drawn
// in all the same: what to set if the frame looks wrong. No value in a UTF-8 locale. Leaves the
// program's locale as it was.
std::optional<std::string> LocaleNotice();

class PosixTerminal : public Terminal {
 public:
  PosixTerminal(TerminalMode& mode, SignalWatch& signals, ColourDepth depth);

  // Raises ProgramEnd once SIGTERM, SIGHUP or SIGINT came, the terminal hung up, or Ctrl+C was
  // typed while the window is too small to show the console.
  ConsoleKey ReadKey() override;
  bool KeyWaiting() override;
  void Wait(const Console& console, std::optional<double> seconds) override;
  // Returns at the deadline only; raises ProgramEnd as ReadKey does.
  void Sleep(const Console& console, double seconds) override;

  // The signal that ended the program through a ProgramEnd raised here, SIGHUP for a hang-up; 0
  // when none did.
  int EndSignal() const { return endSignal_; }
  // What a typed character outside code page 437 becomes.
  void TypeOutsideCodePage(OutsideCodePage outside) { decoder_.outside = outside; }

 private:
  [[noreturn]] void EndBy(int signalNumber);
  void TakeSignals();
  // Takes the signals and measures a window that may have changed.
  bool WindowTooSmall();
  // Reads what the terminal holds now; whether it held anything.
  bool ReadInput();
  // Drops the keys that are queued or typed, with a bell when there were any; Ctrl+C among them
  // ends the program as SIGINT does.
  void DropTyped();
  void Decode(std::string_view bytes, InputPause pause);
  bool EscapeQuiet() const;
  // Writes to the terminal without keeping a signal waiting: raises ProgramEnd on a request to
  // end, and is false when a request to stop cut the bytes short.
  bool Send(std::string_view bytes);
  // False when the frame was cut short.
  bool Show(const Console& console);
  void MeasureWindow();
  bool ShowTooSmall(const Console& console);
  // The next frame repaints everything on a cleared window.
  void Invalidate();

  TerminalMode& mode_;
  SignalWatch& signals_;
  ColourDepth depth_;
  KeyDecoder decoder_;
  // When the last bytes of an unfinished sequence arrived.
  SteadyClock::time_point pendingSince_{};
  std::deque<ConsoleKey> keys_;
  // KeyWaiting found no byte a moment ago: the key read that follows need not read again.
  bool inputEmpty_ = false;
  // The wake descriptor was readable at the last wait, or has not been looked at yet: it may
  // hold bytes to drain before the next wait even though no flag is set.
  bool wakeSeen_ = true;
  TerminalScreen shown_;
  bool measureWindow_ = true;
  int windowRows_ = 0;
  int windowColumns_ = 0;
  bool tooSmall_ = false;
  // The console rows the window shows: all, or all but the notice line's.
  int shownRows_ = consoleRows;
  bool tooSmallShown_ = false;
  int endSignal_ = 0;
};
