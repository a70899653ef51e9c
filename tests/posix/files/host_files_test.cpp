// The file layer against the real kernel's refusals: permissions as an unprivileged user, a small
// full file system, the file-size limit and a device that is always full.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/signals/signals.hpp"
#include "posix/system/errno_codes.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/fake_platform.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/raised.hpp"
#include "support/scenario.hpp"

namespace {

using namespace file_test;

void Save(PosixFiles& files, const std::string& name, const std::string& bytes) {
  auto sink = files.CreateTextFile(name);
  for (std::size_t at = 0; at < bytes.size(); at += 4096)
    sink->Write(bytes.substr(at, 4096));
  sink->Commit();
}

Snapshot WithoutInodes(Snapshot snapshot) {
  for (auto& [name, entry] : snapshot)
    entry.inode = 0;
  return snapshot;
}

class HostFilesTest : public TempDirectoryTest {
 protected:
  void SetUp() override {
    TempDirectoryTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to set up another user's files";
    OpenToNobody();
  }

  // Creates `path` owned by `owner` with `mode`.
  static void Own(const fs::path& path, uid_t owner, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  PosixSystemCalls calls;
  PosixFiles files{calls};
};

TEST_F(HostFilesTest, AReadOnlyDirectoryTakesNothing) {
  fs::create_directory("ro");
  WriteFile("ro/doc.txt", "old\r\n");
  WriteFile("ro/document.dat", std::string("\x00\x00", 2));
  Own("ro/doc.txt", nobody, 0644);
  Own("ro/document.dat", nobody, 0644);
  Own("ro", nobody, 0555);
  const Snapshot before = TakeSnapshot(".");
  const auto refused = [&](const std::function<void()>& step) {
    EXPECT_EQ(RaisedAsNobody(step), std::optional{ErrorCode::PathFileAccessError});
  };
  refused([&] { Save(files, "ro/doc.txt", "new\r\n"); });
  refused([&] { Save(files, "ro/new.txt", "new\r\n"); });
  refused([&] { files.CreateNewTextFile("ro/doc.txt.save"); });
  refused([&] { files.DeleteIfExists("ro/document.dat"); });
  refused([&] { files.CreateRecordFile("ro/other.dat"); });
  EXPECT_EQ(TakeSnapshot("."), before);
}

TEST_F(HostFilesTest, AReadOnlyTargetInAWritableDirectoryIsRefusedBeforeWriting) {
  WriteFile("mine-ro.txt", "mine\r\n");
  Own("mine-ro.txt", nobody, 0444);
  WriteFile("theirs.txt", "theirs\r\n");
  Own("theirs.txt", 0, 0644);
  WriteFile("secret.txt", "secret\r\n");
  Own("secret.txt", 0, 0600);
  fs::create_symlink("theirs.txt", "to-theirs.txt");
  const Snapshot before = TakeSnapshot(".");
  for (const char* name : {"mine-ro.txt", "theirs.txt", "to-theirs.txt", "secret.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RaisedAsNobody([&] { files.CreateTextFile(name); }),
              std::optional{ErrorCode::PathFileAccessError});
  }
  EXPECT_EQ(RaisedAsNobody([&] { files.OpenTextFile("secret.txt"); }),
            std::optional{ErrorCode::PathFileAccessError});
  EXPECT_EQ(TakeSnapshot("."), before);
}

TEST_F(HostFilesTest, AnotherUsersWorkFileSurvives) {
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    ErrorCode expected;
  };
  // Unreadable: its lock cannot be checked, so it may be in use. Readable but not writable: not
  // ours to delete.
  const Case cases[] = {
      {"another user's private work file", 0, 0600, ErrorCode::PermissionDenied},
      {"another user's readable work file", 0, 0644, ErrorCode::PathFileAccessError},
      {"a work file made read-only", nobody, 0444, ErrorCode::PathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("document.dat", std::string("\x05\x00their", 7));
    Own("document.dat", c.owner, c.mode);
    const Snapshot before = TakeSnapshot(".");
    EXPECT_EQ(RaisedAsNobody([&] {
                files.DeleteIfExists("document.dat");
                files.CreateRecordFile("document.dat");
              }),
              std::optional{c.expected});
    EXPECT_EQ(TakeSnapshot("."), before);
    fs::remove("document.dat");
  }
}

TEST_F(HostFilesTest, AnOwnerThatCannotBeGivenBackIsKeptByWritingInPlace) {
  // Writable by everyone but owned by the superuser, which a file the user creates cannot be.
  WriteFile("shared.txt", "old\r\n");
  Own("shared.txt", 0, 0666);
  const Snapshot before = TakeSnapshot(".");
  EXPECT_EQ(RaisedAsNobody([&] { Save(files, "shared.txt", "new\r\n"); }), std::nullopt);
  Snapshot expected = before;
  expected["shared.txt"].data = "new\r\n";
  EXPECT_EQ(TakeSnapshot("."), expected);
  struct stat status {};
  ASSERT_EQ(stat("shared.txt", &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
}

// A copy of the old text that a user who cannot give it the file's owner leaves when killed is
// that user's alone: the file's owner never reads it back, and the saver's next load keeps it as
// the file's backup, leaving the file as the killed save left it.
TEST_F(HostFilesTest, AnotherOwnersFileKilledWhileWrittenInPlaceLeavesTheCopyToTheSaver) {
  FaultySystemCalls dying{calls};
  Snapshot before;
  const KillWalk walk{
      .prepare =
          [&] {
            for (const auto& item : fs::directory_iterator("."))
              fs::remove_all(item.path());
            WriteFile("shared.txt", "old\r\n");
            Own("shared.txt", 0, 0666);
            before = TakeSnapshot(".");
          },
      .run =
          [&] {
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
              _exit(250);
            }
            PosixFiles dyingFiles{dying};
            Save(dyingFiles, "shared.txt", std::string(9000, 'n'));
          },
      .killed =
          [&](int) {
            bool aside = false;
            for (const auto& [name, entry] : TakeSnapshot(".")) {
              SCOPED_TRACE(name);
              if (name.starts_with("shared.txt.before-save.")) {
                aside = true;
                EXPECT_EQ(entry.data, "old\r\n");
                EXPECT_EQ(entry.permissions, 0600u);
              }
            }
            // The owner's load reads the file as it is and leaves the saver's copy alone.
            const std::string left = Contents("shared.txt");
            auto source = files.OpenTextFile("shared.txt");
            std::string text(10000, '\0');
            text.resize(source->Read(text));
            source.reset();
            EXPECT_EQ(text, left);
            EXPECT_TRUE(files.TakeCutShortSaves().empty());
            const Snapshot looked = TakeSnapshot(".");
            // The saver's own next load keeps it, and its next save leaves nothing else beside the
            // file.
            EXPECT_EQ(RaisedAsNobody([&] {
                        PosixFiles saver{calls};
                        saver.OpenTextFile("shared.txt").reset();
                        if (saver.TakeCutShortSaves().size() != (aside ? 1u : 0u)) {
                          Raise(ErrorCode::DeviceIoError);
                        }
                        saver.CreateTextFile("shared.txt").reset();
                      }),
                      std::nullopt);
            Snapshot after = TakeSnapshot(".");
            EXPECT_EQ(after.at("shared.txt").inode, before.at("shared.txt").inode);
            EXPECT_EQ(after.at("shared.txt").data, left);
            if (aside) {
              ASSERT_TRUE(after.contains("shared.txt~"));
              EXPECT_EQ(after.at("shared.txt~").data, "old\r\n");
              after.erase("shared.txt~");
            }
            EXPECT_EQ(after.size(), 1u)
                << ::testing::PrintToString(after) << "\nafter the owner's load "
                << ::testing::PrintToString(looked);
          }};
  const int deaths = KillAtEveryCall(dying, 200, walk);
  EXPECT_GT(deaths, 10);
}

TEST_F(HostFilesTest, TheSuperuserGivesBackTheOwner) {
  WriteFile("users.txt", "old\r\n");
  Own("users.txt", nobody, 0640);
  const Snapshot before = TakeSnapshot(".", false);
  Save(files, "users.txt", "new\r\n");
  Snapshot expected = before;
  expected["users.txt"].data = "new\r\n";
  EXPECT_EQ(TakeSnapshot(".", false), expected);
  struct stat status {};
  ASSERT_EQ(stat("users.txt", &status), 0);
  EXPECT_EQ(status.st_uid, nobody);
  EXPECT_EQ(status.st_gid, nobody);
}

// The backup of a file shared through its group, made by a user who cannot give it the file's
// owner: a member of the group gives it the group; anyone else keeps it from their own group,
// and from the file's group's members where the file kept them out. A file that others may write
// gives its backup the owner's bits alone, so that no one else can write or fill the saver's
// copy. The copy aside is the saver's alone.
TEST_F(HostFilesTest, CopiesOfAGroupsFileAreReadByNoMoreThanTheFile) {
  constexpr gid_t shared = 4321;
  struct Case {
    const char* name;
    mode_t mode;
    std::vector<gid_t> saverGroups;
    gid_t copyGroup;
    unsigned copyMode;
    // Whether the saver may write the file, and so save it.
    bool saved = true;
  };
  const Case cases[] = {
      {"a member of the group", 0640, {shared}, shared, 0640, false},
      {"anyone else", 0644, {}, nobody, 0604, false},
      {"the group kept from reading", 0604, {}, nobody, 0600, false},
      {"a member of a group that may write", 0660, {shared}, nobody, 0600},
      {"anyone else, all may write", 0666, {}, nobody, 0600},
      {"the group kept from writing", 0646, {}, nobody, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator("."))
      fs::remove_all(item.path());
    WriteFile("shared.txt", "group's\r\n");
    ASSERT_EQ(chown("shared.txt", 0, shared), 0);
    ASSERT_EQ(chmod("shared.txt", c.mode), 0);
    const auto expectCopy = [&](const std::string& path, gid_t group, unsigned mode) {
      SCOPED_TRACE(path);
      struct stat status {};
      ASSERT_EQ(stat(path.c_str(), &status), 0);
      EXPECT_EQ(status.st_uid, nobody);
      EXPECT_EQ(status.st_gid, group);
      EXPECT_EQ(status.st_mode & 07777, mode);
      EXPECT_EQ(Contents(path), "group's\r\n");
    };
    EXPECT_EQ(RaisedAsNobody([&] { files.KeepBackup("shared.txt"); }, c.saverGroups), std::nullopt);
    expectCopy("shared.txt~", c.copyGroup, c.copyMode);
    if (!c.saved) continue;
    // Ended once the copy aside is made, before a byte of the file changes, to leave the copy.
    EXPECT_EQ(RaisedAsNobody(
                  [&] {
                    auto sink = files.CreateTextFile("shared.txt");
                    _exit(0);
                  },
                  c.saverGroups),
              std::nullopt);
    int asides = 0;
    for (const auto& item : fs::directory_iterator(".")) {
      if (!item.path().filename().string().starts_with("shared.txt.before-save.")) continue;
      ++asides;
      expectCopy(item.path(), nobody, 0600);
    }
    EXPECT_EQ(asides, 1);
  }
}

// A save that cannot give the file back its owner writes it in place. When the disk fills and
// even the old text cannot be put back, the saver's copy of it takes the file's name, and is
// never a program that runs as the saver, nor as a group the file did not have.
TEST_F(HostFilesTest, ACopyThatTakesAFilesNameKeepsNoSetIdBitOfAnOwnerOrGroupNotGiven) {
  constexpr gid_t team = 4321;
  struct Case {
    const char* name;
    mode_t mode;
    std::vector<gid_t> saverGroups;
    gid_t copyGroup;
    unsigned copyMode;
  };
  const Case cases[] = {
      {"set-user-ID, saved by a member of its group", 04770, {team}, team, 0770},
      {"set-user-ID and set-group-ID, saved by anyone", 06776, {}, nobody, 0706},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator("."))
      fs::remove_all(item.path());
    WriteFile("tool", "old\r\n");
    ASSERT_EQ(chown("tool", 0, team), 0);
    ASSERT_EQ(chmod("tool", c.mode), 0);
    EXPECT_EQ(RaisedAsNobody(
                  [&] {
                    FaultySystemCalls full{calls};
                    PosixFiles fullFiles{full};
                    auto sink = fullFiles.CreateTextFile("tool");
                    // The old text is aside; from now on the disk takes nothing more.
                    full.FailAt(CallKind::Write, 1, ENOSPC, true);
                    sink->Write("new\r\n");
                    sink->Commit();
                  },
                  c.saverGroups),
              ErrorCode::DiskFull);
    struct stat status {};
    ASSERT_EQ(stat("tool", &status), 0);
    EXPECT_EQ(Contents("tool"), "old\r\n");
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_gid, c.copyGroup);
    EXPECT_EQ(status.st_mode & 07777, c.copyMode);
    EXPECT_EQ(TakeSnapshot(".").size(), 1u);
  }
}

// Links in a sticky directory that everyone may write, as the shared temporary directory is: a
// link that neither the saver nor the directory's owner made is never followed, whatever the
// host's setting says, and refused before anything is written, the backup kept before a first
// save included.
class StickyDirectoryTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directory("shared");
    Own("shared", 0, 01777);
    fs::create_directory("private");
    Own("private", nobody, 0700);
    WriteFile("private/secret.txt", "secret\r\n");
    Own("private/secret.txt", nobody, 0600);
  }

  // Plants `link` leading to `target`, made by `owner`.
  static void Plant(const fs::path& link, const fs::path& target, uid_t owner) {
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
  }
};

