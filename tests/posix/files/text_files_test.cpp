// Text files on a real disk: reading without blocking, the safe save on both of its roads, the
// emergency file that never replaces anything, and the work file refused by any name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/raised.hpp"

namespace {

using namespace file_test;

std::string ReadAll(TextSource& source, std::size_t bufferSize) {
  std::string text;
  std::string buffer(bufferSize, '\0');
  while (const std::size_t got = source.Read(buffer))
    text.append(buffer.data(), got);
  return text;
}

// More than one write block, so that a part reaches the disk before Commit.
std::string LargeText() {
  std::string text;
  for (int line = 0; line < 3000; ++line)
    text += "a line of forty characters, give or take\r\n";
  return text;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class TextFilesTest : public TempDirectoryTest {
 protected:
  PosixSystemCalls calls;
  PosixFiles files{calls};
};

TEST_F(TextFilesTest, ReadsAFileThroughTheCallersBuffer) {
  const std::string text = std::string("line one\r\nline two\0\x1a", 20) + std::string(70000, 'x');
  WriteFile("in.txt", text);
  auto source = files.OpenTextFile("in.txt");
  EXPECT_EQ(ReadAll(*source, 7), text);
  std::array<char, 8> more{};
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
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<DeviceNode> nodes;
  for (const char* device : {"null", "zero", "full", "tty"})
    nodes.push_back(MakeDeviceNode(device));
  const Snapshot before = TakeSnapshot(".");

  // Opening or reading any of these the ordinary way would wait for ever or never end.
  alarm(20);
  for (const char* name : {"folder", "pipe", "to_pipe", "socket", "."})
    nodes.push_back({name});
  for (const DeviceNode& node : nodes) {
    SCOPED_TRACE(node.path);
    EXPECT_EQ(RaisedOnDevice(node, [&](const std::string& path) { files.OpenTextFile(path); }),
              ErrorCode::PathFileAccessError);
    EXPECT_EQ(RaisedOnDevice(node, [&](const std::string& path) { files.CreateTextFile(path); }),
              ErrorCode::PathFileAccessError);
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
  const Case cases[] = {
      {"missing.txt", ErrorCode::FileNotFound},
      {"nowhere/missing.txt", ErrorCode::PathNotFound},
      {"plain/missing.txt", ErrorCode::PathNotFound},
      {tooLong, ErrorCode::BadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 30));
    ExpectRaises(c.expected, [&] { files.OpenTextFile(c.name); });
  }
  // A name that ends in a slash names a directory, never the file before it.
  for (const std::string& name : {std::string("nowhere/new.txt"), std::string("plain/new.txt"),
                                  std::string("plain/"), std::string("new/")}) {
    SCOPED_TRACE(name);
    ExpectRaises(ErrorCode::PathNotFound, [&] { files.CreateTextFile(name); });
    ExpectRaises(ErrorCode::PathNotFound, [&] { files.CreateNewTextFile(name); });
  }
  ExpectRaises(ErrorCode::BadFileName, [&] { files.CreateTextFile(tooLong); });
  ExpectRaises(ErrorCode::BadFileName, [&] { files.CreateNewTextFile(tooLong); });
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
}

TEST_F(TextFilesTest, RefusesTheWorkFileByAnyName) {
  auto workFile = files.CreateRecordFile("document.dat");
  workFile->WriteAt(0, std::string("\x02\x00"
                                   "ab",
                                   4));
  fs::create_hard_link("document.dat", "alias.txt");
  fs::create_symlink("document.dat", "link.txt");
  const Snapshot before = TakeSnapshot(".");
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
  sink.reset();

  const Snapshot after = TakeSnapshot(".");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.at("new.txt").data, "first\r\n" + LargeText());
  EXPECT_EQ(after.at("new.txt").permissions, 0666u & ~CurrentUmask());
}

TEST_F(TextFilesTest, ReplacesAFileKeepingItsMode) {
  WriteFile("doc.txt", "old\r\n", 0640);
  const Snapshot before = TakeSnapshot(".");
  auto sink = files.CreateTextFile("doc.txt");
  sink->Write(LargeText());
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

  Snapshot expected = before;
  expected["doc.txt"].data = LargeText();
  expected["other.txt"].data = LargeText();
  EXPECT_EQ(TakeSnapshot("."), expected);
}

TEST_F(TextFilesTest, WritingInPlaceKeepsTheOldTextInANamedCopyUntilTheNewIsWhole) {
  WriteFile("doc.txt", LargeText(), 0604);
  fs::create_hard_link("doc.txt", "other.txt");
  struct stat target {};
  ASSERT_EQ(stat("doc.txt", &target), 0);
  auto sink = files.CreateTextFile("doc.txt");
  const std::string shorter(100000, 's');
  sink->Write(shorter);

  // Part of the new text is in, over the old, and nothing is cut yet; the old text waits whole
  // beside it, the user's alone, under a name that tells what it is and whose it is.
  const Snapshot during = TakeSnapshot(".");
  ASSERT_EQ(during.size(), 3u);
  EXPECT_EQ(during.at("doc.txt").data.size(), LargeText().size());
  const auto copy = std::find_if(during.begin(), during.end(), [&](const auto& item) {
    return item.first.starts_with("doc.txt.before-save." + std::to_string(target.st_ino) + ".");
  });
  ASSERT_NE(copy, during.end());
  EXPECT_EQ(copy->second.data, LargeText());
  EXPECT_EQ(copy->second.permissions, 0600u);

  sink->Commit();
  const Snapshot after = TakeSnapshot(".");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after.at("doc.txt").data, shorter);
  EXPECT_EQ(after.at("doc.txt").inode, target.st_ino);
}

