// The record file and deletion on a real disk, each test in a fresh directory of its own.
#include "posix/files/posix_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "file_test_support.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/raised.hpp"

namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public file_test::TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  // Members are built in declaration order, so `calls` must stay above `files`, which is
  // constructed from it.
  PosixFiles files{calls};
};

TEST_F(PosixFilesTest, RecordsAreReadAndWrittenAtTheirOffsets) {
  auto file = files.CreateRecordFile("document.dat");
  // The length is given because the text holds a zero byte that would otherwise end it after one
  // character. The literal is split because "\x00ab" in one piece would read a and b as more hex
  // digits.
  file->WriteAt(0, std::string("\x02\x00"
                               "ab",
                               4));
  file->WriteAt(256, std::string("\x03\x00"
                                 "xyz",
                                 5));
  // The second write starts at 256 and is 5 bytes long, so the file ends at 261, though bytes 4 to
  // 255 were never written.
  EXPECT_EQ(fs::file_size("document.dat"), 261u);

  std::array<char, 128> record{};
  // Only 5 bytes follow offset 256, so a 128-byte buffer gets a short count and no error.
  ASSERT_EQ(file->ReadAt(256, record), 5u);
  EXPECT_EQ(std::string(record.data(), 5), std::string("\x03\x00"
                                                       "xyz",
                                                       5));
  ASSERT_EQ(file->ReadAt(0, record), 128u);
  EXPECT_EQ(std::string(record.data(), 4), std::string("\x02\x00"
                                                       "ab",
                                                       4));
  // The gap between records reads as zeros, and past the end nothing is there.
  EXPECT_EQ(record[4], '\0');
  // The last byte is at 260, so 261 is the first offset with nothing to read.
  EXPECT_EQ(file->ReadAt(261, record), 0u);
  EXPECT_EQ(file->ReadAt(10'000, record), 0u);
}

TEST_F(PosixFilesTest, CreatesOnlyAFileThatIsNotThere) {
  std::ofstream("document.dat") << "old";
  ExpectRaises(ErrorCode::PermissionDenied, [&] { files.CreateRecordFile("document.dat"); });
  EXPECT_EQ(Contents("document.dat"), "old");
}

TEST_F(PosixFilesTest, NeverCreatesThroughASymbolicLink) {
  // The link dangles, so a create that followed it would bring target.txt into being.
  fs::create_symlink("target.txt", "document.dat");
  EXPECT_THROW(files.CreateRecordFile("document.dat"), Error);
  EXPECT_FALSE(fs::exists("target.txt"));
}

TEST_F(PosixFilesTest, TheWorkFileIsReadableByItsOwnerAloneWhateverTheUmask) {
  // The mask 0277 is the hard case: it takes the owner's write bit, so a mode of 0600 given at
  // creation would come out as 0400.
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const mode_t previous = umask(mask);
    auto file = files.CreateRecordFile("document.dat");
    // The umask belongs to the whole process, so it is put back before any check can fail.
    umask(previous);
    EXPECT_EQ(fs::status("document.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    file.reset();
    // A later start can still delete it.
    files.DeleteIfExists("document.dat");
    EXPECT_FALSE(fs::exists("document.dat"));
  }
}

TEST_F(PosixFilesTest, DeletesASymbolicLinkAndNotItsTarget) {
  std::ofstream("target.txt") << "keep me";
  fs::create_symlink("target.txt", "document.dat");
  files.DeleteIfExists("document.dat");
  EXPECT_FALSE(fs::is_symlink("document.dat"));
  EXPECT_EQ(Contents("target.txt"), "keep me");

  fs::create_symlink("nowhere.txt", "dangling.dat");
  files.DeleteIfExists("dangling.dat");
  // `exists` follows links and would be false for a dangling one even if it were still there;
  // `is_symlink` looks at the link itself.
  EXPECT_FALSE(fs::is_symlink("dangling.dat"));
}

TEST_F(PosixFilesTest, LeavesAFileThatIsLockedElsewhere) {
  // Another editor's work file: the lock lives on another open file description.
  std::ofstream("document.dat") << "theirs";
  const int theirs = open("document.dat", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);

  ExpectRaises(ErrorCode::PermissionDenied, [&] { files.DeleteIfExists("document.dat"); });
  ExpectRaises(ErrorCode::PermissionDenied, [&] { files.CreateRecordFile("document.dat"); });
  EXPECT_EQ(Contents("document.dat"), "theirs");

  // Closing the only descriptor of that description drops its lock, so the same deletion now
  // succeeds.
  close(theirs);
  files.DeleteIfExists("document.dat");
  EXPECT_FALSE(fs::exists("document.dat"));
}

TEST_F(PosixFilesTest, KeepsItsRecordFileLockedWhileOpen) {
  auto file = files.CreateRecordFile("document.dat");
  // Both objects live in one process, where a lock owned by the process, as fcntl's F_SETLK takes,
  // would not conflict with itself.
  PosixFiles secondEditor{calls};
  ExpectRaises(ErrorCode::PermissionDenied, [&] { secondEditor.DeleteIfExists("document.dat"); });
  EXPECT_TRUE(fs::exists("document.dat"));

  file.reset();
  secondEditor.DeleteIfExists("document.dat");
  EXPECT_FALSE(fs::exists("document.dat"));
}

TEST_F(PosixFilesTest, DeletingWhatIsNotThereDoesNothing) {
  files.DeleteIfExists("document.dat");
  // Here the parent directory is missing too, and that also counts as nothing to delete.
  files.DeleteIfExists("nowhere/document.dat");
  EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(PosixFilesTest, ReportsPathsThatCannotHoldTheFile) {
  fs::create_directory("folder");
  std::ofstream("plain") << "x";
  ExpectRaises(ErrorCode::PathFileAccessError, [&] { files.DeleteIfExists("folder"); });
  ExpectRaises(ErrorCode::PathNotFound, [&] { files.CreateRecordFile("nowhere/document.dat"); });
  // A regular file stands where a directory is needed, and the error expected is the same as for a
  // missing directory.
  ExpectRaises(ErrorCode::PathNotFound, [&] { files.CreateRecordFile("plain/document.dat"); });
  // The name has 5004 characters, beyond the 255 bytes Linux file systems commonly allow for one
  // name.
  ExpectRaises(ErrorCode::BadFileName,
               [&] { files.CreateRecordFile(std::string(5000, 'n') + ".dat"); });
  EXPECT_TRUE(fs::is_directory("folder"));
}

TEST_F(PosixFilesTest, AWriteTheDiskTakesOnlyInPartIsDiskFull) {
  auto file = files.CreateRecordFile("document.dat");
  // A file-size limit makes the disk take the first bytes of a write and refuse the rest; the
  // system calls ignore the SIGXFSZ that would otherwise end the program.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // Only the soft limit is lowered, since an unprivileged process may raise it again up to the
  // hard one.
  limited.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The write would cover bytes 90 to 109; the ten up to 99 fit under the limit and the other ten
  // do not.
  ExpectRaises(ErrorCode::DiskFull, [&] { file->WriteAt(90, std::string(20, 'x')); });
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(fs::file_size("document.dat"), 100u);
}

}  // namespace
