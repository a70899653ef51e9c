// The backup kept before the first save over a file: its name beside the file, never over
// anything but an older backup, a whole copy with the file's mode, and a file's identity by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "posix/file_test_support.hpp"
#include "posix/posix_files.hpp"
#include "posix/posix_system_calls.hpp"
#include "support/raised.hpp"

namespace {

using namespace file_test;

class BackupTest : public TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  PosixFiles files{calls};
};

TEST_F(BackupTest, TakesNameTildeOrTheFirstFreeNumberedName) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing there", [] {}, "f~"},
      {"an older backup is replaced", [] { WriteFile("f~", "older"); }, "f~"},
      {"a directory is left alone", [] { fs::create_directory("f~"); }, "f.~1~"},
      {"a symbolic link is left alone", [] { fs::create_symlink("elsewhere", "f~"); }, "f.~1~"},
      {"a FIFO is left alone", [] { ASSERT_EQ(mkfifo("f~", 0600), 0); }, "f.~1~"},
      // The null device's numbers: opening it by mistake would lose the copy without a word.
      {"a device is left alone",
       [] { ASSERT_EQ(mknod("f~", S_IFCHR | 0600, makedev(1, 3)), 0) << "needs the superuser"; },
       "f.~1~"},
      {"a file of several links is left alone",
       [] {
         WriteFile("other", "another file's bytes");
         fs::create_hard_link("other", "f~");
       },
       "f.~1~"},
      {"numbered names are never replaced",
       [] {
         fs::create_directory("f~");
         WriteFile("f.~1~", "kept");
       },
       "f.~2~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator("."))
      fs::remove_all(item.path());
    WriteFile("f", "as it was\n", 0640);
    c.prepare();
    const Snapshot before = TakeSnapshot(".");
    EXPECT_EQ(files.KeepBackup("f"), c.expected);
    EXPECT_EQ(Contents(c.expected), "as it was\n");
    struct stat status {};
    ASSERT_EQ(lstat(c.expected.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "no more readable than the file";
    EXPECT_EQ(status.st_nlink, 1u);
    // Nothing else changed: no temporary left, the link and the other file as they were.
    Snapshot after = TakeSnapshot(".");
    for (const auto& [name, entry] : before) {
      if (name == c.expected) continue;
      EXPECT_EQ(after.at(name), entry) << name;
    }
    EXPECT_EQ(after.size(), before.size() + (before.contains(c.expected) ? 0 : 1));
  }
}

TEST_F(BackupTest, KeepsTheFileALinkLeadsToBesideTheLink) {
  fs::create_directory("real");
  WriteFile("real/f", std::string(100000, 'x'));
  fs::create_symlink("real/f", "alias");
  EXPECT_EQ(files.KeepBackup("alias"), "alias~");
  EXPECT_EQ(Contents("alias~"), std::string(100000, 'x'));
  EXPECT_FALSE(fs::exists("real/f~"));
}

TEST_F(BackupTest, AFailedBackupLeavesNothingBehind) {
  WriteFile("f", "as it was\n");
  EXPECT_EQ(RaisedCode([&] { files.KeepBackup("missing"); }), ErrorCode::FileNotFound);
  fs::create_directory("d");
  EXPECT_EQ(RaisedCode([&] { files.KeepBackup("d"); }), ErrorCode::PathFileAccessError);
  // A directory that may not be written: the copy cannot be made, and nothing is.
  fs::create_directory("locked");
  WriteFile("locked/f", "as it was\n");
  chmod("locked", 0555);
  const Snapshot before = TakeSnapshot(".");
  EXPECT_TRUE(RaisedAsNobody([&] { files.KeepBackup("locked/f"); }));
  EXPECT_EQ(TakeSnapshot("."), before);
}

TEST_F(BackupTest, IdentityIsTheFileThroughAnyName) {
  WriteFile("f", "text");
  fs::create_hard_link("f", "hard");
  fs::create_symlink("f", "soft");
  WriteFile("g", "text");
  const auto identity = files.IdentityOf("f");
  ASSERT_TRUE(identity);
  EXPECT_EQ(files.IdentityOf("hard"), identity);
  EXPECT_EQ(files.IdentityOf("soft"), identity);
  EXPECT_EQ(files.IdentityOf("./f"), identity);
  EXPECT_NE(files.IdentityOf("g"), identity);
  EXPECT_EQ(files.IdentityOf("missing"), std::nullopt);
  EXPECT_EQ(files.IdentityOf("missing/f"), std::nullopt);
}

}  // namespace
