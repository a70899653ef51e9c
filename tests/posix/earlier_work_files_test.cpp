// The host side of what a start looks at: the earlier run's work file, opened without following
// a link or taking another editor's, and the marker of unsaved work, whole or absent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "app/earlier_work.hpp"
#include "editor/work_file.hpp"
#include "posix/file_test_support.hpp"
#include "posix/posix_files.hpp"
#include "posix/posix_system_calls.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/raised.hpp"

namespace {

using namespace file_test;

// The length goes first, low byte first, then the text: 3, 0, "abc". The explicit size of 5 is
// needed because a string built from the bare literal would stop at the zero byte and hold one
// byte.
const std::string workBytes("\3\0abc", 5);
const std::string markerBytes = "QuillNote unsaved work\ncr cp437\nnotes.txt\n";

class EarlierWorkFilesTest : public TempDirectoryTest {
 protected:
  // Declared before `files`, which is built from it: members are initialised in the order of their
  // declaration.
  PosixSystemCalls calls;
  PosixFiles files{calls};
};

TEST_F(EarlierWorkFilesTest, OpensOnlyARegularFileAndNeverThroughALink) {
  WriteFile("work.dat", workBytes);
  ASSERT_EQ(symlink("work.dat", "link.dat"), 0);
  fs::create_directory("directory.dat");
  // With no writer at the other end, a plain blocking open for reading would wait here and hang
  // the test.
  ASSERT_EQ(mkfifo("fifo.dat", 0600), 0);
  for (const char* name : {"missing.dat", "link.dat", "directory.dat", "fifo.dat"}) {
    SCOPED_TRACE(name);
    // These names give a null pointer, not an error; an error is kept for a work file that another
    // editor holds.
    EXPECT_EQ(files.OpenRecordFile(name), nullptr);
  }
  const auto file = files.OpenRecordFile("work.dat");
  ASSERT_NE(file, nullptr);
  // Larger than the file, so that the count returned shows where the file ends: 5 of the 128 bytes
  // asked for.
  std::array<char, 128> record{};
  EXPECT_EQ(file->ReadAt(0, record), workBytes.size());
  EXPECT_EQ(std::string(record.data(), workBytes.size()), workBytes);
}

TEST_F(EarlierWorkFilesTest, AWorkFileInUseIsNeitherOpenedNorTouched) {
  {
    // The inner block ends this editor's life, and with it the lock on its work file. The second
    // look below depends on that.
    PosixFiles runningEditor{calls};
    const auto theirs = runningEditor.CreateRecordFile("document.dat");
    theirs->WriteAt(0, workBytes);
    // With the marker there, only the lock keeps the look from rescuing this work: the same two
    // files are rescued once the block is left.
    runningEditor.WriteMarker("document.dat.unsaved", markerBytes);
    const Snapshot before = TakeSnapshot(".");
    // The lock counts between two PosixFiles of one process too, so the test needs no second
    // process.
    ExpectRaises(ErrorCode::PermissionDenied, [&] { files.OpenRecordFile("document.dat"); });
    const EarlierWork earlier = LookAtEarlierWork(files);
    EXPECT_EQ(earlier.refusal, std::nullopt);
    EXPECT_EQ(earlier.kept, "");
    EXPECT_EQ(TakeSnapshot("."), before);
  }
  // Once that editor is gone without a word, its work is kept.
  const EarlierWork earlier = LookAtEarlierWork(files);
  // The name comes from the marker's third line, notes.txt, with ".save" behind it.
  EXPECT_EQ(earlier.kept, "Unsaved work of an earlier run was kept in notes.txt.save");
  EXPECT_EQ(Contents("notes.txt.save"), "abc\r\n");
  EXPECT_FALSE(fs::exists("document.dat.unsaved"));
  // Only the marker goes; the work file keeps its bytes after the rescue.
  EXPECT_EQ(Contents("document.dat"), workBytes);
}

TEST_F(EarlierWorkFilesTest, HoldsTheLockWhileItReadsTheEarlierWork) {
  WriteFile("document.dat", workBytes);
  // Held in a variable to the end of the test, so that the file is still open when the second
  // editor tries to delete it.
  const auto earlier = files.OpenRecordFile("document.dat");
  ASSERT_NE(earlier, nullptr);
  PosixFiles secondEditor{calls};
  ExpectRaises(ErrorCode::PermissionDenied, [&] { secondEditor.DeleteIfExists("document.dat"); });
}

TEST_F(EarlierWorkFilesTest, TheMarkerIsPrivateWholeAndReplacesALinkNotItsTarget) {
  WriteFile("target.txt", "private");
  ASSERT_EQ(symlink("target.txt", "document.dat.unsaved"), 0);
  EXPECT_EQ(files.ReadMarker("document.dat.unsaved", markerLimit), std::nullopt);

  // The umask belongs to the whole process, so it is put back at once. A mask of 022 leaves the
  // owner's and the read bits alone, so the 0600 below must come from WriteMarker and not from a
  // strict mask.
  const mode_t umaskBefore = umask(022);
  files.WriteMarker("document.dat.unsaved", markerBytes);
  umask(umaskBefore);
  EXPECT_EQ(Contents("target.txt"), "private");
  const Snapshot after = TakeSnapshot(".");
  ASSERT_EQ(after.size(), 2u) << "no temporary file stays";
  EXPECT_EQ(after.at("document.dat.unsaved").kind, 'f');
  EXPECT_EQ(after.at("document.dat.unsaved").permissions, 0600u);
  EXPECT_EQ(files.ReadMarker("document.dat.unsaved", markerLimit), markerBytes);
  // A limit shorter than the marker cuts it, and is no failure: the first 9 bytes come back.
  EXPECT_EQ(files.ReadMarker("document.dat.unsaved", 9), "QuillNote");

  files.WriteMarker("document.dat.unsaved", "second");
  EXPECT_EQ(Contents("document.dat.unsaved"), "second");
  files.RemoveMarker("document.dat.unsaved");
  // Removing a marker that is already gone raises nothing.
  files.RemoveMarker("document.dat.unsaved");
  EXPECT_EQ(files.ReadMarker("document.dat.unsaved", markerLimit), std::nullopt);
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.givenAway && geteuid() != 0) continue;
    WriteFile("document.dat.kept", kept, c.mode);
    // Set again because a umask can cut the mode given at creation: under 022, 0620 would become
    // 0600, a mode that is read.
    ASSERT_EQ(chmod("document.dat.kept", c.mode), 0);
    if (c.secondLink) {
      ASSERT_EQ(link("document.dat.kept", "other"), 0);
    }
    // Only the superuser can give a file away, hence the test for it above.
    if (c.givenAway) {
      ASSERT_EQ(chown("document.dat.kept", nobody, nobody), 0);
    }
    EXPECT_EQ(files.ReadMarker("document.dat.kept", markerLimit),
              c.read ? std::optional{kept} : std::nullopt);
    // The start looks at it through the same read.
    const EarlierWork earlier = LookAtEarlierWork(files);
    EXPECT_EQ(earlier.notices.size(), c.read ? 1u : 0u);
    fs::remove("document.dat.kept");
    // Removing a missing name is no error, so cases without a second link pass here too.
    fs::remove("other");
  }
}