constexpr uid_t stranger = 4321;

TEST_F(StickyDirectoryTest, ALinkPlantedByAnotherUserIsNotFollowed) {
  const fs::path secret = directory_ / "private/secret.txt";
  Plant("shared/notes.txt", secret, stranger);
  Plant("shared/ghost.txt", directory_ / "private/created.txt", stranger);
  Plant("shared/folder", directory_ / "private", stranger);
  // The link met on the way, not only the last: a link of their own in the shared directory.
  Plant("shared/chain.txt", "notes.txt", nobody);
  const Snapshot before = TakeSnapshot(".");
  for (const char* name :
       {"shared/notes.txt", "shared/ghost.txt", "shared/folder/secret.txt", "shared/chain.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RaisedAsNobody([&] { Save(files, name, "new\r\n"); }),
              std::optional{ErrorCode::PermissionDenied});
    EXPECT_EQ(RaisedAsNobody([&] { files.KeepBackup(name); }),
              std::optional{ErrorCode::PermissionDenied});
  }
  EXPECT_EQ(TakeSnapshot("."), before);
}

TEST_F(StickyDirectoryTest, TheSuperuserFollowsNoLinkOfAnotherUserThere) {
  WriteFile("root-secret.txt", "root's\r\n");
  Own("root-secret.txt", 0, 0600);
  Plant("shared/notes.txt", directory_ / "root-secret.txt", nobody);
  Plant("shared/ghost.txt", directory_ / "created.txt", nobody);
  const Snapshot before = TakeSnapshot(".");
  ExpectRaises(ErrorCode::PermissionDenied, [&] { Save(files, "shared/notes.txt", "new\r\n"); });
  ExpectRaises(ErrorCode::PermissionDenied, [&] { Save(files, "shared/ghost.txt", "new\r\n"); });
  ExpectRaises(ErrorCode::PermissionDenied, [&] { files.KeepBackup("shared/notes.txt"); });
  EXPECT_EQ(TakeSnapshot("."), before);
}

