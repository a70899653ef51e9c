// Print jobs spooled through `lp`: one job per Finish, its bytes on lp's standard input.
// SIGPIPE must be ignored (SignalWatch does so), or a spooler that quits would end the editor.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

class LpPrinter : public Printer {
 public:
  // `command` is looked up on PATH when a job starts.
  explicit LpPrinter(std::string command = "lp") : command_(std::move(command)) {}
  LpPrinter(const LpPrinter&) = delete;
  LpPrinter& operator=(const LpPrinter&) = delete;
  // A job still open is handed to the spooler as it stands.
  ~LpPrinter() override;

  // Starts the spooler with the first byte of a job. Raises DeviceUnavailable when there is no
  // spooler, DeviceIoError when it stops taking bytes. Bytes are passed on in blocks, so a
  // stopped spooler may show only on a later Send or at Finish.
  void Send(std::string_view bytes) override;
  // Raises DeviceIoError when the spooler failed.
  void Finish() override;
  void Abandon() noexcept override;

  // However long a job, this is all the memory it holds at once.
  static constexpr std::size_t bufferSize = 64 * 1024;

 private:
  void Start();
  // Writes out the buffer; false when the spooler stopped reading.
  bool Flush();
  // Closes the job's input and waits for the spooler; true when it succeeded.
  bool EndJob();

  std::string command_;
  std::string buffer_;
  pid_t spooler_ = -1;
  int input_ = -1;
};
