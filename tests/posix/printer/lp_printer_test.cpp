// Print jobs through stub spoolers put first on PATH.
#include "posix/printer/lp_printer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "support/disk_files.hpp"
#include "support/raised.hpp"
#include "support/temp_directory.hpp"

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary directory of its own, and that directory is the whole PATH, so the
// only lp a printer can find is the script the test wrote there. A test that writes none has no
// spooler at all.
class LpPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_.emplace("lp_printer");
    directory_ = current_->Path();
    // Copied into a string because the pointer getenv returns need not stay valid once setenv
    // changes PATH.
    previousPath_ = std::getenv("PATH");
    // Only the stubs are on PATH; they name the tools they use in full.
    setenv("PATH", directory_.c_str(), 1);
    // With SIGPIPE ignored, a write to a spooler that has already exited fails with EPIPE instead
    // of killing the test program. The old handler is kept for TearDown.
    previousPipe_ = std::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    // The handler and PATH outlive a test, so both are put back, and the directory goes last, when
    // PATH no longer names it.
    std::signal(SIGPIPE, previousPipe_);
    setenv("PATH", previousPath_.c_str(), 1);
    current_.reset();
  }

  // Calling this again replaces the script, which lets one test fail a job and then let the next
  // succeed. The temporary stream closes at the end of its statement, so the script is complete
  // before it is made executable.
  void StubSpooler(const std::string& body) {
    const fs::path script = directory_ / "lp";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  std::optional<CurrentTempDirectory> current_;
  fs::path directory_;
  std::string previousPath_;
  void (*previousPipe_)(int) = nullptr;
};

TEST_F(LpPrinterTest, EachJobReachesTheSpoolerUnchangedWithItsSettings) {
  // $$ is the shell's process id, the same in all three commands, so each job leaves its own job
  // and args files. The id goes into jobs only after cat has seen the end of the input, and printf
  // puts each argument on a line of its own.
  StubSpooler("/bin/cat > job.$$; /bin/echo $$ >> jobs; /usr/bin/printf '%s\\n' \"$@\" > args.$$");
  std::string everyByte;
  for (int code = 0; code < 256; ++code)
    everyByte.push_back(static_cast<char>(code));
  {
    LpPrinter printer;
    printer.Finish();
    EXPECT_FALSE(fs::exists("jobs")) << "a job without bytes starts no spooler";
    printer.Begin({.title = "-my notes é.txt", .copies = 7});
    printer.Send(everyByte);
    printer.Send("\r\n\f");
    printer.Finish();
    printer.Send("second");
    printer.Finish();
  }
  std::ifstream jobs("jobs");
  std::string first, second;
  jobs >> first >> second;
  EXPECT_EQ(Contents("job." + first), everyByte + "\r\n\f");
  EXPECT_EQ(Contents("job." + second), "second");
  const std::string options = "-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\ncollate=true\n";
  // The title is one word whatever it holds; the settings hold until the next Begin.
  EXPECT_EQ(Contents("args." + first), "-t\n-my notes é.txt\n-n\n7\n" + options);
  EXPECT_EQ(Contents("args." + second), "-t\n-my notes é.txt\n-n\n7\n" + options);
}

TEST_F(LpPrinterTest, KeepsTheSpoolersMessagesOffTheScreen) {
  StubSpooler(
      "/bin/echo 'request id is printer-1 (1 file(s))'; /bin/echo oops >&2; /bin/cat >/dev/null");
  const int savedOut = dup(STDOUT_FILENO);
  const int savedErr = dup(STDERR_FILENO);
  const int screen = open("screen", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // dup2 clears close-on-exec on the copies, so a spooler that simply inherited descriptors 1 and
  // 2 would write into this file.
  dup2(screen, STDOUT_FILENO);
  dup2(screen, STDERR_FILENO);
  {
    LpPrinter printer;
    printer.Send("text");
    printer.Finish();
  }
  // Restored before the expectation, so that a failure is reported on the real output and not in
  // the file.
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  close(screen);
  EXPECT_EQ(Contents("screen"), "");
}

TEST_F(LpPrinterTest, NoSpoolerOnPathIsDeviceUnavailable) {
  LpPrinter printer;
  ExpectRaises(ErrorCode::DeviceUnavailable, [&] { printer.Send("text"); });
}

// The stub reads the whole job before it exits with 1, so Send succeeds and the failure can only
// show at Finish.
TEST_F(LpPrinterTest, ASpoolerThatFailsIsDeviceIoError) {
  StubSpooler("/bin/cat >/dev/null; exit 1");
  LpPrinter printer;
  printer.Send("text");
  ExpectRaises(ErrorCode::DeviceIoError, [&] { printer.Finish(); });
  // The failed job is over: the next one starts afresh.
  StubSpooler("/bin/cat > next");
  printer.Send("again");
  printer.Finish();
  EXPECT_EQ(Contents("next"), "again");
}

std::string Times(std::string_view text, int count) {
  std::string all;
  for (int at = 0; at < count; ++at)
    all += text;
  return all;
}

// The reason an error carries, and its code, or nothing when `action` returned.
std::optional<std::pair<ErrorCode, std::string>> Raised(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return std::pair{error.code, error.reason};
  }
  return std::nullopt;
}

