// How host failures (errno values) become the program's error codes.
#pragma once

#include <string>

#include "platform/error.hpp"
#include "posix/system/system_calls.hpp"

// Where the failure happened: a few errno values mean different things on a disk and a device.
struct ErrnoContext {
  // A printer or other device rather than a file on disk.
  bool device = false;
  // The directory part of the name does not exist, so a missing file is a missing path.
  bool directoryMissing = false;
  // Only a regular file will do, so a name that leads to a device or socket without a driver or
  // peer is the wrong kind of file, not a missing device.
  bool regularFileOnly = false;
};

ErrorCode ErrorCodeForErrno(int error, ErrnoContext context = {});

// True when `name` has a directory part and that directory cannot be found.
bool DirectoryPartMissing(SystemCalls& calls, const std::string& name);

// The code of `error` for an operation on the disk file `name`, and the same raised.
ErrorCode FileErrorCode(SystemCalls& calls, int error, const std::string& name,
                        ErrnoContext context = {});
[[noreturn]] void RaiseFileError(SystemCalls& calls, int error, const std::string& name,
                                 ErrnoContext context = {});
