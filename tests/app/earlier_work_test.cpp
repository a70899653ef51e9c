// What a start does with what an earlier run left: a work file that is not one, and the unsaved
// work of a run that ended without the chance to keep it.
#include "app/earlier_work.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/paragraph_marks.hpp"
#include "editor/screen.hpp"
#include "support/scenario.hpp"

namespace {

// The marker sits beside document.dat and says that the work file holds something unsaved. The
// tests below plant it by hand, damage it, or let a killed scenario leave it behind.
const std::string marker = "document.dat.unsaved";

// A whole record: its length, its text, and unused bytes that hold whatever they held.
std::string Record(const std::string& text) {
  // The bytes after the text are 0x55 rather than zero, so a reader that took more than the stated
  // length would show it in its result. The length is two bytes, low byte first, and the high one
  // is fixed at zero here, so the text must fit in the record: Record("abc") begins 03 00 61 62 63
  // and goes on with 0x55.
  std::string record(recordSize, '\x55');
  record[0] = static_cast<char>(text.size());
  record[1] = '\0';
  record.replace(2, text.size(), text);
  return record;
}

std::map<std::string, std::string> Contents(const FakeFiles& files) {
  std::map<std::string, std::string> contents;
  // The fake files hold their bytes through shared pointers. Copying the bytes themselves gives a
  // snapshot that later writes cannot change, and lets two snapshots be compared by content rather
  // than by pointer.
  for (const auto& [name, bytes] : files.contents)
    contents[name] = *bytes;
  return contents;
}

// The files as a run left them on the disk, for the next start in that directory.
void CopyFiles(const FakeFiles& from, FakeFiles& to) {
  // Each file gets a string of its own. With a shared pointer, what the next start writes would
  // also change the files of the killed run, which some tests copy more than once.
  for (const auto& [name, bytes] : from.contents)
    to.contents[name] = std::make_shared<std::string>(*bytes);
}

TEST(EarlierWork, RefusesOnlyAWorkFileThatNoRunCanHaveWritten) {
  // One record more than maxLines, all zero bytes, so each record reads as an empty text. This
  // length is still accepted; the case with two bytes more is the first one past the limit.
  const std::string longest(static_cast<std::size_t>(maxLines + 1) * recordSize, '\0');
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    // Why it cannot be a work file; none for one that the start may replace.
    std::optional<std::string> foreign;
  };
  // The refusals follow from reading the first two bytes of a record as a length, low byte first.
  // "My" is 0x4D 0x79, so the notes file gives 77 + 121 * 256 = 31053. The last record may stop
  // right after its text, as "\2\0de" does, but "\5\0ab" promises five bytes and has two, and a
  // lone "\1" is only half a length. Strings with zero bytes are built with an explicit count,
  // since a plain literal would end at the first zero.
  const Case cases[] = {
      {"no work file", std::nullopt, std::nullopt},
      {"an empty file", "", std::nullopt},
      {"a fresh work file", std::string("\0\0", 2), std::nullopt},
      {"lines, the last cut after its text", Record("abc") + Record("") + std::string("\2\0de", 4),
       std::nullopt},
      {"a record of 126 bytes", "\x7e" + std::string(1, '\0') + std::string(126, 'x'),
       std::nullopt},
      {"as long as the longest work file", longest, std::nullopt},
      {"a text file of the user's", "My notes, not for you\n",
       "record 1 gives a length of 31053, more than 126"},
      {"a record of 127 bytes", "\x7f" + std::string(1, '\0') + std::string(127, 'x'),
       "record 1 gives a length of 127, more than 126"},
      {"a later record too long", Record("abc") + Record("de") + std::string("\x80\0", 2),
       "record 3 gives a length of 128, more than 126"},
      {"a text running past the end", std::string("\5\0ab", 4),
       "the text of record 1 runs past the end of the file"},
      {"a length cut short", Record("abc") + "\1", "the file ends inside the length of record 2"},
      {"longer than any work file", longest + std::string("\0\0", 2), "longer than any work file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    // No value leaves the file out altogether, while an empty string creates one of no bytes; the
    // start has to accept both.
    if (c.bytes) files.contents["document.dat"] = std::make_shared<std::string>(*c.bytes);
    const auto before = Contents(files);
    const EarlierWork earlier = LookAtEarlierWork(files);
    // The reason in the table is only the part in brackets; the sentence around it is the same for
    // each refusal.
    if (c.foreign) {
      EXPECT_EQ(earlier.refusal, "document.dat is not a work file (" + *c.foreign +
                                     "), so it was left as it is; rename it to edit here");
    } else {
      EXPECT_EQ(earlier.refusal, std::nullopt);
    }
    EXPECT_EQ(earlier.kept, "");
    // Looking must not write in either case: without a marker there is nothing to keep, and a file
    // that is accepted is replaced only later in the start.
    EXPECT_EQ(Contents(files), before);
  }
}

TEST(EarlierWork, AWorkFileThatCannotBeReadIsRefusedUntouched) {
  FakeFiles files;
  files.contents["document.dat"] = std::make_shared<std::string>(Record("abc"));
  // The content is a valid record, so the refusal can come only from the failed read, whose code
  // 72 shows up in the message.
  files.readFailure = InjectedFailure{ErrorCode::DiskMediaError};
  const EarlierWork earlier = LookAtEarlierWork(files);
  EXPECT_EQ(earlier.refusal, "document.dat could not be read (error 72), so it was left as it is");
  EXPECT_EQ(files.Bytes("document.dat"), Record("abc"));
}

TEST(EarlierWork, TouchesNothingWhileAnotherEditorHoldsTheWorkFile) {
  FakeFiles files;
  files.contents["document.dat"] = std::make_shared<std::string>(std::string("\3\0abc", 5));
  // Marker and work file together would normally be kept as notes.txt.save. Here they belong to an
  // editor that is still running, so no copy is made and the marker has to stay for it.
  files.contents[marker] =
      std::make_shared<std::string>("QuillNote unsaved work\ncr cp437\nnotes.txt\n");
  files.lockedElsewhere = {"document.dat"};
  const auto before = Contents(files);
  const EarlierWork earlier = LookAtEarlierWork(files);
  EXPECT_EQ(earlier.refusal, std::nullopt);
  EXPECT_EQ(earlier.kept, "");
  EXPECT_EQ(Contents(files), before);
}

TEST(EarlierWork, KeepsTheWorkOfARunThatEndedWithoutKeepingIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string keys;
    // The copy the next start makes, what it holds and its lines; none when nothing was left
    // unsaved, or nothing but empty lines.
    std::optional<std::string> copy;
    std::string bytes;
    int lines = 0;
  };
  const Case cases[] = {
      {"typed", {}, "abc<Enter>def", "untitled.txt.save", "abc\r\ndef\r\n", 2},
      {"edited after a load, under the loaded name",
       {{"notes.txt", "one\r\ntwo\r\n"}},
       LoadFrom("notes.txt") + "<End>!",
       "notes.txt.save",
       "one!\r\ntwo\r\n",
       2},
      {"changed after a save", {}, "abc" + SaveAs("out.txt") + "d", "out.txt.save", "abcd\r\n", 1},
      {"a copy of that name is there already",
       {{"untitled.txt.save", "older"}},
       "abc",
       "untitled.txt.save.1",
       "abc\r\n",
       1},
      // Records past the document's end are empty too, so the copy ends at the last text.
      {"empty lines at the end", {}, "abc<Enter><Enter>", "untitled.txt.save", "abc\r\n", 1},
      {"lines emptied", {}, "ab<Backspace><Backspace>", std::nullopt, "", 0},
      {"nothing typed", {}, "", std::nullopt, ""},
      {"only moves", {}, "<Down><Right><Ins>", std::nullopt, ""},
      {"saved with no later change", {}, "abc" + SaveAs("out.txt"), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run is killed once its keys are done: nothing after them runs.
    Scenario killed;
    for (const auto& [name, bytes] : c.files)
      killed.fake.files.contents[name] = std::make_shared<std::string>(bytes);
    killed.Run(c.keys);
    ASSERT_FALSE(killed.ended);

    Scenario next;
    CopyFiles(killed.fake.files, next.fake.files);
    const auto left = Contents(next.fake.files);
    const EarlierWork earlier = LookAtEarlierWork(next.fake.files);
    EXPECT_EQ(earlier.refusal, std::nullopt);
    auto expected = left;
    expected.erase(marker);
    const std::string lines = std::to_string(c.lines) + (c.lines == 1 ? " line" : " lines");
    if (c.copy) {
      EXPECT_EQ(earlier.kept,
                "Unsaved work of an earlier run was kept in " + *c.copy + ": " + lines);
      EXPECT_EQ(earlier.notices, std::vector<std::string>{"Unsaved work of an earlier run (" +
                                                          lines + ") is in " + *c.copy});
      expected[*c.copy] = c.bytes;
    } else if (left.contains(marker)) {
      // Only empty lines: no copy, and the start says so.
      EXPECT_EQ(earlier.kept,
                "Unsaved work of an earlier run could not be kept: document.dat holds no text");
      EXPECT_EQ(earlier.notices, std::vector<std::string>{
                                     "Earlier unsaved work not kept: document.dat holds no text"});
    } else {
      EXPECT_EQ(earlier.kept, "");
      EXPECT_TRUE(earlier.notices.empty());
      EXPECT_EQ(left, expected) << "a marker with nothing unsaved";
    }
    EXPECT_EQ(Contents(next.fake.files), expected);

    // The start then replaces the work file as ever.
    next.Run("<F12>y");
    expected["document.dat"] = std::string("\0\0", 2);
    EXPECT_EQ(Contents(next.fake.files), expected);
  }
}

TEST(EarlierWork, KeepsTheWorkInTheTextFormatOfTheRunThatLeftIt) {
  Scenario killed;
  killed.documentFiles.format = unixTextFormat;
  killed.Run("Caf<Code 130><Enter>ok");
  for (const TextFormat& startedWith : {TextFormat{}, unixTextFormat}) {
    FakeFiles files;
    CopyFiles(killed.fake.files, files);
    LookAtEarlierWork(files, startedWith);
    EXPECT_EQ(files.Bytes("untitled.txt.save"), "Caf\xc3\xa9\nok\n");
  }
  // A marker that cannot be read leaves it to the format the new start was given.
  FakeFiles files;
  CopyFiles(killed.fake.files, files);
  files.markerReadFailure = InjectedFailure{ErrorCode::DiskMediaError, 0, 1};
  LookAtEarlierWork(files, TextFormat{});
  EXPECT_EQ(files.Bytes("untitled.txt.save"), "Caf\x82\r\nok\r\n");
}

TEST(EarlierWork, WorkThatCannotBeKeptStopsTheStartWithEverythingAsItWas) {
  Scenario killed;
  killed.Run("abc");
  FakeFiles files;
  CopyFiles(killed.fake.files, files);
  const auto before = Contents(files);
  // The failure strikes while the copy is being opened. The start must then be refused, because
  // going on would replace the only place where the work still exists; the marker stays too.
  files.openTextFailure = InjectedFailure{ErrorCode::DiskFull};
  const EarlierWork earlier = LookAtEarlierWork(files);
  EXPECT_EQ(earlier.refusal,
            "document.dat holds unsaved work of an earlier run that could not be kept (error 61), "
            "so it was left as it is");
  EXPECT_EQ(Contents(files), before);
}

// The program's own files are known by what they say: a file of the user's by the name of the
// marker or of the kept record is never removed, and tells nothing.
TEST(EarlierWork, AFileByAMarkersNameThatIsNoMarkerStays) {
  for (const bool withWorkFile : {true, false}) {
    for (const char* name : {"document.dat.unsaved", "document.dat.kept"}) {
      for (const std::string& contents :
           {std::string("QuillNote unsaved wo"), std::string("QuillNote kept work\n"),
            std::string("my own notes\n")}) {
        SCOPED_TRACE(std::string(name) + ": " + contents);
        FakeFiles files;
        if (withWorkFile) {
          files.contents["document.dat"] = std::make_shared<std::string>(std::string("\3\0abc", 5));
        }
        files.contents[name] = std::make_shared<std::string>(contents);
        const auto before = Contents(files);
        const EarlierWork earlier = LookAtEarlierWork(files);
        EXPECT_EQ(earlier.refusal, std::nullopt);
        EXPECT_EQ(earlier.kept, "");
        EXPECT_TRUE(earlier.notices.empty());
        EXPECT_EQ(Contents(files), before);
      }
    }
  }
}

// A marker is whole or absent, but the disk may fail to give it: the work is kept all the same.
TEST(EarlierWork, AMarkerThatCannotBeReadKeepsTheWorkUnderTheUntitledName) {
  FakeFiles files;
  files.contents["document.dat"] = std::make_shared<std::string>(std::string("\3\0abc", 5));
  files.contents[marker] =
      std::make_shared<std::string>("QuillNote unsaved work\ncr cp437\nnotes.txt\n");
  files.markerReadFailure = InjectedFailure{ErrorCode::DiskMediaError, 0, 1};
  const EarlierWork earlier = LookAtEarlierWork(files);
  EXPECT_EQ(earlier.kept, "Unsaved work of an earlier run was kept in untitled.txt.save: 1 line");
  EXPECT_EQ(files.Bytes("untitled.txt.save"), "abc\r\n");
}

// A run that kept its own work as it ended leaves a record of where; the next start tells it on
// its first screen, once.
TEST(EarlierWork, TheCopyAnEndKeptItselfIsToldOnceByTheNextStart) {
  for (const char* end : {"<Hangup>", "<F1><Enter><Ctrl+C>"}) {
    SCOPED_TRACE(end);
    Scenario ended;
    ended.startFile = "hup.txt";
    ended.Run(std::string("abc") + end);
    ASSERT_TRUE(ended.ended);
    FakeFiles files;
    CopyFiles(ended.fake.files, files);
    const EarlierWork earlier = LookAtEarlierWork(files);
    EXPECT_EQ(earlier.refusal, std::nullopt);
    EXPECT_EQ(earlier.kept, "");
    EXPECT_EQ(earlier.notices,
              std::vector<std::string>{"Unsaved work of an earlier run is in hup.txt.save"});
    EXPECT_FALSE(files.Exists("document.dat.kept"));
    EXPECT_EQ(files.Bytes("hup.txt.save"), "abc\r\n");
    EXPECT_TRUE(LookAtEarlierWork(files).notices.empty());
  }
  // A name too long for the notice line keeps its end.
  FakeFiles files;
  const std::string name = std::string(60, 'd') + "/notes.txt.save";
  files.contents["document.dat.kept"] =
      std::make_shared<std::string>("QuillNote kept work\n" + name + "\n");
  const std::vector<std::string> notices = LookAtEarlierWork(files).notices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].size(), static_cast<std::size_t>(longestCentredText));
  EXPECT_TRUE(notices[0].ends_with("ddd/notes.txt.save")) << notices[0];
  // Bytes that are not a whole record tell nothing, and stay: they are no record of the
  // program's.
  for (const char* junk : {"QuillNote kept work\n", "QuillNote kept work\na\nb\n", "x.save\n"}) {
    files.contents["document.dat.kept"] = std::make_shared<std::string>(junk);
    EXPECT_TRUE(LookAtEarlierWork(files).notices.empty()) << junk;
    EXPECT_EQ(files.Bytes("document.dat.kept"), junk);
  }
}

