// The backup kept before the first save over a file: its name beside the file, never over
// anything, and a whole copy with the file's mode whenever it is killed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/fake_platform.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/raised.hpp"
#include "support/scenario.hpp"
#include "support/superuser.hpp"

namespace {

using namespace file_test;

// More than one copy block, so that a backup killed in the middle has a part of it on the disk.
std::string OldText() {
  std::string text;
  for (int line = 0; line < 3000; ++line)
    text += "the file as it was loaded, line by line\r\n";
  return text;
}

std::optional<Entry> EntryOf(const Snapshot& snapshot, const std::string& path) {
  const auto found = snapshot.find(path);
  if (found == snapshot.end()) return std::nullopt;
  return found->second;
}

bool IsHidden(const std::string& path) {
  return fs::path(path).filename().string().starts_with('.');
}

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
    bool makesADevice = false;
  };
  const Case cases[] = {
      {"nothing there", [] {}, "f~"},
      {"an older backup is kept", [] { WriteFile("f~", "older"); }, "f.~1~"},
      {"a directory is left alone", [] { fs::create_directory("f~"); }, "f.~1~"},
      {"a symbolic link is left alone", [] { fs::create_symlink("elsewhere", "f~"); }, "f.~1~"},
      {"a FIFO is left alone", [] { ASSERT_EQ(mkfifo("f~", 0600), 0); }, "f.~1~"},
      // The null device's numbers: opening it by mistake would lose the copy without a word.
      {"a device is left alone", [] { ASSERT_EQ(mknod("f~", S_IFCHR | 0600, makedev(1, 3)), 0); },
       "f.~1~", true},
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
  SuperuserCases leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.makesADevice && leftOut.LeaveOut(c.name, "to make a device node")) continue;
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
  SKIP_IF_CASES_LEFT_OUT(leftOut);
}

// Beside the file itself, where a save of it tidies, and never through a link the save refuses.
TEST_F(BackupTest, KeepsTheFileALinkLeadsToBesideThatFile) {
  fs::create_directory("real");
  WriteFile("real/f", std::string(100000, 'x'));
  fs::create_symlink("real/f", "alias");
  fs::create_symlink("../alias", "real/chain");
  for (const auto& [name, backup] : {std::pair{"alias", "real/f~"}, {"real/chain", "real/f.~1~"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::path(files.KeepBackup(name)).lexically_normal(), backup);
    EXPECT_EQ(Contents(backup), std::string(100000, 'x'));
    EXPECT_FALSE(fs::exists("alias~"));
    EXPECT_FALSE(fs::exists("real/chain~"));
  }
  EXPECT_EQ(TakeSnapshot(".").size(), 6u) << "nothing but the backups was added";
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
  // Open to the unprivileged user, who is then refused by the locked directory alone.
  chmod(".", 0755);
  const Snapshot before = TakeSnapshot(".");
  EXPECT_EQ(RaisedUnprivileged([&] { files.KeepBackup("locked/f"); }),
            ErrorCode::PathFileAccessError);
  EXPECT_EQ(TakeSnapshot("."), before);
  // A save that cannot replace its file keeps no backup of it first either.
  WriteFile("read-only", "as it was\n", 0444);
  const Snapshot readOnly = TakeSnapshot(".");
  EXPECT_EQ(
      RaisedCode([&] { files.StartSave(*files.FindFile("read-only"), Files::BackupFirst::Yes); }),
      ErrorCode::PathFileAccessError);
  EXPECT_EQ(TakeSnapshot("."), readOnly);
}

// The first save over a file that did not load whole is a backup and then the save. Killed at any
// call, it leaves the file and an older backup whole; the next save of the file, through a link
// too, leaves nothing of it behind.
TEST_F(BackupTest, AKilledBackupLeavesNothingAfterTheNextSave) {
  const std::string newText = "saved\r\n";
  const std::string olderBackup = "an older backup\r\n";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    // Where the text the name leads to lives, and the backup's name.
    std::string file;
    std::string backup;
  };
  const Case cases[] = {
      {"no backup yet", [] { WriteFile("f", OldText(), 0640); }, "f", "f~"},
      {"an older backup",
       [&] {
         WriteFile("f", OldText(), 0640);
         WriteFile("f~", olderBackup, 0600);
       },
       "f", "f.~1~"},
      {"a directory by the backup's name",
       [] {
         WriteFile("f", OldText(), 0640);
         fs::create_directory("f~");
       },
       "f", "f.~1~"},
      {"a link to a file elsewhere",
       [] {
         fs::create_directory("real");
         WriteFile("real/f", OldText(), 0640);
         fs::create_symlink("real/f", "f");
       },
       "real/f", "real/f~"},
  };
  FaultySystemCalls faulty{calls};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int leftBehind = 0;
    Snapshot before;
    KillAtEveryCall(faulty, 500,
                    {.prepare =
                         [&] {
                           for (const auto& item : fs::directory_iterator(directory_))
                             fs::remove_all(item.path());
                           c.prepare();
                           before = TakeSnapshot(".", false);
                         },
                     .run =
                         [&] {
                           PosixFiles dying{faulty};
                           dying.KeepBackup("f");
                           Save(dying, "f", newText);
                         },
                     .killed =
                         [&](int) {
                           const Snapshot killed = TakeSnapshot(".", false);
                           for (const auto& [path, entry] : killed) {
                             SCOPED_TRACE(path);
                             if (path == c.file) {
                               EXPECT_TRUE(entry.data == OldText() || entry.data == newText)
                                   << entry;
                             } else if (path == c.backup &&
                                        !(before.contains(path) && entry == before.at(path))) {
                               EXPECT_EQ(entry.data, OldText());
                               EXPECT_EQ(entry.permissions, before.at(c.file).permissions);
                             } else if (IsHidden(path)) {
                               ++leftBehind;
                             } else {
                               EXPECT_EQ(std::optional(entry), EntryOf(before, path));
                             }
                           }

                           Save(files, "f", newText);
                           const Snapshot after = TakeSnapshot(".", false);
                           for (const auto& [path, entry] : after) {
                             SCOPED_TRACE(path);
                             if (IsHidden(path)) {
                               ADD_FAILURE() << "left behind";
                             } else if (path == c.file) {
                               EXPECT_EQ(entry.data, newText);
                             } else if (path == c.backup) {
                               EXPECT_TRUE((before.contains(path) && entry == before.at(path)) ||
                                           entry.data == OldText())
                                   << entry;
                             } else {
                               EXPECT_EQ(std::optional(entry), EntryOf(before, path));
                             }
                           }
                         }});
    EXPECT_GT(leftBehind, 0) << c.name << ": no kill left anything to tidy";
  }
}

