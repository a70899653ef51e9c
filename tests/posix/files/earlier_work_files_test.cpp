// The host side of what a start looks at: the earlier run's work file, opened without following
// a link or taking another editor's, and the marker of unsaved work, whole or absent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/earlier_work.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "editor/work_file.hpp"
#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/raised.hpp"
#include "support/superuser.hpp"

namespace {

using namespace file_test;

const std::string workBytes("\3\0abc", 5);
const std::string markerBytes = "QuillNote unsaved work\ncr cp437\nnotes.txt\n";

class EarlierWorkFilesTest : public TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  PosixFiles files{calls};
};

// The why of the file the work file's or the marker's name holds, as the refusal says it; none
// for a file this user can trust.
template <typename Contents>
std::optional<std::string> Distrust(const Found<Contents>& found) {
  if (const auto* untrusted = std::get_if<Untrusted>(&found)) return untrusted->why;
  return std::nullopt;
}

// The contents a read of a marker found; none when it found anything else.
std::optional<std::string> MarkerRead(const Found<std::string>& found) {
  if (const auto* contents = std::get_if<std::string>(&found)) return *contents;
  return std::nullopt;
}

// Both are read back only when they are a regular file of one link of this user's that no one
// else may write; nothing else by those names is opened or changed.
TEST_F(EarlierWorkFilesTest, ReadsBackOnlyAFileThisUserCanTrust) {
  WriteFile("work.dat", workBytes, 0600);
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::optional<std::string> why;
  };
  const Case cases[] = {
      {"a symbolic link", [] { ASSERT_EQ(symlink("work.dat", "x"), 0); }, "a symbolic link"},
      {"a directory", [] { fs::create_directory("x"); }, "a directory"},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("x", 0600), 0); }, "not a regular file"},
      {"a hard link", [] { fs::create_hard_link("work.dat", "x"); }, "a file of 2 links"},
      {"writable by its group", [] { WriteFile("x", workBytes, 0620); },
       "a file that others may write"},
      {"writable by all", [] { WriteFile("x", workBytes, 0606); }, "a file that others may write"},
      {"another user's",
       [] {
         WriteFile("x", workBytes, 0644);
         ASSERT_EQ(chown("x", nobody, nobody), 0);
       },
       "a file of user 65534"},
      {"this user's own", [] { WriteFile("x", workBytes, 0644); }, std::nullopt},
  };
  SuperuserCases leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && leftOut.LeaveOut(c.name, "to give a file away"))
      continue;
    fs::remove_all("x");
    c.plant();
    const Snapshot before = TakeSnapshot(".");
    EXPECT_EQ(Distrust(files.OpenRecordFile("x")), c.why);
    EXPECT_EQ(Distrust(files.ReadMarker("x", markerLimit)), c.why);
    EXPECT_EQ(TakeSnapshot("."), before);
  }
  EXPECT_TRUE(std::holds_alternative<Absent>(files.OpenRecordFile("missing.dat")));
  EXPECT_TRUE(std::holds_alternative<Absent>(files.ReadMarker("missing.dat", markerLimit)));
  auto opened = files.OpenRecordFile("work.dat");
  const auto* file = std::get_if<std::unique_ptr<RecordFile>>(&opened);
  ASSERT_NE(file, nullptr);
  std::array<char, 128> record{};
  EXPECT_EQ((*file)->ReadAt(0, record), workBytes.size());
  EXPECT_EQ(std::string(record.data(), workBytes.size()), workBytes);
  SKIP_IF_CASES_LEFT_OUT(leftOut);
}

