// What the host's files keep between calls: the saves cut short that the tidying found. The rest
// is by what it holds: record_file.cpp, text_files.cpp, markers.cpp and posix_backup.cpp.
#include "posix/files/posix_files.hpp"

#include <utility>

#include "posix/files/file_steps.hpp"

void PosixFiles::TidyBeside(const SaveTarget& target) {
  for (const std::string& backup : TidyAfterKilledSaves(calls_, target))
    cutShort_.push_back({.file = target.path, .backup = backup});
}

std::vector<CutShortSave> PosixFiles::TakeCutShortSaves() {
  return std::exchange(cutShort_, {});
}
