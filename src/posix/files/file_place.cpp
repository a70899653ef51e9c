// Looking a name up once, and again in the directory it was found in.
#include "posix/files/file_place.hpp"

#include <cerrno>
#include <utility>

#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

namespace {

FileDescriptor SameDirectory(SystemCalls& calls, const SaveTarget& target) {
  FileDescriptor directory{calls, calls.Duplicate(target.directory.get())};
  if (!directory.IsOpen()) RaiseErrno(errno);
  return directory;
}

// What `name` is in the target's directory, a link not followed; empty when nothing is.
std::optional<FileStatus> StatusBeside(SystemCalls& calls, const SaveTarget& target,
                                       const std::string& name) {
  FileStatus status;
  if (calls.StatAt(target.directory.get(), name, status) == 0) return status;
  if (errno != ENOENT) RaiseFileError(calls, errno, target.Beside(name));
  return std::nullopt;
}

}  // namespace

SaveTarget SameTarget(SystemCalls& calls, const SaveTarget& target) {
  return {SameDirectory(calls, target), target.name, target.path, target.status};
}

FileSeen SeenOf(const FileStatus& status, std::uint32_t user) {
  return {.identity = {.device = status.device, .inode = status.inode},
          .size = status.size,
          .changed = status.changed,
          .othersOwn = status.owner != user};
}

PosixFilePlace::PosixFilePlace(SaveTarget target, std::uint32_t user) : target_(std::move(target)) {
  if (target_.status && target_.status->kind == FileKind::Regular) {
    seen_ = SeenOf(*target_.status, user);
  }
}

const SaveTarget& TargetOf(const FilePlace& place) {
  // Every place this host hands out is one of its own.
  return dynamic_cast<const PosixFilePlace&>(place).target();
}

std::unique_ptr<PosixFilePlace> LookAgain(SystemCalls& calls, const FilePlace& place) {
  const SaveTarget& found = TargetOf(place);
  // A directory removed since can hold no file: its path, if anything has it, is another's now.
  FileStatus directory;
  if (calls.FStat(found.directory.get(), directory) != 0) RaiseErrno(errno);
  if (directory.linkCount == 0) Raise(ErrorCode::PathNotFound);
  std::string name = found.name;
  for (int hops = 0;; ++hops) {
    std::optional<FileStatus> status = StatusBeside(calls, found, name);
    if (!status || status->kind != FileKind::SymbolicLink) {
      SaveTarget target{SameDirectory(calls, found), name, found.Beside(name), status};
      return std::make_unique<PosixFilePlace>(std::move(target), calls.EffectiveUser());
    }
    if (hops == maxLinkHops) Raise(ErrorCodeForErrno(ELOOP));
    CheckMayFollow(calls, found.directory.get(), found.Beside(""), *status);
    std::string link;
    if (calls.ReadLinkAt(found.directory.get(), name, link) != 0) {
      // No longer a link since the look: looked at again.
      if (errno == EINVAL) continue;
      RaiseFileError(calls, errno, found.Beside(name));
    }
    // Anything but another name in the same directory leads where the file was not found.
    if (link.empty() || link == "." || link == ".." || link.find('/') != std::string::npos) {
      Raise(ErrorCode::PermissionDenied);
    }
    name = std::move(link);
  }
}

SaveTarget TargetNow(SystemCalls& calls, const FilePlace& place, Holds holds) {
  const SaveTarget& found = TargetOf(place);
  SaveTarget now{SameDirectory(calls, found), found.name, found.path,
                 StatusBeside(calls, found, found.name)};
  if (now.status.has_value() != found.status.has_value()) Raise(ErrorCode::PathFileAccessError);
  if (!now.status) return now;
  const FileStatus& was = *found.status;
  const FileStatus& is = *now.status;
  bool same = is.SameFileAs(was) && is.kind == was.kind;
  if (holds == Holds::Unchanged) {
    same = same && is.changed == was.changed && is.size == was.size && is.owner == was.owner &&
           is.group == was.group && is.permissions == was.permissions &&
           is.linkCount == was.linkCount;
  }
  if (!same) Raise(ErrorCode::PathFileAccessError);
  return now;
}