// A work file or marker another user planted in a shared directory stops the start with one
// line, touching nothing: no error at the first key, no copy of their text anywhere.
TEST_F(EarlierWorkFilesTest, AnotherUsersWorkFileOrMarkerIsRefusedAndLeftAlone) {
  SKIP_UNLESS_ROOT("to plant another user's files");
  constexpr uid_t attacker = 1001;
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string refusal;
  };
  const auto planted = [](const char* name, const std::string& bytes) {
    WriteFile(name, bytes, 0644);
    ASSERT_EQ(chown(name, attacker, attacker), 0);
  };
  const Case cases[] = {
      {"a marker alone", [&] { planted("document.dat.unsaved", markerBytes); },
       "document.dat.unsaved is not this user's own file (a file of user 1001), so it was left "
       "as it is; edit in another directory"},
      {"a directory by the marker's name", [] { fs::create_directory("document.dat.unsaved"); },
       "document.dat.unsaved is not this user's own file (a directory), so it was left as it is; "
       "edit in another directory"},
      // Naming a file elsewhere, whose .save names the start would otherwise fill here.
      {"a work file and marker",
       [&] {
         planted("document.dat", workBytes);
         planted("document.dat.unsaved", "QuillNote unsaved work\ncr cp437\n/etc/cron.d/evil\n");
       },
       "document.dat is not this user's own file (a file of user 1001), so it was left as it is; "
       "edit in another directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator("."))
      fs::remove_all(item.path());
    c.plant();
    // Sticky and open to all, as the shared temporary directory.
    ASSERT_EQ(chmod(".", 01777), 0);
    const Snapshot before = TakeSnapshot(".");
    EXPECT_EQ(LookAtEarlierWork(files).refusal, c.refusal);
    EXPECT_EQ(RaisedAsNobody([&] {
                if (LookAtEarlierWork(files).refusal != c.refusal) Raise(ErrorCode::DeviceIoError);
              }),
              std::nullopt);
    EXPECT_EQ(TakeSnapshot("."), before);
    ASSERT_EQ(chmod(".", 0755), 0);
  }
}

TEST_F(EarlierWorkFilesTest, AWorkFileInUseIsNeitherOpenedNorTouched) {
  {
    PosixFiles runningEditor{calls};
    const auto theirs = runningEditor.CreateRecordFile("document.dat");
    theirs->WriteAt(0, workBytes);
    runningEditor.WriteMarker("document.dat.unsaved", markerBytes, Files::MarkerPlace::IfFree);
    const Snapshot before = TakeSnapshot(".");
    const auto opened = files.OpenRecordFile("document.dat");
    ASSERT_TRUE(std::holds_alternative<Unreadable>(opened));
    EXPECT_EQ(std::get<Unreadable>(opened).code, ErrorCode::PermissionDenied);
    const EarlierWork earlier = LookAtEarlierWork(files);
    EXPECT_EQ(earlier.refusal, std::nullopt);
    EXPECT_EQ(earlier.kept, "");
    EXPECT_EQ(TakeSnapshot("."), before);
  }
  // Once that editor is gone without a word, its work is kept.
  const EarlierWork earlier = LookAtEarlierWork(files);
  EXPECT_EQ(earlier.kept, "Unsaved work of an earlier run was kept in notes.txt.save: 1 line");
  EXPECT_EQ(Contents("notes.txt.save"), "abc\r\n");
  EXPECT_FALSE(fs::exists("document.dat.unsaved"));
  EXPECT_EQ(Contents("document.dat"), workBytes);
}

TEST_F(EarlierWorkFilesTest, HoldsTheLockWhileItReadsTheEarlierWork) {
  WriteFile("document.dat", workBytes);
  const auto earlier = files.OpenRecordFile("document.dat");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RecordFile>>(earlier));
  PosixFiles secondEditor{calls};
  ExpectRaises(ErrorCode::PermissionDenied, [&] { secondEditor.DeleteIfExists("document.dat"); });
}

TEST_F(EarlierWorkFilesTest, TheMarkerIsPrivateWholeAndReplacesALinkNotItsTarget) {
  WriteFile("target.txt", "private");
  ASSERT_EQ(symlink("target.txt", "document.dat.unsaved"), 0);
  EXPECT_EQ(Distrust(files.ReadMarker("document.dat.unsaved", markerLimit)), "a symbolic link");
  // A first marker never takes a name that something has.
  EXPECT_FALSE(files.WriteMarker("document.dat.unsaved", markerBytes, Files::MarkerPlace::IfFree));
  EXPECT_EQ(fs::read_symlink("document.dat.unsaved"), "target.txt");

  const mode_t umaskBefore = umask(022);
  EXPECT_TRUE(
      files.WriteMarker("document.dat.unsaved", markerBytes, Files::MarkerPlace::Replacing));
  umask(umaskBefore);
  EXPECT_EQ(Contents("target.txt"), "private");
  const Snapshot after = TakeSnapshot(".");
  ASSERT_EQ(after.size(), 2u) << "no temporary file stays";
  EXPECT_EQ(after.at("document.dat.unsaved").kind, 'f');
  EXPECT_EQ(after.at("document.dat.unsaved").permissions, 0600u);
  EXPECT_EQ(MarkerRead(files.ReadMarker("document.dat.unsaved", markerLimit)), markerBytes);
  EXPECT_EQ(MarkerRead(files.ReadMarker("document.dat.unsaved", 9)), "QuillNote");

  files.WriteMarker("document.dat.unsaved", "second", Files::MarkerPlace::Replacing);
  EXPECT_EQ(Contents("document.dat.unsaved"), "second");
  files.RemoveMarker("document.dat.unsaved");
  files.RemoveMarker("document.dat.unsaved");
  EXPECT_TRUE(
      std::holds_alternative<Absent>(files.ReadMarker("document.dat.unsaved", markerLimit)));
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
}

