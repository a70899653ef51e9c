// The console on the terminal of standard input and output: decoded keys, frames as diffs, and
// sleeping in poll until a key, a signal or the deadline.
#include "posix/terminal/posix_terminal.hpp"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "platform/program_end.hpp"
#include "posix/system/deadline.hpp"
#include "posix/terminal/terminfo.hpp"

namespace {

// The words, broken into lines of at most `width` characters between words, a word longer than
// that cut.
std::vector<std::string> WrappedLines(const std::vector<std::string>& words, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word.substr(0, width - line.size());
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// A size as one word, so that no line break parts its numbers.
std::string SizeWord(int columns, int rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

// TERM as a refusal may show it: printable ASCII alone, so that it cannot break the line or send
// the terminal anything but characters.
std::string ShownTermName(std::string_view term) {
  std::string shown;
  for (const char byte : term.substr(0, 64))
    shown += byte >= ' ' && byte <= '~' ? byte : '?';
  if (term.size() > 64) shown += "...";
  return shown;
}

}  // namespace

HostTerminal DescribeHostTerminal() {
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    return {.refusal =
                "TERM is not set, so the terminal is unknown; set TERM to its name, such as "
                "xterm-256color",
            .depth = ColourDepth::Monochrome};
  }
  const std::optional<TerminfoEntry> entry =
      FindTerminfo(term, TerminfoDirectories(std::getenv("TERMINFO"), std::getenv("HOME"),
                                             std::getenv("TERMINFO_DIRS")));
  if (!entry) {
    return {.refusal = "TERM=" + ShownTermName(term) +
                       " names no terminal known here (no terminfo entry); set TERM to the "
                       "terminal's name",
            .depth = ColourDepth::Monochrome};
  }
  // The console is drawn cell by cell wherever it changes; a terminal that only writes on from
  // where it stands would show a stream of characters.
  if (!entry->cursorAddressing) {
    return {.refusal = "the terminal TERM=" + ShownTermName(term) +
                       " cannot place its cursor, which the editor needs",
            .depth = ColourDepth::Monochrome};
  }
  return {.refusal = std::nullopt,
          .depth = DetectColourDepth(std::getenv("COLORTERM"), std::getenv("STY"), term,
                                     entry->colours)};
}

std::optional<std::string> LocaleNotice() {
  // Only the character set is asked for, and the program's locale is put back at once, so that
  // nothing else in it comes to depend on the user's.
  const std::string previous = setlocale(LC_CTYPE, nullptr);
  const bool utf8 = setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  setlocale(LC_CTYPE, previous.c_str());
  if (utf8) return std::nullopt;
  // The variable that decides the character set, as the C library looks for it.
  std::string_view variable = "LANG";
  for (const char* name : {"LC_ALL", "LC_CTYPE"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      variable = name;
      break;
    }
  }
  return "The screen is drawn in UTF-8: if the frame looks wrong, set " + std::string(variable) +
         "=C.UTF-8";
}

PosixTerminal::PosixTerminal(TerminalMode& mode, SignalWatch& signals, ColourDepth depth)
    : mode_(mode), signals_(signals), depth_(depth) {}

ConsoleKey PosixTerminal::ReadKey() {
  // Keys typed blind into a window too small to show the console are never acted on, nor kept
  // for later.
  if (WindowTooSmall()) {
    DropTyped();
    return {};
  }
  // The key read that follows a look that found none, before anything waited, need not read
  // again; the wait after it does.
  if (keys_.empty() && !std::exchange(inputEmpty_, false)) ReadInput();
  if (keys_.empty() && decoder_.Unfinished() && EscapeQuiet()) Decode({}, InputPause::Quiet);
  // Again, for a resize that came while the bytes were read.
  if (WindowTooSmall()) {
    DropTyped();
    return {};
  }
  if (keys_.empty()) return {};
  ConsoleKey key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool PosixTerminal::KeyWaiting() {
  // What is typed now is dropped by the next read.
  if (tooSmall_) return false;
  if (!keys_.empty()) return true;
  inputEmpty_ = !ReadInput();
  return !keys_.empty();
}

void PosixTerminal::Wait(const Console& console, std::optional<double> seconds) {
  inputEmpty_ = false;
  // Without a flag set and with nothing seen on the wake descriptor there is nothing to take,
  // and the system calls of taking it would be most of what a typed key costs besides its frame.
  if (wakeSeen_ || signals_.AnyRequested()) TakeSignals();
  wakeSeen_ = false;
  // A frame cut short by a stop request returns for the stop at once.
  if (!Show(console) || !keys_.empty()) return;

  int timeout = seconds ? PollTimeout(DeadlineAfter(*seconds)) : -1;
  const bool escapeTimer = decoder_.Unfinished();
  if (escapeTimer) {
    const int quiet =
        PollTimeout(pendingSince_ + std::chrono::milliseconds(escapeQuietMilliseconds));
    timeout = timeout < 0 ? quiet : std::min(timeout, quiet);
  }

  pollfd watched[] = {{.fd = mode_.InputDescriptor(), .events = POLLIN, .revents = 0},
                      {.fd = signals_.WakeDescriptor(), .events = POLLIN, .revents = 0}};
  const int ready = poll(watched, 2, timeout);
  wakeSeen_ = ready < 0 || (watched[1].revents & POLLIN) != 0;
  // An interrupted or failed poll returns to the caller's loop, which comes straight back here.
  if (ready < 0) return;
  if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) EndBy(SIGHUP);
  if (ready == 0 && escapeTimer && EscapeQuiet()) Decode({}, InputPause::Quiet);
}

void PosixTerminal::Sleep(const Console& console, double seconds) {
  inputEmpty_ = false;
  const SteadyClock::time_point deadline = DeadlineAfter(seconds);
  for (;;) {
    TakeSignals();
    // Again after every signal: a resize or a continue wants the console repainted. A frame cut
    // short by a stop request goes straight back for the stop.
    if (!Show(console)) continue;
    const int timeout = PollTimeout(deadline);
    if (timeout == 0) return;
    // Input is not watched, so typed bytes wait in the terminal; a hang-up is reported anyway.
    pollfd watched[] = {{.fd = mode_.InputDescriptor(), .events = 0, .revents = 0},
                        {.fd = signals_.WakeDescriptor(), .events = POLLIN, .revents = 0}};
    if (poll(watched, 2, timeout) > 0 && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      EndBy(SIGHUP);
    }
  }
}

void PosixTerminal::TakeSignals() {
  for (;;) {
    const SignalEvents events = signals_.TakeEvents();
    if (events.end) EndBy(events.end);
    if (events.resize) {
      // Typed while the window was too small, though read only once it has grown.
      if (tooSmall_) DropTyped();
      measureWindow_ = true;
      // The window may have changed and changed back since the last look, dropping or moving
      // what it showed on the way.
      Invalidate();
    }
    if (events.suspend) {
      // Keys typed before the stop are the editor's, not the shell's: take them before the
      // mode that drops them.
      ReadInput();
      mode_.Suspend();
      signals_.StopProcess();
      // SIGCONT, and whatever else came while stopped, is in the next round.
      mode_.Resume();
      Invalidate();
      measureWindow_ = true;
      continue;
    }
    if (events.resume) {
      mode_.Resume();
      Invalidate();
      measureWindow_ = true;
      continue;
    }
    return;
  }
}

bool PosixTerminal::ReadInput() {
  // A small buffer at a time: a long paste waits in the terminal, not in memory.
  char buffer[1024];
  for (;;) {
    const ssize_t count = read(mode_.InputDescriptor(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count > 0) Decode({buffer, static_cast<std::size_t>(count)}, InputPause::MoreMayCome);
    return count > 0;
  }
}

void PosixTerminal::EndBy(int signalNumber) {
  endSignal_ = signalNumber;
  throw ProgramEnd{};
}

bool PosixTerminal::WindowTooSmall() {
  // Only a look at the flags, so that a paste costs no system calls for signals; the wait
  // drains the wake descriptor before it sleeps.
  if (signals_.AnyRequested()) TakeSignals();
  if (measureWindow_) MeasureWindow();
  return tooSmall_;
}

void PosixTerminal::DropTyped() {
  // The one key acted on: a window that cannot grow is not to hold the user, and nothing of the
  // console can be seen to end it otherwise.
  const ConsoleKey ctrlC = ControlKey('C');
  bool end = std::find(keys_.begin(), keys_.end(), ctrlC) != keys_.end();
  bool dropped = !keys_.empty();
  keys_.clear();
  char buffer[1024];
  for (;;) {
    const ssize_t count = read(mode_.InputDescriptor(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    // Decoded all the same, so that a sequence cut short here does not turn up as characters.
    const DecodedKeys decoded =
        DecodeKeys(decoder_, {buffer, static_cast<std::size_t>(count)}, InputPause::MoreMayCome);
    end = end || std::find(decoded.keys.begin(), decoded.keys.end(), ctrlC) != decoded.keys.end();
    pendingSince_ = SteadyClock::now();
    dropped = true;
  }
  if (decoder_.Unfinished() && EscapeQuiet()) {
    DecodeKeys(decoder_, {}, InputPause::Quiet);
    dropped = true;
  }
  // As SIGINT would, which the terminal's Ctrl+C no longer sends in this mode.
  if (end) EndBy(SIGINT);
  if (dropped) Send("\a");
}

void PosixTerminal::Decode(std::string_view bytes, InputPause pause) {
  DecodedKeys decoded = DecodeKeys(decoder_, bytes, pause);
  for (ConsoleKey& key : decoded.keys)
    keys_.push_back(std::move(key));
  if (!bytes.empty()) pendingSince_ = SteadyClock::now();
  if (decoded.bells > 0) {
    Send(std::string(BellsToRing(static_cast<std::uint32_t>(decoded.bells)), '\a'));
  }
}

bool PosixTerminal::Send(std::string_view bytes) {
  for (;;) {
    const WriteEnd end = mode_.Write(bytes, signals_.WakeDescriptor(), std::nullopt);
    if (end != WriteEnd::Woken) return true;
    // A terminal that stopped reading may not read again for a long time: a request to end or to
    // stop is answered now, and the frame cut short is repainted whole afterwards.
    const SignalEvents events = signals_.PeekEvents();
    if (events.end || events.suspend) {
      mode_.GiveUp();
      Invalidate();
      if (events.end) EndBy(events.end);
      return false;
    }
  }
}

bool PosixTerminal::EscapeQuiet() const {
  return SteadyClock::now() - pendingSince_ >= std::chrono::milliseconds(escapeQuietMilliseconds);
}

bool PosixTerminal::Show(const Console& console) {
  if (measureWindow_) MeasureWindow();
  if (tooSmall_) return ShowTooSmall(console);
  // An invalid screen makes this a full repaint on a cleared window.
  const std::string frame = RenderFrame(shown_, console, depth_, shownRows_);
  return frame.empty() || Send(frame);
}

void PosixTerminal::MeasureWindow() {
  measureWindow_ = false;
  winsize size{};
  if (ioctl(mode_.OutputDescriptor(), TIOCGWINSZ, &size) != 0 &&
      ioctl(mode_.InputDescriptor(), TIOCGWINSZ, &size) != 0) {
    // A window that will not tell its size is taken to be large enough.
    tooSmall_ = false;
    return;
  }
  if (size.ws_row == windowRows_ && size.ws_col == windowColumns_) return;
  windowRows_ = size.ws_row;
  windowColumns_ = size.ws_col;
  // Some terminals report 0 x 0 when they do not know.
  const bool known = windowRows_ > 0 && windowColumns_ > 0;
  tooSmall_ = known && (windowRows_ < shortestWindow || windowColumns_ < consoleColumns);
  shownRows_ = known && windowRows_ < consoleRows ? shortestWindow : consoleRows;
  // A resized window may have moved or dropped what it showed.
  Invalidate();
}

bool PosixTerminal::ShowTooSmall(const Console& console) {
  std::string bytes;
  if (!tooSmallShown_) {
    const std::vector<std::string> words = {"Please",
                                            "make",
                                            "the",
                                            "window",
                                            "at",
                                            "least",
                                            SizeWord(consoleColumns, shortestWindow),
                                            "(it",
                                            "is",
                                            SizeWord(windowColumns_, windowRows_) + ")",
                                            "or",
                                            "press",
                                            "Ctrl+C",
                                            "to",
                                            "end"};
    bytes = RenderWindowMessage(WrappedLines(words, static_cast<std::size_t>(windowColumns_)),
                                windowRows_, windowColumns_);
    tooSmallShown_ = true;
  }
  // Bells still ring, though the console is not to be seen.
  bytes += RenderBells(shown_, console);
  return bytes.empty() || Send(bytes);
}

void PosixTerminal::Invalidate() {
  shown_.valid = false;
  tooSmallShown_ = false;
}
