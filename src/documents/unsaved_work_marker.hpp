// The marker beside the work file while the document holds changes that no file has: a run that
// ends without the chance to keep them leaves it behind, so that the next start keeps them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/unsaved_work_hook.hpp"
#include "editor/work_file.hpp"

// The marker's name beside the work file `workFilePath`.
inline std::string MarkerName(std::string_view workFilePath) {
  return std::string(workFilePath) + ".unsaved";
}
// The most bytes a marker holds: its first line and the longest document name.
inline constexpr std::size_t markerLimit = 64 * 1024;

// Made by the first change since the document was kept and removed when nothing is unsaved, as
// the work file tells it; it outlives every command, beside the work file it marks.
struct UnsavedWorkMarker final : UnsavedWorkHook {
  // Hooks itself to `marked`, as it is named now, for as long as it lives.
  explicit UnsavedWorkMarker(WorkFile& marked);
  ~UnsavedWorkMarker() override;
  UnsavedWorkMarker(const UnsavedWorkMarker&) = delete;
  UnsavedWorkMarker& operator=(const UnsavedWorkMarker&) = delete;

  // Makes the marker with `contents` unless this run's is there already. When something else
  // holds its name the change goes on unmarked, and `taken` says so.
  void BeforeFirstChange() override;
  void NothingUnsaved() noexcept override { Remove(); }
  // Removes the marker this run made, if it is there; the changes still count as unsaved in the
  // document. For an end whose unsaved work was copied in an emergency or given up by the user.
  void Remove() noexcept;

  WorkFile& workFile;
  // Named once, so that removing it can never fail for want of memory.
  const std::string name;
  // What the marker says of the document (work_markers.hpp), given whenever its name or format
  // changes; no marker is made while it is empty.
  std::string contents{};
  // Whether this run made the marker that is there now.
  bool made = false;
  // Set when a first change found something else under the marker's name: the changes go on
  // unmarked, and the main loop says so and clears it.
  bool taken = false;
};