// The whole editor: the first save over the planted link's file, which did not load whole, is
// refused before its backup is made, and the end names no backup.
TEST_F(StickyDirectoryTest, ARefusedFirstSaveKeepsNoBackup) {
  // Line feeds alone, which a load joins: the first save over it is due a backup.
  WriteFile("root-secret.txt", "root's\nprivate\n");
  Own("root-secret.txt", 0, 0600);
  Plant("shared/notes.txt", directory_ / "root-secret.txt", nobody);
  const Snapshot before = TakeSnapshot(".");
  FakePrinter printer;
  HostScenario scenario{files, printer};
  scenario.startFile = "shared/notes.txt";
  // Its box ends the editor at the next key.
  scenario.Run("x<F3><Enter>");
  ASSERT_EQ(scenario.terminal.boxes.size(), 1u);
  EXPECT_EQ(scenario.terminal.boxes[0].code, std::optional{70});
  EXPECT_TRUE(scenario.documentFiles.backups.empty());
  ASSERT_TRUE(scenario.ended);
  EXPECT_EQ(scenario.farewell.find("Kept the file"), std::string::npos) << scenario.farewell;
  Snapshot after = TakeSnapshot(".");
  // Only the editor's own files in the current directory: its work file, the unsaved work and
  // the record of where it went.
  std::erase_if(after, [](const auto& item) {
    return item.first == "document.dat" || item.first == "document.dat.kept" ||
           item.first.ends_with(".save");
  });
  EXPECT_EQ(after, before);
}