// Real calls, with something done by another program just before the backup takes its name.
class RacedCalls : public PosixSystemCalls {
 public:
  std::function<void()> meanwhile;

  int RenameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               RenameMode mode) override {
    Interfere(to);
    return PosixSystemCalls::RenameAt(fromDirectory, from, toDirectory, to, mode);
  }

 private:
  void Interfere(const std::string& to) {
    if (meanwhile && to.ends_with('~')) std::exchange(meanwhile, {})();
  }
};

// A name found free and taken while the copy was written is never replaced, and another editor's
// save of the file meanwhile leaves the copy alone, as it is still held.
TEST_F(BackupTest, WhatTakesTheNameMeanwhileIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::string expected;
  };
  PosixFiles otherEditor{calls};
  const Case cases[] = {
      {"a symbolic link", [] { fs::create_symlink("elsewhere", "f~"); }, "f.~1~"},
      {"a directory", [] { fs::create_directory("f~"); }, "f.~1~"},
      // Chosen again by the same rule: the other backup keeps its name.
      {"another editor's backup", [&] { otherEditor.KeepBackup("f"); }, "f.~1~"},
      {"another editor's save", [&] { otherEditor.CreateTextFile("f").reset(); }, "f~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator(directory_))
      fs::remove_all(item.path());
    WriteFile("f", OldText(), 0640);
    RacedCalls raced;
    PosixFiles racedFiles{raced};
    Snapshot expected;
    raced.meanwhile = [&] {
      c.meanwhile();
      // What was there now, without the copy still being written.
      expected = TakeSnapshot(".");
      std::erase_if(expected, [](const auto& item) { return IsHidden(item.first); });
    };
    std::string made;
    EXPECT_EQ(RaisedCode([&] { made = racedFiles.KeepBackup("f"); }), std::nullopt);
    EXPECT_EQ(made, c.expected);
    Snapshot after = TakeSnapshot(".");
    ASSERT_TRUE(after.contains(c.expected));
    EXPECT_EQ(after.at(c.expected).data, OldText());
    after.erase(c.expected);
    expected.erase(c.expected);
    EXPECT_EQ(after, expected);
  }
}

// A save killed while it wrote the file in place left the old text aside; the first backup of
// the file, made before the next save over it, finds that copy still there and keeps it as the
// backup of the old text, not only the half-written file.
TEST_F(BackupTest, AKilledSavesCopyAsideIsKeptBeforeTheFirstBackup) {
  WriteFile("f.txt", "THE NEW TEXT, HALF", 0640);
  fs::create_hard_link("f.txt", "alias.txt");
  struct stat status {};
  ASSERT_EQ(stat("f.txt", &status), 0);
  WriteFile("f.txt.before-save." + std::to_string(status.st_ino) + ".abcdefghijkl",
            "the old text\r\n", 0600);
  EXPECT_EQ(files.KeepBackup("f.txt"), "f.txt.~1~");
  EXPECT_EQ(Contents("f.txt~"), "the old text\r\n");
  EXPECT_EQ(Contents("f.txt.~1~"), "THE NEW TEXT, HALF");
  EXPECT_EQ(files.TakeCutShortSaves(),
            std::vector<CutShortSave>({{.file = "f.txt", .backup = "f.txt~"}}));
  EXPECT_EQ(TakeSnapshot(".").size(), 4u) << "the copy aside has become the backup";
}

// The whole editor over the real files: a file of two links is written in place and keeps its
// inode, so that it is still the loaded file at the second F3, which keeps no second backup; the
// end names the one.
TEST_F(BackupTest, AFileWrittenInPlaceKeepsItsIdentityForTheNextSave) {
  WriteFile("f.txt", "one\ntwo\n", 0644);
  fs::create_hard_link("f.txt", "alias.txt");
  const ino_t inode = [] {
    struct stat status {};
    EXPECT_EQ(stat("f.txt", &status), 0);
    return status.st_ino;
  }();
  FakePrinter printer;
  HostScenario scenario{files, printer};
  scenario.startFile = "f.txt";
  scenario.Run("x<F3>y<F3><Hangup>");
  EXPECT_TRUE(scenario.terminal.boxes.empty());
  EXPECT_EQ(Contents("f.txt~"), "one\ntwo\n");
  EXPECT_FALSE(fs::exists("f.txt.~1~"));
  EXPECT_EQ(Contents("alias.txt"), "xyetwo\n\r\n");
  struct stat status {};
  ASSERT_EQ(stat("f.txt", &status), 0);
  EXPECT_EQ(status.st_ino, inode);
  EXPECT_EQ(scenario.farewell, "Kept the file as it was before the first save in f.txt~");
}

}  // namespace
