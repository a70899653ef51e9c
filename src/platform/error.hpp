// Error codes and the one way of raising them; every failure the user can cause travels as an
// Error.
#pragma once

#include <cstdint>
#include <ostream>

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
};

[[noreturn]] void Raise(ErrorCode code);

// Ending the program is not an error: see platform/program_end.hpp.
