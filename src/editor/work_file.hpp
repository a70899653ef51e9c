// The work file: line n of the document is record n, 128 bytes at offset (n - 1) * 128, holding a
// 2-byte little-endian length and then the text. Only 2 + length bytes are ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/record_format.hpp"
#include "editor/unsaved_work_hook.hpp"
#include "platform/platform.hpp"

inline constexpr std::string_view workFileName = "document.dat";

struct WorkFile {
  Files& files;
  std::string name{workFileName};
  // Empty while closed, and after a reset that failed before it could open the file.
  std::unique_ptr<RecordFile> file{};
  // Set by every record written; cleared once the document is saved, loaded or started afresh.
  // Both go through the routines below, which tell the hook.
  bool unsavedChanges = false;
  // Told of the first change and of the end of unsaved work; none while no one marks it.
  UnsavedWorkHook* hook = nullptr;
  // How long the file is at least: the end of the furthest write that succeeded since it was
  // created. A file found shorter was cut short by another program.
  std::uint64_t lengthWritten = 0;
  // Set while a load fills the file: its lines are the file's, not unsaved work (EndLoad).
  bool loading = false;
  // Changes written since the file last reached the disk, and when that was (seconds since
  // midnight); empty since the document was last kept, so that its first change goes at once.
  bool unflushed = false;
  std::optional<double> flushedAt{};

  bool IsOpen() const { return file != nullptr; }
};

// A load that began on a fresh work file is over, whole or cut short: what it wrote is the text
// of a file, not unsaved work, and only the changes after it are marked.
void EndLoad(WorkFile& workFile) noexcept;

// The work file is flushed to the disk at the first change after the document was kept, then
// at most once in this many seconds while changes go on: typing costs no wait for the disk, and a
// power cut loses at most the last few seconds of it.
inline constexpr double flushSeconds = 3;
// How long until changes written are due to be flushed (0 or less: now); empty when none wait.
std::optional<double> SecondsToFlush(const WorkFile& workFile, double now);
// Flushes the file to the disk at `now`; raises as the host does, and the changes then wait for
// the next change after the interval, so that a failing disk is told once per interval of typing.
void FlushWorkFile(WorkFile& workFile, double now);
// Nothing in the document needs keeping any more: it was saved, loaded or started afresh. The
// hook is told.
void NothingUnsaved(WorkFile& workFile);

// The file open for record `line`: raises BadRecordNumber below line 1, BadFileNameOrNumber
// while the work file is closed.
RecordFile& OpenRecordFile(WorkFile& workFile, int line);
// Every change reaches the file here, the first since the document was kept once the hook has
// heard of it (a hook that raises stops it): `bytes` at `offset`. A write that fails counts as no
// change, and the hook hears that nothing is unsaved after all.
void WriteChange(WorkFile& workFile, RecordFile& file, std::uint64_t offset,
                 std::string_view bytes);
// Writes bytes that are no change of the user's, such as the one empty line of a fresh file.
void WriteUnchanged(WorkFile& workFile, std::uint64_t offset, std::string_view bytes);

// A record at or past the end of the file reads as the empty line.
std::string ReadRecord(WorkFile& workFile, int line);
// A line of the document (1 to lineCount) as ReadRecord gives it, but a file that ends before what
// the editor wrote of it raises DiskMediaError: another program cut it short, and a change written
// there would leave the lines before it as empty ones.
std::string ReadDocumentRecord(WorkFile& workFile, int line);
void WriteRecord(WorkFile& workFile, int line, std::string_view text);

// Records read in one go, each as ReadRecord gives it, up to the first that ReadRecord would
// refuse; `problem` then tells what it would raise.
struct RecordRun {
  std::vector<std::string> lines;
  std::optional<ErrorCode> problem;
};
// Raises DiskMediaError when the file no longer holds what the editor wrote of lines 1 to
// `lineCount`: another program cut it short, and the lines it took would read as empty ones. A line
// whose write failed was never there, and lines after `lineCount` are not the document's.
void CheckNotCutShort(WorkFile& workFile, int lineCount);

// Records `first` to `first + count - 1`, the records at or past the end as empty lines.
RecordRun ReadRecords(WorkFile& workFile, int first, int count);

// Closes, deletes and creates the work file anew, empty and open.
void ResetWorkFile(WorkFile& workFile);
