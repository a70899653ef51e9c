// Print jobs spooled through `lp`: one job per Finish, its bytes on lp's standard input.
// SIGPIPE must be ignored (SignalWatch does so), or a spooler that quits would end the editor.
#pragma once

#include <sys/types.h>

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

  // Raises DeviceUnavailable when there is no spooler, DeviceIoError when it stops taking bytes.
  void Send(std::string_view bytes) override;
  // Raises DeviceIoError when the spooler failed.
  void Finish() override;

 private:
  void Start();
  // Closes the job's input and waits for the spooler; true when it succeeded.
  bool EndJob();

  std::string command_;
  pid_t spooler_ = -1;
  int input_ = -1;
};