TEST_F(StickyDirectoryTest, LinksTheRuleAllowsAreFollowed) {
  const fs::path secret = directory_ / "private/secret.txt";
  // The saver's own link, the directory owner's link, and any link in a directory that is not
  // sticky or that others may not write.
  Plant("shared/mine.txt", secret, nobody);
  Plant("shared/owners.txt", secret, 0);
  fs::create_directory("open");
  Own("open", 0, 0777);
  Plant("open/theirs.txt", secret, stranger);
  // Sticky, but others may not write it: only its owner and group could have put a link there.
  fs::create_directory("team");
  Own("team", 0, 01775);
  Plant("team/theirs.txt", secret, stranger);
  for (const char* name :
       {"shared/mine.txt", "shared/owners.txt", "open/theirs.txt", "team/theirs.txt"}) {
    SCOPED_TRACE(name);
    const std::string old = Contents("private/secret.txt");
    fs::remove("private/secret.txt~");
    EXPECT_EQ(RaisedAsNobody([&] { files.KeepBackup(name); }), std::nullopt);
    EXPECT_EQ(Contents("private/secret.txt~"), old);
    EXPECT_EQ(RaisedAsNobody([&] { Save(files, name, std::string(name) + "\r\n"); }), std::nullopt);
    EXPECT_EQ(Contents("private/secret.txt"), std::string(name) + "\r\n");
    EXPECT_TRUE(fs::is_symlink(name));
  }
}

