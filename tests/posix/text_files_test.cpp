// Text files on a real disk: reading without blocking, the safe save on both of its roads, the
// emergency file that never replaces anything, and the work file refused by any name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <string>

#include "posix/file_test_support.hpp"
#include "posix/posix_files.hpp"
#include "posix/posix_system_calls.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/raised.hpp"

namespace {

using namespace file_test;

// Runs PosixFiles against real files in a temporary directory and compares snapshots of that
// directory taken before and after. A sink collects writes and makes them final at Commit;
// destroying it without Commit must leave the directory as it was. ReadAll refills one buffer
// until Read returns 0, and Save does a whole write and commit in one step. Where system calls
// must be counted or made to fail, a FaultySystemCalls is put between PosixFiles and the real
// calls.
std::string ReadAll(TextSource& source, std::size_t bufferSize) {
  std::string text;
  std::string buffer(bufferSize, '\0');
  while (const std::size_t got = source.Read(buffer))
    text.append(buffer.data(), got);
  return text;
}

void Save(Files& files, const std::string& name, const std::string& bytes) {
  auto sink = files.CreateTextFile(name);
  sink->Write(bytes);
  sink->Commit();
}

// More than one write block, so that a part reaches the disk before Commit.
std::string LargeText() {
  std::string text;
  // 3000 lines of 42 bytes, line ends included, make 126000 bytes.
  for (int line = 0; line < 3000; ++line)
    text += "a line of forty characters, give or take\r\n";
  return text;
}

// umask tells the old mask only while setting a new one, so zero is set for a moment and the old
// value put back at once. The mask belongs to the whole process.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class TextFilesTest : public TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  // Built from calls, so it must stay declared after it: members are constructed in order of
  // declaration and destroyed in reverse.
  PosixFiles files{calls};
};

TEST_F(TextFilesTest, ReadsAFileThroughTheCallersBuffer) {
  // The length of 20 is given because the literal contains a zero byte, which would otherwise end
  // it. Both that byte and 0x1A must come through as plain data.
  const std::string text = std::string("line one\r\nline two\0\x1a", 20) + std::string(70000, 'x');
  WriteFile("in.txt", text);
  auto source = files.OpenTextFile("in.txt");
  // The 70020 bytes are no multiple of 7, so the text ends in a piece that does not fill the
  // buffer.
  EXPECT_EQ(ReadAll(*source, 7), text);
  std::array<char, 8> more{};
  // Reading again after the end must go on returning 0.
  EXPECT_EQ(source->Read(more), 0u);
}

TEST_F(TextFilesTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  fs::create_symlink("pipe", "to_pipe");
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket");
  // Binding is what creates the directory entry "socket", so it has to come before the snapshot.
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const Snapshot before = TakeSnapshot(".");

  // Opening or reading any of these the ordinary way would wait for ever or never end.
  alarm(20);
  for (const char* name : {"folder", "pipe", "to_pipe", "socket", "/dev/null", "/dev/zero",
                           "/dev/full", "/dev/tty", "."}) {
    SCOPED_TRACE(name);
    ExpectRaises(ErrorCode::PathFileAccessError, [&] { files.OpenTextFile(name); });
    ExpectRaises(ErrorCode::PathFileAccessError, [&] { files.CreateTextFile(name); });
  }
  alarm(0);
  close(socketFd);
  EXPECT_EQ(TakeSnapshot("."), before);
}

TEST_F(TextFilesTest, ReportsMissingFilesAndPaths) {
  WriteFile("plain", "x");
  const std::string tooLong(5000, 'n');
  struct Case {
    std::string name;
    ErrorCode expected;
  };
  // A parent that is missing and a parent that is a plain file both give PathNotFound;
  // FileNotFound is kept for a missing last component.
  const Case cases[] = {
      {"missing.txt", ErrorCode::FileNotFound},
      {"nowhere/missing.txt", ErrorCode::PathNotFound},
      {"plain/missing.txt", ErrorCode::PathNotFound},
      {tooLong, ErrorCode::BadFileName},
  };
  for (const Case& c : cases) {
    // Shortened so that the name of 5000 bytes does not flood the output of a failure.
    SCOPED_TRACE(c.name.substr(0, 30));
    ExpectRaises(c.expected, [&] { files.OpenTextFile(c.name); });
  }
  for (const std::string& name : {std::string("nowhere/new.txt"), std::string("plain/new.txt")}) {
    SCOPED_TRACE(name);
    ExpectRaises(ErrorCode::PathNotFound, [&] { files.CreateTextFile(name); });
    ExpectRaises(ErrorCode::PathNotFound, [&] { files.CreateNewTextFile(name); });
  }
  ExpectRaises(ErrorCode::BadFileName, [&] { files.CreateTextFile(tooLong); });
  ExpectRaises(ErrorCode::BadFileName, [&] { files.CreateNewTextFile(tooLong); });
  // Only "plain" is left, so none of the refused creations left a file behind.
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
}

