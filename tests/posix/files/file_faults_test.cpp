// Every file operation with each of its system calls made to fail in turn: the code raised is the
// errno's code, and a failed operation leaves every file on disk as it was and no temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "posix/files/file_test_support.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/system/errno_codes.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/raised.hpp"

namespace {

using namespace file_test;

// The kinds that AFailureAnywhereChangesNothingOnDisk walks through. A kind left out of this list
// would go without failures there, and nothing would report the gap.
constexpr CallKind allKinds[] = {
    CallKind::Open,   CallKind::Read, CallKind::Write, CallKind::Flush,  CallKind::Rename,
    CallKind::Delete, CallKind::Lock, CallKind::Stat,  CallKind::Change, CallKind::Close};

// Enough to need several write blocks, so that failures fall between them too.
std::string NewText() {
  // Each line is 35 bytes with its line end, so the text is 4000 * 35 = 140000 bytes. The content
  // is fixed, so each call gives the same text and results can be compared with a fresh NewText().
  std::string text;
  for (int line = 0; line < 4000; ++line)
    text += "the new document, line after line\r\n";
  return text;
}

// 18 bytes, far shorter than the new text. The kill test uses this length to tell a target that
// was cut short from one that is being overwritten.
const std::string oldText = "the old document\r\n";

// The other tests here rest on what this one pins down: how calls are counted, when a fault fires
// and how long it lasts.
TEST(FaultySystemCalls, FailsTheNthCallOfAKindOnceOrForGood) {
  PosixSystemCalls real;
  FaultySystemCalls faulty{real};
  FileStatus status;
  faulty.FailAt(CallKind::Stat, 2, EIO);
  EXPECT_EQ(faulty.Stat(".", status), 0);
  EXPECT_FALSE(faulty.FaultReached());
  EXPECT_EQ(faulty.Stat(".", status), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_TRUE(faulty.FaultReached());
  // LStat counts as the same kind as Stat, so this is the third call. It succeeds because a fault
  // set without the last argument fires once.
  EXPECT_EQ(faulty.LStat(".", status), 0);
  // The failed call is counted with the others: two Stat calls and one LStat give 3.
  EXPECT_EQ(faulty.Count(CallKind::Stat), 3);
  EXPECT_EQ(faulty.Count(CallKind::Open), 0);

  // Counting for nth starts anew at each FailAt: three calls of this kind were already made, yet
  // nth = 1 hits the very next one. The last argument keeps the fault in force until ClearFault.
  faulty.FailAt(CallKind::Stat, 1, ENOSPC, true);
  EXPECT_EQ(faulty.Stat(".", status), -1);
  EXPECT_EQ(faulty.Stat(".", status), -1);
  EXPECT_EQ(errno, ENOSPC);
  faulty.ClearFault();
  EXPECT_EQ(faulty.Stat(".", status), 0);
}

// The calls go from faultyFiles through faulty to real. Each layer is built on the one declared
// above it, so the order of the three members matters.
class FileFaultsTest : public TempDirectoryTest {
 protected:
  // The directory as the operation found it, built anew before every run.
  void Prepare(const std::function<void()>& setUp) {
    // The test's own directory, whatever the current one.
    for (const auto& item : fs::directory_iterator(directory_))
      fs::remove_all(item.path());
    // setUp gets no PosixFiles and works on the disk directly, so building the directory uses up
    // none of the calls a fault is counted by.
    setUp();
  }

  // Used directly where a check has to run free of faults, as for the load and save that follow a
  // killed save.
  PosixSystemCalls real;
  FaultySystemCalls faulty{real};
  PosixFiles faultyFiles{faulty};
};

// One file operation and how the disk must look when it completes.
struct Operation {
  // More than a label for traces: ASaveKilledAtAnyCallLosesNoText picks out "read a file" and
  // "write the emergency file" by comparing this text, so a renamed operation has to be renamed
  // there too.
  const char* name;
  std::function<void()> setUp;
  // Reports failure by raising; returning normally claims that the whole operation was done, and
  // the tests then hold the disk to what complete describes.
  std::function<void(PosixFiles&)> run;
  // The snapshot (without inodes) after a completed run, from the one before it.
  std::function<void(Snapshot&)> complete;
};

// When a Write or the Commit raises, the sink is destroyed on the way out without having been
// committed. The tests expect that path to remove whatever the save had begun.
void SaveNewText(PosixFiles& files, const std::string& name) {
  auto sink = files.CreateTextFile(name);
  const std::string text = NewText();
  // Several calls, as a save writes line by line.
  for (std::size_t at = 0; at < text.size(); at += 1000)
    sink->Write(text.substr(at, 1000));
  // The save counts only from here. A sink dropped before Commit is an abandoned save, which the
  // kill test uses on purpose.
  sink->Commit();
}

std::vector<Operation> Operations() {
  return {
      {"save a new file", [] {}, [](PosixFiles& files) { SaveNewText(files, "doc.txt"); },
       [](Snapshot& disk) {
         // umask can only be read by setting it, so it is set to 0 and put back at once. With a
         // mask of 022 the new file is expected to have 0666 & ~022 = 0644.
         const mode_t mask = umask(0);
         umask(mask);
         disk["doc.txt"] =
             Entry{.kind = 'f', .permissions = 0666u & ~mask, .links = 1, .data = NewText()};
       }},
      {"replace a file", [] { WriteFile("doc.txt", oldText, 0640); },
       [](PosixFiles& files) { SaveNewText(files, "doc.txt"); },
       [](Snapshot& disk) { disk["doc.txt"].data = NewText(); }},
      {"replace through a link",
       [] {
         fs::create_directory("real");
         WriteFile("real/doc.txt", oldText, 0600);
         // Only the data of real/doc.txt changes in the expected disk, so doc.txt has to remain a
         // link: a save that renamed its new file over the link would fail the comparison.
         fs::create_symlink("real/doc.txt", "doc.txt");
       },
       [](PosixFiles& files) { SaveNewText(files, "doc.txt"); },
       [](Snapshot& disk) { disk["real/doc.txt"].data = NewText(); }},
      {"write a file of two links in place",
       [] {
         // Renaming a new file over doc.txt would part it from alias.txt. Both names have to show
         // the new text and keep their link count of 2, which only writing into the existing file
         // gives.
         WriteFile("doc.txt", oldText, 0640);
         fs::create_hard_link("doc.txt", "alias.txt");
       },
       [](PosixFiles& files) { SaveNewText(files, "doc.txt"); },
       [](Snapshot& disk) {
         disk["doc.txt"].data = NewText();
         disk["alias.txt"].data = NewText();
       }},
      {"write the emergency file", [] { WriteFile("doc.txt.save", oldText); },
       [](PosixFiles& files) {
         // The earlier doc.txt.save has to stay as it was, since the expected disk only gains
         // doc.txt.save.1. The new file is private, 0600, whatever the umask, unlike the plain new
         // file above.
         auto sink = files.CreateNewTextFile("doc.txt.save.1");
         sink->Write(NewText());
         sink->Commit();
       },
       [](Snapshot& disk) {
         disk["doc.txt.save.1"] =
             Entry{.kind = 'f', .permissions = 0600, .links = 1, .data = NewText()};
       }},
      {"read a file", [] { WriteFile("doc.txt", NewText()); },
       [](PosixFiles& files) {
         auto source = files.OpenTextFile("doc.txt");
         std::string text;
         std::string buffer(4096, '\0');
         // Read gives 0 at the end of the file. With a buffer of 4096 bytes the 140000 bytes take
         // at least 35 reads, so a read fault has many places to fall.
         while (const std::size_t got = source->Read(buffer))
           text.append(buffer.data(), got);
         // Makes a wrong read count as a failure. Without it, a failed read that was swallowed
         // would return normally and pass for a completed operation.
         if (text != NewText()) Raise(ErrorCode::DeviceIoError);
       },
       [](Snapshot&) {}},
  };
}

// Walks a failure through every call of each kind an operation makes, with each errno.
TEST_F(FileFaultsTest, AFailureAnywhereChangesNothingOnDisk) {
  // The list mixes device, space, permission and descriptor errors. Each is given to every kind of
  // call, even where a real host would hardly return it, because the file layer has to pass on the
  // code whatever the call.
  const int errors[] = {EIO, ENOSPC, EACCES, EROFS, EMFILE, EDQUOT};
  int runs = 0;
  for (const Operation& operation : Operations()) {
    for (const CallKind kind : allKinds) {
      for (const int error : errors) {
        // Has no upper end of its own: it stops at the first nth the operation does not reach. An
        // operation with 3 flushes runs with nth 1, 2 and 3 failing, then once with nth = 4 and no
        // failure, which checks the plain success as well.
        for (int nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(operation.name) + ", " + CallKindName(kind) + " call " +
                       std::to_string(nth) + " fails with errno " + std::to_string(error));
          ASSERT_LT(nth, 500) << "the operation never stops calling";
          Prepare(operation.setUp);
          // Taken with inodes, so that a failed operation which put back a file of the same bytes
          // under a new inode would still be noticed.
          const Snapshot before = TakeSnapshot(".");
          // Armed only after the directory is built and recorded, so that nth counts the calls of
          // the operation alone.
          faulty.FailAt(kind, nth, error);
          const std::optional<ErrorCode> raised = RaisedCode([&] { operation.run(faultyFiles); });
          // Read before the fault is cleared, because both the checks below and the end of the
          // loop depend on it.
          const bool reached = faulty.FaultReached();
          faulty.ClearFault();
          ++runs;
          if (raised) {
            EXPECT_TRUE(reached) << "failed with no fault: " << *raised;
            // The code has to be the one of the injected errno, so an error met while cleaning up
            // may not replace the first one.
            EXPECT_EQ(*raised, ErrorCodeForErrno(error));
            EXPECT_EQ(TakeSnapshot("."), before);
          } else {
            // Nothing was raised, so either the fault was not reached or the operation got over
            // it. Both have to leave a fully completed disk. Here expected holds the disk as found
            // and completed the state it is compared with.
            Snapshot expected = TakeSnapshot(".", false);
            Snapshot completed = before;
            // A replaced file has a new inode that cannot be foretold, so inodes are taken out of
            // both sides.
            for (auto& [name, entry] : completed)
              entry.inode = 0;
            operation.complete(completed);
            // A copy of the old text that cannot be removed stays beside the saved file, under a
            // name that says what it is.
            if (kind == CallKind::Delete && reached) {
              // Only a copy that holds the whole old text is forgiven. A leftover with other
              // contents or under another name still fails the comparison below.
              std::erase_if(expected, [](const auto& item) {
                return item.first.starts_with("doc.txt.before-save.") &&
                       item.second.data == oldText;
              });
            }
            EXPECT_EQ(expected, completed);
          }
          // The operation made fewer than nth calls of this kind, so a higher nth would only
          // repeat the same undisturbed run.
          if (!reached) break;
        }
      }
    }
  }
  // Puts the number of runs into the test report, where a sudden drop shows that the walk has
  // become shorter.
  RecordProperty("runs", runs);
}

// The process killed at any call of a save: the old text is always there to be found, whole,
// and the next load or save of the same file puts it back and leaves nothing else behind.
TEST_F(FileFaultsTest, ASaveKilledAtAnyCallLosesNoText) {
  int deaths = 0;
  for (const Operation& operation : Operations()) {
    // Reading makes no change that a kill could cut short.
    if (std::string(operation.name) == "read a file") continue;
    const bool emergency = std::string(operation.name) == "write the emergency file";
    SCOPED_TRACE(operation.name);
    // Both snapshots are filled by prepare and read by killed and finished, so they are declared
    // outside the callbacks and prepare has to come first for each kill.
    Snapshot before;
    Snapshot completed;
    deaths += KillAtEveryCall(
        faulty, 500,
        {.prepare =
             [&] {
               Prepare(operation.setUp);
               before = TakeSnapshot(".", false);
               completed = before;
               operation.complete(completed);
             },
         .run = [&] { operation.run(faultyFiles); },
         .killed =
             [&](int) {
               Snapshot killed = TakeSnapshot(".", false);
               for (const auto& [name, entry] : killed) {
                 SCOPED_TRACE(name);
                 // The target is never cut short before the new text is in it, and an emergency
                 // copy under its own name is always whole.
                 if (name == "doc.txt" && entry.kind == 'f') {
                   // An empty doc.txt fails here, since 0 is below 18 and it is not the new text.
                   // A file partly overwritten in place passes with 18 bytes or more: its old text
                   // is then looked for in the copy, further down.
                   EXPECT_TRUE(entry.data.size() >= oldText.size() || entry.data == NewText());
                 }
                 if (name == "doc.txt.save.1") {
                   EXPECT_EQ(entry.data, NewText());
                 }
                 // A copy of the old text is whole, and the user's alone.
                 if (name.starts_with("doc.txt.before-save.")) {
                   EXPECT_EQ(entry.data, oldText);
                   // 0600 even where the original is 0640, as in the case of two links: the copy
                   // must not be open to more users than the file it was made from.
                   EXPECT_EQ(entry.permissions, 0600u);
                 }
               }
               // Looks at contents and not at names, because after a kill the old text may be
               // under its own name or under that of the copy.
               const auto holdsOldText = [](const auto& item) {
                 return item.second.kind == 'f' && item.second.data == oldText;
               };
               // Past the point where the save counts as done, the new text is whole in its place.
               const bool saved = std::all_of(before.begin(), before.end(), [&](const auto& item) {
                 // Every file that held the old text must now hold the new one. The emergency
                 // operation does not touch doc.txt.save, so saved stays false there and the old
                 // text is still required below.
                 return !holdsOldText(item) || killed.at(item.first).data == NewText();
               });
               if (std::any_of(before.begin(), before.end(), holdsOldText) && !saved) {
                 EXPECT_TRUE(std::any_of(killed.begin(), killed.end(), holdsOldText))
                     << "the old text is nowhere";
               }

               // The next load reads the file as the killed save left it and keeps the copy of its
               // old text as its backup, never putting it back; the next save (here abandoned)
               // removes the rest.
               const bool aside = std::any_of(killed.begin(), killed.end(), [](const auto& item) {
                 // A copy aside on the disk means that the kill fell while the file was being
                 // written in place. This decides which of the two outcomes below is required.
                 return item.first.starts_with("doc.txt.before-save.");
               });
               // A second PosixFiles straight over the real calls stands for the next run of the
               // editor: it shares no state with the killed save and has only the disk to go by.
               PosixFiles files{real};
               if (before.contains("doc.txt")) {
                 auto source = files.OpenTextFile("doc.txt");
                 // 2 * 18 + 140000 = 140036 bytes, a little more than the longest text expected,
                 // so a file with extra bytes at its end is read with them and fails the
                 // comparison instead of being cut to fit.
                 std::string text(2 * oldText.size() + NewText().size(), '\0');
                 std::size_t length = 0;
                 while (const std::size_t got = source->Read(std::span(text).subspan(length)))
                   length += got;
                 text.resize(length);
                 // For a regular file the load has to give the bytes as they lie there, even a mix
                 // of new and old. For a link the text is in its target, so it can only be checked
                 // against the two whole texts.
                 if (killed.at("doc.txt").kind == 'f') {
                   EXPECT_EQ(text, killed.at("doc.txt").data);
                 } else {
                   EXPECT_TRUE(text == oldText || text == NewText());
                 }
                 std::vector<CutShortSave> expected;
                 // One report is expected, naming the file and its backup, and only if a copy was
                 // found. After any other kill the list has to be empty.
                 if (aside) expected.push_back({.file = "doc.txt", .backup = "doc.txt~"});
                 EXPECT_EQ(files.TakeCutShortSaves(), expected);
               }
               if (emergency) {
                 // Dropping the sink uncommitted saves nothing; opening it is enough to set off
                 // the tidying this check is about.
                 files.CreateNewTextFile("doc.txt.save.1").reset();
               } else {
                 files.CreateTextFile("doc.txt").reset();
               }
               Snapshot after = TakeSnapshot(".", false);
               if (!aside) {
                 // With no copy aside there is no middle state: the kill came either before the
                 // new text took its name or after, and no temporary file may remain in either
                 // case.
                 EXPECT_TRUE(after == before || after == completed)
                     << ::testing::PrintToString(after);
                 return;
               }
               ASSERT_TRUE(after.contains("doc.txt~"));
               EXPECT_EQ(after.at("doc.txt~").data, oldText);
               // The backup gets back the permissions of the file, 0640 in the case of two links,
               // although the copy it came from was 0600.
               EXPECT_EQ(after.at("doc.txt~").permissions, before.at("doc.txt").permissions);
               after.erase("doc.txt~");
               // What is left to compare is the saved file and its other link, just as the kill
               // left them. The copy has become the backup, and names that begin with a dot are
               // expected to be gone.
               std::erase_if(killed, [](const auto& item) {
                 return item.first.starts_with("doc.txt.before-save.") ||
                        item.first.starts_with('.');
               });
               EXPECT_EQ(after, killed);
             },
         .finished = [&] { EXPECT_EQ(TakeSnapshot(".", false), completed); }});
  }
  // The checks in killed run only when a process dies. Without this bound, a walk that killed
  // nothing would pass unnoticed.
  EXPECT_GT(deaths, 50);
}

// A disk that stays full: every write from some point on fails, putting the old contents back
// included. The name saved under keeps its old contents all the same.
TEST_F(FileFaultsTest, ADiskThatStaysFullKeepsTheOldContents) {
  for (const Operation& operation : Operations()) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(operation.name) + ", every write from " + std::to_string(nth));
      ASSERT_LT(nth, 500);
      Prepare(operation.setUp);
      const Snapshot before = TakeSnapshot(".", false);
      // The fault stays in force, so the writes that would put the old contents back fail along
      // with the one that started the trouble.
      faulty.FailAt(CallKind::Write, nth, ENOSPC, true);
      const std::optional<ErrorCode> raised = RaisedCode([&] { operation.run(faultyFiles); });
      const bool reached = faulty.FaultReached();
      faulty.ClearFault();
      // An operation that makes no writes, or fewer than nth, leaves the loop here. Past this line
      // a write did fail, and the disk must be reported as full.
      if (!reached) break;
      EXPECT_EQ(raised, std::optional{ErrorCode::DiskFull});
      Snapshot after = TakeSnapshot(".", false);
      // Only the other link of a file written in place may have lost its share of the old
      // contents, when they could not be written back and the copy took the name instead.
      if (after != before && before.contains("alias.txt")) {
        EXPECT_EQ(after.at("doc.txt").data, oldText);
        EXPECT_EQ(after.at("doc.txt").permissions, before.at("doc.txt").permissions);
        after.erase("alias.txt");
        // The copy that took the name is a file of one link, where the original had two. Its data
        // and permissions were checked just above, so the old entry is put in to keep the link
        // count from failing the comparison.
        after["doc.txt"] = before.at("doc.txt");
        Snapshot expected = before;
        expected.erase("alias.txt");
        // With both names of the file dealt with, this catches anything else the failed save left
        // behind.
        EXPECT_EQ(after, expected);
        continue;
      }
      EXPECT_EQ(after, before);
    }
  }
}