// A file that takes a first marker's name after the look, before the rename, is left as it is,
// and the write says it wrote nothing.
TEST_F(EarlierWorkFilesTest, AFirstMarkerBeatenToItsNameLeavesWhatTookIt) {
  struct PlantingCalls : PosixSystemCalls {
    int RenameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
                 RenameMode mode) override {
      if (to == "document.dat.unsaved") WriteFile(to, "planted");
      return PosixSystemCalls::RenameAt(fromDirectory, from, toDirectory, to, mode);
    }
  } planting;
  PosixFiles host{planting};
  EXPECT_FALSE(host.WriteMarker("document.dat.unsaved", markerBytes, Files::MarkerPlace::IfFree));
  EXPECT_EQ(Contents("document.dat.unsaved"), "planted");
  EXPECT_EQ(TakeSnapshot(".").size(), 1u) << "no temporary file stays";
}

// A marker or record is believed only when this user alone can have written it; any other tells
// of work that may not be there, or leads a start to name another's file.
TEST_F(EarlierWorkFilesTest, OnlyAMarkerThisUserAloneCouldWriteIsRead) {
  const std::string kept = "QuillNote kept work\nnotes.txt.save\n";
  struct Case {
    const char* name;
    mode_t mode;
    bool secondLink;
    bool givenAway;
    bool read;
  };
  const Case cases[] = {
      {"private", 0600, false, false, true},
      {"readable by all", 0644, false, false, true},
      {"writable by the group", 0620, false, false, false},
      {"writable by everyone", 0602, false, false, false},
      {"a second link", 0600, true, false, false},
      {"another user's", 0600, false, true, false},
  };
  SuperuserCases leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.givenAway && leftOut.LeaveOut(c.name, "to give a file away")) continue;
    WriteFile("document.dat.kept", kept, c.mode);
    ASSERT_EQ(chmod("document.dat.kept", c.mode), 0);
    if (c.secondLink) {
      ASSERT_EQ(link("document.dat.kept", "other"), 0);
    }
    if (c.givenAway) {
      ASSERT_EQ(chown("document.dat.kept", nobody, nobody), 0);
    }
    if (c.read) {
      EXPECT_EQ(MarkerRead(files.ReadMarker("document.dat.kept", markerLimit)), kept);
    } else {
      EXPECT_NE(Distrust(files.ReadMarker("document.dat.kept", markerLimit)), std::nullopt);
    }
    // The start looks at it through the same read, and leaves one it does not believe.
    const EarlierWork earlier = LookAtEarlierWork(files);
    EXPECT_EQ(earlier.notices.size(), c.read ? 1u : 0u);
    EXPECT_EQ(earlier.refusal, std::nullopt);
    EXPECT_EQ(fs::exists("document.dat.kept"), !c.read);
    fs::remove("document.dat.kept");
    fs::remove("other");
  }
  SKIP_IF_CASES_LEFT_OUT(leftOut);
}

