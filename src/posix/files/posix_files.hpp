// Files on the host's disk: the locked record file, deletion that respects another's lock, text
// files read without blocking and saved without ever destroying the file they replace, even when
// the program dies in the middle, markers, and backups. Each in the file named beside it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "posix/system/system_calls.hpp"

struct SaveTarget;
class PosixFilePlace;

class PosixFiles : public Files {
 public:
  // `calls` must outlive this and every file it opens.
  explicit PosixFiles(SystemCalls& calls) : calls_(calls) {}
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  // In record_file.cpp.
  std::unique_ptr<RecordFile> CreateRecordFile(const std::string& name) override;
  std::unique_ptr<RecordFile> OpenRecordFile(const std::string& name) override;
  // Never deletes a file it cannot open (70), one locked elsewhere (70) or one that may not be
  // written (75): each may be another running editor's work.
  void DeleteIfExists(const std::string& name) override;
  // In text_files.cpp. The copy of a file's old text that a save killed while writing it in place
  // left beside it is kept as the file's next free backup, never put back (the file may have
  // changed since), and the temporary files of killed saves of it go: each only when this user made
  // it. The name is walked as FindFile walks it, by the same rule for links.
  std::unique_ptr<TextSource> OpenTextFile(const std::string& name) override;
  // In file_place.cpp.
  std::unique_ptr<FilePlace> FindFile(const std::string& name) override;
  std::unique_ptr<FilePlace> FindAgain(const FilePlace& place) override;
  // In text_files.cpp again: the same steps at a place found before.
  std::unique_ptr<TextSource> OpenTextFile(const FilePlace& place) override;
  // A regular file with one link whose owner and mode a new file can carry is replaced by a
  // temporary file renamed over it; any other (several links, an owner that cannot be given
  // back) is copied aside, written in place and put back from the copy if the write fails. The
  // backup is copied under the temporary name a save of the file would use, so that the next save
  // or load of it tidies what a killed backup left.
  SaveStart StartSave(const FilePlace& place, BackupFirst backup) override;
  // Written under a temporary name and given `name` at Commit without replacing anything.
  std::unique_ptr<TextSink> CreateNewTextFile(const std::string& name) override;
  // In markers.cpp. Written under a temporary name and renamed into place, so that a marker is
  // whole or absent.
  bool WriteMarker(const std::string& name, std::string_view contents, MarkerPlace place) override;
  // Tidies first the temporaries a killed write of the marker left, as far as this user made
  // them and no running write holds them.
  std::optional<std::string> ReadMarker(const std::string& name, std::size_t limit) override;
  void RemoveMarker(const std::string& name) noexcept override;
  // In posix_backup.cpp.
  std::string NextBackupName(const FilePlace& place) override;
  bool IsWorkingName(const std::string& name) override;
  std::vector<CutShortSave> TakeCutShortSaves() override;

  // The steps of a save and of a backup by a name walked now, for callers that hold no place: a
  // symbolic link in a sticky directory that everyone may write is followed only when the saver
  // or the directory's owner made it, as the kernel's protection of such links has it, and every
  // step after the walk names the file in the directory it found. Before either, what killed
  // saves of the file left beside it is tidied (see OpenTextFile).
  std::unique_ptr<TextSink> CreateTextFile(const std::string& name);
  std::string KeepBackup(const std::string& name);

 private:
  friend class PosixRecordFile;

  // Tidies what killed saves of `target` left beside it (TidyAfterKilledSaves), and keeps the
  // backups it made of saves cut short, to be said.
  void TidyBeside(const SaveTarget& target);

  // The work file is no file to load, save over or back up, by any name: FileAlreadyOpen.
  std::unique_ptr<FilePlace> RefuseRecordFile(std::unique_ptr<PosixFilePlace> place);
  // The steps of a text file's read, save and backup at a target walked to. A save's target is
  // checked first, and what killed saves left beside it tidied, before either of its steps.
  std::unique_ptr<TextSource> OpenTextAt(SaveTarget target);
  void CheckReplaceable(const SaveTarget& target);
  std::unique_ptr<TextSink> CreateTextAt(SaveTarget target);
  std::unique_ptr<TextSink> CreateInPlace(SaveTarget target);
  std::string KeepBackupAt(const SaveTarget& target);

  // The record files open now, by device and inode, so that no text file can be one of them.
  bool IsOpenRecordFile(const FileStatus& status) const;

  SystemCalls& calls_;
  std::vector<FileStatus> recordFiles_;
  std::vector<CutShortSave> cutShort_;
};
