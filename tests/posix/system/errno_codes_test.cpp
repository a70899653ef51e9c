// The errno values of file and device operations, and the codes the user sees for them.
#include "posix/system/errno_codes.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "posix/system/posix_system_calls.hpp"
#include "support/temp_directory.hpp"

TEST(ErrorCodeForErrno, MapsEachHostFailureToItsCode) {
  struct Case {
    const char* name;
    int error;
    // An empty {} leaves the flags at their defaults. A flag matters where one errno has two
    // meanings: ENOENT is FileNotFound by itself, but PathNotFound once directoryMissing is set.
    ErrnoContext context;
    ErrorCode expected;
  };
  // Three errnos besides ENOENT change with the context. EIO and ETIMEDOUT turn from disk codes
  // into device codes with device set, and ENXIO and ENODEV turn from DeviceUnavailable into
  // PathFileAccessError with regularFileOnly set. A change to one of these rows needs its partner
  // checked too.
  const Case cases[] = {
      {"missing file", ENOENT, {}, ErrorCode::FileNotFound},
      {"missing file in missing directory",
       ENOENT,
       {.directoryMissing = true},
       ErrorCode::PathNotFound},
      {"file used as directory", ENOTDIR, {}, ErrorCode::PathNotFound},
      {"no access", EACCES, {}, ErrorCode::PathFileAccessError},
      {"a directory", EISDIR, {}, ErrorCode::PathFileAccessError},
      {"a symbolic link refused", ELOOP, {}, ErrorCode::PathFileAccessError},
      {"not permitted", EPERM, {}, ErrorCode::PermissionDenied},
      {"read-only file system", EROFS, {}, ErrorCode::PermissionDenied},
      {"locked elsewhere", EWOULDBLOCK, {}, ErrorCode::PermissionDenied},
      {"busy", EBUSY, {}, ErrorCode::PermissionDenied},
      {"running program", ETXTBSY, {}, ErrorCode::PermissionDenied},
      {"created meanwhile by another", EEXIST, {}, ErrorCode::PermissionDenied},
      {"no space", ENOSPC, {}, ErrorCode::DiskFull},
      {"over quota", EDQUOT, {}, ErrorCode::DiskFull},
      {"file too large", EFBIG, {}, ErrorCode::DiskFull},
      {"process out of descriptors", EMFILE, {}, ErrorCode::TooManyFiles},
      {"system out of descriptors", ENFILE, {}, ErrorCode::TooManyFiles},
      {"name too long", ENAMETOOLONG, {}, ErrorCode::BadFileName},
      {"invalid name", EINVAL, {}, ErrorCode::BadFileName},
      {"disk unreadable", EIO, {}, ErrorCode::DiskMediaError},
      {"device failing", EIO, {.device = true}, ErrorCode::DeviceIoError},
      {"no such device address", ENXIO, {}, ErrorCode::DeviceUnavailable},
      {"no such device", ENODEV, {}, ErrorCode::DeviceUnavailable},
      {"a socket named as a text file",
       ENXIO,
       {.regularFileOnly = true},
       ErrorCode::PathFileAccessError},
      {"a device without driver named as a text file",
       ENODEV,
       {.regularFileOnly = true},
       ErrorCode::PathFileAccessError},
      {"out of memory", ENOMEM, {}, ErrorCode::OutOfMemory},
      {"no medium in the drive", ENOMEDIUM, {}, ErrorCode::DiskNotReady},
      {"file server not answering", ETIMEDOUT, {}, ErrorCode::DiskNotReady},
      {"device not answering", ETIMEDOUT, {.device = true}, ErrorCode::DeviceTimeout},
      {"anything else", EPROTO, {}, ErrorCode::DeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EPROTO stands for each errno without a rule of its own and must come out as DeviceIoError,
    // so that an unexpected failure still has a code.
    EXPECT_EQ(ErrorCodeForErrno(c.error, c.context), c.expected);
  }
}

TEST(DirectoryPartMissing, TellsAMissingPathFromAMissingFile) {
  const TempDirectory temp("errno_codes");
  const std::filesystem::path directory = temp.Path();
  // These two entries give the cases below a real directory, "sub", and a regular file, "plain",
  // to look through.
  std::filesystem::create_directories(directory / "sub");
  // The unnamed stream is destroyed at the end of this statement, which writes and closes the file
  // before any case looks at it.
  std::ofstream(directory / "plain") << "x";
  const std::string base = directory.string();
  struct Case {
    std::string name;
    bool expected;
  };
  // The file itself is absent in the cases under the temporary directory, so the answer there
  // rests on its directory part alone. A bare name has no directory part to miss, and "/bare.txt"
  // has the root. A part that exists but is a regular file, as in "/plain/missing.txt", counts as
  // missing, which agrees with ENOTDIR giving PathNotFound above.
  const Case cases[] = {
      {"bare.txt", false},
      {"/bare.txt", false},
      {base + "/sub/missing.txt", false},
      {base + "/nowhere/missing.txt", true},
      {base + "/plain/missing.txt", true},
      {base + "/nowhere/deeper/missing.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosixSystemCalls calls;
    // The answer is what a caller can pass as directoryMissing to tell FileNotFound from
    // PathNotFound.
    EXPECT_EQ(DirectoryPartMissing(calls, c.name), c.expected);
  }
}