// A write that takes only part of its bytes is followed by one for the rest; one that takes
// nothing means the disk is full.
TEST_F(FileFaultsTest, ShortWritesAreCompletedOrReportedAsAFullDisk) {
  for (const Operation& operation : Operations()) {
    // 0 stands for a disk that takes nothing more, 1 for the smallest progress, and 999 for a cut
    // well inside the text.
    for (const std::size_t taken : {std::size_t{0}, std::size_t{1}, std::size_t{999}}) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(operation.name) + ", write " + std::to_string(nth) + " takes " +
                     std::to_string(taken) + " bytes");
        ASSERT_LT(nth, 500);
        Prepare(operation.setUp);
        const Snapshot before = TakeSnapshot(".");
        faulty.ShortenWriteAt(nth, taken);
        const std::optional<ErrorCode> raised = RaisedCode([&] { operation.run(faultyFiles); });
        const bool reached = faulty.FaultReached();
        faulty.ClearFault();
        if (!reached) break;
        // Treated like a failed write: a write that takes nothing would take nothing the next time
        // either, so trying again could go on forever. The old files have to be intact, inodes
        // included.
        if (taken == 0) {
          EXPECT_EQ(raised, std::optional{ErrorCode::DiskFull});
          EXPECT_EQ(TakeSnapshot("."), before);
          continue;
        }
        // Some bytes were taken, so the rest has to follow from the right place. Bytes skipped or
        // sent twice at the cut would show as different data in the comparison below.
        EXPECT_EQ(raised, std::nullopt);
        Snapshot completed = before;
        for (auto& [name, entry] : completed)
          entry.inode = 0;
        operation.complete(completed);
        EXPECT_EQ(TakeSnapshot(".", false), completed);
      }
    }
  }
}

