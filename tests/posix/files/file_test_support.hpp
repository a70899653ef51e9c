// What the file tests share: a fresh directory per test, whole-directory snapshots to show that a
// failed operation changed nothing on disk, running a step as an unprivileged user, and device
// nodes that are the test's own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/platform.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/disk_files.hpp"
#include "support/raised.hpp"
#include "support/records.hpp"
#include "support/superuser.hpp"
#include "support/temp_directory.hpp"

namespace file_test {

namespace fs = std::filesystem;

using ::Contents;
using ::WriteFile;

// Saves `bytes` as a whole text file under `name`.
inline void Save(PosixFiles& files, const std::string& name, const std::string& bytes) {
  auto sink = files.CreateTextFile(name);
  sink->Write(bytes);
  sink->Commit();
}
// Saves `bytes` in the place a look found, as a save does; returns the backup's name, when one is
// kept first.
inline std::string Save(Files& files, const FilePlace& place, const std::string& bytes,
                        Files::BackupFirst backup = Files::BackupFirst::No) {
  Files::SaveStart start = files.StartSave(place, backup);
  start.sink->Write(bytes);
  start.sink->Commit();
  return start.backup;
}

// One directory entry as far as a user could tell it changed.
struct Entry {
  char kind = '?';  // f file, d directory, l symbolic link, p FIFO, s socket
  unsigned permissions = 0;
  std::uint64_t links = 0;
  std::uint64_t inode = 0;
  // A file's bytes, or a link's target.
  std::string data;
  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  out << entry.kind << " " << std::oct << entry.permissions << std::dec << " links " << entry.links
      << " inode " << entry.inode << " ";
  if (entry.data.size() <= 40) return out << '"' << entry.data << '"';
  return out << entry.data.size() << " bytes";
}

using Snapshot = std::map<std::string, Entry>;

// Every entry under `root`, by path relative to it; inodes only when `withInodes`, since a
// completed save may rightly give its file a new one.
inline Snapshot TakeSnapshot(const fs::path& root, bool withInodes = true) {
  Snapshot snapshot;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    if (lstat(item.path().c_str(), &status) != 0) continue;
    Entry entry;
    entry.permissions = status.st_mode & 07777;
    entry.links = S_ISDIR(status.st_mode) ? 0 : status.st_nlink;
    entry.inode = withInodes ? status.st_ino : 0;
    if (S_ISREG(status.st_mode)) {
      entry.kind = 'f';
      entry.data = Contents(item.path());
    } else if (S_ISDIR(status.st_mode)) {
      entry.kind = 'd';
    } else if (S_ISLNK(status.st_mode)) {
      entry.kind = 'l';
      entry.data = fs::read_symlink(item.path()).string();
    } else if (S_ISFIFO(status.st_mode)) {
      entry.kind = 'p';
    } else if (S_ISSOCK(status.st_mode)) {
      entry.kind = 's';
    }
    snapshot[item.path().lexically_relative(root).string()] = entry;
  }
  return snapshot;
}

// Who a step runs as in a child process: a user, its group, and the groups it is a member of
// besides.
struct Ids {
  uid_t user;
  gid_t group;
  std::vector<gid_t> groups;
};

// Takes on `ids` in a child process, or ends it with 250.
inline void BecomeOrDie(const Ids& ids) {
  if (setgroups(ids.groups.size(), ids.groups.data()) != 0 ||
      setresgid(ids.group, ids.group, ids.group) != 0 ||
      setresuid(ids.user, ids.user, ids.user) != 0) {
    _exit(250);
  }
}

// The exit status for a child whose work was `step`: the code it raised, 0 when it returned.
inline int ExitCodeFor(const std::function<void()>& step) {
  try {
    step();
  } catch (const Error& error) {
    return static_cast<int>(error.code);
  } catch (...) {
    return 251;
  }
  return 0;
}

