// Files on the host's disk: the locked record file, deletion that respects another's lock, text
// files read without blocking and saved without ever destroying the file they replace, even when
// the program dies in the middle, markers, and backups. The text files' and backups' calls are
// in posix_files.cpp, over the steps of text_files, backups and file_place; the record file's in
// record_file.cpp, the markers' in markers.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "posix/files/record_file.hpp"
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
  Found<std::unique_ptr<RecordFile>> OpenRecordFile(const std::string& name) override;
  // Never deletes a file it cannot open (70), one locked elsewhere (70) or one that may not be
  // written (75): each may be another running editor's work.
  void DeleteIfExists(const std::string& name) override;
  // In posix_files.cpp. A symbolic link in a sticky directory that everyone may write is followed
  // only when the saver or the directory's owner made it, as the kernel's protection of such links
  // has it; every step after the walk names the file in the directory it found.
  std::unique_ptr<FilePlace> FindFile(const std::string& name) override;
  std::unique_ptr<FilePlace> FindAgain(const FilePlace& place) override;
  // The copy of a file's old text that a save killed while writing it in place left beside it is
  // kept as the file's next free backup, never put back (the file may have changed since), and
  // the temporary files of killed saves of it go: each only when this user made it.
  std::unique_ptr<TextSource> OpenTextFile(const FilePlace& place) override;
  // Tidies as OpenTextFile does; the sink is CreateTextSink's, the backup CopyToBackup's.
  SaveStart StartSave(const FilePlace& place, BackupFirst backup) override;
  // Written under a temporary name and given `name` at Commit without replacing anything.
  std::unique_ptr<TextSink> CreateNewTextFile(const std::string& name) override;
  std::string NextBackupName(const FilePlace& place) override;
  bool IsWorkingName(const std::string& name) override;
  std::vector<CutShortSave> TakeCutShortSaves() override;

  // The steps of a load, a save and a backup by a name walked now, as FindFile walks it, for
  // callers that hold no place. Before each, what killed saves of the file left beside it is
  // tidied.
  std::unique_ptr<TextSource> OpenTextFile(const std::string& name);
  std::unique_ptr<TextSink> CreateTextFile(const std::string& name);
  std::string KeepBackup(const std::string& name);

  // In markers.cpp. Written under a temporary name and renamed into place, so that a marker is
  // whole or absent.
  bool WriteMarker(const std::string& name, std::string_view contents, MarkerPlace place) override;
  // Tidies first the temporaries a killed write of the marker left, as far as this user made
  // them and no running write holds them.
  Found<std::string> ReadMarker(const std::string& name, std::size_t limit) override;
  void RemoveMarker(const std::string& name) noexcept override;

 private:
  friend class PosixRecordFile;

  // Tidies what killed saves of `target` left beside it (TidyAfterKilledSaves), and keeps the
  // backups it made of saves cut short, to be said.
  void TidyBeside(const SaveTarget& target);
  std::unique_ptr<TextSource> OpenTextAt(const SaveTarget& target);
  std::unique_ptr<FilePlace> RefuseRecordFile(std::unique_ptr<PosixFilePlace> place);

  SystemCalls& calls_;
  OpenRecordFiles records_;
  std::vector<CutShortSave> cutShort_;
};
