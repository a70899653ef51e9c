// Raw mode and the alternate screen for as long as the program runs, and exactly the terminal
// the user had afterwards.
#include "posix/terminal/terminal_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "posix/signals/signals.hpp"
#include "posix/system/deadline.hpp"

namespace {

constexpr std::string_view enterBytes =
    "\x1b[?1049h"  // alternate screen, saving the cursor
    "\x1b[?25l";   // hide the cursor until the console shows it

// The alternate screen is erased before it is left: some terminals carry rows of it over to the
// main screen when the window was resized meanwhile. A terminal without an alternate screen
// keeps the erased one, and its cursor at the foot, where what follows it starts a line.
const std::string restoreBytes =
    "\x1b[?2026l"   // end a synchronized update a fault may have cut short
    "\x1b[0m"       // default colours and attributes
    "\x1b[0 q"      // the terminal's own cursor style
    "\x1b[?25h"     // cursor visible
    "\x1b[2J"       // erase the alternate screen
    "\x1b[25H"      // cursor to row 25, column 1, or the last row of a shorter window
    "\x1b[?1049l";  // main screen, with the cursor where it was

termios RawFrom(const termios& saved) {
  termios raw = saved;
  // No break to SIGINT, CR stays CR, no parity check or stripping of the eighth bit, no XON/XOFF.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  // Bytes reach the screen as sent: no LF to CR LF.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No echo, no line editing, no Ctrl+V literal, and Ctrl+C, Ctrl+Z, Ctrl+\ are plain keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // A read returns at once with what there is; waiting is poll's job.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Output is processed as it is written, so the mode may change at once: waiting for the output
// to drain would wait for ever on a terminal that stopped reading. `typed` says what becomes of
// what was typed for the mode being left.
void SetMode(int fd, const termios& mode, TypedAhead typed) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
  if (typed == TypedAhead::Dropped) tcflush(fd, TCIFLUSH);
}

}  // namespace

bool CanEnterRawMode(int fd) {
  termios mode{};
  return isatty(fd) && tcgetattr(fd, &mode) == 0;
}

WriteEnd WriteTerminal(int fd, std::string_view& bytes, int wakeFd,
                       std::optional<std::chrono::milliseconds> patience) {
  auto deadline = patience ? SteadyClock::now() + *patience : SteadyClock::time_point::max();
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      if (patience) deadline = SteadyClock::now() + *patience;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return WriteEnd::Gone;
    pollfd watched[] = {{.fd = fd, .events = POLLOUT, .revents = 0},
                        {.fd = wakeFd, .events = POLLIN, .revents = 0}};
    const int ready = poll(watched, wakeFd < 0 ? 1 : 2, patience ? PollTimeout(deadline) : -1);
    if (ready < 0 && errno != EINTR) return WriteEnd::Gone;
    if (watched[1].revents != 0) return WriteEnd::Woken;
    if (ready == 0 && SteadyClock::now() >= deadline) return WriteEnd::TimedOut;
  }
  return WriteEnd::Written;
}

std::string_view RestOfUnit(std::string_view all, std::size_t cut) {
  std::size_t end = cut;
  while (end < all.size() && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80)
    ++end;
  if (end > cut || cut == 0) return all.substr(cut, end - cut);
  const std::size_t escape = all.rfind('\x1b', cut - 1);
  if (escape == std::string_view::npos) return {};
  end = escape + 1;
  if (end < all.size() && all[end] == '[') {
    ++end;
    while (end < all.size() && all[end] >= 0x20 && all[end] <= 0x3F)
      ++end;
  }
  // The final byte.
  if (end < all.size()) ++end;
  return end <= cut ? std::string_view{} : all.substr(cut, end - cut);
}

WriteEnd TerminalMode::Write(std::string_view& bytes, int wakeFd,
                             std::optional<std::chrono::milliseconds> patience) {
  cutTail_.clear();
  if (!owed_.empty()) {
    std::string_view owed = owed_;
    const WriteEnd end = WriteTerminal(outputFd_, owed, wakeFd, patience);
    owed_.erase(0, owed_.size() - owed.size());
    if (end != WriteEnd::Written) return end;
  }
  const std::string_view all = bytes;
  const WriteEnd end = WriteTerminal(outputFd_, bytes, wakeFd, patience);
  if (!bytes.empty()) cutTail_ = RestOfUnit(all, all.size() - bytes.size());
  return end;
}

void TerminalMode::GiveUp() {
  owed_ += cutTail_;
  cutTail_.clear();
}

void TerminalMode::WriteOrGiveUp(std::string_view bytes) {
  if (Write(bytes, -1, endPatience) != WriteEnd::Written) GiveUp();
}

TerminalMode::TerminalMode(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  if (tcgetattr(inputFd_, &saved_) != 0) {
    throw std::system_error(errno, std::generic_category(), "terminal mode");
  }
  raw_ = RawFrom(saved_);
  outputFlags_ = fcntl(outputFd_, F_GETFL);
  Enter();
}

TerminalMode::~TerminalMode() {
  Leave(farewell_, TypedAhead::Dropped);
}

void TerminalMode::Suspend() {
  // Keys typed in the instant of the stop are left in the terminal rather than lost.
  Leave({}, TypedAhead::Kept);
}

void TerminalMode::Resume() {
  // What was typed since the shell gave the terminal back is for the editor.
  if (!entered_) {
    Enter(TypedAhead::Kept);
    return;
  }
  // Still entered (stopped without a Suspend, or continued once more): whoever ran meanwhile may
  // have changed the mode, so set it again, keeping keys already typed for the editor. The
  // alternate screen is not entered twice, since some terminals then save the cursor over the one
  // the main screen gets back at the end.
  SetMode(inputFd_, raw_, TypedAhead::Kept);
  if (outputFlags_ >= 0) fcntl(outputFd_, F_SETFL, outputFlags_ | O_NONBLOCK);
}

void TerminalMode::Enter(TypedAhead typed) {
  SetMode(inputFd_, raw_, typed);
  // Often the very description the shell reads from, so it gets its own flags back at each end.
  if (outputFlags_ >= 0) fcntl(outputFd_, F_SETFL, outputFlags_ | O_NONBLOCK);
  WriteOrGiveUp(enterBytes);
  ArmFatalRestore(inputFd_, saved_, outputFd_, outputFlags_ < 0 ? 0 : outputFlags_, restoreBytes);
  entered_ = true;
}

void TerminalMode::Leave(std::string_view farewell, TypedAhead typed) {
  if (!entered_) return;
  DisarmFatalRestore();
  WriteOrGiveUp(restoreBytes);
  SetMode(inputFd_, saved_, typed);
  // After the mode, so that its line ends are the user's.
  if (!farewell.empty()) WriteOrGiveUp(farewell);
  if (outputFlags_ >= 0) fcntl(outputFd_, F_SETFL, outputFlags_);
  entered_ = false;
}
