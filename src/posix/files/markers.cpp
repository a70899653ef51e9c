// The small files that mark a directory's work file as holding unsaved changes: whole or absent,
// and believed only when this user alone can have written them.
#include <cerrno>
#include <optional>
#include <string>

#include "posix/files/file_steps.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

namespace {

// Thrown past PutInPlace when something took the marker's name first.
struct NameTaken {};

}  // namespace

bool PosixFiles::WriteMarker(const std::string& name, std::string_view contents,
                             MarkerPlace place) {
  const SaveTarget target = ResolveTarget(calls_, name, LastLink::TakenAsItIs);
  const bool ifFree = place == MarkerPlace::IfFree;
  if (ifFree && target.status) return false;
  ReplacementFile file{calls_, target, privatePermissions};
  SetExactPermissions(calls_, file.fd(), privatePermissions);
  if (const int error = WriteAll(calls_, file.fd(), contents); error != 0) RaiseErrno(error);
  // So that the marker outlives a power cut with the changes it stands for.
  try {
    file.PutInPlace(target, ifFree ? Naming::TargetIfFree : Naming::OverTarget, Lock::UntilClosed,
                    [&](int error, ReplaceStep step) {
                      if (step != ReplaceStep::Rename) RaiseErrno(error);
                      if (ifFree && error == EEXIST) throw NameTaken{};
                      RaiseFileError(calls_, error, name);
                    });
  } catch (const NameTaken&) {
    return false;
  }
  return true;
}

std::optional<std::string> PosixFiles::ReadMarker(const std::string& name, std::size_t limit) {
  const SaveTarget target = ResolveTarget(calls_, name, LastLink::TakenAsItIs);
  // What a write of the marker killed before its rename left: the start reads every marker of
  // its directory, so no run leaves those behind for long.
  TidyAfterKilledSaves(calls_, target);
  if (!target.status) return std::nullopt;
  // Believed only when no one but this user can have written it: a marker someone else made, or
  // a link to another's file, would tell of work that is not there.
  const OpenedFile opened =
      OpenTrustedFile(calls_, target, [&](int error) { RaiseFileError(calls_, error, name); });
  if (!opened.fd.IsOpen()) return std::nullopt;
  std::string contents(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const long count = calls_.PRead(opened.fd.get(), contents.data() + got, limit - got, got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) RaiseErrno(errno);
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  contents.resize(got);
  return contents;
}

void PosixFiles::RemoveMarker(const std::string& name) noexcept {
  calls_.Unlink(name);
}
