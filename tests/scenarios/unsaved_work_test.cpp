// The marker of unsaved work through a whole run: there while the document holds changes no file
// has, gone with every end that keeps the work or gives it up.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

const std::string marker = "document.dat.unsaved";

// The marker's bytes but for the line that says what its last flush got to the disk, which every
// key that changes the document brings up to date.
std::string MarkerWithoutFlush(const FakeFiles& files) {
  return std::regex_replace(files.Bytes(marker),
                            std::regex("on disk: [0-9]+ lines, [0-9]+ bytes\n"), "");
}

std::set<std::string> Names(const FakeFiles& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files.contents)
    names.insert(name);
  return names;
}

TEST(UnsavedWork, TheMarkerNamesTheDocumentWhileItsChangesAreUnsaved) {
  struct Case {
    const char* name;
    std::string keys;
    // The document the marker names; none when there is no marker.
    std::optional<std::string> marked;
  };
  const Case cases[] = {
      {"typed", "abc", "untitled.txt"},
      {"saved", "abc" + SaveAs("out.txt"), std::nullopt},
      {"changed after a save", "abc" + SaveAs("out.txt") + "d", "out.txt"},
      {"quick saved", "abc" + SaveAs("out.txt") + "d<F3>", std::nullopt},
      {"loaded", "abc" + LoadFrom("in.txt"), std::nullopt},
      {"changed after a load", LoadFrom("in.txt") + "x", "in.txt"},
      {"started afresh", "abc<F1><Down><Down><Enter>y", std::nullopt},
      {"a new file declined", "abc<F1><Down><Down><Enter>n", "untitled.txt"},
      {"only moves", "<Down><Right><Ins><F5>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>("in\r\n");
    scenario.Run(c.keys);
    ASSERT_FALSE(scenario.ended);
    EXPECT_EQ(scenario.workFile.unsavedChanges, c.marked.has_value());
    if (c.marked) {
      EXPECT_EQ(MarkerWithoutFlush(scenario.fake.files),
                "QuillNote unsaved work\ncr cp437\n" + *c.marked + "\n");
    } else {
      EXPECT_FALSE(scenario.fake.files.Exists(marker));
    }
  }
}

// The marker follows every way the document gets its name, and the run's text format.
TEST(UnsavedWork, TheMarkerNamesANewDocumentAStartFileAndTheRunsFormat) {
  struct Case {
    const char* name;
    std::optional<std::string> startFile;
    TextFormat format;
    std::string keys;
    std::string marker;
  };
  const Case cases[] = {
      {"a new file after a save",
       std::nullopt,
       {},
       "abc" + SaveAs("out.txt") + "<F1><Down><Down><Enter>yx",
       "QuillNote unsaved work\ncr cp437\nuntitled.txt\n"},
      {"a start file not there yet",
       "new.txt",
       {},
       "x",
       "QuillNote unsaved work\ncr cp437\nnew.txt\n"},
      {"the Linux format", std::nullopt, unixTextFormat, "x",
       "QuillNote unsaved work\nlf utf-8\nuntitled.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.startFile = c.startFile;
    scenario.documentFiles.format = c.format;
    scenario.Run(c.keys);
    ASSERT_FALSE(scenario.ended);
    EXPECT_EQ(MarkerWithoutFlush(scenario.fake.files), c.marker);
  }
}

TEST(UnsavedWork, EveryEndThatKeepsOrGivesUpTheWorkLeavesNoMarker) {
  struct Case {
    const char* name;
    std::string keys;
    std::set<std::string> left;
  };
  const Case cases[] = {
      {"quit with Y", "abc<F12>y", {"document.dat"}},
      {"saved, then quit", "abc" + SaveAs("out.txt") + "<F12>y", {"document.dat", "out.txt"}},
      // The record of the copy is for the next start to tell.
      {"the terminal gone, the work copied",
       "abc<Hangup>",
       {"document.dat", "document.dat.kept", "untitled.txt.save"}},
      {"Ctrl+C at a prompt, the work copied",
       "abc<F1><Enter><Ctrl+C>",
       {"document.dat", "document.dat.kept", "untitled.txt.save"}},
      {"the undefined-error box, the work copied",
       "abc" + SaveAs("document.dat") + "x",
       {"document.dat", "document.dat.kept", "untitled.txt.save"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.Run(c.keys);
    EXPECT_TRUE(scenario.ended);
    EXPECT_EQ(Names(scenario.fake.files), c.left);
  }
}

TEST(UnsavedWork, AFailedFirstChangeLeavesNoMarkerAndTheNextOneMakesIt) {
  for (const bool markerFails : {false, true}) {
    SCOPED_TRACE(markerFails ? "the marker cannot be made" : "the record cannot be written");
    Scenario scenario;
    FakeFiles& files = scenario.fake.files;
    // The start writes the fresh work file's one line first.
    if (markerFails) {
      files.markerFailure = InjectedFailure{ErrorCode::DiskFull, 0, 1};
    } else {
      files.writeFailure = InjectedFailure{ErrorCode::DiskFull, 1, 1};
    }
    scenario.Run("a");
    EXPECT_NE(scenario.Row(8).find("║     Disk if Full!    ║"), std::string::npos);
    EXPECT_FALSE(scenario.workFile.unsavedChanges);
    EXPECT_FALSE(files.Exists(marker));
    EXPECT_EQ(scenario.WorkFileBytes(), std::string("\0\0", 2));

    scenario.Run(" b<F12>n");
    EXPECT_TRUE(scenario.workFile.unsavedChanges);
    EXPECT_TRUE(files.Exists(marker));
  }
}

TEST(UnsavedWork, AStartThatCannotWriteTheWorkFileHasNothingToKeep) {
  // As under a file-size limit of 0: the fresh work file's one line cannot be written.
  Scenario scenario;
  scenario.fake.files.writeFailure = InjectedFailure{ErrorCode::DiskFull};
  // The box's key ends the program, which cannot go on without its work file.
  scenario.Run(" ");
  EXPECT_TRUE(scenario.ended);
  EXPECT_FALSE(scenario.workFile.unsavedChanges);
  EXPECT_EQ(scenario.farewell.find("Unsaved work"), std::string::npos) << scenario.farewell;
  EXPECT_EQ(Names(scenario.fake.files), std::set<std::string>{"document.dat"});
}

// What a marker says reached the disk at the last flush, from the work file as it is now.
std::string OnDisk(const Scenario& scenario) {
  return "on disk: " + std::to_string(scenario.state.lineCount) + " lines, " +
         std::to_string(scenario.workFile.lengthWritten) + " bytes\n";
}

// The work file reaches the disk at the first change after the document was kept, then at most
// every flushSeconds while changes go on, and once more when the changes stop; never per key.
TEST(UnsavedWork, TheWorkFileIsFlushedAtTheFirstChangeThenAtMostEveryFewSeconds) {
  Scenario scenario;
  FakeFiles& files = scenario.fake.files;
  const double start = scenario.fake.clock.seconds;
  scenario.Run("<Down><Idle 1>a<Idle 1>b<Idle 1>c<Idle 0.5>d<Idle 10>e<Idle 4>" +
               SaveAs("out.txt") + "<Idle 1>x<Idle 1>y");
  EXPECT_EQ(files.flushTimes,
            (std::vector<double>{start + 1, start + 4, start + 13.5, start + 18.5}));
  EXPECT_EQ(MarkerWithoutFlush(files), "QuillNote unsaved work\ncr cp437\nout.txt\n");
  EXPECT_NE(files.Bytes(marker).find("on disk: 1 lines, 8 bytes\n"), std::string::npos)
      << files.Bytes(marker);
}

// A burst of keys waiting at once, a paste, costs one flush at its first change and one after it;
// the marker then says what the work file holds.
TEST(UnsavedWork, APasteIsFlushedOnceAfterItsFirstChange) {
  Scenario scenario;
  scenario.fake.terminal.typedAhead = true;
  std::string paste;
  for (int word = 0; word < 75; ++word)
    paste += "yes ";
  scenario.Run(paste + "<Idle 5>");
  EXPECT_EQ(scenario.fake.files.flushTimes.size(), 2u);
  EXPECT_GT(scenario.state.lineCount, 1);
  EXPECT_NE(scenario.fake.files.Bytes(marker).find(OnDisk(scenario)), std::string::npos)
      << scenario.fake.files.Bytes(marker);
}

// A disk that fails the flush is told in its box, and editing goes on; the next try comes with
// a change after the interval, never again and again while no key comes.
TEST(UnsavedWork, AFailingFlushIsToldOnceAndEditingGoesOn) {
  Scenario scenario;
  FakeFiles& files = scenario.fake.files;
  files.flushFailure = InjectedFailure{ErrorCode::DiskFull};
  scenario.Run("a<Idle 10>");
  EXPECT_FALSE(scenario.ended);
  EXPECT_NE(scenario.Row(8).find("║     Disk if Full!    ║"), std::string::npos);
  EXPECT_EQ(files.flushFailure->failedCalls, 1);
  scenario.Run("a<Idle 1>b<Idle 1>c<Idle 1>d<Idle 10>");
  EXPECT_FALSE(scenario.ended);
  EXPECT_EQ(files.flushFailure->failedCalls, 3) << "at the first change and after the interval";
  // The key after the box dismisses it.
  EXPECT_EQ(scenario.Lines(), std::vector<std::string>{"acd"});
}

// A file planted under the marker's name after the start, where the first change would make the
// marker: the change goes on unmarked, the notice line says so at once, and the file stays.
TEST(UnsavedWork, AMarkerNameTakenAfterTheStartLeavesTheEditorGoingOn) {
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory" : "a file");
    Scenario scenario;
    FakeFiles& files = scenario.fake.files;
    if (directory) {
      files.directories.insert(marker);
    } else {
      files.contents[marker] = std::make_shared<std::string>("planted");
    }
    scenario.Run("ab");
    EXPECT_FALSE(scenario.ended);
    EXPECT_EQ(scenario.Row(25),
              NoticeRow("No recovery after a crash: another file holds document.dat.unsaved"));
    EXPECT_EQ(scenario.Lines(), std::vector<std::string>{"ab"});
    EXPECT_EQ(files.Bytes(marker), directory ? "" : "planted");
    EXPECT_FALSE(scenario.unsavedWork.made);
    // The end keeps the work as ever and leaves the planted file alone.
    scenario.Run("abc<Hangup>");
    EXPECT_EQ(files.Bytes("untitled.txt.save"), "abc\r\n");
    EXPECT_EQ(files.Bytes(marker), directory ? "" : "planted");
  }
}

}  // namespace