TEST_F(EarlierWorkFilesTest, AMarkerThatCannotBeWrittenLeavesNothing) {
  FaultySystemCalls faulty{calls};
  PosixFiles failing{faulty};
  // The first write fails as on a full disk, when a temporary file may already exist; the empty
  // directory below shows that none stays.
  faulty.FailAt(CallKind::Write, 1, ENOSPC);
  ExpectRaises(ErrorCode::DiskFull, [&] { failing.WriteMarker("document.dat.unsaved", "x"); });
  EXPECT_TRUE(fs::is_empty("."));
}

// The marker's cost: the first change after the work was kept makes it, and every later change
// is its record writes alone, not one system call more.
TEST_F(EarlierWorkFilesTest, OnlyTheFirstChangeCostsTheMarkerAnything) {
  FaultySystemCalls counted{calls};
  PosixFiles countedFiles{counted};
  // The marker holds a pointer to this string, so it is declared before `workFile` and outlives
  // it.
  const std::string documentName = "notes.txt";
  WorkFile workFile{countedFiles};
  workFile.marker.documentName = &documentName;
  ResetWorkFile(workFile);
  // Leaves out the calls of the reset, so that the counts below belong to the first change alone.
  counted.ResetCounts();
  WriteRecord(workFile, 1, "first");
  EXPECT_EQ(counted.Count(CallKind::Rename), 1);
  EXPECT_GE(counted.Count(CallKind::Flush), 1);
  EXPECT_EQ(Contents("document.dat.unsaved"), "QuillNote unsaved work\ncr cp437\nnotes.txt\n");

  counted.ResetCounts();
  constexpr int keys = 200;
  // Goes round records 1 to 7 with texts of 0 to 78 characters: key 78 writes 78 characters to
  // record 2, key 79 an empty text to record 3.
  for (int key = 1; key <= keys; ++key)
    WriteRecord(workFile, 1 + key % 7, std::string(static_cast<std::size_t>(key % 79), 'x'));
  // Exactly one write for a change, so a record's length and text go out together.
  EXPECT_EQ(counted.Count(CallKind::Write), keys);
  for (const CallKind kind :
       {CallKind::Open, CallKind::Read, CallKind::Flush, CallKind::Rename, CallKind::Delete,
        CallKind::Lock, CallKind::Stat, CallKind::Change, CallKind::Close}) {
    SCOPED_TRACE(CallKindName(kind));
    EXPECT_EQ(counted.Count(kind), 0);
  }
}

}  // namespace