// What killed saves left beside a file: the next load or save removes its temporary files and
// keeps each copy of old text it had made aside as the file's next free backup, leaving the file
// as it is; only files this user made, of one link, that no one else may write and no running
// save holds. Every other name stays.
TEST_F(TextFilesTest, TheNextSaveTidiesOnlyWhatAKilledSaveLeft) {
  WriteFile("doc.txt", "new half, old hal", 0640);
  fs::create_hard_link("doc.txt", "alias.txt");
  struct stat target {};
  ASSERT_EQ(stat("doc.txt", &target), 0);
  const std::string aside = "doc.txt.before-save." + std::to_string(target.st_ino) + ".";
  WriteFile(aside + "abcdefghijkl", "the old text\r\n", 0600);
  // Of the file that had the name before, which is worth keeping too.
  WriteFile("doc.txt.before-save.1.abcdefghijkl", "an earlier file's", 0600);
  WriteFile(".doc.txt.abcdefghijkl.tmp", "a killed save's new text", 0600);
  WriteFile(".doc.txt.0123456789ab.tmp", "another killed save's", 0600);
  // Not this program's, or not of this file, or not from a killed save, or not to be trusted.
  WriteFile(aside + "running12345", "a running save's copy");
  WriteFile(".doc.txt.running12345.tmp", "a running save's new text");
  WriteFile(".doc.txt.ABCDEFGHIJKL.tmp", "someone's");
  WriteFile(".doc.txt.short.tmp", "someone's");
  WriteFile(".other.txt.abcdefghijkl.tmp", "another file's");
  WriteFile("doc.txt.tmp", "someone's");
  // Named like a copy aside, but for no inode.
  WriteFile("doc.txt.before-save..abcdefghijkl", "someone's", 0600);
  WriteFile(aside + "groupwrites1", "a copy the group may change", 0660);
  WriteFile(".doc.txt.allwrites123.tmp", "a file all may change", 0606);
  WriteFile("private", "a private file", 0600);
  fs::create_hard_link("private", aside + "hardlink1234");
  fs::create_directory(".doc.txt.directory12.tmp");
  fs::create_symlink("doc.txt", ".doc.txt.symlink12345.tmp");
  fs::create_symlink("private", aside + "symlink12345");
  // Links to a file that would be trusted, were they followed.
  WriteFile("mine", "a private file of one link", 0600);
  fs::create_symlink("mine", aside + "linktomine12");
  fs::create_symlink("mine", ".doc.txt.linktomine12.tmp");
  if (geteuid() == 0) {
    WriteFile(".doc.txt.stranger1234.tmp", "another user's", 0600);
    ASSERT_EQ(chown(".doc.txt.stranger1234.tmp", 4321, 4321), 0);
    WriteFile(aside + "stranger1234", "another user's copy", 0600);
    ASSERT_EQ(chown((aside + "stranger1234").c_str(), 4321, 4321), 0);
  }
  std::vector<int> held;
  for (const std::string& running :
       {aside + "running12345", std::string(".doc.txt.running12345.tmp")}) {
    held.push_back(open(running.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(held.back(), LOCK_EX | LOCK_NB), 0);
  }
  Snapshot expected = TakeSnapshot(".");
  expected.erase(aside + "abcdefghijkl");
  expected.erase("doc.txt.before-save.1.abcdefghijkl");
  expected.erase(".doc.txt.abcdefghijkl.tmp");
  expected.erase(".doc.txt.0123456789ab.tmp");

  // Loaded: the text read is the file as it is; the copies are its backups, in the order the
  // directory lists them, with its mode when they are of its inode, else the user's alone.
  EXPECT_EQ(ReadAll(*files.OpenTextFile("doc.txt"), 64), "new half, old hal");
  Snapshot after = TakeSnapshot(".");
  const std::vector<CutShortSave> told = files.TakeCutShortSaves();
  ASSERT_EQ(told.size(), 2u);
  std::set<std::string> kept;
  for (const CutShortSave& save : told) {
    EXPECT_EQ(save.file, "doc.txt");
    ASSERT_TRUE(after.contains(save.backup)) << save.backup;
    const std::string& data = after.at(save.backup).data;
    EXPECT_EQ(after.at(save.backup).permissions, data == "an earlier file's" ? 0600u : 0640u);
    kept.insert(data);
    after.erase(save.backup);
  }
  EXPECT_EQ(std::set<std::string>({told[0].backup, told[1].backup}),
            std::set<std::string>({"doc.txt~", "doc.txt.~1~"}));
  EXPECT_EQ(kept, std::set<std::string>({"the old text\r\n", "an earlier file's"}));
  EXPECT_EQ(after, expected);

  // A save does the same, also for a file not there yet.
  WriteFile(".new.txt.abcdefghijkl.tmp", "a killed save's", 0600);
  WriteFile("new.txt.before-save.7.abcdefghijkl", "what new.txt held", 0600);
  expected["doc.txt"].data = expected["alias.txt"].data = "saved\r\n";
  Save(files, "doc.txt", "saved\r\n");
  Save(files, "new.txt", "first\r\n");
  EXPECT_EQ(files.TakeCutShortSaves(),
            std::vector<CutShortSave>({{.file = "new.txt", .backup = "new.txt~"}}));
  after = TakeSnapshot(".");
  EXPECT_EQ(after.at("new.txt~").data, "what new.txt held");
  EXPECT_EQ(after.at("new.txt").data, "first\r\n");
  after.erase("new.txt~");
  after.erase("new.txt");
  after.erase("doc.txt~");
  after.erase("doc.txt.~1~");
  EXPECT_EQ(after, expected);
  for (const int fd : held)
    close(fd);
}

// Another editor loading or saving the same file while a save runs tidies nothing of it: the
// running save holds its files locked, and completes as if alone.
TEST_F(TextFilesTest, TheFilesOfASaveStillRunningAreLeftToIt) {
  WriteFile("one.txt", "old\r\n");
  WriteFile("two.txt", "old\r\n");
  fs::create_hard_link("two.txt", "two-alias.txt");
  PosixFiles otherEditor{calls};
  for (const char* name : {"one.txt", "two.txt", "rescue.save"}) {
    SCOPED_TRACE(name);
    auto running = std::string(name) == "rescue.save" ? files.CreateNewTextFile(name)
                                                      : files.CreateTextFile(name);
    running->Write(LargeText());
    const Snapshot during = TakeSnapshot(".");
    if (fs::exists(name)) otherEditor.OpenTextFile(name);
    EXPECT_EQ(TakeSnapshot("."), during);
    if (std::string(name) == "rescue.save") {
      otherEditor.CreateNewTextFile(name).reset();
    } else {
      Save(otherEditor, "other-" + std::string(name), "x\r\n");
      otherEditor.CreateTextFile(name).reset();
    }
    running->Commit();
    EXPECT_EQ(Contents(name), LargeText());
  }
  EXPECT_EQ(Contents("two-alias.txt"), LargeText());
  EXPECT_EQ(TakeSnapshot(".").size(), 6u);
}

TEST_F(TextFilesTest, AnAbandonedSaveLeavesEverythingAsItWas) {
  WriteFile("one.txt", std::string(100000, 'o'), 0640);
  WriteFile("two.txt", "two\r\n");
  fs::create_hard_link("two.txt", "two-alias.txt");
  const Snapshot before = TakeSnapshot(".");
  for (const char* name : {"one.txt", "two.txt", "absent.txt"}) {
    SCOPED_TRACE(name);
    for (auto create : {&PosixFiles::CreateTextFile, &PosixFiles::CreateNewTextFile}) {
      auto sink = (files.*create)(name);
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
  fs::create_symlink("../absent.txt", "real/ghost.txt");
  fs::create_symlink("loop.txt", "loop.txt");
  const Snapshot before = TakeSnapshot(".");

  Save(files, "chain.txt", "new\r\n");
  Save(files, "real/ghost.txt", "ghost\r\n");
  ExpectRaises(ErrorCode::PathFileAccessError, [&] { files.CreateTextFile("loop.txt"); });

  Snapshot expected = TakeSnapshot(".", false);
  Snapshot unchangedLinks = before;
  for (auto& [name, entry] : unchangedLinks)
    entry.inode = 0;
  unchangedLinks["real/doc.txt"].data = "new\r\n";
  unchangedLinks["absent.txt"] =
      Entry{.kind = 'f', .permissions = 0666u & ~CurrentUmask(), .links = 1, .data = "ghost\r\n"};
  EXPECT_EQ(expected, unchangedLinks);
}

// A directory on the way exchanged for another after the walk looked at it, before it opened it,
// is refused: the save goes neither into the directory looked at nor into the one there now.
TEST_F(TextFilesTest, ADirectoryExchangedAfterTheWalkLookedAtItIsRefused) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over a file there" : "a new file");
    fs::remove_all("a");
    fs::remove_all("b");
    fs::create_directory("a");
    fs::create_directory("b");
    if (existing) {
      WriteFile("a/x.txt", "a's\r\n");
      WriteFile("b/x.txt", "b's\r\n");
    }
    Snapshot exchanged;
    InterferedCalls exchanging{"a", [&] {
                                 ASSERT_EQ(renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_EXCHANGE),
                                           0);
                                 exchanged = TakeSnapshot(".");
                               }};
    PosixFiles racedFiles{exchanging};
    ExpectRaises(ErrorCode::PathFileAccessError, [&] { Save(racedFiles, "a/x.txt", "new\r\n"); });
    EXPECT_TRUE(exchanging.Interfered());
    EXPECT_EQ(TakeSnapshot("."), exchanged);
  }
}