// The exit status of a child: the code its step raised, nothing when it returned.
inline std::optional<ErrorCode> CodeOf(pid_t child) {
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "a step ended by a signal";
  const int code = WEXITSTATUS(status);
  EXPECT_LT(code, 250) << "a step could not run";
  if (code == 0) return std::nullopt;
  return static_cast<ErrorCode>(code);
}

// Runs `step` in a child process with `ids`; returns the code it raised, or nothing when it
// returned. Only meaningful when the test runs as the superuser.
inline std::optional<ErrorCode> RaisedAs(const Ids& ids, const std::function<void()>& step) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    BecomeOrDie(ids);
    _exit(ExitCodeFor(step));
  }
  SCOPED_TRACE("the step as user " + std::to_string(ids.user));
  return CodeOf(child);
}

inline constexpr uid_t nobody = 65534;

// `step` as an unprivileged user, a member of `groups` besides its own.
inline std::optional<ErrorCode> RaisedAsNobody(const std::function<void()>& step,
                                               const std::vector<gid_t>& groups = {}) {
  return RaisedAs({nobody, nobody, groups}, step);
}

// `step` with no more rights than an unprivileged user has: as nobody when the superuser runs the
// tests, who may write anywhere, and as the ordinary user who runs them otherwise.
inline std::optional<ErrorCode> RaisedUnprivileged(const std::function<void()>& step) {
  if (RunByTheSuperuser()) return RaisedAsNobody(step);
  return RaisedCode(step);
}

// A device node for a test to open, create or save over: one of the test's own in the current
// directory, with the numbers of the host's /dev/`name`, so that even a broken save can neither
// remove nor replace the host's. Where the host lets no test make one, the host's own, which
// RaisedOnDevice then reaches only with the rights of an unprivileged user.
struct DeviceNode {
  std::string path;
  bool hostsOwn = false;
};

inline DeviceNode MakeDeviceNode(const std::string& name) {
  const std::string hostPath = "/dev/" + name;
  struct stat host {};
  if (stat(hostPath.c_str(), &host) == 0 && mknod(name.c_str(), host.st_mode, host.st_rdev) == 0) {
    // A file system mounted without devices refuses to open any.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) {
      if (fd >= 0) close(fd);
      return {name};
    }
    unlink(name.c_str());
  }
  return {hostPath, true};
}

// The code `step` raised on `node`.
inline std::optional<ErrorCode> RaisedOnDevice(
    const DeviceNode& node, const std::function<void(const std::string&)>& step) {
  if (node.hostsOwn && geteuid() == 0) return RaisedAsNobody([&] { step(node.path); });
  try {
    step(node.path);
  } catch (const Error& error) {
    return error.code;
  }
  return std::nullopt;
}

// Real calls, with `meanwhile` done once, as by another program, just before the first open of
// anything called `name`: after the look that chose to open it.
class InterferedCalls : public PosixSystemCalls {
 public:
  InterferedCalls(std::string name, std::function<void()> meanwhile)
      : name_(std::move(name)), meanwhile_(std::move(meanwhile)) {}

  int OpenAt(int directory, const std::string& name, OpenFlags flags,
             std::uint32_t permissions) override {
    if (meanwhile_ && name == name_) std::exchange(meanwhile_, {})();
    return PosixSystemCalls::OpenAt(directory, name, flags, permissions);
  }
  // Whether `meanwhile` was done.
  bool Interfered() const { return !meanwhile_; }

 private:
  std::string name_;
  std::function<void()> meanwhile_;
};

// A fresh directory that is also the current one, removed afterwards whatever its modes.
class TempDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_.emplace("files");
    directory_ = current_->Path();
  }
  void TearDown() override { current_.reset(); }

  // Lets an unprivileged user create files here.
  void OpenToNobody() const { ASSERT_EQ(chown(directory_.c_str(), nobody, nobody), 0); }

  fs::path directory_;

 private:
  std::optional<CurrentTempDirectory> current_;
};

}  // namespace file_test
