// Sleeping on a real pseudo-terminal: keys typed meanwhile stay queued, and signals and a hang-up
// are still answered.
#include "posix/terminal/posix_terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "support/screen_text.hpp"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// How a full repaint clears the window; the restore at the end clears the alternate screen too.
constexpr std::string_view repaint = "\x1b[0m\x1b[2J";

// Long enough for any machine to pass bytes through a pseudo-terminal; only a fault waits it out.
constexpr auto deadline = 5s;

// A pseudo-terminal whose far side is read into `output` as the program writes to it.
class SleepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0) return;
        const std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(count));
        written_.notify_all();
      }
    });
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }

  std::string Output() {
    const std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits, a few seconds at the most, until what the program wrote is `done`; says whether it
  // is.
  bool AwaitOutput(const std::function<bool(const std::string&)>& done) {
    std::unique_lock lock(mutex_);
    return written_.wait_for(lock, deadline, [&] { return done(output_); });
  }
  bool AwaitOutputHolding(std::string_view part, int times = 1) {
    return AwaitOutput([&](const std::string& output) { return Count(output, part) >= times; });
  }
  // Types `keys` on the far side and waits, a few seconds at the most, until the program's side
  // can read them all.
  void Type(std::string_view keys) {
    int before = 0;
    ASSERT_EQ(ioctl(slave_, FIONREAD, &before), 0);
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    const auto end = SteadyClock::now() + deadline;
    for (int waiting = before; static_cast<std::size_t>(waiting - before) < keys.size();) {
      ASSERT_LT(SteadyClock::now(), end) << "the keys did not come through";
      std::this_thread::sleep_for(1ms);
      ASSERT_EQ(ioctl(slave_, FIONREAD, &waiting), 0);
    }
  }
  // Runs `action` from another thread once the program has shown its console, while it sleeps.
  void OnceShown(std::function<void()> action) {
    helper_ = std::thread([this, action = std::move(action)] {
      EXPECT_TRUE(AwaitOutputHolding(repaint)) << "the console was never shown";
      action();
    });
  }
  void JoinHelper() {
    if (helper_.joinable()) helper_.join();
  }

  int master_ = -1;
  int slave_ = -1;
  Console console_;

 private:
  std::thread reader_;
  std::thread helper_;
  std::mutex mutex_;
  std::condition_variable written_;
  std::string output_;
};

TEST_F(SleepTest, KeysTypedMeanwhileWaitTillTheDeadlineWithoutSpinning) {
  SignalWatch signals;
  {
    TerminalMode mode{slave_, slave_};
    PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
    Type("x\x1b[A");
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = SteadyClock::now();
    terminal.Sleep(console_, 0.3);
    EXPECT_GE(SecondsSince(start), 0.3);
    EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.1) << "the sleep spun";
    EXPECT_EQ(terminal.ReadKey(), "x");
    EXPECT_EQ(terminal.ReadKey(), ExtendedKey(scanUp));
    EXPECT_EQ(terminal.ReadKey(), "");
  }
  EXPECT_EQ(Count(Output(), repaint), 1) << "the console was shown once";
}

