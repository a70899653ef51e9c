// A fresh directory of the test's own, the one place a test that needs the host's files writes
// to, so that even broken code under test cannot harm the machine.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// Made in the host's temporary directory as "quillnote-<purpose>.XXXXXX"; removed with all it holds
// when it goes, whatever modes the test left on the directories in it.
class TempDirectory {
 public:
  explicit TempDirectory(std::string_view purpose) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("quillnote-" + std::string(purpose) + ".XXXXXX"))
            .string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a directory like " + pattern);
    path_ = pattern;
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() { Remove(); }

  const std::string& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const {
    return std::filesystem::path(path_) / name;
  }

  // The names in it, in order.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename());
    return names;
  }

  // Removes it now, with all it holds; false when some of it stays (a program still writing
  // there, say), for a later try.
  bool Remove() noexcept {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(path_, error)) return true;
    // A directory the test made unreadable or unwritable would keep what it holds.
    chmod(path_.c_str(), 0755);
    fs::recursive_directory_iterator item(path_, error);
    for (const fs::recursive_directory_iterator end; !error && item != end; item.increment(error)) {
      if (item->symlink_status(error).type() == fs::file_type::directory)
        chmod(item->path().c_str(), 0755);
    }
    fs::remove_all(path_, error);
    return !fs::exists(path_, error);
  }

 private:
  std::string path_;
};

// A TempDirectory that is the current directory while it lasts.
class CurrentTempDirectory : public TempDirectory {
 public:
  explicit CurrentTempDirectory(std::string_view purpose)
      : TempDirectory(purpose), previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Path());
  }
  ~CurrentTempDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};
