// Runs the real program in a pseudo-terminal of its own and reads the screen back.
#include "pty_session.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

// Starts a program on a pseudo-terminal, keeps the master side, and feeds its output through a
// libvterm emulator so that text, colours, cursor and modes can be queried as they would appear to
// a user. Pump reads that output, extends the transcript and drives the emulator, so the screen
// shows nothing newer than the last pump. Send and the ordinary waits pump as they go, while the
// Unread waits leave output in the terminal. Reap records the exit, which the waits and the
// destructor check. Callers count rows and columns from 1, libvterm from 0.
extern char** environ;

namespace {

// The unprivileged user, as on Debian.
constexpr uid_t nobodyId = 65534;

// Reads errno when called, so nothing that may change errno can come between the failing call and
// this one.
[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto& props = *static_cast<TerminalProps*>(user);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN:
      props.alternateScreen = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORVISIBLE:
      props.cursorVisible = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      props.cursorShape = value->number;
      break;
    default:
      break;
  }
  // Nonzero tells libvterm that the property was handled.
  return 1;
}

void OnTerminalOutput(const char* bytes, std::size_t length, void* user) {
  // Answers to queries go back to the program, as a terminal's would.
  const int master = *static_cast<int*>(user);
  while (length > 0) {
    const ssize_t count = write(master, bytes, length);
    // An error, EAGAIN from the non-blocking master included, drops the rest of the answer. This
    // runs inside vterm_input_write, under Pump, where waiting would keep further output from
    // being read.
    if (count <= 0) return;
    bytes += count;
    length -= static_cast<std::size_t>(count);
  }
}

// Without sb_pushline, lines that scroll off the top are not kept here; only the transcript still
// has their bytes.
const VTermScreenCallbacks screenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = OnTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

