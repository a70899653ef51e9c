// What a start finds of an earlier run in its directory, looked at before the editor takes the
// terminal: a work file that is not one, and unsaved work that an abrupt end left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/text_format.hpp"
#include "editor/work_file.hpp"
#include "platform/platform.hpp"

struct EarlierWork {
  // Set when the editor must not start, which leaves every file as it is: why, in one line.
  std::optional<std::string> refusal;
  // The line that tells where the earlier run's unsaved work was kept, in code page 437; empty
  // when there was none to keep.
  std::string kept;
  // For the notice line of the first screen: where this start or the earlier run itself kept
  // that run's unsaved work.
  std::vector<std::string> notices{};
};

// The notice line's word that the unsaved work of an earlier run is in `copyName`.
std::string EarlierWorkNotice(std::string_view copyName);

// Refuses a file by the work file's name that no run of the editor can have written, and keeps
// the document of a run that ended with unsaved changes as its emergency copy would have, its
// trailing empty lines aside, in that run's text format (`format` when its marker cannot say).
// Touches nothing while another editor holds the work file, and leaves every other failure to
// the start, which reports it in its box. Takes the record of work that the earlier run kept
// itself, so that it is told once.
EarlierWork LookAtEarlierWork(Files& files, const TextFormat& format = {},
                              std::string_view workFilePath = workFileName);