// A start that does not go on takes nothing: the record of the copy waits for the start that
// does, which tells it.
TEST(EarlierWork, AStartRefusedForAForeignWorkFileLeavesTheKeptRecordToTheNext) {
  FakeFiles files;
  files.contents["document.dat"] = std::make_shared<std::string>("My notes, not for you\n");
  files.contents["document.dat.kept"] =
      std::make_shared<std::string>("QuillNote kept work\nnotes.txt.save\n");
  const auto before = Contents(files);
  const EarlierWork refused = LookAtEarlierWork(files);
  EXPECT_NE(refused.refusal, std::nullopt);
  EXPECT_TRUE(refused.notices.empty());
  EXPECT_EQ(Contents(files), before);
  // The user moves the file away and starts again.
  files.contents.erase("document.dat");
  const EarlierWork next = LookAtEarlierWork(files);
  EXPECT_EQ(next.refusal, std::nullopt);
  EXPECT_EQ(next.notices,
            std::vector<std::string>{"Unsaved work of an earlier run is in notes.txt.save"});
  EXPECT_FALSE(files.Exists("document.dat.kept"));
}

TEST(EarlierWork, AMarkerWithoutItsWorkFileGoes) {
  FakeFiles files;
  files.contents[marker] =
      std::make_shared<std::string>("QuillNote unsaved work\ncr cp437\nnotes.txt\n");
  const EarlierWork earlier = LookAtEarlierWork(files);
  EXPECT_EQ(earlier.refusal, std::nullopt);
  EXPECT_EQ(earlier.kept, "");
  // An empty directory means that the marker was removed and that neither a copy nor a new work
  // file was made from it.
  EXPECT_TRUE(files.contents.empty());
}

}  // namespace
