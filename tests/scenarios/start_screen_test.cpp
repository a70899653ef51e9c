// The editor as it first appears, the keys that change nothing, and quitting.
#include <gtest/gtest.h>

#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

// Lays the seven box rows over a fresh StartScreen(), so everything the box leaves uncovered is
// still compared with the start screen. The box text is spelled out here, so a changed word or
// border in the program shows up as a mismatch.
std::vector<std::string> QuitBoxOverStartScreen() {
  std::vector<std::string> rows = StartScreen();
  const char* box[] = {
      "╔══════════════════════╗", "║     QUIT WARNING!    ║", "╠══════════════════════╣",
      "║   ALL UNSAVED WORK   ║", "║     WILL BE LOST!    ║", "║    CONTINUE (Y/N)?   ║",
      "╚══════════════════════╝",
  };
  // Columns 28 to 51 of rows 5 to 11, over blanks and the End of File marker.
  for (int i = 0; i < 7; ++i)
    Overlay(rows, 5 + i, 28, box[i]);
  return rows;
}

}  // namespace

TEST(StartScreen, ShowsAnEmptyUntitledDocument) {
  Scenario scenario;
  scenario.Run("");
  ExpectScreen(scenario.console, StartScreen());
  // The status fields at their columns, as drawn, not as the shared screen builds them.
  EXPECT_EQ(scenario.Row(2),
            "║Line: 1    Column: 1  Cursor: Overstrike    Single   Today's Date: 12-23-2026 ║");
  // The length is given because a string built from the bare literal would stop at the first zero
  // byte and be empty.
  EXPECT_EQ(scenario.WorkFileBytes(), std::string("\0\0", 2));
  EXPECT_EQ(scenario.state, EditorState{});
  EXPECT_TRUE(scenario.console.cursorVisible);
  EXPECT_EQ(scenario.console.cursorRow, 4);
  EXPECT_EQ(scenario.console.cursorColumn, 1);
  // This pair is the cursor's shape in Overstrike; after Ins the start is 31 instead, as the
  // redraw test below expects.
  EXPECT_EQ(scenario.console.cursorStart, 1);
  EXPECT_EQ(scenario.console.cursorStop, 31);
}

// AttributeRow gives two hex digits for each of the 80 cells, background first, so "23" is
// foreground 3 on background 2.
TEST(StartScreen, DrawsTextInForegroundThreeOnTwoAndTheNoticeInOne) {
  Scenario scenario;
  scenario.Run("");
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(AttributeRow(scenario.console, row), Repeat("23", 80));
  }
  // Row 24 keeps the blanks of the clearing, which happened in the notice's colours.
  EXPECT_EQ(AttributeRow(scenario.console, 24), Repeat("21", 80));
  EXPECT_EQ(AttributeRow(scenario.console, 25), Repeat("21", 80));
  // The attributes only hold palette numbers, so the three entries they use are checked as well.
  EXPECT_EQ(scenario.console.palette[1], 15);
  EXPECT_EQ(scenario.console.palette[2], 1);
  EXPECT_EQ(scenario.console.palette[3], 7);
}

TEST(StartScreen, DeletesTheWorkFileOfAnEarlierRunUnread) {
  Scenario scenario;
  // The old file holds 5 and 0 in its first two bytes and then "hello", seven bytes with a zero
  // among them, hence the explicit length. Had any of it been kept, the bytes would differ from
  // the two zeros expected below.
  scenario.fake.files.contents["document.dat"] =
      std::make_shared<std::string>(std::string("\x05\0hello", 7));
  scenario.Run("");
  EXPECT_EQ(scenario.WorkFileBytes(), std::string("\0\0", 2));
  ExpectScreen(scenario.console, StartScreen());
}

TEST(MainLoop, FunctionKeysFiveToElevenChangeNothing) {
  for (const char* key : {"<F5>", "<F6>", "<F7>", "<F8>", "<F9>", "<F10>", "<F11>"}) {
    SCOPED_TRACE(key);
    Scenario scenario;
    scenario.Run(key);
    ExpectScreen(scenario.console, StartScreen());
    EXPECT_EQ(scenario.state, EditorState{});
    EXPECT_EQ(scenario.WorkFileBytes(), std::string("\0\0", 2));
    // Nor is the screen drawn afresh, which would take a notice off the notice line.
    const std::string notice = "Unsaved work of an earlier run is in memo.txt.save";
    // The notice needs a run of its own, since the first run is compared with the plain start
    // screen, whose row 25 has none.
    Scenario noticed;
    noticed.notices = {notice};
    noticed.Run(key);
    EXPECT_EQ(noticed.Row(25), NoticeRow(notice));
  }
}

TEST(QuitWarning, ShowsTheBoxOverTheEditor) {
  Scenario scenario;
  scenario.Run("<F12>");
  ExpectScreen(scenario.console, QuitBoxOverStartScreen());
  EXPECT_FALSE(scenario.ended);
}

