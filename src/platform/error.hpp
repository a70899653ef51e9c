// Error codes and the one way of raising them; every failure the user can cause travels as an
// Error.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

enum class ErrorCode : std::int16_t {
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  BadRecordLength = 59,
  DiskFull = 61,
  BadRecordNumber = 63,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

std::ostream& operator<<(std::ostream& out, ErrorCode code);

struct Error {
  ErrorCode code;
  // What failed, for the words an end leaves: "writing notes.txt"; empty when nothing said.
  std::string doing{};
  // What the host said of the failure in its own words (UTF-8), for the user to read beside the
  // code: "lp: Error - No default destination."; empty when it said nothing.
  std::string reason{};
};

[[noreturn]] void Raise(ErrorCode code);
[[noreturn]] void Raise(ErrorCode code, std::string reason);

// Runs `step`; an error it raises that does not say yet what failed says `doing` followed by
// `name`, so that the innermost step that knows tells it. Nothing is built unless it fails.
template <typename Step>
decltype(auto) Concerning(std::string_view doing, std::string_view name, Step&& step) {
  try {
    return step();
  } catch (Error& error) {
    if (error.doing.empty()) error.doing = std::string(doing) + std::string(name);
    throw;
  }
}

// Ending the program is not an error: see platform/program_end.hpp.