TEST_F(TextFilesTest, RefusesAReadOnlyTargetBeforeWritingAnything) {
  // Marked read-only by its owner: refused even where the superuser could write it.
  WriteFile("ro.txt", "keep\r\n", 0444);
  fs::create_hard_link("ro.txt", "ro-alias.txt");
  fs::create_symlink("ro.txt", "ro-link.txt");
  const Snapshot before = TakeSnapshot(".");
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
  EXPECT_LE(counted.Count(CallKind::Write), 40);
  EXPECT_EQ(fs::file_size("big.txt"), 30000u * line.size());
}

TEST_F(TextFilesTest, TheEmergencyFileIsReadableByItsOwnerAloneWhateverTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const mode_t previous = umask(mask);
    auto sink = files.CreateNewTextFile("doc.txt.save");
    umask(previous);
    sink->Write("rescued\r\n");
    sink->Commit();
    const Snapshot after = TakeSnapshot(".");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.at("doc.txt.save").permissions, 0600u);
    fs::remove("doc.txt.save");
  }
}

TEST_F(TextFilesTest, TheEmergencyFileNeverReplacesAnything) {
  WriteFile("work.txt.save", "earlier\r\n");
  fs::create_symlink("victim.txt", "dangling.save");
  WriteFile("victim.txt", "victim\r\n");
  const Snapshot before = TakeSnapshot(".");
  EXPECT_EQ(files.CreateNewTextFile("work.txt.save"), nullptr);
  EXPECT_EQ(files.CreateNewTextFile("dangling.save"), nullptr);
  EXPECT_EQ(files.CreateNewTextFile("victim.txt"), nullptr);
  EXPECT_EQ(TakeSnapshot("."), before);

  auto sink = files.CreateNewTextFile("work.txt.save.1");
  ASSERT_NE(sink, nullptr);
  sink->Write("rescued\r\n");
  // Whole or not there: the name comes only with the last byte.
  EXPECT_FALSE(fs::exists("work.txt.save.1"));
  sink->Commit();
  EXPECT_EQ(Contents("work.txt.save.1"), "rescued\r\n");

  // A name taken while the copy was written stays as its maker left it.
  const Snapshot earlier = TakeSnapshot(".");
  auto late = files.CreateNewTextFile("work.txt.save.2");
  ASSERT_NE(late, nullptr);
  late->Write(LargeText());
  WriteFile("work.txt.save.2", "theirs\r\n");
  Snapshot taken = earlier;
  taken["work.txt.save.2"] = TakeSnapshot(".").at("work.txt.save.2");
  ExpectRaises(ErrorCode::PermissionDenied, [&] { late->Commit(); });
  late.reset();
  EXPECT_EQ(TakeSnapshot("."), taken);
}

TEST_F(TextFilesTest, ASinkThatFailedNeverCommits) {
  WriteFile("doc.txt", "old\r\n");
  FaultySystemCalls faulty{calls};
  PosixFiles faultyFiles{faulty};
  auto sink = faultyFiles.CreateTextFile("doc.txt");
  faulty.FailAt(CallKind::Write, 1, EIO);
  ExpectRaises(ErrorCode::DiskMediaError, [&] { sink->Write(LargeText()); });
  // The lost block must not be skipped by carrying on.
  ExpectRaises(ErrorCode::DiskMediaError, [&] { sink->Write("more\r\n"); });
  ExpectRaises(ErrorCode::DiskMediaError, [&] { sink->Commit(); });
  sink.reset();
  EXPECT_EQ(TakeSnapshot(".").size(), 1u);
  EXPECT_EQ(Contents("doc.txt"), "old\r\n");
}

}  // namespace
