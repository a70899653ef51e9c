// The marker of unsaved changes on every road a change takes to the work file.
#include "documents/unsaved_work_marker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/record_buffers.hpp"
#include "editor/record_moves.hpp"
#include "editor/work_file.hpp"
#include "support/fake_platform.hpp"
#include "support/raised.hpp"

namespace {

const std::string markerName = "document.dat.unsaved";

class UnsavedMarkerTest : public testing::Test {
 protected:
  // The tests that go over the roads call this again for each one, so it has to undo what the last
  // road left: the records, the marker's contents, the flag and the marker file.
  void SetUp() override {
    ResetWorkFile(workFile);
    // Two lines, written as a load leaves them: no change of the user's.
    workFile.file->WriteAt(
        0, std::string("\3\0abc", 5) + std::string(123, '\0') + std::string("\2\0de", 4));
    marker.contents = notesMarker;
    NothingUnsaved(workFile);
  }

  // The marker's contents are the commands' to give; the marker writes them as they are.
  const std::string notesMarker = "QuillNote unsaved work\ncr cp437\nnotes.txt\n";
  // The work file is built on the files and the marker on the work file, so the order of these
  // three members has to stay: they are made from the top down and destroyed from the bottom up.
  FakeFiles files;
  WorkFile workFile{files};
  UnsavedWorkMarker marker{workFile};
};

// `write` has to let a failure out to its caller, and to work again on the same work file after
// one.
struct Road {
  const char* name;
  std::function<void(WorkFile&)> write;
};

const Road roads[] = {
    {"a record written", [](WorkFile& w) { WriteRecord(w, 1, "xyz"); }},
    {"records moved", [](WorkFile& w) { MoveRecords(w, 1, 2, MoveDirection::Down); }},
    {"records gathered and written",
     [](WorkFile& w) {
       RecordWriter writer{w, 3};
       writer.Write("new");
       // Flushing here puts the write, and whatever it raises, inside the call that the tests
       // watch.
       writer.Flush();
     }},
};

// The marker is made before the records are written, as the next test shows, so a write that fails
// has to take it away again.
TEST_F(UnsavedMarkerTest, AFailedWriteCountsAsNoChangeAndLeavesNoMarker) {
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    SetUp();
    const std::string before = files.Bytes("document.dat");
    // No write is let through first and just one fails, so the second `road.write` below succeeds
    // with nothing disarmed in between.
    files.writeFailure = InjectedFailure{ErrorCode::DiskFull, 0, 1};
    ExpectRaises(ErrorCode::DiskFull, [&] { road.write(workFile); });
    EXPECT_FALSE(workFile.unsavedChanges);
    EXPECT_FALSE(files.Exists(markerName));
    EXPECT_EQ(files.Bytes("document.dat"), before);

    road.write(workFile);
    EXPECT_TRUE(workFile.unsavedChanges);
    EXPECT_EQ(files.Bytes(markerName), "QuillNote unsaved work\ncr cp437\nnotes.txt\n");
  }
}

TEST_F(UnsavedMarkerTest, AMarkerThatCannotBeMadeStopsTheChangeBeforeTheFile) {
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    SetUp();
    const std::string before = files.Bytes("document.dat");
    // The unchanged bytes below show the order, marker first and document second. The other way
    // round, a stop between the two would leave a change that no marker tells of.
    files.markerFailure = InjectedFailure{ErrorCode::DiskFull, 0, 1};
    ExpectRaises(ErrorCode::DiskFull, [&] { road.write(workFile); });
    EXPECT_FALSE(workFile.unsavedChanges);
    EXPECT_FALSE(files.Exists(markerName));
    EXPECT_EQ(files.Bytes("document.dat"), before);
  }
}

TEST_F(UnsavedMarkerTest, OnlyTheFirstChangeMakesItAndKeepingTheWorkRemovesIt) {
  WriteRecord(workFile, 1, "one");
  // A later change of what it would say leaves the marker as it was made.
  marker.contents = "QuillNote unsaved work\ncr cp437\nother.txt\n";
  // Armed across both changes below: either would raise if it tried to make the marker a second
  // time.
  files.markerFailure = InjectedFailure{ErrorCode::DiskFull};
  WriteRecord(workFile, 2, "two");
  MoveRecords(workFile, 1, 2, MoveDirection::Down);
  EXPECT_EQ(files.Bytes(markerName), "QuillNote unsaved work\ncr cp437\nnotes.txt\n");

  NothingUnsaved(workFile);
  EXPECT_FALSE(workFile.unsavedChanges);
  EXPECT_FALSE(files.Exists(markerName));
  // The next change makes a new marker, so the failure has to go first. The new marker says
  // other.txt, the contents as they stand at that moment.
  files.markerFailure.reset();
  WriteRecord(workFile, 1, "again");
  EXPECT_EQ(files.Bytes(markerName), "QuillNote unsaved work\ncr cp437\nother.txt\n");

  marker.Remove();
  EXPECT_TRUE(workFile.unsavedChanges) << "the document itself still holds the change";
  EXPECT_FALSE(files.Exists(markerName));
}

TEST_F(UnsavedMarkerTest, AWorkFileWithoutMarkerContentsMakesNone) {
  // Empty contents turn the marker off; the flag still follows the change.
  marker.contents.clear();
  WriteRecord(workFile, 1, "one");
  EXPECT_TRUE(workFile.unsavedChanges);
  EXPECT_FALSE(files.Exists(markerName));
}

}  // namespace
