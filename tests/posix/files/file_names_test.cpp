// The names the host gives the files it makes beside a file: tied to the whole name of their
// file however long it is, never run out by names planted beforehand, and told apart from the
// user's own files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "documents/unsaved_work_marker.hpp"
#include "posix/files/file_steps.hpp"
#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/fake_platform.hpp"
#include "support/raised.hpp"
#include "support/scenario.hpp"

namespace {

using namespace file_test;

constexpr char random12[] = "abcdefghijkl";

class FileNamesTest : public TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  PosixFiles files{calls};

  ino_t Inode(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
    return status.st_ino;
  }
  // A copy of `name`'s old text as a save killed while writing it in place leaves it, and a
  // temporary as a killed save's new text.
  std::string PlantAside(const std::string& name, const std::string& text) {
    const std::string aside = AsideName(name, Inode(name));
    WriteFile(aside, text, 0600);
    return aside;
  }
  std::string PlantTemporary(const std::string& name) {
    const std::string temporary = "." + FittedName(name, 18) + "." + std::string(random12) + ".tmp";
    WriteFile(temporary, "a killed save's new text", 0600);
    return temporary;
  }
};

// Two files whose names begin alike, short enough to be carried whole and so long that only a
// start and a hash fit: what a killed save of one left is the other's neither to remove nor to
// keep as its backup, and becomes a backup of its own file only, with that file's mode.
TEST_F(FileNamesTest, FilesWhoseNamesBeginAlikeNeverTakeEachOthersCopiesAside) {
  for (const std::size_t shared : {std::size_t{100}, std::size_t{248}}) {
    SCOPED_TRACE(shared);
    const std::string first = std::string(shared, 'n') + "1.txt";
    const std::string second = std::string(shared, 'n') + "2.txt";
    WriteFile(first, "the first file", 0600);
    WriteFile(second, "the second file", 0644);
    const std::string aside = PlantAside(first, "the first file's old text");
    const std::string temporary = PlantTemporary(first);
    ASSERT_LE(aside.size(), longestName);
    ASSERT_LE(temporary.size(), longestName);

    const Snapshot before = TakeSnapshot(".");
    files.OpenTextFile(second);
    files.KeepBackup(second);
    Snapshot after = TakeSnapshot(".");
    EXPECT_EQ(files.TakeCutShortSaves(), std::vector<CutShortSave>{});
    after.erase(BackupCandidate(second, 0));
    EXPECT_EQ(after, before) << "the second file's load and backup touched the first's";

    files.OpenTextFile(first);
    const std::vector<CutShortSave> told = files.TakeCutShortSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].backup, BackupCandidate(first, 0));
    EXPECT_EQ(Contents(told[0].backup), "the first file's old text");
    struct stat status {};
    ASSERT_EQ(stat(told[0].backup.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(temporary));
    for (const auto& item : fs::directory_iterator("."))
      fs::remove_all(item.path());
  }
}

// A name of 255 bytes, the longest a directory holds, is saved and backed up: its temporaries and
// backups take names that fit, begin like it and say whose they are, and NextBackupName tells the
// backup the next copy gets.
TEST_F(FileNamesTest, TheLongestNameIsSavedAndBackedUpUnderNamesThatFit) {
  const std::string name = std::string(251, 'x') + ".txt";
  ASSERT_EQ(name.size(), longestName);
  WriteFile(name, "the first text");
  std::vector<std::string> backups;
  for (int copy = 0; copy < 3; ++copy) {
    const std::string next = files.NextBackupName(*files.FindFile(name));
    backups.push_back(files.KeepBackup(name));
    EXPECT_EQ(backups.back(), next);
    EXPECT_LE(backups.back().size(), longestName);
    EXPECT_TRUE(backups.back().starts_with(name.substr(0, 200))) << backups.back();
    EXPECT_EQ(Contents(backups.back()), "the first text");
  }
  EXPECT_TRUE(backups[0].ends_with("~"));
  EXPECT_TRUE(backups[1].ends_with(".~1~"));
  EXPECT_TRUE(backups[2].ends_with(".~2~"));
  // A name one byte shorter has a backup of another name.
  const std::string shorter = name.substr(1);
  WriteFile(shorter, "a shorter name");
  EXPECT_NE(files.NextBackupName(*files.FindFile(shorter)).substr(1), backups[0].substr(1));
  fs::remove(shorter);

  // Written over through a copy aside, as a file of two links is.
  fs::create_hard_link(name, "alias.txt");
  auto sink = files.CreateTextFile(name);
  sink->Write("the second text");
  sink->Commit();
  EXPECT_EQ(Contents("alias.txt"), "the second text");
  EXPECT_EQ(TakeSnapshot(".").size(), 5u) << "the file, its link and three backups";
}

