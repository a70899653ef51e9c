// Print jobs spooled through `lp`: one job per Finish, its bytes on lp's standard input, read by
// the print system as plain text in UTF-8.
// SIGPIPE must be ignored (SignalWatch does so), or a spooler that quits would end the editor.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "posix/system/file_descriptor.hpp"

class LpPrinter : public Printer {
 public:
  // `command` is looked up on PATH when a job starts. A spooler that takes no byte, or does not
  // end once its job is complete, for `patience` is given up as a printer that is not ready.
  explicit LpPrinter(std::string command = "lp",
                     std::chrono::milliseconds patience = std::chrono::seconds(30))
      : command_(std::move(command)), patience_(patience) {}
  LpPrinter(const LpPrinter&) = delete;
  LpPrinter& operator=(const LpPrinter&) = delete;
  // A job still open is handed to the spooler as it stands.
  ~LpPrinter() override;

  void Begin(const PrintJobSettings& settings) override { settings_ = settings; }
  // Starts the spooler with the first byte of a job. Raises DeviceUnavailable when there is no
  // spooler, DeviceIoError when it stops taking bytes, DeviceTimeout when it keeps them waiting.
  // Bytes are passed on in blocks, so a stopped spooler may show only on a later Send or at
  // Finish.
  void Send(std::string_view bytes) override;
  // Raises DeviceIoError when the spooler failed, DeviceTimeout when it did not end in time. Each
  // raised error's reason is the first line the spooler wrote to its standard error, or else
  // what went wrong in words.
  void Finish() override;
  void Abandon() noexcept override;

  // However long a job, this is all the memory it holds at once.
  static constexpr std::size_t bufferSize = 64 * 1024;
  // Of what the spooler writes to its standard error, at most this much is read.
  static constexpr std::size_t complaintLimit = 4096;
  // The longest reason given, in bytes.
  static constexpr std::size_t reasonLimit = 160;

  // How a spooler's end went: whether it ended in time, and its wait status.
  struct SpoolerEnd {
    bool ended = true;
    int status = 0;
  };

 private:
  enum class Outcome { Done, Failed, TimedOut };
  // What a job came to, and why, in words, when it failed.
  struct Ending {
    Outcome outcome = Outcome::Done;
    std::string reason;
  };

  void Start();
  // Writes out the buffer.
  Outcome Flush();
  // How long the end of a job waits for the spooler.
  enum class Wait {
    // Its patience.
    Patiently,
    // Not at all: it already let its patience run out.
    NoLonger,
  };
  // Closes the job's input and waits for the spooler, which is stopped when it takes too long.
  SpoolerEnd StopSpooler(Wait wait) noexcept;
  // The same, and what the job came to in words; `sent` is how the bytes went.
  Ending EndJob(Wait wait, Outcome sent);
  [[noreturn]] static void RaiseFor(const Ending& ending);
  // The first line of the spooler's complaint, read once it has ended.
  std::string FirstComplaint();
  std::string PatienceText() const;

  std::string command_;
  std::chrono::milliseconds patience_;
  PrintJobSettings settings_;
  std::string buffer_;
  pid_t spooler_ = -1;
  FileDescriptor input_;
  // The read end of the spooler's standard error.
  FileDescriptor complaints_;
};