TEST_F(TextFilesTest, RefusesTheWorkFileByAnyName) {
  auto workFile = files.CreateRecordFile("document.dat");
  // The literal is split because "\x00ab" would be read as one long hex escape. The length of 4
  // keeps the zero byte in the string.
  workFile->WriteAt(0, std::string("\x02\x00"
                                   "ab",
                                   4));
  fs::create_hard_link("document.dat", "alias.txt");
  fs::create_symlink("document.dat", "link.txt");
  const Snapshot before = TakeSnapshot(".");
  // The hard link shares no part of its name with the work file, so comparing paths, even resolved
  // ones, would not catch it; the file itself has to be recognised.
  for (const std::string& name : {std::string("document.dat"), std::string("./document.dat"),
                                  (directory_ / "document.dat").string(), std::string("alias.txt"),
                                  std::string("link.txt")}) {
    SCOPED_TRACE(name);
    ExpectRaises(ErrorCode::FileAlreadyOpen, [&] { files.OpenTextFile(name); });
    ExpectRaises(ErrorCode::FileAlreadyOpen, [&] { files.CreateTextFile(name); });
  }
  EXPECT_EQ(TakeSnapshot("."), before);

  // Once the editor has let go of it, it is a file like any other.
  workFile.reset();
  EXPECT_EQ(ReadAll(*files.OpenTextFile("alias.txt"), 64), std::string("\x02\x00"
                                                                       "ab",
                                                                       4));
}

TEST_F(TextFilesTest, CreatesANewFileOnlyAtCommit) {
  auto sink = files.CreateTextFile("new.txt");
  sink->Write("first\r\n");
  sink->Write(LargeText());
  EXPECT_FALSE(fs::exists("new.txt"));
  sink->Commit();
  // Destroyed before the snapshot, so that the single entry found there also shows that no
  // temporary file outlives the sink.
  sink.reset();

  const Snapshot after = TakeSnapshot(".");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.at("new.txt").data, "first\r\n" + LargeText());
  // With a umask of 022, for example, this is 0644.
  EXPECT_EQ(after.at("new.txt").permissions, 0666u & ~CurrentUmask());
}

TEST_F(TextFilesTest, ReplacesAFileKeepingItsMode) {
  WriteFile("doc.txt", "old\r\n", 0640);
  const Snapshot before = TakeSnapshot(".");
  auto sink = files.CreateTextFile("doc.txt");
  sink->Write(LargeText());
  // Until Commit, readers of the name still see the old text, however much has been written.
  EXPECT_EQ(Contents("doc.txt"), "old\r\n");
  sink->Commit();
  sink.reset();

  const Snapshot after = TakeSnapshot(".");
  ASSERT_EQ(after.size(), 1u);
  const Entry& saved = after.at("doc.txt");
  EXPECT_EQ(saved.data, LargeText());
  EXPECT_EQ(saved.permissions, 0640u);
  EXPECT_EQ(saved.links, 1u);
  // A new file took the old one's place.
  EXPECT_NE(saved.inode, before.at("doc.txt").inode);
}

TEST_F(TextFilesTest, SavesUnderTheLongestNameAllowed) {
  // 255 bytes is the usual limit for one name, so a temporary name made by adding to this one
  // would be too long. The first save creates the file and the second replaces it.
  const std::string name(255, 'n');
  Save(files, name, "new\r\n");
  Save(files, name, "newer\r\n");
  EXPECT_EQ(Contents(name), "newer\r\n");
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
}

TEST_F(TextFilesTest, WritesInPlaceAFileWithSeveralLinks) {
  WriteFile("doc.txt", "old\r\n", 0604);
  fs::create_hard_link("doc.txt", "other.txt");
  const Snapshot before = TakeSnapshot(".");
  Save(files, "doc.txt", LargeText());

  // Only the data may differ. Inode, mode and link count are compared too, so putting a new file
  // in place of doc.txt, which would part it from other.txt, fails here.
  Snapshot expected = before;
  expected["doc.txt"].data = LargeText();
  expected["other.txt"].data = LargeText();
  EXPECT_EQ(TakeSnapshot("."), expected);
}

TEST_F(TextFilesTest, AnAbandonedSaveLeavesEverythingAsItWas) {
  WriteFile("one.txt", std::string(100000, 'o'), 0640);
  WriteFile("two.txt", "two\r\n");
  fs::create_hard_link("two.txt", "two-alias.txt");
  const Snapshot before = TakeSnapshot(".");
  // One name for each case: a file with a single link, a file with two links, which is written in
  // place, and a name that does not exist yet.
  for (const char* name : {"one.txt", "two.txt", "absent.txt"}) {
    SCOPED_TRACE(name);
    for (auto create : {&Files::CreateTextFile, &Files::CreateNewTextFile}) {
      auto sink = (files.*create)(name);
      // CreateNewTextFile returns null for a name already taken, so of the three it writes only to
      // absent.txt.
      if (!sink) continue;
      sink->Write(LargeText());
      sink->Write(LargeText());
      sink.reset();
      EXPECT_EQ(TakeSnapshot("."), before);
    }
  }
}

