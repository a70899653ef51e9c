#include "posix/files/markers.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "posix/files/file_steps.hpp"
#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

bool WriteMarkerFile(SystemCalls& calls, const std::string& name, std::string_view contents,
                     Files::MarkerPlace place) {
  const SaveTarget target = ResolveTarget(calls, name, LastLink::TakenAsItIs);
  const bool ifFree = place == Files::MarkerPlace::IfFree;
  if (ifFree && target.status) return false;
  ReplacementFile file{calls, target, privatePermissions};
  SetExactPermissions(calls, file.fd(), privatePermissions);
  if (const int error = WriteAll(calls, file.fd(), contents); error != 0) RaiseErrno(error);
  const auto raise = [&](int error, ReplaceStep step) {
    if (step != ReplaceStep::Rename) RaiseErrno(error);
    RaiseFileError(calls, error, name);
  };
  // So that the marker outlives a power cut with the changes it stands for.
  if (ifFree) return file.PutInPlaceIfFree(target, Lock::UntilClosed, raise);
  file.PutInPlace(target, Naming::OverTarget, Lock::UntilClosed, raise);
  return true;
}

Found<std::string> ReadMarkerFile(SystemCalls& calls, const std::string& name, std::size_t limit) {
  return Telling<std::string>([&]() -> Found<std::string> {
    const SaveTarget target = ResolveTarget(calls, name, LastLink::TakenAsItIs);
    // What a write of the marker killed before its rename left: the start reads every marker of
    // its directory, so no run leaves those behind for long.
    TidyAfterKilledSaves(calls, target);
    if (!target.status) return Absent{};
    // Believed only when no one but this user can have written it: a marker someone else made,
    // or a link to another's file, would tell of work that is not there.
    Found<OpenedFile> found = OpenTrustedFile(
        calls, target, [&](int error) { return FileErrorCode(calls, error, name); });
    auto* opened = std::get_if<OpenedFile>(&found);
    if (opened == nullptr) return NotOpened<std::string>(found);
    std::string contents(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
      const long count = calls.PRead(opened->fd.get(), contents.data() + got, limit - got, got);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return Unreadable{ErrorCodeForErrno(errno)};
      if (count == 0) break;
      got += static_cast<std::size_t>(count);
    }
    contents.resize(got);
    return contents;
  });
}

void RemoveMarkerFile(SystemCalls& calls, const std::string& name) noexcept {
  calls.Unlink(name);
}
