// A work file cut short by another program while the editor runs: the lines it lost are never
// saved over a file as empty lines, neither by a save nor by the copy kept at the end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fake_platform.hpp"
#include "support/scenario.hpp"

namespace {

std::string FortyLines() {
  std::string text;
  for (int line = 1; line <= 40; ++line)
    text += "line " + std::to_string(line) + "\r\n";
  return text;
}

struct Cut {
  const char* name;
  // What is left of the work file.
  std::size_t keptBytes;
  std::string keys;
};

TEST(DamagedWorkFile, IsNeverSavedOverAFile) {
  const Cut cuts[] = {
      {"emptied, then a key rewrites line 1", 0, "X<F3>"},
      {"emptied, then saved under a new name", 0, "X" + SaveAs("fresh.txt")},
      {"cut after line 20", 20 * 128, "X<F3>"},
      {"cut inside line 20", 19 * 128 + 3, "X<F3>"},
      {"emptied, then a Backspace that would drop the lost lines", 0, "X<Backspace><F3>"},
      // Writing the last line makes the file as long as before, the lines above it all zeros.
      {"emptied, then a key on the last line", 0, Repeat("<Down>", 39) + "X<F3>"},
      {"emptied, then Enter on the last line", 0, Repeat("<Down>", 39) + "<Enter><F3>"},
      {"emptied, then Del on the last line", 0, Repeat("<Down>", 39) + "<Del><F3>"},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    FakeFiles files;
    FakePrinter printer;
    const std::string original = FortyLines();
    files.contents["notes.txt"] = std::make_shared<std::string>(original);
    HostScenario scenario{files, printer};
    scenario.startFile = "notes.txt";
    bool cutDone = false;
    scenario.terminal.beforeInput = [&] {
      if (cutDone) return;
      cutDone = true;
      files.contents.at(std::string(workFileName))->resize(cut.keptBytes);
    };
    scenario.Run(cut.keys + "<Esc>");
    ASSERT_EQ(scenario.terminal.boxes.size(), 1U);
    EXPECT_EQ(scenario.terminal.boxes[0].code, 72);
    EXPECT_EQ(files.Bytes("notes.txt"), original);
    EXPECT_FALSE(files.Exists("fresh.txt"));
    // The box of an error without one of its own ends the program. The key that met the cut
    // changed nothing, so there is no unsaved work to keep, and no copy claims to hold the lines.
    EXPECT_TRUE(scenario.ended);
    EXPECT_EQ(scenario.farewell.find("Unsaved work was kept"), std::string::npos)
        << scenario.farewell;
    EXPECT_FALSE(files.Exists("notes.txt.save"));
  }
}

// Records after the document's end read as empty lines as before: only lines of the document that
// the editor had written and lost count as damage.
TEST(DamagedWorkFile, RecordsAfterTheDocumentMayBeCutAway) {
  FakeFiles files;
  FakePrinter printer;
  // The load writes the empty lines at the end, then leaves them out of the document.
  files.contents["notes.txt"] = std::make_shared<std::string>("one\r\ntwo\r\n\r\n\r\n");
  HostScenario scenario{files, printer};
  scenario.startFile = "notes.txt";
  bool cutDone = false;
  scenario.terminal.beforeInput = [&] {
    if (cutDone) return;
    cutDone = true;
    files.contents.at(std::string(workFileName))->resize(128 + 2 + 3);
  };
  scenario.Run("<F3>");
  EXPECT_TRUE(scenario.terminal.boxes.empty());
  EXPECT_EQ(files.Bytes("notes.txt"), "one\r\ntwo\r\n");
}

}  // namespace