// The look and the open are of one file: a marker or work file that another program replaced
// between them is refused as replaced, however trusted what took its name.
TEST_F(EarlierWorkFilesTest, AFileReplacedBetweenTheLookAndTheOpenIsRefused) {
  struct Case {
    const char* name;
    std::string path;
    std::function<std::optional<std::string>(Files&)> open;
  };
  const Case cases[] = {
      {"the marker", "document.dat.unsaved",
       [](Files& opening) {
         return Distrust(opening.ReadMarker("document.dat.unsaved", markerLimit));
       }},
      {"the work file", "document.dat",
       [](Files& opening) { return Distrust(opening.OpenRecordFile("document.dat")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.path, markerBytes, 0600);
    Snapshot replaced;
    InterferedCalls replacing{c.path, [&] {
                                WriteFile("replacement", workBytes, 0600);
                                ASSERT_EQ(std::rename("replacement", c.path.c_str()), 0);
                                replaced = TakeSnapshot(".");
                              }};
    PosixFiles racedFiles{replacing};
    EXPECT_EQ(c.open(racedFiles), "replaced while it was looked at");
    EXPECT_TRUE(replacing.Interfered());
    EXPECT_EQ(TakeSnapshot("."), replaced);
    fs::remove(c.path);
  }
}

TEST_F(EarlierWorkFilesTest, AMarkerThatCannotBeWrittenLeavesNothing) {
  FaultySystemCalls faulty{calls};
  PosixFiles failing{faulty};
  faulty.FailAt(CallKind::Write, 1, ENOSPC);
  ExpectRaises(ErrorCode::DiskFull, [&] {
    failing.WriteMarker("document.dat.unsaved", "x", Files::MarkerPlace::IfFree);
  });
  EXPECT_TRUE(fs::is_empty("."));
}

// The start looks before the editor has a box to show: whichever host call fails, the looks tell
// it as unreadable (or read on past a failed tidying), never raise it, and the survey's read of
// the work file tells its own.
TEST_F(EarlierWorkFilesTest, TheLooksTellEveryFailureOfTheHost) {
  WriteFile("document.dat", workBytes, 0600);
  WriteFile("document.dat.unsaved", markerBytes, 0600);
  for (const CallKind kind : {CallKind::Open, CallKind::Read, CallKind::Stat, CallKind::Lock}) {
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(std::string(CallKindName(kind)) + " " + std::to_string(nth));
      FaultySystemCalls faulty{calls};
      PosixFiles failing{faulty};
      faulty.FailAt(kind, nth, EIO);
      const Found<std::string> marker = failing.ReadMarker("document.dat.unsaved", markerLimit);
      if (!std::holds_alternative<Unreadable>(marker)) {
        EXPECT_EQ(MarkerRead(marker), markerBytes);
      }
      faulty.FailAt(kind, nth, EIO);
      Found<std::unique_ptr<RecordFile>> opened = failing.OpenRecordFile("document.dat");
      EXPECT_FALSE(std::holds_alternative<Untrusted>(opened));
      EXPECT_FALSE(std::holds_alternative<Absent>(opened));
      if (auto* file = std::get_if<std::unique_ptr<RecordFile>>(&opened)) {
        faulty.FailAt(CallKind::Read, 1, EIO);
        std::array<char, 128> record{};
        const auto read = (*file)->Read(0, record);
        ASSERT_TRUE(std::holds_alternative<Unreadable>(read));
        EXPECT_EQ(std::get<Unreadable>(read).code, ErrorCode::DiskMediaError);
      }
    }
  }
  EXPECT_EQ(Contents("document.dat"), workBytes);
  EXPECT_EQ(Contents("document.dat.unsaved"), markerBytes);
}

// The marker's cost: the first change after the work was kept makes it, and every later change
// is its record writes alone, not one system call more.
TEST_F(EarlierWorkFilesTest, OnlyTheFirstChangeCostsTheMarkerAnything) {
  FaultySystemCalls counted{calls};
  PosixFiles countedFiles{counted};
  WorkFile workFile{countedFiles};
  UnsavedWorkMarker marker{workFile};
  marker.contents = "QuillNote unsaved work\ncr cp437\nnotes.txt\n";
  ResetWorkFile(workFile);
  counted.ResetCounts();
  WriteRecord(workFile, 1, "first");
  EXPECT_EQ(counted.Count(CallKind::Rename), 1);
  EXPECT_GE(counted.Count(CallKind::Flush), 1);
  EXPECT_EQ(Contents("document.dat.unsaved"), "QuillNote unsaved work\ncr cp437\nnotes.txt\n");

  counted.ResetCounts();
  constexpr int keys = 200;
  for (int key = 1; key <= keys; ++key)
    WriteRecord(workFile, 1 + key % 7, std::string(static_cast<std::size_t>(key % 79), 'x'));
  EXPECT_EQ(counted.Count(CallKind::Write), keys);
  for (const CallKind kind :
       {CallKind::Open, CallKind::Read, CallKind::Flush, CallKind::Rename, CallKind::Delete,
        CallKind::Lock, CallKind::Stat, CallKind::Change, CallKind::Close}) {
    SCOPED_TRACE(CallKindName(kind));
    EXPECT_EQ(counted.Count(kind), 0);
  }
}

}  // namespace