// The code each failing call gives, where it is not simply the errno's own.
TEST_F(FileFaultsTest, EachFailingCallRaisesItsCode) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void(PosixFiles&)> run;
    CallKind kind;
    int nth;
    int error;
    // Nothing when the operation completes all the same.
    std::optional<ErrorCode> expected;
    // The work file's own creation may leave the new, empty work file behind.
    bool diskUnchanged = true;
  };
  const auto save = [](PosixFiles& files) { SaveNewText(files, "doc.txt"); };
  // The text is thrown away, because these cases look only at the code raised. The loop has to
  // reach the end of the file all the same, or a failure in a later read would be missed.
  const auto load = [](PosixFiles& files) {
    auto source = files.OpenTextFile("doc.txt");
    std::array<char, 64> buffer{};
    while (source->Read(buffer) != 0) {
    }
  };
  const auto existing = [] { WriteFile("doc.txt", oldText); };
  const auto twoLinks = [] {
    WriteFile("doc.txt", oldText);
    fs::create_hard_link("doc.txt", "alias.txt");
  };
  // The length 3 has to be given: the second byte is zero, and without a length the string would
  // end before it.
  const auto workFile = [] { WriteFile("document.dat", std::string("\x01\x00x", 3)); };
  // The fault is counted through both steps. With a work file on the disk, the first lock is the
  // one taken to delete it; with none there, it is the one on the newly created file.
  const auto reset = [](PosixFiles& files) {
    files.DeleteIfExists("document.dat");
    files.CreateRecordFile("document.dat");
  };
  // Three bytes are written and up to 128 asked for, so the read ends short at the end of the
  // file. That is no failure, which leaves the injected fault as the only thing that can raise.
  const auto records = [](PosixFiles& files) {
    auto file = files.CreateRecordFile("document.dat");
    file->WriteAt(0, std::string("\x01\x00x", 3));
    std::array<char, 128> record{};
    file->ReadAt(0, record);
  };
  // nth depends on the order in which the file layer makes its calls: one more call of the same
  // kind earlier in a load or save shifts the numbers. The same errno can also give different
  // codes by place: EACCES on opening a text file is PathFileAccessError, but on opening the work
  // file it is PermissionDenied.
  const Case cases[] = {
      // The first open is the directory's, for the tidying before a load.
      {"text file gone before its open", existing, load, CallKind::Open, 2, ENOENT,
       ErrorCode::FileNotFound},
      {"unreadable text file", existing, load, CallKind::Open, 2, EACCES,
       ErrorCode::PathFileAccessError},
      {"process out of files", existing, load, CallKind::Open, 2, EMFILE, ErrorCode::TooManyFiles},
      {"system out of files", existing, load, CallKind::Open, 2, ENFILE, ErrorCode::TooManyFiles},
      {"device without driver", existing, load, CallKind::Open, 2, ENXIO,
       ErrorCode::PathFileAccessError},
      {"name too long", existing, load, CallKind::Open, 2, ENAMETOOLONG, ErrorCode::BadFileName},
      {"unreadable disk", existing, load, CallKind::Read, 1, EIO, ErrorCode::DiskMediaError},
      {"a read interrupted", existing, load, CallKind::Read, 1, EINTR, std::nullopt},
      {"a write interrupted", existing, save, CallKind::Write, 2, EINTR, std::nullopt},
      {"a flush interrupted", existing, save, CallKind::Flush, 1, EINTR, std::nullopt},
      {"a close interrupted after the flush", existing, save, CallKind::Close, 1, EINTR,
       std::nullopt},
      {"the flush of the copy aside interrupted", twoLinks, save, CallKind::Flush, 1, EINTR,
       std::nullopt},
      {"write-protected directory", existing, save, CallKind::Open, 1, EACCES,
       ErrorCode::PathFileAccessError},
      {"read-only file system", existing, save, CallKind::Stat, 2, EROFS,
       ErrorCode::PermissionDenied},
      {"no inodes left", existing, save, CallKind::Open, 1, ENOSPC, ErrorCode::DiskFull},
      {"disk full", existing, save, CallKind::Write, 2, ENOSPC, ErrorCode::DiskFull},
      {"over quota", existing, save, CallKind::Write, 1, EDQUOT, ErrorCode::DiskFull},
      {"past the file-size limit", existing, save, CallKind::Write, 1, EFBIG, ErrorCode::DiskFull},
      {"file system gone read-only", existing, save, CallKind::Write, 1, EROFS,
       ErrorCode::PermissionDenied},
      {"disk write error", existing, save, CallKind::Write, 1, EIO, ErrorCode::DiskMediaError},
      {"flush finds the disk full", existing, save, CallKind::Flush, 1, ENOSPC,
       ErrorCode::DiskFull},
      {"flush fails", existing, save, CallKind::Flush, 1, EIO, ErrorCode::DiskMediaError},
      {"close reports a lost write", existing, save, CallKind::Close, 1, EIO,
       ErrorCode::DiskMediaError},
      {"rename refused", existing, save, CallKind::Rename, 1, EBUSY, ErrorCode::PermissionDenied},
      {"copy aside finds the disk full", twoLinks, save, CallKind::Write, 1, ENOSPC,
       ErrorCode::DiskFull},
      {"in-place write finds the disk full", twoLinks, save, CallKind::Write, 3, ENOSPC,
       ErrorCode::DiskFull},
      {"cutting the target to its new length fails", twoLinks, save, CallKind::Change, 2, EIO,
       ErrorCode::DiskMediaError},
      {"the copy aside cannot take its name", twoLinks, save, CallKind::Rename, 1, EEXIST,
       ErrorCode::PermissionDenied},
      {"work file locked elsewhere", workFile, reset, CallKind::Lock, 1, EWOULDBLOCK,
       ErrorCode::PermissionDenied},
      {"work file cannot be opened", workFile, reset, CallKind::Open, 1, EACCES,
       ErrorCode::PermissionDenied},
      {"work file out of descriptors", workFile, reset, CallKind::Open, 1, EMFILE,
       ErrorCode::TooManyFiles},
      {"work file may not be written", workFile, reset, CallKind::Stat, 2, EACCES,
       ErrorCode::PathFileAccessError},
      {"work file delete refused", workFile, reset, CallKind::Delete, 1, EPERM,
       ErrorCode::PermissionDenied},
      {"work file in a protected directory", workFile, reset, CallKind::Delete, 1, EACCES,
       ErrorCode::PathFileAccessError},
      {"new work file locked at once", [] {}, reset, CallKind::Lock, 1, EWOULDBLOCK,
       ErrorCode::PermissionDenied, false},
      {"new work file out of descriptors", [] {}, reset, CallKind::Open, 1, EMFILE,
       ErrorCode::TooManyFiles},
      {"record write on a full disk", [] {}, records, CallKind::Write, 1, ENOSPC,
       ErrorCode::DiskFull, false},
      {"record write error", [] {}, records, CallKind::Write, 1, EIO, ErrorCode::DiskMediaError,
       false},
      {"record read error", [] {}, records, CallKind::Read, 1, EIO, ErrorCode::DiskMediaError,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.setUp);
    const Snapshot before = TakeSnapshot(".");
    faulty.FailAt(c.kind, c.nth, c.error);
    const std::optional<ErrorCode> raised = RaisedCode([&] { c.run(faultyFiles); });
    const bool reached = faulty.FaultReached();
    faulty.ClearFault();
    // A case whose nth is no longer reached fails here. Without this, the interrupted calls, which
    // expect no error, would pass without having been interrupted.
    EXPECT_TRUE(reached);
    EXPECT_EQ(raised, c.expected);
    // Where no error is expected the save went through, so the disk has rightly changed and is not
    // compared.
    if (c.expected && c.diskUnchanged) {
      EXPECT_EQ(TakeSnapshot("."), before);
    }
  }
}

