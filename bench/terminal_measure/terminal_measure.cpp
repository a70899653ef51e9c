// Measures the program on a real pseudo-terminal: time to the first complete frame, CPU time of
// an idle editor, and the bytes one key sends to the terminal. Run through tools/measure.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace {

const std::string program = QUILLNOTE_BINARY;

bool ShowsNotice(const PtySession& session) {
  return session.Row(25).find("QuillNote") != std::string::npos;
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "terminal_measure: %s\n", what);
    std::exit(1);
  }
}

void Start(PtySession& session) {
  Require(session.WaitFor([&] { return ShowsNotice(session); }), "no first frame");
  session.WaitQuiet(200ms);
}

void Quit(PtySession& session) {
  session.Send("\x1b[24~");
  Require(session.WaitFor([&] { return session.Row(6).find("QUIT") != std::string::npos; }),
          "no quit warning");
  session.Send("y");
  Require(session.WaitForExit(), "did not end");
}

// Nanoseconds the process has run on a CPU, from the scheduler's statistics.
long long CpuNanoseconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  long long running = -1;
  stat >> running;
  return running;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double UserAndSystem(const PtySession& session) {
  return Seconds(session.Usage().ru_utime) + Seconds(session.Usage().ru_stime);
}

void FirstFrame(int runs) {
  std::vector<double> milliseconds;
  std::uint64_t frameBytes = 0;
  for (int run = 0; run < runs; ++run) {
    PtySession session(program);
    Require(session.WaitFor([&] { return ShowsNotice(session); }), "no first frame");
    milliseconds.push_back(
        std::chrono::duration<double, std::milli>(PtySession::Clock::now() - session.StartTime())
            .count());
    session.WaitQuiet(200ms);
    frameBytes = session.BytesReceived();
    Quit(session);
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("start to first complete frame: median %.1f ms, min %.1f ms, max %.1f ms (%d runs)\n",
              milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back(),
              runs);
  std::printf("bytes of the start-up output (first frame included): %llu\n",
              static_cast<unsigned long long>(frameBytes));
}

void Idle(int seconds) {
  // A run that quits at once gives the cost of start and end without the idle time.
  double startAndEnd = 0;
  {
    PtySession session(program);
    Start(session);
    Quit(session);
    startAndEnd = UserAndSystem(session);
  }
  PtySession session(program);
  Start(session);
  const long long before = CpuNanoseconds(session.Pid());
  const std::uint64_t bytesBefore = session.BytesReceived();
  session.WaitFor([] { return false; }, std::chrono::seconds(seconds));
  const long long after = CpuNanoseconds(session.Pid());
  const std::uint64_t idleBytes = session.BytesReceived() - bytesBefore;
  Quit(session);
  std::printf("idle %d s: user+sys of the whole run %.3f ms (a run that quits at once: %.3f ms)\n",
              seconds, UserAndSystem(session) * 1e3, startAndEnd * 1e3);
  if (before >= 0 && after >= 0) {
    std::printf("idle %d s: CPU time during the idle wait alone %.3f ms\n", seconds,
                static_cast<double>(after - before) / 1e6);
  }
  std::printf("idle %d s: bytes written during the idle wait: %llu\n", seconds,
              static_cast<unsigned long long>(idleBytes));
}

void BytesPerKey(int presses) {
  PtySession session(program);
  Start(session);

  const std::uint64_t beforeF5 = session.BytesReceived();
  for (int press = 0; press < presses; ++press) {
    session.Send("\x1b[15~");
    session.WaitQuiet(100ms);
  }
  const std::uint64_t f5 = session.BytesReceived() - beforeF5;

  const std::uint64_t beforeTyping = session.BytesReceived();
  for (int press = 0; press < presses; ++press) {
    session.Send("a");
    const std::string column = "Column: " + std::to_string(press + 2) + " ";
    Require(session.WaitFor([&] { return session.Row(2).find(column) != std::string::npos; }),
            "typed character not shown");
    session.WaitQuiet(100ms);
  }
  const std::uint64_t typed = session.BytesReceived() - beforeTyping;
  Quit(session);
  std::printf("bytes to the terminal for one F5: %.1f (%d presses, %llu in all)\n",
              static_cast<double>(f5) / presses, presses, static_cast<unsigned long long>(f5));
  std::printf("bytes to the terminal for one typed character: %.1f (%d characters, %llu in all)\n",
              static_cast<double>(typed) / presses, presses,
              static_cast<unsigned long long>(typed));
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::printf("program: %s\n", program.c_str());
  FirstFrame(9);
  BytesPerKey(20);
  Idle(idleSeconds);
  return 0;
}