TEST(QuitWarning, YesEndsWithTheScreenClearedAndTheWorkFileKept) {
  for (const char* answer : {"y", "Y"}) {
    SCOPED_TRACE(answer);
    Scenario scenario;
    scenario.Run(std::string("<F12>") + answer);
    EXPECT_TRUE(scenario.ended);
    EXPECT_EQ(scenario.farewell, "");
    // Row 25 is included, so the notice line must lose its text and its "21" colours too.
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(ScreenRow(scenario.console, row), Repeat(" ", 80));
      EXPECT_EQ(AttributeRow(scenario.console, row), Repeat("0F", 80));
    }
    EXPECT_EQ(scenario.console.cursorRow, 1);
    EXPECT_EQ(scenario.console.cursorColumn, 1);
    EXPECT_TRUE(scenario.fake.files.Exists("document.dat"));
  }
}

// The answer is used up by the box: "x" and "1" are not typed into the document, "<F12>" does not
// leave a second box open, and Enter does not count as yes.
TEST(QuitWarning, AnyOtherKeyReturnsToTheEditorUnchanged) {
  for (const char* answer : {"n", "N", "<Enter>", "<Esc>", "<F12>", "<Up>", "x", "1"}) {
    SCOPED_TRACE(answer);
    Scenario scenario;
    scenario.Run(std::string("<F12>") + answer);
    EXPECT_FALSE(scenario.ended);
    ExpectScreen(scenario.console, StartScreen());
    EXPECT_EQ(scenario.state, EditorState{});
  }
}

// Each case starts the clock at a given second of the day. In "<Idle 120>xzy" the x is dropped
// with the pass that timed out, z ends the idle screen, and y is typed. In "<Idle 100>x<Idle
// 100>y" 200 s go by, but neither wait reaches 120 s, so both keys stay.
TEST(MainLoop, IdleTimeOutRedrawsAndDropsTheKeyOfThatPass) {
  constexpr double morning = 9 * 3600.0;
  // With 60 s left in the day, a wait of 120 s passes midnight halfway through.
  constexpr double beforeMidnight = 86400.0 - 60;
  const struct {
    const char* name;
    double start;
    const char* script;
    const char* line;
  } cases[] = {
      {"just short of 120 s the key is typed", morning, "<Idle 119.9>x", "x"},
      // z ends the idle screen and is thrown away with it.
      {"at 120 s the key of that pass is dropped", morning, "<Idle 120>xz", ""},
      {"no other key is lost", morning, "<Idle 120>xzy", "y"},
      {"every key starts a new period", morning, "<Idle 100>x<Idle 100>y", "xy"},
      {"a wait across midnight still times out", beforeMidnight, "<Idle 120>xz", ""},
      {"a wait across midnight short of 120 s", beforeMidnight, "<Idle 119.9>x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.fake.clock.seconds = c.start;
    scenario.Run(c.script);
    EXPECT_EQ(scenario.Lines(), std::vector<std::string>{c.line});
    // The cursor stands one past the text: column 3 after "xy", column 1 when nothing was typed.
    EXPECT_EQ(scenario.state.cursorColumn, 1 + static_cast<int>(std::string_view(c.line).size()));
    EXPECT_EQ(scenario.Row(4).substr(0, std::string_view(c.line).size()), c.line);
  }
}

TEST(MainLoop, AfterTheTimeOutTheScreenIsDrawnAgainWithTheCursorWhereItWas) {
  const std::string keys = "<Ins>abc<Enter>de<Up><Left>";
  Scenario editing;
  editing.Run(keys);
  Scenario idle;
  // The q only ends the idle screen; were it typed, the state would differ from that of the run
  // without a pause.
  idle.Run(keys + "<Idle 120><Idle 1>q");
  EXPECT_EQ(idle.state, editing.state);
  ExpectScreen(idle.console, editing.Screen());
  EXPECT_EQ(idle.console.cursorRow, editing.console.cursorRow);
  EXPECT_EQ(idle.console.cursorColumn, editing.console.cursorColumn);
  // Insert mode was switched on before the wait, and its cursor shape must come back with the
  // redraw.
  EXPECT_EQ(idle.console.cursorStart, 31);
}

TEST(MainLoop, AnErrorAfterAKeyResumesEvenWhenTheLastBoxCameBeforeAnyKey) {
  Scenario scenario;
  // The first drawing of the window fails; later the typed character cannot be written.
  scenario.fake.files.readFailure = InjectedFailure{ErrorCode::DiskNotReady, 0, 1};
  // The 1 in the middle lets one write through, the empty line the start puts in the work file, so
  // the failure falls on the write for x.
  scenario.fake.files.writeFailure = InjectedFailure{ErrorCode::DiskFull, 1, 1};
  scenario.Run("<Esc>x<Esc>");
  EXPECT_FALSE(scenario.ended);
  // Two boxes were shown, one before any key and one after x, and four bells are expected for them
  // together.
  EXPECT_EQ(scenario.console.bells, 4u);
  // No key may be left over: the last Esc has to be taken by the second box, and x stays out of
  // the document because its write failed.
  EXPECT_TRUE(scenario.fake.terminal.events.empty());
  ExpectScreen(scenario.console, StartScreen());
}