// The whole editor over the real files: a file of the longest name that did not load whole is
// saved, its backup under the shorter name, which the end names.
TEST_F(FileNamesTest, TheLongestNameThatLoadedLossyIsSavedAndItsBackupNamed) {
  const std::string name = std::string(251, 'x') + ".txt";
  WriteFile(name, "one\ntwo\n");
  FakePrinter printer;
  HostScenario scenario{files, printer};
  scenario.startFile = name;
  scenario.Run("x<F3><Hangup>");
  EXPECT_TRUE(scenario.terminal.boxes.empty()) << scenario.terminal.boxes.front();
  const std::string backup = BackupCandidate(name, 0);
  EXPECT_LE(backup.size(), longestName);
  EXPECT_EQ(Contents(backup), "one\ntwo\n");
  // Typed over the first character; the line feeds stay in the line, as read without them.
  EXPECT_EQ(Contents(name), "xnetwo\n\r\n");
  EXPECT_EQ(scenario.farewell, "Kept the file as it was before the first save in " + backup);
}

// Planted names by every number of the series up to 999 leave the backup a number past them.
TEST_F(FileNamesTest, TheBackupSeriesGoesOnPastItsThousandthName) {
  WriteFile("report.txt", "the report");
  WriteFile("report.txt~", "planted");
  for (int number = 1; number < 1000; ++number)
    WriteFile("report.txt.~" + std::to_string(number) + "~", "planted");
  const std::string backup = files.KeepBackup("report.txt");
  std::smatch number;
  ASSERT_TRUE(std::regex_match(backup, number, std::regex(R"(report\.txt\.~([0-9]+)~)"))) << backup;
  EXPECT_GE(std::stoll(number[1]), 1000);
  EXPECT_EQ(Contents(backup), "the report");
  EXPECT_EQ(Contents("report.txt.~999~"), "planted");
}

TEST_F(FileNamesTest, TellsTheHostsWorkingNamesFromTheUsersFiles) {
  WriteFile("doc.txt", "");
  const struct {
    std::string name;
    bool working;
  } cases[] = {
      {".doc.txt.abcdefghijkl.tmp", true},
      {"sub/.document.dat.unsaved.0123456789ab.tmp", true},
      {AsideName("doc.txt", Inode("doc.txt")), true},
      {"doc.txt.before-save.12.abcdefghijkl", true},
      {"doc.txt", false},
      {"doc.txt~", false},
      {"doc.txt.~3~", false},
      {".doc.txt.tmp", false},
      {".doc.txt.short.tmp", false},
      {".doc.txt.ABCDEFGHIJKL.tmp", false},
      {"doc.txt.before-save.txt", false},
      {"doc.txt.before-save.12.abcdefghijkl/", false},
      {".bashrc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(files.IsWorkingName(c.name), c.working) << c.name;
}

// A marker whose write was killed before its rename leaves a temporary, which the next read of
// the marker removes: only one this user made, that no running write holds.
TEST_F(FileNamesTest, AReadOfAMarkerTidiesTheTemporariesAKilledWriteLeft) {
  for (const char* marker : {"document.dat.unsaved", "document.dat.kept"}) {
    SCOPED_TRACE(marker);
    const std::string killed = PlantTemporary(marker);
    const std::string running = "." + std::string(marker) + ".running1234a.tmp";
    WriteFile(running, "a running write's", 0600);
    const int held = open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    std::string strangers;
    if (geteuid() == 0) {
      strangers = "." + std::string(marker) + ".stranger1234.tmp";
      WriteFile(strangers, "another user's", 0600);
      ASSERT_EQ(chown(strangers.c_str(), nobody, nobody), 0);
    }
    EXPECT_TRUE(std::holds_alternative<Absent>(files.ReadMarker(marker, markerLimit)));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    if (!strangers.empty()) {
      EXPECT_TRUE(fs::exists(strangers));
    }
    close(held);
  }
}

// In a shared sticky directory another user's file under the marker's name is never replaced by
// a first marker, for the superuser and an unprivileged user alike; the write says so.
TEST_F(FileNamesTest, AFirstMarkerNeverReplacesAFilePlantedUnderItsName) {
  ASSERT_EQ(chmod(".", 01777), 0);
  WriteFile("document.dat.unsaved", "planted", 0644);
  if (geteuid() == 0) {
    ASSERT_EQ(chown("document.dat.unsaved", 4321, 4321), 0);
  }
  const auto write = [] {
    PosixSystemCalls own;
    PosixFiles host{own};
    if (host.WriteMarker("document.dat.unsaved", "x", Files::MarkerPlace::IfFree)) {
      Raise(ErrorCode::PathFileAccessError);
    }
  };
  EXPECT_EQ(RaisedCode(write), std::nullopt);
  if (geteuid() == 0) {
    EXPECT_EQ(RaisedAsNobody(write), std::nullopt);
  }
  EXPECT_EQ(Contents("document.dat.unsaved"), "planted");
  EXPECT_EQ(TakeSnapshot(".").size(), 1u) << "no temporary stays";
}

}  // namespace