// A file system of 64 KiB of its own, so that filling it harms nothing else.
class SmallDiskTest : public TempDirectoryTest {
 protected:
  void SetUp() override {
    TempDirectoryTest::SetUp();
    fs::create_directory("small");
    if (mount("tmpfs", "small", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
      GTEST_SKIP() << "mounting a small tmpfs was refused: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2((directory_ / "small").c_str(), MNT_DETACH);
    TempDirectoryTest::TearDown();
  }

  bool mounted_ = false;
  PosixSystemCalls calls;
  PosixFiles files{calls};
};

TEST_F(SmallDiskTest, AFullDiskKeepsTheOldFileAndASecondSaveWithRoomSucceeds) {
  const std::string old(10000, 'o');
  WriteFile("small/doc.txt", old, 0640);
  const Snapshot before = TakeSnapshot("small");
  ExpectRaises(ErrorCode::DiskFull,
               [&] { Save(files, "small/doc.txt", std::string(200000, 'n')); });
  EXPECT_EQ(TakeSnapshot("small"), before);

  Save(files, "small/doc.txt", "fits\r\n");
  Snapshot expected = WithoutInodes(before);
  expected["doc.txt"].data = "fits\r\n";
  EXPECT_EQ(TakeSnapshot("small", false), expected);
}

TEST_F(SmallDiskTest, AFullDiskKeepsAFileOfTwoLinks) {
  // Room for the copy aside, but the new text outgrows what the old one leaves free.
  WriteFile("small/mid.txt", std::string(20000, 'm'));
  fs::create_hard_link("small/mid.txt", "small/mid-alias.txt");
  const Snapshot midBefore = TakeSnapshot("small");
  ExpectRaises(ErrorCode::DiskFull,
               [&] { Save(files, "small/mid.txt", std::string(100000, 'n')); });
  EXPECT_EQ(TakeSnapshot("small"), midBefore);

  // No room for the copy aside.
  WriteFile("small/big.txt", std::string(30000, 'b'));
  fs::create_hard_link("small/big.txt", "small/big-alias.txt");
  const Snapshot bothBefore = TakeSnapshot("small");
  ExpectRaises(ErrorCode::DiskFull, [&] { Save(files, "small/big.txt", "short\r\n"); });
  EXPECT_EQ(TakeSnapshot("small"), bothBefore);

  fs::remove("small/big.txt");
  fs::remove("small/big-alias.txt");
  Save(files, "small/mid.txt", "fits\r\n");
  EXPECT_EQ(file_test::Contents("small/mid-alias.txt"), "fits\r\n");
  EXPECT_EQ(TakeSnapshot("small").size(), 2u);
}

TEST_F(SmallDiskTest, TheEmergencyFileOnAFullDiskLeavesNothing) {
  ExpectRaises(ErrorCode::DiskFull, [&] {
    auto sink = files.CreateNewTextFile("small/doc.txt.save");
    sink->Write(std::string(200000, 'n'));
    sink->Commit();
  });
  EXPECT_TRUE(fs::is_empty("small"));
}

class FileSizeLimitTest : public TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  PosixFiles files{calls};
};

TEST_F(FileSizeLimitTest, AWritePastTheLimitIsADiskFullNotTheEnd) {
  WriteFile("doc.txt", "old\r\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 50000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // Without SIGXFSZ ignored by the system calls, this would end the test program.
  const auto raised = RaisedCode([&] { Save(files, "doc.txt", std::string(100000, 'n')); });
  const auto raisedNew = RaisedCode([&] {
    auto sink = files.CreateNewTextFile("doc.txt.save");
    sink->Write(std::string(100000, 'n'));
    sink->Commit();
  });
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(raised, std::optional{ErrorCode::DiskFull});
  EXPECT_EQ(raisedNew, std::optional{ErrorCode::DiskFull});
  EXPECT_EQ(file_test::Contents("doc.txt"), "old\r\n");
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
}

void OnFileSize(int) {}

// One owner of SIGXFSZ: the system calls ignore it while they live and give back exactly what was
// there, and the signal watch leaves it as it finds it.
TEST(FileSizeSignal, IsIgnoredByTheSystemCallsAloneAndGivenBackAfter) {
  struct sigaction mine {};
  mine.sa_handler = OnFileSize;
  sigemptyset(&mine.sa_mask);
  mine.sa_flags = SA_RESTART;
  struct sigaction original {};
  ASSERT_EQ(sigaction(SIGXFSZ, &mine, &original), 0);
  const auto handler = [] {
    struct sigaction now {};
    sigaction(SIGXFSZ, nullptr, &now);
    return now;
  };
  {
    const SignalWatch watch;
    EXPECT_EQ(handler().sa_handler, OnFileSize) << "the signal watch";
    const PosixSystemCalls calls;
    EXPECT_EQ(handler().sa_handler, SIG_IGN) << "the system calls";
  }
  const struct sigaction after = handler();
  sigaction(SIGXFSZ, &original, nullptr);
  EXPECT_EQ(after.sa_handler, OnFileSize);
  EXPECT_NE(after.sa_flags & SA_RESTART, 0) << "the flags of the handler given back";
}

class AlwaysFullDevice : public TempDirectoryTest {};

TEST_F(AlwaysFullDevice, IsRefusedAsATargetAndReportsAFullDiskWhenWritten) {
  const DeviceNode full = MakeDeviceNode("full");
  PosixSystemCalls calls;
  PosixFiles files{calls};
  EXPECT_EQ(RaisedOnDevice(full, [&](const std::string& path) { files.CreateTextFile(path); }),
            ErrorCode::PathFileAccessError);
  EXPECT_EQ(RaisedOnDevice(full, [&](const std::string& path) { files.OpenTextFile(path); }),
            ErrorCode::PathFileAccessError);
  // Nothing when the name is taken, which it always is.
  EXPECT_EQ(RaisedOnDevice(full,
                           [&](const std::string& path) {
                             if (files.CreateNewTextFile(path)) Raise(ErrorCode::DeviceIoError);
                           }),
            std::nullopt);
  EXPECT_EQ(RaisedOnDevice(full,
                           [&](const std::string& path) {
                             const int fd = calls.Open(path, {.access = OpenAccess::WriteOnly}, 0);
                             if (fd < 0) Raise(ErrorCode::PathFileAccessError);
                             const long written = calls.Write(fd, "x", 1);
                             const int error = errno;
                             calls.Close(fd);
                             if (written != -1 || error != ENOSPC) Raise(ErrorCode::DeviceIoError);
                             Raise(ErrorCodeForErrno(error, {.device = true}));
                           }),
            ErrorCode::DiskFull);
  if (!full.hostsOwn) {
    struct stat status {};
    ASSERT_EQ(lstat(full.path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(TakeSnapshot(".").size(), 1u);
  }
}

}  // namespace
