// How host failures (errno values) become the program's error codes.
#include "posix/system/errno_codes.hpp"

#include <cerrno>

// Turns an errno value into one ErrorCode, with the context settling the values that have two
// readings. RaiseFileError relies on FileErrorCode, which checks the directory part of the name
// only for ENOENT and then asks ErrorCodeForErrno, a plain switch that makes no system call. The
// error is passed by value, so the Stat made on the way may change errno without changing the
// result.
ErrorCode ErrorCodeForErrno(int error, ErrnoContext context) {
  switch (error) {
    case ENOENT:
      return context.directoryMissing ? ErrorCode::PathNotFound : ErrorCode::FileNotFound;
    case ENOTDIR:
      return ErrorCode::PathNotFound;
    case EACCES:
    case EISDIR:
    case ELOOP:
      return ErrorCode::PathFileAccessError;
    case EPERM:
    case EROFS:
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    // Two case labels of equal value do not compile, so EAGAIN gets its own only where its number
    // differs.
    case EAGAIN:
#endif
    case EBUSY:
    case ETXTBSY:
    case EEXIST:
      return ErrorCode::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCode::DiskFull;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
      return ErrorCode::BadFileName;
    case EIO:
      return context.device ? ErrorCode::DeviceIoError : ErrorCode::DiskMediaError;
    case ENXIO:
    case ENODEV:
    case EOPNOTSUPP:
      return context.regularFileOnly ? ErrorCode::PathFileAccessError
                                     : ErrorCode::DeviceUnavailable;
    case ENOMEM:
      return ErrorCode::OutOfMemory;
    // No medium in the drive, or a network file system whose server does not answer.
    case ENOMEDIUM:
    case ETIMEDOUT:
    case EHOSTDOWN:
      return context.device ? ErrorCode::DeviceTimeout : ErrorCode::DiskNotReady;
    default:
      return ErrorCode::DeviceIoError;
  }
}

bool DirectoryPartMissing(SystemCalls& calls, const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  // A bare name lives in the current directory, and "/x" in the root; both are always there.
  if (slash == std::string::npos || slash == 0) return false;
  FileStatus status;
  // For "a/b/c.txt" this asks about "a/b". Stat follows links, so a link to a directory will do,
  // while a regular file there counts as missing.
  if (calls.Stat(name.substr(0, slash), status) == 0) return status.kind != FileKind::Directory;
  // Another failure, such as EACCES, does not show that the directory is absent.
  return errno == ENOENT || errno == ENOTDIR;
}

ErrorCode FileErrorCode(SystemCalls& calls, int error, const std::string& name,
                        ErrnoContext context) {
  // Replaces whatever the caller set in directoryMissing.
  context.directoryMissing = error == ENOENT && DirectoryPartMissing(calls, name);
  return ErrorCodeForErrno(error, context);
}

void RaiseFileError(SystemCalls& calls, int error, const std::string& name, ErrnoContext context) {
  Raise(FileErrorCode(calls, error, name, context));
}