TEST_F(TextFilesTest, SavesThroughSymbolicLinks) {
  fs::create_directory("real");
  WriteFile("real/doc.txt", "old\r\n", 0600);
  fs::create_symlink("real/doc.txt", "doc.txt");
  fs::create_symlink("doc.txt", "chain.txt");
  // A relative target is resolved from the link's own directory, so this one leads to absent.txt
  // at the top and not inside real.
  fs::create_symlink("../absent.txt", "real/ghost.txt");
  fs::create_symlink("loop.txt", "loop.txt");
  const Snapshot before = TakeSnapshot(".");

  Save(files, "chain.txt", "new\r\n");
  Save(files, "real/ghost.txt", "ghost\r\n");
  ExpectRaises(ErrorCode::PathFileAccessError, [&] { files.CreateTextFile("loop.txt"); });

  // Holds what is found after the saves, without inode numbers, because a replaced file gets a new
  // one. The state it must match is built in unchangedLinks from the earlier snapshot, with the
  // inodes set to zero.
  Snapshot expected = TakeSnapshot(".", false);
  Snapshot unchangedLinks = before;
  for (auto& [name, entry] : unchangedLinks)
    entry.inode = 0;
  unchangedLinks["real/doc.txt"].data = "new\r\n";
  unchangedLinks["absent.txt"] =
      Entry{.kind = 'f', .permissions = 0666u & ~CurrentUmask(), .links = 1, .data = "ghost\r\n"};
  EXPECT_EQ(expected, unchangedLinks);
}

TEST_F(TextFilesTest, RefusesAReadOnlyTargetBeforeWritingAnything) {
  // Marked read-only by its owner: refused even where the superuser could write it.
  WriteFile("ro.txt", "keep\r\n", 0444);
  fs::create_hard_link("ro.txt", "ro-alias.txt");
  fs::create_symlink("ro.txt", "ro-link.txt");
  const Snapshot before = TakeSnapshot(".");
  // The second link makes these files candidates for writing in place, so the refusal has to hold
  // on that road as well, and through a symbolic link.
  for (const char* name : {"ro.txt", "ro-alias.txt", "ro-link.txt"}) {
    SCOPED_TRACE(name);
    ExpectRaises(ErrorCode::PathFileAccessError, [&] { files.CreateTextFile(name); });
  }
  EXPECT_EQ(TakeSnapshot("."), before);
}

TEST_F(TextFilesTest, WritesInBlocksNotLines) {
  FaultySystemCalls counted{calls};
  PosixFiles countedFiles{counted};
  auto sink = countedFiles.CreateTextFile("big.txt");
  const std::string line = std::string(78, 'w') + "\r\n";
  for (int n = 0; n < 30000; ++n)
    sink->Write(line);
  sink->Commit();
  // 30000 lines of 80 bytes are 2400000 bytes, so 40 calls allow an average of no less than 60000
  // bytes each.
  EXPECT_LE(counted.Count(CallKind::Write), 40);
  EXPECT_EQ(fs::file_size("big.txt"), 30000u * line.size());
}

TEST_F(TextFilesTest, TheEmergencyFileNeverReplacesAnything) {
  WriteFile("work.txt.save", "earlier\r\n");
  fs::create_symlink("victim.txt", "dangling.save");
  WriteFile("victim.txt", "victim\r\n");
  const Snapshot before = TakeSnapshot(".");
  // A name already taken is answered with null, not with an error raised.
  EXPECT_EQ(files.CreateNewTextFile("work.txt.save"), nullptr);
  // The link itself takes the name; following it would write over victim.txt.
  EXPECT_EQ(files.CreateNewTextFile("dangling.save"), nullptr);
  EXPECT_EQ(files.CreateNewTextFile("victim.txt"), nullptr);
  EXPECT_EQ(TakeSnapshot("."), before);

  auto sink = files.CreateNewTextFile("work.txt.save.1");
  ASSERT_NE(sink, nullptr);
  sink->Write("rescued\r\n");
  sink->Commit();
  EXPECT_EQ(Contents("work.txt.save.1"), "rescued\r\n");
}

TEST_F(TextFilesTest, ASinkThatFailedNeverCommits) {
  WriteFile("doc.txt", "old\r\n");
  FaultySystemCalls faulty{calls};
  PosixFiles faultyFiles{faulty};
  auto sink = faultyFiles.CreateTextFile("doc.txt");
  // Fails the first write call with EIO. LargeText is longer than a write block, so the error
  // already shows in Write, before Commit.
  faulty.FailAt(CallKind::Write, 1, EIO);
  ExpectRaises(ErrorCode::DiskMediaError, [&] { sink->Write(LargeText()); });
  // The lost block must not be skipped by carrying on.
  ExpectRaises(ErrorCode::DiskMediaError, [&] { sink->Write("more\r\n"); });
  ExpectRaises(ErrorCode::DiskMediaError, [&] { sink->Commit(); });
  sink.reset();
  // The temporary file must go even after a failure, leaving doc.txt alone.
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
  EXPECT_EQ(Contents("doc.txt"), "old\r\n");
}

}  // namespace
