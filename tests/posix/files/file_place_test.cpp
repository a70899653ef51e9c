// The file a load found is the only one a save under its name writes, whatever another local user
// puts at the name since: a link swapped in (a directory or the file itself, raced with
// RENAME_EXCHANGE), or a file of their own. The superuser and an unprivileged user as victims,
// a user of the shared group as the attacker, in directories the test made. And a name looked up
// again is looked for in the directory found, and nowhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/fake_platform.hpp"
#include "support/raised.hpp"
#include "support/scenario.hpp"

namespace {

using namespace file_test;

constexpr gid_t team = 2000;
const Ids attacker{1001, 1001, {team}};

// The victim's editor, in a process of its own with the victim's ids: `load` runs, then, once
// `meanwhile` has run here, `save`, on the same files; the code that `save` raised. A load that
// raises is a failure of the test.
std::optional<ErrorCode> LoadMeanwhileSave(const Ids& victim,
                                           const std::function<void(PosixFiles&)>& load,
                                           const std::function<void()>& meanwhile,
                                           const std::function<void(PosixFiles&)>& save) {
  std::array<int, 2> loaded{};
  std::array<int, 2> go{};
  EXPECT_EQ(pipe(loaded.data()), 0);
  EXPECT_EQ(pipe(go.data()), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    BecomeOrDie(victim);
    PosixSystemCalls calls;
    PosixFiles files{calls};
    if (ExitCodeFor([&] { load(files); }) != 0) _exit(252);
    char byte = 'l';
    if (write(loaded[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(253);
    _exit(ExitCodeFor([&] { save(files); }));
  }
  close(loaded[1]);
  close(go[0]);
  char byte = 0;
  const bool ready = read(loaded[0], &byte, 1) == 1;
  EXPECT_TRUE(ready) << "the victim's load failed";
  if (ready) meanwhile();
  byte = 'g';
  EXPECT_EQ(write(go[1], &byte, 1), 1);
  close(loaded[0]);
  close(go[1]);
  return CodeOf(child);
}

bool IsLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A process of the attacker's that swaps `one`, the victim's, with `other`, a link to `target`,
// with RENAME_EXCHANGE over and over until it is killed; a link that a save replaced is planted
// again.
class Swapper {
 public:
  Swapper(const std::string& one, const std::string& other, const std::string& target) {
    std::fflush(nullptr);
    child_ = fork();
    if (child_ != 0) return;
    BecomeOrDie(attacker);
    const std::string planted = other + ".new";
    for (;;) {
      renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
      if (!IsLink(one) && !IsLink(other)) {
        unlink(planted.c_str());
        if (symlink(target.c_str(), planted.c_str()) == 0) rename(planted.c_str(), other.c_str());
      }
    }
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  ~Swapper() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }

 private:
  pid_t child_ = -1;
};

// The victim by the parameter's name, with a private directory, a directory of a group the
// attacker shares, set-group-id as such directories are, a sticky directory open to all, and one
// such directory of the attacker's.
class SavedFileAttack : public TempDirectoryTest,
                        public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to be two other users";
    TempDirectoryTest::SetUp();
    victim = std::string(GetParam()) == "root" ? Ids{0, 0, {}} : Ids{nobody, nobody, {team}};
    ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
    MakeDirectory("home", victim.user, victim.group, 0700);
    MakeDirectory("group", 0, team, 02775);
    MakeDirectory("shared", 0, 0, 01777);
    MakeDirectory("attackers", attacker.user, attacker.group, 01777);
    VictimFile("home/precious.txt", precious);
  }

  static void MakeDirectory(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    fs::create_directory(path);
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  void VictimFile(const std::string& path, const std::string& bytes, mode_t mode = 0600) const {
    WriteFile(path, bytes, mode);
    ASSERT_EQ(chown(path.c_str(), victim.user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  std::string Absolute(const std::string& path) const { return (directory_ / path).string(); }

  const std::string precious = "the victim's precious words\r\n";
  Ids victim{};
};

INSTANTIATE_TEST_SUITE_P(Victims, SavedFileAttack, ::testing::Values("root", "nobody"),
                         [](const auto& victimName) { return std::string(victimName.param); });

// The name the victim loaded is made a link to the victim's own private file after the load: the
// save under it writes nothing, neither through the link nor beside it, whoever may follow it.
TEST_P(SavedFileAttack, ALinkPutAtTheLoadedNameIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    std::string loaded;
  };
  const Case cases[] = {
      {"in the group's directory", "group/report.txt"},
      // The directory's owner may put links there that the sticky rule follows.
      {"in the attacker's sticky directory", "attackers/notes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VictimFile(c.loaded, "as loaded\r\n", 0664);
    std::unique_ptr<FilePlace> place;
    const std::optional<ErrorCode> saved = LoadMeanwhileSave(
        victim,
        [&](PosixFiles& files) {
          place = files.FindFile(c.loaded);
          files.OpenTextFile(*place).reset();
        },
        [&] {
          EXPECT_EQ(RaisedAs(attacker,
                             [&] {
                               if (unlink(c.loaded.c_str()) != 0 ||
                                   symlink(Absolute("home/precious.txt").c_str(),
                                           c.loaded.c_str()) != 0) {
                                 Raise(ErrorCode::DeviceIoError);
                               }
                             }),
                    std::nullopt);
        },
        [&](PosixFiles& files) {
          const std::unique_ptr<FilePlace> again = files.FindAgain(*place);
          Save(files, *again, "the victim's edit\r\n");
        });
    EXPECT_EQ(saved, ErrorCode::PermissionDenied);
    EXPECT_EQ(Contents("home/precious.txt"), precious);
    EXPECT_TRUE(fs::is_symlink(c.loaded));
  }
}

// A link that someone else planted in the sticky directory is not followed by a load either, so
// that the victim's own file is never taken in under the shared name; the victim's own link is.
TEST_P(SavedFileAttack, ALoadFollowsLinksByTheRuleOfSaves) {
  EXPECT_EQ(
      RaisedAs(attacker,
               [&] {
                 if (symlink(Absolute("home/precious.txt").c_str(), "shared/planted.txt") != 0) {
                   Raise(ErrorCode::DeviceIoError);
                 }
               }),
      std::nullopt);
  EXPECT_EQ(RaisedAs(victim,
                     [&] {
                       PosixSystemCalls calls;
                       PosixFiles files{calls};
                       files.OpenTextFile("shared/planted.txt");
                     }),
            ErrorCode::PermissionDenied);
  EXPECT_EQ(RaisedAs(victim,
                     [&] {
                       PosixSystemCalls calls;
                       PosixFiles files{calls};
                       if (symlink(Absolute("home/precious.txt").c_str(), "shared/mine.txt") != 0)
                         Raise(ErrorCode::DeviceIoError);
                       files.OpenTextFile("shared/mine.txt");
                       files.OpenTextFile(*files.FindFile("shared/mine.txt"));
                     }),
            std::nullopt);
}

// A file the attacker made, open to everyone, is seen to be another user's, and its backup is the
// victim's own, which the attacker can neither write nor fill.
TEST_P(SavedFileAttack, AnotherUsersFileIsToldAndItsBackupIsTheVictimsAlone) {
  EXPECT_EQ(RaisedAs(attacker,
                     [] {
                       const int fd = open("shared/out.txt", O_WRONLY | O_CREAT | O_EXCL, 0666);
                       if (fd < 0 || fchmod(fd, 0666) != 0) Raise(ErrorCode::DeviceIoError);
                       close(fd);
                     }),
            std::nullopt);
  EXPECT_EQ(RaisedAs(victim,
                     [] {
                       PosixSystemCalls calls;
                       PosixFiles files{calls};
                       const std::unique_ptr<FilePlace> place = files.FindFile("shared/out.txt");
                       if (!place->Seen() || !place->Seen()->othersOwn)
                         Raise(ErrorCode::DeviceIoError);
                       if (Save(files, *place, "TOP SECRET\r\n", Files::BackupFirst::Yes) !=
                           "shared/out.txt~")
                         Raise(ErrorCode::DeviceIoError);
                     }),
            std::nullopt);
  struct stat status {};
  ASSERT_EQ(stat("shared/out.txt~", &status), 0);
  EXPECT_EQ(status.st_uid, victim.user);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(RaisedAs(attacker,
                     [] {
                       const int fd = open("shared/out.txt~", O_WRONLY | O_APPEND);
                       if (fd >= 0) close(fd);
                       if (fd >= 0 || errno != EACCES) Raise(ErrorCode::DeviceIoError);
                     }),
            std::nullopt);
}

// The attacker swaps, over and over with RENAME_EXCHANGE, the directory the victim's file is in
// with a link to the victim's private directory, or the file itself with a link to the victim's
// private file, while the victim saves again and again under the loaded name: every save goes to
// the file loaded or is refused, and the private files never change.
TEST_P(SavedFileAttack, SwapsRacedAgainstSavesNeverSendOneElsewhere) {
  constexpr int saves = 200;
  MakeDirectory("group/sub", victim.user, team, 02775);
  VictimFile("group/sub/report.txt", "as loaded\r\n", 0664);
  VictimFile("home/report.txt", precious);
  ASSERT_EQ(symlink(Absolute("home").c_str(), "group/evil"), 0);
  ASSERT_EQ(symlink(Absolute("home/precious.txt").c_str(), "group/sub/bait"), 0);
  ASSERT_EQ(lchown("group/evil", attacker.user, attacker.group), 0);
  ASSERT_EQ(lchown("group/sub/bait", attacker.user, attacker.group), 0);
  struct Race {
    const char* name;
    std::string one;
    std::string other;
    std::string target;
    // The directory found is held, whatever has its name: every save goes there.
    bool everySaveWritten;
  };
  const Race races[] = {
      {"the directory against a link", "group/sub", "group/evil", Absolute("home"), true},
      {"the file against a link", "group/sub/report.txt", "group/sub/bait",
       Absolute("home/precious.txt"), false},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.name);
    std::unique_ptr<FilePlace> place;
    std::unique_ptr<Swapper> swapper;
    const std::optional<ErrorCode> saved = LoadMeanwhileSave(
        victim,
        [&](PosixFiles& files) {
          place = files.FindFile("group/sub/report.txt");
          files.OpenTextFile(*place).reset();
        },
        [&] { swapper = std::make_unique<Swapper>(race.one, race.other, race.target); },
        [&](PosixFiles& files) {
          int written = 0;
          for (int save = 0; save < saves; ++save) {
            try {
              Save(files, *files.FindAgain(*place), "save " + std::to_string(save) + "\r\n");
              ++written;
            } catch (const Error& error) {
              // Refused: the link at the name, or the file swapped between the look and the save.
              if (error.code != ErrorCode::PermissionDenied &&
                  error.code != ErrorCode::PathFileAccessError) {
                throw;
              }
            }
          }
          if (race.everySaveWritten && written != saves) Raise(ErrorCode::DeviceTimeout);
        });
    swapper.reset();
    EXPECT_EQ(saved, std::nullopt);
    EXPECT_EQ(Contents("home/precious.txt"), precious);
    EXPECT_EQ(Contents("home/report.txt"), precious);
    // The victim's names as they were, for the next race.
    if (IsLink(race.one)) {
      ASSERT_EQ(
          renameat2(AT_FDCWD, race.one.c_str(), AT_FDCWD, race.other.c_str(), RENAME_EXCHANGE), 0);
    }
  }
}

}  // namespace

namespace {

class FilePlaceTest : public TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  PosixFiles files{calls};
};

// Looked up again, a name is looked for only in the directory the load found: a link there now
// leads on only to another name beside it, and a directory removed since holds nothing, whatever
// took its path.
TEST_F(FilePlaceTest, ALookAgainStaysInTheDirectoryFound) {
  fs::create_directory("docs");
  WriteFile("docs/a.txt", "a\r\n");
  WriteFile("docs/b.txt", "b\r\n");
  const std::unique_ptr<FilePlace> place = files.FindFile("docs/a.txt");
  ASSERT_TRUE(place->Seen());
  const std::optional<FileSeen> seen = files.FindAgain(*place)->Seen();
  EXPECT_EQ(seen, place->Seen());

  ASSERT_EQ(unlink("docs/a.txt"), 0);
  ASSERT_EQ(symlink("b.txt", "docs/a.txt"), 0);
  const std::unique_ptr<FilePlace> beside = files.FindAgain(*place);
  ASSERT_TRUE(beside->Seen());
  EXPECT_NE(beside->Seen()->identity, seen->identity);
  Save(files, *beside, "through the link\r\n");
  EXPECT_EQ(Contents("docs/b.txt"), "through the link\r\n");
  EXPECT_TRUE(fs::is_symlink("docs/a.txt"));

  // A step at a place whose name has another file since is refused.
  ASSERT_EQ(unlink("docs/b.txt"), 0);
  WriteFile("docs/b.txt", "another\r\n");
  EXPECT_EQ(RaisedCode([&] { Save(files, *beside, "x\r\n"); }), ErrorCode::PathFileAccessError);
  EXPECT_EQ(RaisedCode([&] { files.StartSave(*beside, Files::BackupFirst::Yes); }),
            ErrorCode::PathFileAccessError);
  EXPECT_EQ(Contents("docs/b.txt"), "another\r\n");

  fs::remove_all("docs");
  fs::create_directory("docs");
  WriteFile("docs/a.txt", "a new directory's\r\n");
  EXPECT_EQ(RaisedCode([&] { files.FindAgain(*place); }), ErrorCode::PathNotFound);
  EXPECT_EQ(Contents("docs/a.txt"), "a new directory's\r\n");
}

}  // namespace

namespace {

// The whole editor over the real files: F3 and Save File under the document's name write to the
// directory the load found, even once another directory has its path; only another path that
// leads to the new one writes there, asking first and keeping the file there.
TEST_F(FilePlaceTest, SavesUnderTheDocumentsNameGoWhereTheLoadFoundTheFile) {
  fs::create_directory("sub");
  WriteFile("sub/f.txt", "loaded\r\n");
  FakePrinter printer;
  HostScenario scenario{files, printer};
  scenario.startFile = "sub/f.txt";
  const ConsoleKey f3 = std::get<ConsoleKey>(ParseKeyScript("<F3>").front());
  scenario.terminal.beforeKey = [&](const ConsoleKey& key) {
    if (key != f3 || fs::exists("old")) return;
    fs::rename("sub", "old");
    fs::create_directory("sub");
    WriteFile("sub/f.txt", "a new directory's\r\n");
  };
  // Typed over the text, one letter before each save: the editor starts in Overstrike.
  scenario.Run("x<F3>q" + SaveAs("sub/f.txt") + "z" + SaveAs("./sub/f.txt") + "y<Hangup>");
  EXPECT_TRUE(scenario.terminal.boxes.empty());
  EXPECT_EQ(Contents("old/f.txt"), "xqaded\r\n");
  EXPECT_EQ(Contents("sub/f.txt"), "xqzded\r\n");
  EXPECT_EQ(Contents("sub/f.txt~"), "a new directory's\r\n");
}

}  // namespace

namespace {

// The real system calls, counting the looks at one name in a directory and the listings of one.
class CountingCalls : public PosixSystemCalls {
 public:
  int StatAt(int directory, const std::string& name, FileStatus& status) override {
    if (name == watched) ++looks;
    return PosixSystemCalls::StatAt(directory, name, status);
  }
  int ListDirectoryAt(int directory, std::vector<std::string>& names) override {
    ++listings;
    return PosixSystemCalls::ListDirectoryAt(directory, names);
  }

  std::string watched;
  int looks = 0;
  int listings = 0;
};

// F3 over a file that did not load whole, which keeps its backup first: the save lists the
// directory once for the tidying, backup and sink alike, and looks at the name only before the
// question, in its one step, and as the rename left it.
class QuickSaveCalls : public TempDirectoryTest {};

TEST_F(QuickSaveCalls, ASaveWithItsBackupListsTheDirectoryOnce) {
  WriteFile("f.txt", std::string(100, 'w') + "\r\n");
  CountingCalls calls;
  calls.watched = "f.txt";
  PosixFiles files{calls};
  FakePrinter printer;
  HostScenario scenario{files, printer};
  scenario.startFile = "f.txt";
  const ConsoleKey f3 = std::get<ConsoleKey>(ParseKeyScript("<F3>").front());
  std::optional<std::pair<int, int>> counted;
  scenario.terminal.beforeKey = [&](const ConsoleKey& key) {
    if (key == f3) {
      calls.looks = calls.listings = 0;
    } else if (!counted) {
      counted = {calls.looks, calls.listings};
    }
  };
  scenario.Run("<F3><F5>");
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->second, 1) << "listings";
  EXPECT_EQ(counted->first, 3) << "looks at the name";
  EXPECT_EQ(Contents("f.txt~"), std::string(100, 'w') + "\r\n");
  EXPECT_EQ(Contents("f.txt"), std::string(79, 'w') + "\r\n");
}

}  // namespace
