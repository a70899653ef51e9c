// Work files for the benchmarks: in memory, to tell the editor's own work from the disk's, and
// on disk in a scratch directory of their own.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "editor/work_file.hpp"
#include "platform/platform.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"

// Provides the file layer twice, once with record files held in strings and once on the real disk.
// In memory, a handle shares its string with the map that lists it by name, so the bytes live
// until both let go. Only record files carry data there: opening or saving text raises an error,
// and markers are accepted but not kept. The disk variant names its files inside a scratch
// directory that its destructor deletes.
class MemoryRecordFile : public RecordFile {
 public:
  explicit MemoryRecordFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}

  std::variant<std::size_t, Unreadable> Read(std::uint64_t offset,
                                             std::span<char> buffer) override {
    // An offset at or past the end reads as zero bytes, and the test keeps the subtraction below
    // from wrapping. Of 10 bytes held, 4 asked for at offset 8 give 2.
    if (offset >= bytes_->size()) return std::size_t{0};
    const std::size_t count = std::min<std::size_t>(buffer.size(), bytes_->size() - offset);
    std::memcpy(buffer.data(), bytes_->data() + offset, count);
    return count;
  }
  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    // A write past the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file make
    // it 24 long.
    if (bytes_->size() < offset + bytes.size()) bytes_->resize(offset + bytes.size(), '\0');
    std::memcpy(bytes_->data() + offset, bytes.data(), bytes.size());
  }
  void Flush() override {}

 private:
  std::shared_ptr<std::string> bytes_;
};

class MemoryFiles : public Files {
 public:
  std::unique_ptr<RecordFile> CreateRecordFile(const std::string& name) override {
    auto bytes = std::make_shared<std::string>();
    // Creating a name again starts from an empty string, while an earlier handle keeps the old
    // one.
    contents_[name] = bytes;
    return std::make_unique<MemoryRecordFile>(bytes);
  }
  void DeleteIfExists(const std::string& name) override { contents_.erase(name); }
  std::unique_ptr<TextSink> CreateNewTextFile(const std::string&) override {
    Raise(ErrorCode::PathFileAccessError);
  }
  Found<std::unique_ptr<RecordFile>> OpenRecordFile(const std::string&) override {
    return Absent{};
  }
  bool WriteMarker(const std::string&, std::string_view, MarkerPlace) override { return true; }
  Found<std::string> ReadMarker(const std::string&, std::size_t) override { return Absent{}; }
  void RemoveMarker(const std::string&) noexcept override {}
  std::unique_ptr<FilePlace> FindFile(const std::string&) override {
    Raise(ErrorCode::FileNotFound);
  }
  std::unique_ptr<FilePlace> FindAgain(const FilePlace&) override {
    Raise(ErrorCode::FileNotFound);
  }
  std::unique_ptr<TextSource> OpenTextFile(const FilePlace&) override {
    Raise(ErrorCode::FileNotFound);
  }
  SaveStart StartSave(const FilePlace&, BackupFirst) override {
    Raise(ErrorCode::PathFileAccessError);
  }
  std::string NextBackupName(const FilePlace&) override { return {}; }
  bool IsWorkingName(const std::string&) override { return false; }

 private:
  std::map<std::string, std::shared_ptr<std::string>> contents_;
};

// The real system calls, made before the files that use them.
struct HostCalls {
  PosixSystemCalls calls;
};

// The work file in a directory of its own, removed afterwards.
class DiskFiles : private HostCalls, public PosixFiles {
 public:
  // Bases are built in the order the class lists them, so HostCalls must stay in front of
  // PosixFiles.
  DiskFiles() : PosixFiles(calls) {
    std::string pattern = (std::filesystem::temp_directory_path() / "wrap_bench.XXXXXX").string();
    // Overwrites the X characters in place, so the name is copied to directory_ only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
  }
  ~DiskFiles() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::string Path(std::string_view name = workFileName) const {
    return directory_ + "/" + std::string(name);
  }

 private:
  std::string directory_;
};
