// Quitting from an edited document: what a declined and a confirmed quit leave behind.
#include <gtest/gtest.h>

#include <ostream>

#include "support/scenario.hpp"

namespace {

// Text over two lines, Insert mode, and the cursor away from the end.
constexpr std::string_view editing = "Hello world<Enter>second line<Ins><Up><Left><Left>";

// Holds what a run leaves on the screen, in the editor's state and in the work file, so that two
// runs can be compared as single values. The defaulted comparison takes in every member, so a
// member added here must also be filled by Take.
struct Snapshot {
  std::vector<std::string> rows;
  std::vector<std::string> attributes;
  EditorState state;
  std::string workFile;
  int cursorRow, cursorColumn;
  bool cursorVisible;
  int cursorStart, cursorStop;
  bool operator==(const Snapshot&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Snapshot.
void PrintTo(const Snapshot& snapshot, std::ostream* out) {
  *out << snapshot.state << ", cursor " << snapshot.cursorRow << "," << snapshot.cursorColumn
       << (snapshot.cursorVisible ? " shown" : " hidden") << " lines " << snapshot.cursorStart
       << "-" << snapshot.cursorStop << ", work file " << testing::PrintToString(snapshot.workFile);
  for (std::size_t row = 0; row < snapshot.rows.size(); ++row) {
    *out << "\n  " << snapshot.rows[row];
    if (row < snapshot.attributes.size()) *out << " " << snapshot.attributes[row];
  }
  *out << "\n";
}

Snapshot Take(Scenario& scenario) {
  Snapshot snapshot{.rows = scenario.Screen(),
                    .attributes = {},
                    .state = scenario.state,
                    .workFile = scenario.WorkFileBytes(),
                    .cursorRow = scenario.console.cursorRow,
                    .cursorColumn = scenario.console.cursorColumn,
                    .cursorVisible = scenario.console.cursorVisible,
                    .cursorStart = scenario.console.cursorStart,
                    .cursorStop = scenario.console.cursorStop};
  // Screen rows are numbered from 1, so row 1 lands at index 0, beside the first element of rows
  // when printed.
  for (int row = 1; row <= 25; ++row)
    snapshot.attributes.push_back(AttributeRow(scenario.console, row));
  return snapshot;
}

}  // namespace

TEST(QuitFromAnEditedDocument, DeclinedLeavesEverythingAsItWas) {
  Scenario before;
  before.Run(editing);
  const Snapshot expected = Take(before);
  // Makes sure the keys took effect; comparing two untouched editors would prove little.
  ASSERT_EQ(expected.state.insertMode, 1);
  // Enter and F1 decline just as n and Esc do.
  for (const char* answer : {"n", "<Esc>", "<Enter>", "<F1>"}) {
    SCOPED_TRACE(answer);
    Scenario scenario;
    scenario.Run(std::string(editing) + "<F12>" + answer);
    EXPECT_FALSE(scenario.ended);
    EXPECT_EQ(Take(scenario), expected);
  }
}

TEST(QuitFromAnEditedDocument, ConfirmedKeepsTheWorkFileAsLastWritten) {
  Scenario before;
  before.Run(editing);
  Scenario scenario;
  scenario.Run(std::string(editing) + "<F12>yabc");
  EXPECT_TRUE(scenario.ended);
  EXPECT_EQ(scenario.farewell, "");
  EXPECT_EQ(scenario.WorkFileBytes(), before.WorkFileBytes());
  // The typed "abc" would show here if it had reached the document.
  EXPECT_EQ(scenario.state, before.state);
  // Nothing is read after the answer.
  EXPECT_EQ(scenario.fake.terminal.events.size(), 3u);
}

TEST(QuitFromAnEditedDocument, TheBoxWaitsThroughTheIdleTime) {
  Scenario scenario;
  // The idle time must neither close the box nor answer it, so that the y after it still confirms.
  scenario.Run("<F12><Idle 600>y");
  EXPECT_TRUE(scenario.ended);
}

TEST(QuitFromAnEditedDocument, TheBoxIsInTheEditorColours) {
  Scenario scenario;
  scenario.Run(std::string(editing) + "<F12>");
  for (int row = 5; row <= 11; ++row) {
    // Each cell takes two characters in the attribute string, so this skips 27 cells and compares
    // the next 24, columns 28 to 51.
    EXPECT_EQ(AttributeRow(scenario.console, row).substr(27 * 2, 24 * 2), Repeat("23", 24))
        << "row " << row;
  }
  EXPECT_FALSE(scenario.console.cursorVisible);
}