TEST_F(LpPrinterTest, AFailureSaysWhyInTheSpoolersWordsOrElseInItsOwn) {
  const std::string longLine = Times("é", 100);
  // The expected reasons fix how the spooler's words are cleaned: blank lines and outer white
  // space go, a control code becomes a space, so a\033[2Jb reads as "a [2Jb", and a line of 100 é
  // is cut to 80.
  const struct {
    const char* name;
    std::string spooler;
    std::string job;
    ErrorCode code;
    std::string reason;
  } cases[] = {
      {"its first line",
       "/bin/cat >/dev/null; /usr/bin/printf '\\n lp: Error - No default "
       "destination.\\r\\nsecond\\n' >&2; exit 1",
       "text", ErrorCode::DeviceIoError, "lp: Error - No default destination."},
      {"without control codes", "/bin/cat >/dev/null; /usr/bin/printf 'a\\033[2Jb\\n' >&2; exit 1",
       "text", ErrorCode::DeviceIoError, "a [2Jb"},
      {"cut short between characters",
       "/bin/cat >/dev/null; /bin/echo '" + longLine + "' >&2; exit 1", "text",
       ErrorCode::DeviceIoError, Times("é", 80)},
      {"silent", "/bin/cat >/dev/null; exit 3", "text", ErrorCode::DeviceIoError,
       "lp ended with status 3"},
      {"killed", "/bin/cat >/dev/null; kill -9 $$", "text", ErrorCode::DeviceIoError,
       "lp ended by signal 9"},
      {"gone early", "exit 0", std::string(4 << 20, 'x'), ErrorCode::DeviceIoError,
       "lp stopped reading the job"},
      {"never reads", "exec /bin/sleep 60", std::string(4 << 20, 'x'), ErrorCode::DeviceTimeout,
       "lp took no more of the job for 100 ms"},
      // A stuck scheduler: lp said nothing, or had begun to say why.
      {"never ends", "/bin/cat >/dev/null; exec /bin/sleep 60", "text", ErrorCode::DeviceTimeout,
       "lp did not end within 100 ms"},
      {"never ends, complaining",
       "/bin/cat >/dev/null; /bin/echo 'lp: waiting' >&2; exec /bin/sleep 60", "text",
       ErrorCode::DeviceTimeout, "lp did not end within 100 ms: lp: waiting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StubSpooler(c.spooler);
    // The 100 ms given here is the figure quoted in the timeout reasons above; change them
    // together.
    LpPrinter printer{"lp", std::chrono::milliseconds(100)};
    // Send and Finish share one action because a 4 MiB job can already fail while it is sent, a
    // short one only when it is finished. If neither raises, the empty result equals no pair and
    // the case fails.
    EXPECT_EQ(Raised([&] {
                printer.Send(c.job);
                printer.Finish();
              }),
              std::pair(c.code, c.reason));
  }
}

TEST_F(LpPrinterTest, ASpoolerThatStopsReadingIsDeviceIoError) {
  // Even an exit status of 0 does not hide that part of the job was never read.
  StubSpooler("exit 0");
  LpPrinter printer;
  // More than any pipe holds, so the write meets the closed end.
  ExpectRaises(ErrorCode::DeviceIoError, [&] { printer.Send(std::string(4 << 20, 'x')); });
}

TEST_F(LpPrinterTest, ASpoolerThatKeepsTheJobWaitingIsADeviceTimeout) {
  struct Case {
    const char* name;
    const char* spooler;
    std::string job;
  };
  // The two waits are separate: the first job fills the pipe and stalls, the second is taken whole
  // but its spooler does not exit.
  const Case cases[] = {
      {"never reads", "exec /bin/sleep 60", std::string(4 << 20, 'x')},
      {"reads but never ends", "/bin/cat >/dev/null; exec /bin/sleep 60", "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StubSpooler(c.spooler);
    LpPrinter printer{"lp", std::chrono::milliseconds(100)};
    ExpectRaises(ErrorCode::DeviceTimeout, [&] {
      printer.Send(c.job);
      printer.Finish();
    });
    // The spooler given up is gone, and the next job starts afresh.
    StubSpooler("/bin/cat > next");
    printer.Send("again");
    printer.Finish();
    EXPECT_EQ(Contents("next"), "again");
  }
}

TEST_F(LpPrinterTest, ALongJobFlowsToTheSpoolerWhileItIsSent) {
  StubSpooler("/bin/cat > job");
  LpPrinter printer;
  const std::string line(98, 'x');
  std::string sent;
  while (sent.size() < 4 * LpPrinter::bufferSize) {
    printer.Send(line + "\r\n");
    sent += line + "\r\n";
  }
  // Past what the buffer and the pipe hold together, the spooler must have taken bytes already.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The stub runs as a separate process, so its file is polled, for ten seconds at most. exists
  // comes first because file_size throws for a missing file.
  while (!(fs::exists("job") && fs::file_size("job") >= 2 * LpPrinter::bufferSize) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Checked before Finish, since afterwards the whole job would be there even if nothing had
  // flowed earlier.
  EXPECT_GE(fs::file_size("job"), 2 * LpPrinter::bufferSize);
  printer.Finish();
  EXPECT_EQ(Contents("job"), sent);
}

TEST_F(LpPrinterTest, AnAbandonedJobIsHandedOverAsFarAsItGot) {
  StubSpooler("/bin/cat > job.$$; /bin/echo $$ >> jobs");
  LpPrinter printer;
  printer.Send("cut short");
  // Abandoning ends the job but does not discard it: the bytes sent so far still reach the
  // spooler, and the next Send starts a second job.
  printer.Abandon();
  printer.Send("next");
  printer.Finish();
  std::ifstream jobs("jobs");
  std::string first, second;
  jobs >> first >> second;
  EXPECT_EQ(Contents("job." + first), "cut short");
  EXPECT_EQ(Contents("job." + second), "next");
}

}  // namespace
