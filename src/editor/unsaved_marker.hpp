// The marker beside the work file while the document holds changes that no file has: a run that
// ends without the chance to keep them leaves it behind, so that the next start keeps them. The
// work file makes and removes it (work_file.hpp); what it says is the layers above's to give.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct UnsavedMarker {
  // What the marker says of the document, given by the layers above whenever its name or format
  // changes; no marker is made while it is empty.
  std::string contents;
  // Whether this run made the marker that is there now.
  bool made = false;
  // Set when a first change found something else under the marker's name: the changes go on
  // unmarked, and the layers above say so and clear it.
  bool taken = false;
};

// The marker's name beside the work file `workFilePath`.
inline std::string MarkerName(std::string_view workFilePath) {
  return std::string(workFilePath) + ".unsaved";
}
// The most bytes a marker holds: its first line and the longest document name.
inline constexpr std::size_t markerLimit = 64 * 1024;
