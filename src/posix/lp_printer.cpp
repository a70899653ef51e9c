// Print jobs spooled through `lp`: one job per Finish, its bytes on lp's standard input.
#include "posix/lp_printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "posix/errno_codes.hpp"

extern char** environ;

namespace {

// Spawn settings that are released on every way out.
struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

LpPrinter::~LpPrinter() {
  Abandon();
}

void LpPrinter::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (spooler_ < 0) Start();
  while (!bytes.empty()) {
    const std::size_t room = bufferSize - buffer_.size();
    const std::size_t taken = bytes.size() < room ? bytes.size() : room;
    buffer_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (buffer_.size() < bufferSize) return;
    if (!Flush()) {
      // The spooler stopped reading (EPIPE, as SIGPIPE is ignored): this job is lost.
      EndJob();
      Raise(ErrorCode::DeviceIoError);
    }
  }
}

void LpPrinter::Finish() {
  if (spooler_ < 0) return;
  const bool sent = Flush();
  if (!EndJob() || !sent) Raise(ErrorCode::DeviceIoError);
}

void LpPrinter::Abandon() noexcept {
  if (spooler_ < 0) return;
  Flush();
  EndJob();
}

bool LpPrinter::Flush() {
  std::string_view bytes = buffer_;
  while (!bytes.empty()) {
    const ssize_t count = write(input_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      buffer_.clear();
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  buffer_.clear();
  return true;
}

void LpPrinter::Start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Raise(ErrorCodeForErrno(errno, {.device = true}));
  SpawnSettings settings;
  // The job on standard input; the request id lp reports, and its complaints, must not reach
  // the editor's screen.
  posix_spawn_file_actions_adddup2(&settings.actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&settings.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&settings.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The spooler gets SIGPIPE and the rest as a fresh program would, not as the editor set them.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTSTP}) {
    sigaddset(&defaults, signalNumber);
  }
  posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
  posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGDEF);

  char* arguments[] = {command_.data(), nullptr};
  pid_t child = -1;
  const int failure = posix_spawnp(&child, command_.c_str(), &settings.actions,
                                   &settings.attributes, arguments, environ);
  close(fds[0]);
  if (failure != 0) {
    close(fds[1]);
    // Not on PATH, or there but not runnable: either way there is no printer.
    if (failure == ENOENT || failure == EACCES || failure == ENOEXEC) {
      Raise(ErrorCode::DeviceUnavailable);
    }
    Raise(ErrorCodeForErrno(failure, {.device = true}));
  }
  spooler_ = child;
  input_ = fds[1];
  buffer_.reserve(bufferSize);
}

bool LpPrinter::EndJob() {
  buffer_.clear();
  close(input_);
  input_ = -1;
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(spooler_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  spooler_ = -1;
  return waited >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
