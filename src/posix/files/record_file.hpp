// The work file on the host's disk: a record file locked for as long as it is open, which no text
// file may be, and deleted only when no other editor can be using it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "posix/system/system_calls.hpp"

// The record files open now, by device and inode, so that no text file can be one of them.
class OpenRecordFiles {
 public:
  bool Holds(const FileStatus& status) const;
  // The work file is no file to load, save over or back up, by any name: FileAlreadyOpen.
  void Refuse(const FileStatus& status) const;
  void Add(const FileStatus& status) { open_.push_back(status); }
  void Remove(const FileStatus& status);

 private:
  std::vector<FileStatus> open_;
};

// Creates `name` as Files::CreateRecordFile says, counted in `open` for as long as it is open.
std::unique_ptr<RecordFile> CreateRecordFileAt(SystemCalls& calls, OpenRecordFiles& open,
                                               const std::string& name);
// Opens an earlier run's record file as Files::OpenRecordFile says, counted in `open` too.
std::unique_ptr<RecordFile> OpenRecordFileAt(SystemCalls& calls, OpenRecordFiles& open,
                                             const std::string& name);
// Never deletes a file it cannot open (70), one locked elsewhere (70) or one that may not be
// written (75): each may be another running editor's work.
void DeleteUnlessHeld(SystemCalls& calls, const std::string& name);