TEST_F(SleepTest, AResizeRepaintsAndTheSleepGoesOn) {
  SignalWatch signals;
  TerminalMode mode{slave_, slave_};
  PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
  OnceShown([this] {
    winsize size{.ws_row = 30, .ws_col = 100, .ws_xpixel = 0, .ws_ypixel = 0};
    ioctl(master_, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
  });
  const auto start = SteadyClock::now();
  terminal.Sleep(console_, 0.3);
  EXPECT_GE(SecondsSince(start), 0.3);
  JoinHelper();
  AwaitOutputHolding(repaint, 2);
  EXPECT_EQ(Count(Output(), repaint), 2) << "shown at the start and again after the resize";
}

TEST_F(SleepTest, KeysTypedIntoATooSmallWindowAreDroppedWithABell) {
  SignalWatch signals;
  TerminalMode mode{slave_, slave_};
  PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
  const auto resize = [this](unsigned short rows, unsigned short columns) {
    winsize size{.ws_row = rows, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
    ioctl(master_, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
  };
  resize(20, 60);
  Type("ab\x1b[24~y");
  EXPECT_EQ(terminal.ReadKey(), "");
  EXPECT_FALSE(terminal.KeyWaiting());
  // Typed while small, read only once the window has grown.
  Type("cd");
  resize(25, 80);
  EXPECT_EQ(terminal.ReadKey(), "");
  Type("e");
  EXPECT_EQ(terminal.ReadKey(), "e");
  EXPECT_EQ(terminal.ReadKey(), "");
  AwaitOutputHolding("\a", 2);
  EXPECT_EQ(Count(Output(), "\a"), 2) << "a bell for each drop";
}

// A character that code page 437 has no code for is no key: the terminal's bell says it was not
// taken, and the keys around it come through.
TEST_F(SleepTest, ACharacterOutsideCodePage437RingsTheBell) {
  SignalWatch signals;
  TerminalMode mode{slave_, slave_};
  PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
  const std::string typed = "\xc3\xa9\xe2\x82\xac\xe2\x80\x9cx";  // é € “ x
  Type(typed);
  EXPECT_EQ(terminal.ReadKey(), CharacterKey('\x82'));
  EXPECT_EQ(terminal.ReadKey(), "x");
  EXPECT_EQ(terminal.ReadKey(), "");
  AwaitOutputHolding("\a", 2);
  EXPECT_EQ(Count(Output(), "\a"), 2) << "one bell for each";
}

// The one way out of a window that cannot grow: Ctrl+C typed while it is too small, read at once or
// once it has grown, ends the program as SIGINT does. At full size it is a key like any other.
TEST_F(SleepTest, CtrlCTypedIntoATooSmallWindowEndsAsSigintDoes) {
  const auto resize = [this](unsigned short rows, unsigned short columns) {
    winsize size{.ws_row = rows, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
    ioctl(master_, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
  };
  SignalWatch signals;
  {
    TerminalMode mode{slave_, slave_};
    PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
    Type("\x03");
    EXPECT_EQ(terminal.ReadKey(), ControlKey('C'));
    EXPECT_EQ(terminal.EndSignal(), 0);
  }
  for (const bool grown : {false, true}) {
    SCOPED_TRACE(grown ? "read once the window has grown" : "read while it is small");
    TerminalMode mode{slave_, slave_};
    PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
    resize(23, 80);
    Type("a");
    EXPECT_EQ(terminal.ReadKey(), "");
    Type(
        "b\x03"
        "c");
    if (grown) resize(25, 80);
    EXPECT_THROW(terminal.ReadKey(), ProgramEnd);
    EXPECT_EQ(terminal.EndSignal(), SIGINT);
    resize(25, 80);
    signals.TakeEvents();
  }
}

// The message says the size needed and the size found, and how to go on, in lines that fit the
// width.
TEST_F(SleepTest, ATooSmallWindowSaysHowToGoOnOrEnd) {
  struct Case {
    unsigned short rows;
    unsigned short columns;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {23,
       80,
       {"\x1b[12;2HPlease make the window at least 80 x 24 (it is 80 x 23) or press Ctrl+C to "
        "end"}},
      {20,
       50,
       {"\x1b[10;3HPlease make the window at least 80 x 24 (it is",
        "\x1b[11;10H50 x 20) or press Ctrl+C to end"}},
      {1, 30, {"\x1b[1;3HPlease make the window at"}},
      {10,
       10,
       {"\x1b[1;3HPlease", "\x1b[2;2Hmake the", "\x1b[3;1Hwindow at", "\x1b[4;3Hleast",
        "\x1b[5;2H80 x 24", "\x1b[6;3H(it is", "\x1b[7;2H10 x 10)", "\x1b[8;2Hor press",
        "\x1b[9;1HCtrl+C to", "\x1b[10;4Hend"}},
  };
  SignalWatch signals;
  TerminalMode mode{slave_, slave_};
  PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    winsize size{.ws_row = c.rows, .ws_col = c.columns, .ws_xpixel = 0, .ws_ypixel = 0};
    ioctl(master_, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
    const std::size_t before = Output().size();
    terminal.Sleep(console_, 0.05);
    std::string expected;
    for (const std::string& line : c.shown)
      expected += line;
    AwaitOutput([&](const std::string& output) {
      return output.find(expected, before) != std::string::npos;
    });
    const std::string shown = Output().substr(before);
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
  }
}

TEST_F(SleepTest, AnEndSignalEndsTheSleep) {
  SignalWatch signals;
  TerminalMode mode{slave_, slave_};
  PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
  OnceShown([] { kill(getpid(), SIGTERM); });
  const auto start = SteadyClock::now();
  EXPECT_THROW(terminal.Sleep(console_, 20), ProgramEnd);
  EXPECT_LT(SecondsSince(start), 10);
  JoinHelper();
}

// A key read right after a look that found none may skip the terminal, and a wait may skip the
// wake descriptor when no signal came: neither loses a key or a signal, nor keeps the wait
// from sleeping.
TEST_F(SleepTest, AKeyOrSignalAfterAnEmptyLookIsTakenAtTheNextWait) {
  SignalWatch signals;
  TerminalMode mode{slave_, slave_};
  PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
  EXPECT_FALSE(terminal.KeyWaiting());
  Type("a");
  const std::string early = terminal.ReadKey();
  if (early.empty()) {
    terminal.Wait(console_, 5.0);
    EXPECT_EQ(terminal.ReadKey(), "a");
  } else {
    EXPECT_EQ(early, "a");
  }
  // Nothing left: the wait sleeps until its time is up.
  const double cpuBefore = ThreadCpuSeconds();
  auto start = SteadyClock::now();
  terminal.Wait(console_, 0.2);
  EXPECT_GE(SecondsSince(start), 0.19);
  EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.05);
  // A signal between two waits wakes the next one, and that one ends the editor.
  kill(getpid(), SIGTERM);
  start = SteadyClock::now();
  EXPECT_THROW(
      {
        for (int wait = 0; wait < 3; ++wait)
          terminal.Wait(console_, 5.0);
      },
      ProgramEnd);
  EXPECT_LT(SecondsSince(start), 4);
}

TEST(Sleep, AHangUpEndsTheSleep) {
  int master = -1;
  int slave = -1;
  winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  {
    SignalWatch signals;
    TerminalMode mode{slave, slave};
    PosixTerminal terminal{mode, signals, ColourDepth::TrueColour};
    Console console;
    // Hung up once the sleep has shown the console.
    std::thread hangUp([master] {
      std::string shown;
      pollfd output{.fd = master, .events = POLLIN, .revents = 0};
      while (Count(shown, repaint) == 0 && poll(&output, 1, 5000) == 1) {
        char buffer[4096];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(count));
      }
      EXPECT_EQ(Count(shown, repaint), 1) << "the console was never shown";
      close(master);
    });
    const auto start = SteadyClock::now();
    EXPECT_THROW(terminal.Sleep(console, 20), ProgramEnd);
    EXPECT_LT(SecondsSince(start), 10);
    hangUp.join();
  }
  close(slave);
}

}  // namespace
