// Where a name led when the host looked it up: the walk's directory, held for the steps that
// follow, and what the name held then.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/platform.hpp"
#include "posix/files/file_steps.hpp"
#include "posix/system/system_calls.hpp"

// What the program tells of a file it found, for a user `user`.
FileSeen SeenOf(const FileStatus& status, std::uint32_t user);

class PosixFilePlace : public FilePlace {
 public:
  PosixFilePlace(SaveTarget target, std::uint32_t user);

  const std::optional<FileSeen>& Seen() const override { return seen_; }
  bool Vacant() const override { return !target_.status; }
  const SaveTarget& target() const { return target_; }

 private:
  SaveTarget target_;
  std::optional<FileSeen> seen_;
};

// The target a place of this host holds, as its look found it.
const SaveTarget& TargetOf(const FilePlace& place);

// Another target for the same name in the same directory, its directory held anew.
SaveTarget SameTarget(SystemCalls& calls, const SaveTarget& target);

// The place's name looked up again in its directory, as Files::FindAgain says.
std::unique_ptr<PosixFilePlace> LookAgain(SystemCalls& calls, const FilePlace& place);

// What the name must still hold for a step at a place.
enum class Holds {
  // The same file, whatever happened to it since: for a read.
  SameFile,
  // The same file as it was, not changed in any way (an inode freed and given to a new file
  // shows as changed): for a save or a backup.
  Unchanged,
};

// The place's target for one step of its own: the directory held anew and the name looked at
// now, which must still hold the file the place found as `holds` says (or nothing, when it found
// nothing): PathFileAccessError otherwise.
SaveTarget TargetNow(SystemCalls& calls, const FilePlace& place, Holds holds);
