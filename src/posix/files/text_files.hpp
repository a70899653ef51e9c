// Text files on the host's disk: read without blocking, and saved without ever destroying the file
// they replace, even when the program dies in the middle. Each step at a target a walk found;
// the caller tidies what killed saves left beside it first (TidyAfterKilledSaves).
#pragma once

#include <memory>

#include "platform/platform.hpp"
#include "posix/files/file_steps.hpp"
#include "posix/files/record_file.hpp"
#include "posix/system/system_calls.hpp"

// Raises unless the target is a regular file to read: FileNotFound, PathFileAccessError for
// anything else, FileAlreadyOpen for one of `records`.
void CheckReadable(SystemCalls& calls, const OpenRecordFiles& records, const SaveTarget& target);
// Opens the file CheckReadable let through, checking again what opened.
std::unique_ptr<TextSource> OpenTextSource(SystemCalls& calls, const OpenRecordFiles& records,
                                           const SaveTarget& target);

// Raises unless a save may replace what the target holds: a regular file this process may write,
// none of `records`, or nothing yet.
void CheckReplaceable(SystemCalls& calls, const OpenRecordFiles& records, const SaveTarget& target);
// The sink of a save at a target CheckReplaceable let through. A regular file with one link whose
// owner and mode a new file can carry is replaced by a temporary file renamed over it; any other
// (several links, an owner that cannot be given back) is copied aside, written in place and put
// back from the copy if the write fails.
std::unique_ptr<TextSink> CreateTextSink(SystemCalls& calls, SaveTarget target);
// The sink of a file that takes the target's name, which nothing has, only if nothing took it
// meanwhile: private to its owner, and under its name only once whole.
std::unique_ptr<TextSink> CreateNewTextSink(SystemCalls& calls, SaveTarget target);
