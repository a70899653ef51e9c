// Another local user against the editor's user, the superuser or an unprivileged one, in
// directories the test made: files planted beside a file, or linked to one, are never read back,
// a killed save's copy never undoes a later change, a planted backup is skipped, and a directory
// swapped for a link after the walk sends no save elsewhere.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/superuser.hpp"

namespace {

using namespace file_test;

constexpr gid_t team = 2000;
const Ids attacker{1001, 1001, {}};
const Ids attackerInTeam{1001, 1001, {team}};

// What the attacker does, with his own ids: a file written, or a hard link made.
void WriteAs(const Ids& ids, const std::string& path, const std::string& bytes, mode_t mode) {
  EXPECT_EQ(RaisedAs(ids,
                     [&] {
                       const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
                       // The mode only of a file of his own.
                       if (fd < 0 || write(fd, bytes.data(), bytes.size()) < 0 ||
                           (fchmod(fd, mode) != 0 && errno != EPERM)) {
                         Raise(ErrorCode::PermissionDenied);
                       }
                       close(fd);
                     }),
            std::nullopt)
      << path;
}

void LinkAs(const Ids& ids, const std::string& from, const std::string& to) {
  EXPECT_EQ(RaisedAs(ids,
                     [&] {
                       if (link(from.c_str(), to.c_str()) != 0) Raise(ErrorCode::PermissionDenied);
                     }),
            std::nullopt)
      << to;
}

std::uint64_t InodeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// The victim's load of `name`, then the start of a save of it, as far as it may write it; a
// failure if anything was said to be kept of a save cut short.
void LoadAndSave(const std::string& name) {
  PosixSystemCalls calls;
  PosixFiles files{calls};
  auto source = files.OpenTextFile(name);
  std::array<char, 4096> buffer{};
  while (source->Read(buffer) != 0) {
  }
  try {
    files.CreateTextFile(name).reset();
  } catch (const Error&) {
  }
  if (!files.TakeCutShortSaves().empty()) Raise(ErrorCode::DeviceIoError);
}

// The victim, by the name the parameter gives.
class SharedDirectoryAttack : public TempDirectoryTest,
                              public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    SKIP_UNLESS_ROOT("to be two other users");
    TempDirectoryTest::SetUp();
    victim = std::string(GetParam()) == "root" ? Ids{0, 0, {}} : Ids{nobody, nobody, {}};
    ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
    // As the shared temporary directory.
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    // The victim's own, which no one else may enter.
    fs::create_directory("private");
    ASSERT_EQ(chown("private", victim.user, victim.group), 0);
    ASSERT_EQ(chmod("private", 0700), 0);
  }

  // A file of the victim's.
  void VictimFile(const std::string& path, const std::string& bytes, mode_t mode,
                  gid_t group = static_cast<gid_t>(-1)) const {
    WriteFile(path, bytes, mode);
    ASSERT_EQ(
        chown(path.c_str(), victim.user, group == static_cast<gid_t>(-1) ? victim.group : group),
        0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  Ids victim{};
};

INSTANTIATE_TEST_SUITE_P(Victims, SharedDirectoryAttack, ::testing::Values("root", "nobody"),
                         [](const auto& victimName) { return std::string(victimName.param); });

// A name of the copy-aside form beside a file, planted or linked by someone else, is never read
// back into the file: neither a private file of the victim's disclosed through the attacker's
// own file, nor a group's file the attacker may write, nor a file planted in a set-group-id
// directory that the sticky bit keeps the victim from removing.
TEST_P(SharedDirectoryAttack, ACopyAsideTheVictimDidNotMakeIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void()> plant;
    // The file the victim loads.
    std::string target;
  };
  const Case cases[] = {
      {"a hard link to a private file, beside the attacker's own",
       [&] {
         VictimFile("private/secret.txt", "the victim's secret\r\n", 0600);
         WriteAs(attacker, "shared/att.log", "the attacker's log\r\n", 0644);
         // As the owner of the linked file, whatever the host's protection of hard links.
         LinkAs(victim, "private/secret.txt",
                "shared/att.log.before-save." + std::to_string(InodeOf("shared/att.log")) +
                    ".aaaaaaaaaaaa");
       },
       "shared/att.log"},
      {"a hard link to a group's file the attacker writes",
       [&] {
         VictimFile("shared/shared.txt", "the group's text\r\n", 0660, team);
         VictimFile("shared/t2.txt", "the victim's text\r\n", 0644);
         LinkAs(attackerInTeam, "shared/shared.txt",
                "shared/t2.txt.before-save." + std::to_string(InodeOf("shared/t2.txt")) +
                    ".gggggggggggg");
         WriteAs(attackerInTeam, "shared/shared.txt", "the attacker's text\r\n", 0660);
       },
       "shared/t2.txt"},
      {"a file planted in a set-group-id directory open to all",
       [&] {
         fs::create_directory("team");
         ASSERT_EQ(chown("team", 0, team), 0);
         ASSERT_EQ(chmod("team", 03777), 0);
         VictimFile("team/t3.txt", "the victim's text\r\n", 0664, team);
         WriteAs(
             attacker,
             "team/t3.txt.before-save." + std::to_string(InodeOf("team/t3.txt")) + ".ssssssssssss",
             "the attacker's text\r\n", 0644);
       },
       "team/t3.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    const Snapshot before = TakeSnapshot(".");
    EXPECT_EQ(RaisedAs(victim, [&] { LoadAndSave(c.target); }), std::nullopt);
    EXPECT_EQ(TakeSnapshot("."), before);
  }
}

// A save of f.txt killed half-way left its copy of the old text; whatever changed the file since
// stays, and the copy becomes its backup.
TEST_P(SharedDirectoryAttack, AKilledSavesCopyNeverUndoesALaterChange) {
  const std::string half = "THE NEW TEXT, HALF WRITTEN\r\n";
  const std::string old = "the text before the killed save\r\n";
  struct Case {
    const char* name;
    // What happens to f.txt after the kill, by the victim; what f.txt then holds.
    std::function<void()> change;
    std::string after;
  };
  const Case cases[] = {
      {"saved through its other link",
       [&] {
         EXPECT_EQ(RaisedAs(victim,
                            [] {
                              PosixSystemCalls calls;
                              PosixFiles files{calls};
                              files.OpenTextFile("private/f2.txt").reset();
                              auto sink = files.CreateTextFile("private/f2.txt");
                              sink->Write("the f2.txt save\r\n");
                              sink->Commit();
                            }),
                   std::nullopt);
       },
       "the f2.txt save\r\n"},
      {"rewritten by another program",
       [&] {
         EXPECT_EQ(RaisedAs(victim,
                            [] {
                              const int fd = open("private/f.txt", O_WRONLY | O_TRUNC);
                              if (fd < 0 || write(fd, "rewritten\r\n", 11) != 11) {
                                Raise(ErrorCode::DiskMediaError);
                              }
                              close(fd);
                            }),
                   std::nullopt);
       },
       "rewritten\r\n"},
      {"removed and made anew",
       [&] {
         fs::remove("private/f.txt");
         VictimFile("private/f.txt", "a new f.txt\r\n", 0640);
       },
       "a new f.txt\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator("private"))
      fs::remove_all(item.path());
    VictimFile("private/f.txt", half, 0640);
    fs::create_hard_link("private/f.txt", "private/f2.txt");
    const std::string aside =
        "private/f.txt.before-save." + std::to_string(InodeOf("private/f.txt")) + ".abcdefghijkl";
    VictimFile(aside, old, 0600);
    c.change();
    EXPECT_EQ(RaisedAs(victim,
                       [] {
                         PosixSystemCalls calls;
                         PosixFiles files{calls};
                         files.OpenTextFile("private/f.txt").reset();
                         const std::vector<CutShortSave> told = files.TakeCutShortSaves();
                         if (told != std::vector<CutShortSave>{
                                         {.file = "private/f.txt", .backup = "private/f.txt~"}}) {
                           Raise(ErrorCode::DeviceIoError);
                         }
                       }),
              std::nullopt);
    EXPECT_EQ(Contents("private/f.txt"), c.after);
    EXPECT_EQ(Contents("private/f.txt~"), old);
    EXPECT_FALSE(fs::exists(aside));
  }
}

// Another user's file by the backup's name in a sticky directory, which the victim may neither
// replace nor remove, is skipped for the next free name: the first save goes on.
TEST_P(SharedDirectoryAttack, APlantedBackupIsSkipped) {
  VictimFile("shared/n.txt", "the victim's notes\n", 0644);
  WriteAs(attacker, "shared/n.txt~", "the attacker's\r\n", 0644);
  const Snapshot before = TakeSnapshot(".");
  EXPECT_EQ(RaisedAs(victim,
                     [] {
                       PosixSystemCalls calls;
                       PosixFiles files{calls};
                       if (files.KeepBackup("shared/n.txt") != "shared/n.txt.~1~") {
                         Raise(ErrorCode::DeviceIoError);
                       }
                       auto sink = files.CreateTextFile("shared/n.txt");
                       sink->Write("saved\r\n");
                       sink->Commit();
                     }),
            std::nullopt);
  EXPECT_EQ(TakeSnapshot(".").at("shared/n.txt~"), before.at("shared/n.txt~"));
  EXPECT_EQ(Contents("shared/n.txt~"), "the attacker's\r\n");
  EXPECT_EQ(Contents("shared/n.txt.~1~"), "the victim's notes\n");
  EXPECT_EQ(Contents("shared/n.txt"), "saved\r\n");
}

// Real calls, with the attacker's swap of his directory and his link to the victim's directory
// (RENAME_EXCHANGE) made by the test's parent process just after the walk, as the first file is
// made beside the target.
class SwappedCalls : public PosixSystemCalls {
 public:
  SwappedCalls(int request, int done) : request_(request), done_(done) {}

  int OpenAt(int directory, const std::string& name, OpenFlags flags,
             std::uint32_t permissions) override {
    if (flags.create) Swap();
    return PosixSystemCalls::OpenAt(directory, name, flags, permissions);
  }
  int Open(const std::string& path, OpenFlags flags, std::uint32_t permissions) override {
    if (flags.create) Swap();
    return PosixSystemCalls::Open(path, flags, permissions);
  }

 private:
  void Swap() {
    if (swapped_) return;
    swapped_ = true;
    char byte = 's';
    if (write(request_, &byte, 1) != 1 || read(done_, &byte, 1) != 1) _exit(252);
  }

  int request_;
  int done_;
  bool swapped_ = false;
};

TEST_P(SharedDirectoryAttack, ADirectorySwappedForALinkAfterTheWalkRedirectsNothing) {
  VictimFile("private/x.txt", "the victim's x.txt\r\n", 0600);
  EXPECT_EQ(RaisedAs(attacker,
                     [&] {
                       if (mkdir("shared/attdir", 0777) != 0 || chmod("shared/attdir", 0777) != 0 ||
                           symlink((directory_ / "private").c_str(), "shared/attlink") != 0) {
                         Raise(ErrorCode::PermissionDenied);
                       }
                     }),
            std::nullopt);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over a file there" : "a new file");
    const Snapshot victimsBefore = TakeSnapshot("private");
    int request[2];
    int done[2];
    ASSERT_EQ(pipe(request), 0);
    ASSERT_EQ(pipe(done), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(request[0]);
      close(done[1]);
      if (setgroups(0, nullptr) != 0 || setresgid(victim.group, victim.group, victim.group) != 0 ||
          setresuid(victim.user, victim.user, victim.user) != 0) {
        _exit(250);
      }
      SwappedCalls calls{request[1], done[0]};
      PosixFiles files{calls};
      try {
        auto sink = files.CreateTextFile("shared/attdir/x.txt");
        sink->Write("the victim's save\r\n");
        sink->Commit();
      } catch (const Error& error) {
        _exit(static_cast<int>(error.code));
      }
      _exit(0);
    }
    close(request[1]);
    close(done[0]);
    char byte = 0;
    if (read(request[0], &byte, 1) == 1) {
      EXPECT_EQ(renameat2(AT_FDCWD, "shared/attdir", AT_FDCWD, "shared/attlink", RENAME_EXCHANGE),
                0);
      EXPECT_EQ(write(done[1], &byte, 1), 1);
    }
    close(request[0]);
    close(done[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save went to the directory it found";
    // The victim's directory as it was; the save is in the attacker's directory, by whatever
    // name it has now.
    EXPECT_EQ(TakeSnapshot("private"), victimsBefore);
    EXPECT_TRUE(fs::is_symlink("shared/attdir"));
    EXPECT_EQ(Contents("shared/attlink/x.txt"), "the victim's save\r\n");
    // Back as they were, with the save there, for the round over an existing file.
    ASSERT_EQ(renameat2(AT_FDCWD, "shared/attdir", AT_FDCWD, "shared/attlink", RENAME_EXCHANGE), 0);
  }
}

}  // namespace