std::vector<std::string> ChildEnvironment(const SessionOptions& options) {
  std::vector<std::pair<std::string, std::optional<std::string>>> changes = {
      {"TERM", "xterm-256color"},
      {"COLORTERM", "truecolor"},
      // A UTF-8 locale, as the terminal is: another one has the editor say so.
      {"LANG", "C.UTF-8"},
      {"LC_ALL", std::nullopt},
      {"LC_CTYPE", std::nullopt},
      {"STY", std::nullopt},
      {"TMUX", std::nullopt}};
  // Appended after the defaults and applied in order, so a test can override TERM or, with
  // nullopt, remove it.
  changes.insert(changes.end(), options.environment.begin(), options.environment.end());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    environment.emplace_back(*entry);
  for (const auto& [name, value] : changes) {
    // Removing the old entry first leaves one per name. The '=' must follow the name directly: for
    // TERM, "TERMINFO=x" has 'I' at index 4 and stays.
    std::erase_if(environment, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    if (value) environment.push_back(name + "=" + *value);
  }
  return environment;
}

// Sends the code point out in one to four bytes, six bits in each continuation byte. U+20AC takes
// the third branch: 0xE0|0x2, 0x80|0x02, 0x80|0x2C, giving E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Stands where a shell would: the program runs in a process group of its own in the foreground,
// whose parent in another group of the session keeps it from being orphaned, so that stop
// signals stop it. Ends as the program ended.
[[noreturn]] void RunAsShell(char* const argv[], char* const envp[], int reportFd) {
  const pid_t program = fork();
  if (program < 0) _exit(126);
  if (program == 0) {
    // Parent and child both call setpgid, so the group exists whichever runs first: before
    // tcsetpgrp here, and before the pid is reported there.
    setpgid(0, 0);
    // tcsetpgrp from a background group raises SIGTTOU, which would stop the child here. The
    // default is put back because an ignored signal stays ignored across execve.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  setpgid(program, program);
  [[maybe_unused]] const ssize_t reported = write(reportFd, &program, sizeof program);
  close(reportFd);
  int status = 0;
  // Without WUNTRACED this returns only when the program ends, so a stopped program does not end
  // the session.
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  // Dying of the same signal lets the wait status in Reap show it, as if the program were the
  // direct child. The exit below is reached only if raise did not end the process; signal 15 would
  // give 143.
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(128 + WTERMSIG(status));
}

}  // namespace

// Uses the local time zone of the test process. Ten characters and the terminator fit the buffer.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

PtySession::PtySession(const std::string& program, SessionOptions options) {
  if (options.directory.empty()) {
    ownDirectory_.emplace("e2e");
    directory_ = ownDirectory_->Path();
  } else {
    directory_ = options.directory;
  }

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Fail("openpty");
  // If the program held a copy of the master, the close in Hangup would not be the last one and no
  // hangup would follow.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (options.adjustMode) {
    termios mode{};
    tcgetattr(slave_, &mode);
    options.adjustMode(mode);
    tcsetattr(slave_, TCSANOW, &mode);
  }
  // Taken after adjustMode, so the baseline for later comparison with Mode includes the test's own
  // changes.
  tcgetattr(slave_, &modeBefore_);

  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 1);
  // Passes the address of master_, not its value, so the callback sees the -1 that Hangup stores.
  vterm_output_set_callback(vterm_, OnTerminalOutput, &master_);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, options.alternateScreen ? 1 : 0);
  vterm_screen_set_callbacks(screen_, &screenCallbacks, &props_);
  // The reset comes after the callbacks are set, so that the initial cursor properties it
  // announces reach props_.
  vterm_screen_reset(screen_, 1);

  const std::vector<std::string> environment = ChildEnvironment(options);
  // These pointers refer into the strings of environment, which must stay unchanged until the
  // child has called execve.
  std::vector<char*> envp;
  for (const std::string& entry : environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int report[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the program, while RunAsShell, which never calls
  // execve itself, can still write to its end.
  if (options.jobControl && pipe2(report, O_CLOEXEC) != 0) Fail("pipe");
  for (const auto& [name, contents] : options.files) {
    std::ofstream file(directory_ + "/" + name, std::ios::binary);
    file << contents;
    if (!file) Fail("file for the program");
  }
  // Only root can change user; for anyone else the option has no effect.
  const bool dropPrivileges = options.unprivileged && geteuid() == 0;
  std::string executable = program;
  if (dropPrivileges) {
    // The directory changes owner too, so that the program can create, rename and delete files in
    // it.
    if (chown(directory_.c_str(), nobodyId, nobodyId) != 0) Fail("chown");
    for (const auto& [name, contents] : options.files) {
      if (chown((directory_ + "/" + name).c_str(), nobodyId, nobodyId) != 0) Fail("chown");
    }
    // The checkout may lie where the other user cannot reach, such as a home or a temporary
    // directory that only its owner may enter: that user runs a copy in a directory it can.
    char pattern[] = "/tmp/quillnote-e2e-program-XXXXXX";
    // mkdtemp creates the directory for its owner alone, so the mode must be widened before the
    // other user can enter.
    if (!mkdtemp(pattern) || chmod(pattern, 0755) != 0) Fail("directory for the program");
    programCopyDirectory_ = pattern;
    executable = programCopyDirectory_ + "/" + std::filesystem::path(program).filename().string();
    std::filesystem::copy_file(program, executable);
    if (chmod(executable.c_str(), 0755) != 0) Fail("copy of the program");
  }
  std::vector<char*> argv = {const_cast<char*>(executable.c_str())};
  for (const std::string& argument : options.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Taken before the fork, so times measured from it include process start.
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    // A fatal signal under test leaves no core file behind.
    const rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // login_tty starts a new session with the slave as controlling terminal and standard streams.
    // Exit status 126 marks failed setup, 125 a failed change of user and 127 a failed execve.
    if (login_tty(slave_) != 0 || chdir(directory_.c_str()) != 0) _exit(126);
    // Nothing of the test's own reaches the program, so a limit on descriptors counts from 3.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Right from 3 on, whatever the test runner left open there; not with job control, whose
    // report pipe may be there.
    for (int held = 3; held < 3 + options.heldDescriptors; ++held) {
      // open takes the lowest free number, which need not be the wanted one. If 3 is taken and
      // open returns 7, dup2 puts /dev/null on 3, without close-on-exec, and 7 is closed.
      const int none = open("/dev/null", O_RDONLY);
      if (none != held) {
        dup2(none, held);
        close(none);
      }
    }
    // Set after the descriptors are opened, so a low limit cannot block them, and before the user
    // changes, while root may still raise a hard limit.
    for (const auto& [resource, value] : options.limits) {
      const rlimit limit{.rlim_cur = value, .rlim_max = value};
      setrlimit(static_cast<__rlimit_resource>(resource), &limit);
    }
    // Ignored signals stay ignored across execve, so the program starts with them that way.
    for (const int ignored : options.ignoredSignals) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(ignored, &ignore, nullptr);
    }
    // Groups go first and the user last: once setuid has succeeded, the process may no longer
    // change its groups.
    if (dropPrivileges &&
        (setgroups(0, nullptr) != 0 || setgid(nobodyId) != 0 || setuid(nobodyId) != 0)) {
      _exit(125);
    }
    if (options.jobControl) RunAsShell(argv.data(), envp.data(), report[1]);
    execve(executable.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  programPid_ = pid_;
  if (options.jobControl) {
    // With this copy closed, a child that dies before reporting makes the read return 0 instead of
    // blocking forever.
    close(report[1]);
    pid_t reported = -1;
    if (read(report[0], &reported, sizeof reported) != sizeof reported) Fail("program start");
    close(report[0]);
    programPid_ = reported;
  }
  // Pump reads until nothing is left and Send pumps when the terminal is full; both need calls
  // that return EAGAIN rather than block.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!exited_) {
    // Killing the shell would not kill the program in its separate group, so each gets its own
    // signal. Skipped after an exit, when the pid may belong to another process.
    if (programPid_ != pid_) kill(programPid_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (vterm_) vterm_free(vterm_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  std::error_code ignored;
  if (!programCopyDirectory_.empty()) std::filesystem::remove_all(programCopyDirectory_, ignored);
}

// Returns once the terminal has taken every byte, which does not mean the program has read them.
// There is no timeout.
void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(master_, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EAGAIN) {
      // The program is not reading; keep its output flowing meanwhile.
      Pump(10ms);
    } else if (!(count < 0 && errno == EINTR)) {
      Fail("write to terminal");
    }
  }
}

void PtySession::Signal(int signalNumber) {
  kill(programPid_, signalNumber);
}

// The kernel sends SIGWINCH to the foreground process group when the size changes. The emulator
// must follow, or the redrawn output would be laid out for another size.
void PtySession::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
  vterm_set_size(vterm_, rows, columns);
}

// Waits at most the given time for the first bytes, then drains what is there. Returns whether
// anything arrived.
bool PtySession::Pump(Clock::duration wait) {
  if (master_ < 0) {
    // After Hangup there is nothing to poll; the short sleep keeps the callers' loops from
    // spinning.
    std::this_thread::sleep_for(std::min<Clock::duration>(wait, 2ms));
    return false;
  }
  pollfd master{.fd = master_, .events = POLLIN, .revents = 0};
  // Rounded up, so that a remainder of 0.4 ms polls for 1 ms instead of becoming 0 and
  // busy-looping.
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  const int ready = poll(&master, 1, static_cast<int>(milliseconds));
  if (ready <= 0) return false;
  bool any = false;
  char buffer[16384];
  for (;;) {
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    any = true;
    lastByte_ = Clock::now();
    bytesReceived_ += static_cast<std::uint64_t>(count);
    transcript_.append(buffer, static_cast<std::size_t>(count));
    vterm_input_write(vterm_, buffer, static_cast<std::size_t>(count));
  }
  return any;
}

// Tests the condition before the time, so it is checked at least once even with a zero timeout.
// Slices of 50 ms let it notice changes that come without output, such as a file appearing.
bool PtySession::WaitFor(const std::function<bool()>& condition, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    const auto left = deadline - Clock::now();
    if (left <= left.zero()) return false;
    Pump(std::min<Clock::duration>(left, 50ms));
  }
}