// The calls that make a save last, as the file layer makes them: flushes, renames and the
// directories opened, each directory known by its inode.
class CallLog : public SystemCalls {
 public:
  // Keeps a reference only, so next has to outlive the log. Calls go on to it with their results
  // and errno as they are, which lets faults injected beneath the log still reach the file layer.
  explicit CallLog(SystemCalls& next) : next_(next) {}

  // In the order of the calls and kept from one save to the next, so the events of a second save
  // follow those of the first.
  std::vector<std::string> events;

  int Open(const std::string& path, OpenFlags flags, std::uint32_t permissions) override {
    const int fd = next_.Open(path, flags, permissions);
    FileStatus status;
    // A descriptor says nothing of what it was opened on, so the inode is noted here for a later
    // FSync. The question goes to next_, which therefore sees one FStat more than the file layer
    // made. If it fails, the open still stands and a flush is logged as that of a file.
    if (fd >= 0 && flags.directory && next_.FStat(fd, status) == 0) directories_[fd] = status.inode;
    return fd;
  }
  int FSync(int fd) override {
    const auto directory = directories_.find(fd);
    // Logged before the call is made, so a flush that fails is in the list as well. A descriptor
    // not known as a directory is taken for a file.
    events.push_back(directory == directories_.end()
                         ? "fsync file"
                         : "fsync directory " + std::to_string(directory->second));
    return next_.FSync(fd);
  }
  int Close(int fd) override {
    // The system hands out closed descriptor numbers again. Were the entry kept, a file opened
    // later under the same number would be logged as this directory.
    directories_.erase(fd);
    return next_.Close(fd);
  }

