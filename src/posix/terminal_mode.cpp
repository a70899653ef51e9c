// Raw mode and the alternate screen for as long as the program runs, and exactly the terminal
// the user had afterwards.
#include "posix/terminal_mode.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "posix/signals.hpp"

namespace {

constexpr std::string_view enterBytes =
    "\x1b[?1049h"  // alternate screen, saving the cursor
    "\x1b[?25l";   // hide the cursor until the console shows it

const std::string restoreBytes =
    "\x1b[?2026l"   // end a synchronized update a fault may have cut short
    "\x1b[0m"       // default colours and attributes
    "\x1b[0 q"      // the terminal's own cursor style
    "\x1b[?25h"     // cursor visible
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

// TCSAFLUSH drops what was typed for the mode being left; TCSADRAIN keeps it.
void SetMode(int fd, const termios& mode, int when = TCSAFLUSH) {
  while (tcsetattr(fd, when, &mode) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool CanEnterRawMode(int fd) {
  termios mode{};
  return isatty(fd) && tcgetattr(fd, &mode) == 0;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{.fd = fd, .events = POLLOUT, .revents = 0};
      poll(&out, 1, -1);
      continue;
    }
    // The terminal went away; there is nobody left to show anything to.
    return;
  }
}

const std::string& TerminalMode::RestoreBytes() {
  return restoreBytes;
}

TerminalMode::TerminalMode(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  if (tcgetattr(inputFd_, &saved_) != 0) {
    throw std::system_error(errno, std::generic_category(), "terminal mode");
  }
  raw_ = RawFrom(saved_);
  Enter();
}

TerminalMode::~TerminalMode() {
  Leave();
}

void TerminalMode::Suspend() {
  Leave();
}

void TerminalMode::Resume() {
  if (!entered_) {
    Enter();
    return;
  }
  // Still entered (stopped without a Suspend, or continued once more): whoever ran meanwhile may
  // have changed the mode, so set it again, keeping keys already typed for the editor. The
  // alternate screen is not entered twice, since some terminals then save the cursor over the one
  // the main screen gets back at the end.
  SetMode(inputFd_, raw_, TCSADRAIN);
}

void TerminalMode::Enter() {
  SetMode(inputFd_, raw_);
  WriteAll(outputFd_, enterBytes);
  ArmFatalRestore(inputFd_, saved_, outputFd_, restoreBytes);
  entered_ = true;
}

void TerminalMode::Leave() {
  if (!entered_) return;
  DisarmFatalRestore();
  WriteAll(outputFd_, restoreBytes);
  SetMode(inputFd_, saved_);
  entered_ = false;
}