// Each arrival restarts the quiet span. Returns the same way on silence and on timeout, and may
// overrun the timeout by up to one span.
void PtySession::WaitQuiet(Clock::duration quiet, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && Pump(quiet)) {
  }
}

bool PtySession::WaitForExit(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!exited_) {
    Reap(false);
    if (exited_) break;
    if (Clock::now() >= deadline) return false;
    // Reading while waiting lets a program blocked on a full terminal go on and exit.
    Pump(20ms);
  }
  // The parent holds the terminal open, so what the program wrote last is still there to read.
  while (Pump(0ms)) {
  }
  return true;
}

// Never pumps, so the program faces a terminal that nobody reads. The condition cannot rely on the
// screen or transcript changing.
bool PtySession::WaitUnread(const std::function<bool()>& condition, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
}

bool PtySession::WaitForExitUnread(Clock::duration timeout) {
  return WaitUnread(
      [&] {
        Reap(false);
        return exited_;
      },
      timeout);
}

bool PtySession::OutputFull() const {
  pollfd slave{.fd = slave_, .events = POLLOUT, .revents = 0};
  // Asks from the program's side: no readiness for writing means that a write would have to wait.
  return poll(&slave, 1, 0) == 0;
}

// Closing the master hangs up the terminal, as when its window is closed. The -1 keeps Pump and
// the destructor off a descriptor number that may be reused.
void PtySession::Hangup() {
  close(master_);
  master_ = -1;
}