  long Read(int fd, void* buffer, std::size_t count) override {
    return next_.Read(fd, buffer, count);
  }
  long PRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) override {
    return next_.PRead(fd, buffer, count, offset);
  }
  long Write(int fd, const void* bytes, std::size_t count) override {
    return next_.Write(fd, bytes, count);
  }
  long PWrite(int fd, const void* bytes, std::size_t count, std::uint64_t offset) override {
    return next_.PWrite(fd, bytes, count, offset);
  }
  int FTruncate(int fd, std::uint64_t length) override { return next_.FTruncate(fd, length); }
  int FStat(int fd, FileStatus& status) override { return next_.FStat(fd, status); }
  int Stat(const std::string& path, FileStatus& status) override {
    return next_.Stat(path, status);
  }
  int LStat(const std::string& path, FileStatus& status) override {
    return next_.LStat(path, status);
  }
  int AccessWrite(const std::string& path) override { return next_.AccessWrite(path); }
  int Unlink(const std::string& path) override { return next_.Unlink(path); }
  int LockExclusive(int fd) override { return next_.LockExclusive(fd); }
  int FChown(int fd, std::uint32_t owner, std::uint32_t group) override {
    return next_.FChown(fd, owner, group);
  }
  int FChmod(int fd, std::uint32_t permissions) override { return next_.FChmod(fd, permissions); }
  int ClearNonBlocking(int fd) override { return next_.ClearNonBlocking(fd); }
  int StopAccessTimes(int fd) override { return next_.StopAccessTimes(fd); }
  // The duplicate is not entered in directories_, so a flush through it would be logged as that of
  // a file.
  int Duplicate(int fd) override { return next_.Duplicate(fd); }
  std::uint32_t EffectiveUser() override { return next_.EffectiveUser(); }
  std::uint32_t CreationMask() override { return next_.CreationMask(); }
  int OpenAt(int directory, const std::string& name, OpenFlags flags,
             std::uint32_t permissions) override {
    const int fd = next_.OpenAt(directory, name, flags, permissions);
    FileStatus status;
    // The same note as in Open, since directories may be opened by either way.
    if (fd >= 0 && flags.directory && next_.FStat(fd, status) == 0) directories_[fd] = status.inode;
    return fd;
  }
  int StatAt(int directory, const std::string& name, FileStatus& status) override {
    return next_.StatAt(directory, name, status);
  }
  int ReadLinkAt(int directory, const std::string& name, std::string& target) override {
    return next_.ReadLinkAt(directory, name, target);
  }
  int AccessWriteAt(int directory, const std::string& name) override {
    return next_.AccessWriteAt(directory, name);
  }
  // The name in its directory.
  int RenameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               RenameMode mode) override {
    // Holds only the name within the directory, not a path, which is why the test looks for the
    // filename of its target. As with flushes, the event comes before the result is known.
    events.push_back("rename to " + to);
    return next_.RenameAt(fromDirectory, from, toDirectory, to, mode);
  }
  int UnlinkAt(int directory, const std::string& name) override {
    return next_.UnlinkAt(directory, name);
  }
  int ListDirectoryAt(int directory, std::vector<std::string>& names) override {
    return next_.ListDirectoryAt(directory, names);
  }

 private:
  SystemCalls& next_;
  // From an open directory's descriptor to its inode: Open and OpenAt add entries, Close removes
  // them.
  std::map<int, std::uint64_t> directories_;
};

