// The work file on the host's disk: a record file locked for as long as it is open, which no text
// file may be, and deleted only when no other editor can be using it. The record file itself and
// the Files calls that make, open and delete one are in record_file.cpp beside this.
#pragma once

#include <vector>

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