void PtySession::Reap(bool block) {
  // With job control the usage is that of the shell, which includes the program it waited for.
  const pid_t reaped = wait4(pid_, &waitStatus_, block ? 0 : WNOHANG, &usage_);
  if (reaped == pid_) exited_ = true;
}

std::string PtySession::Row(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{.row = row - 1, .col = column}, &cell);
    // An empty cell becomes a space, so gaps and the blank end of the row are kept rather than
    // trimmed.
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // A cell can hold a base character with combining marks; the list ends at a zero or when the
    // array is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      AppendUtf8(text, cell.chars[i]);
  }
  return text;
}

std::vector<std::string> PtySession::Screen() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::vector<std::string> screen;
  for (int row = 1; row <= rows; ++row)
    screen.push_back(Row(row));
  return screen;
}

namespace {

std::uint32_t CellColour(VTermScreen* screen, int row, int column, bool background) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{.row = row - 1, .col = column - 1}, &cell);
  // Copied because the conversion works in place. Palette colours become RGB too, and red 255,
  // green 128, blue 0 gives 0xFF8000. The reverse attribute is not applied.
  VTermColor colour = background ? cell.bg : cell.fg;
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return static_cast<std::uint32_t>(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

std::optional<int> CellIndex(VTermScreen* screen, int row, int column, bool background) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{.row = row - 1, .col = column - 1}, &cell);
  const VTermColor& colour = background ? cell.bg : cell.fg;
  // A colour stored as direct RGB has no palette number, even if it looks the same as a palette
  // entry.
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return std::nullopt;
  return colour.indexed.idx;
}

}  // namespace

std::optional<int> PtySession::ForegroundIndex(int row, int column) const {
  return CellIndex(screen_, row, column, false);
}

std::optional<int> PtySession::BackgroundIndex(int row, int column) const {
  return CellIndex(screen_, row, column, true);
}

std::uint32_t PtySession::Foreground(int row, int column) const {
  return CellColour(screen_, row, column, false);
}

std::uint32_t PtySession::Background(int row, int column) const {
  return CellColour(screen_, row, column, true);
}

bool PtySession::Reversed(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{.row = row - 1, .col = column - 1}, &cell);
  return cell.attrs.reverse != 0;
}

std::pair<int, int> PtySession::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.row + 1, position.col + 1};
}

termios PtySession::Mode() const {
  termios mode{};
  // Read through the slave kept open here, so it also works after the program has exited.
  if (tcgetattr(slave_, &mode) != 0) Fail("tcgetattr");
  return mode;
}

std::optional<std::string> PtySession::FileBytes(const std::string& name) const {
  std::ifstream file(directory_ + "/" + name, std::ios::binary);
  // Only a file that cannot be opened gives nullopt; an empty one gives an empty string.
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