// Gives the very text that CallLog::FSync writes for this directory, so the two have to be changed
// together. It asks the system directly and so adds no calls to the log or to the fault counts.
std::string DirectoryFlush(const fs::path& directory) {
  struct stat status {};
  EXPECT_EQ(stat(directory.c_str(), &status), 0);
  return "fsync directory " + std::to_string(status.st_ino);
}

// A file renamed into place has its new name on the disk only once its directory is flushed; a
// failure of that last flush has nothing left to undo, and the save stands.
TEST_F(FileFaultsTest, TheDirectoryIsFlushedAfterAFileIsRenamedIntoPlace) {
  const struct {
    const char* name;
    std::function<void()> setUp;
    std::string target;
    fs::path directory;
  } cases[] = {
      {"a new file", [] {}, "doc.txt", "."},
      {"a file replaced", [] { WriteFile("doc.txt", oldText); }, "doc.txt", "."},
      {"a new file in another directory", [] { fs::create_directory("sub"); }, "sub/doc.txt",
       "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.setUp);
    // The log lies above the faults, so it also records a flush that is made to fail. No fault is
    // armed for the first save, which only serves to find where the directory's flush comes.
    CallLog log{faulty};
    PosixFiles files{log};
    SaveNewText(files, c.target);
    EXPECT_EQ(Contents(c.target), NewText());
    const auto renamed = std::find(log.events.begin(), log.events.end(),
                                   "rename to " + fs::path(c.target).filename().string());
    ASSERT_NE(renamed, log.events.end()) << testing::PrintToString(log.events);
    // The search starts at the rename: a flush of the directory made before it would not put the
    // new name on the disk, and so does not count.
    const auto flushed = std::find(renamed, log.events.end(), DirectoryFlush(c.directory));
    ASSERT_NE(flushed, log.events.end()) << testing::PrintToString(log.events);

    // Turns the place in the log into the nth flush, counting files and directories alike and the
    // found one too. For a log of "fsync file", "rename to doc.txt" and the directory's flush,
    // this gives 2. It has to be worked out before the next save, whose new events would
    // invalidate the iterators.
    const auto nth = static_cast<int>(
        std::count_if(log.events.begin(), flushed + 1,
                      [](const std::string& event) { return event.starts_with("fsync"); }));
    // The same starting point makes the second save go through the same calls, so that nth falls
    // on the same flush.
    Prepare(c.setUp);
    faulty.FailAt(CallKind::Flush, nth, EIO);
    // By now the file has its new name, so an error here would tell the user that a finished save
    // had failed.
    EXPECT_EQ(RaisedCode([&] { SaveNewText(files, c.target); }), std::nullopt);
    EXPECT_TRUE(faulty.FaultReached());
    faulty.ClearFault();
    EXPECT_EQ(Contents(c.target), NewText());
  }
}

}  // namespace
