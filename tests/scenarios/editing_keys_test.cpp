// The editing keys through the whole editor: what reaches the screen, the cursor and the work
// file.
#include <gtest/gtest.h>

#include <memory>

#include "support/document.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

std::string Keys(std::string_view key, int count) {
  return Repeat(key, count);
}

TEST(EditingScenario, InsSwitchesTheStatusFieldAndTheCursorShapeEachTime) {
  Scenario scenario;
  scenario.Run("<Ins><Idle 1><Ins>");
  ASSERT_EQ(scenario.fake.terminal.shown.size(), 2u);
  const Console& afterFirst = scenario.fake.terminal.shown[0];
  const Console& afterSecond = scenario.fake.terminal.shown[1];
  ExpectScreen(afterFirst, EditorScreen({""}, 1, {.insert = true}));
  EXPECT_TRUE(afterFirst.cursorVisible);
  EXPECT_EQ(afterFirst.cursorStart, 31);
  EXPECT_EQ(afterFirst.cursorStop, 31);
  ExpectScreen(afterSecond, EditorScreen({""}, 1, {.insert = false}));
  EXPECT_EQ(afterSecond.cursorStart, 1);
  EXPECT_EQ(afterSecond.cursorStop, 31);
  EXPECT_EQ(scenario.state.insertMode, 0);
}

// Esc and the control codes that a save and a load carry back are typed as their glyphs; a key
// the dispatch table does not list, Alt with a letter say, is no character and types nothing.
TEST(EditingScenario, TypesEscAndControlCodesButNoUnlistedKey) {
  const struct {
    const char* name;
    const char* script;
    std::string line;
    int column;
  } cases[] = {
      {"Insert", "<Ins>a<Esc><Alt+Q><Ctrl+Home><Scan 3>", "a\x1b ", 3},
      {"Overstrike", "a<Esc><Alt+Q><Ctrl+End><Scan 200>", "a\x1b", 3},
      {"a control code", "a<Ctrl+A>b", "a\001b", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.Run(c.script);
    EXPECT_EQ(scenario.WorkFileBytes(), EncodedRecord(c.line));
    EXPECT_EQ(scenario.state.cursorColumn, c.column);
    EXPECT_EQ(scenario.Row(4),
              Glyphs(c.line) + Repeat(" ", 79 - static_cast<int>(c.line.size())) + "║");
    EXPECT_EQ(scenario.console.bells, 0u);
  }
}

TEST(EditingScenario, TypingPastTheEndAfterPgDnFillsTheGapWithBlanks) {
  Scenario scenario;
  // Forty Enters below a short first line, back up to it, then page down onto an empty line.
  scenario.Run("Hello world" + Keys("<Enter>", 40) + Keys("<Up>", 40) + "<End><PgDn>x<PgDn>");
  EXPECT_EQ(scenario.state.lineCount, 41);
  EXPECT_EQ(scenario.state.topLine, 20);
  EXPECT_EQ(scenario.state.cursorLine, 20);
  EXPECT_EQ(scenario.state.windowRow, 1);
  EXPECT_EQ(scenario.state.cursorColumn, 13);
  const std::string bytes = scenario.WorkFileBytes();
  EXPECT_EQ(StoredRecord(bytes, 1), "Hello world");
  EXPECT_EQ(StoredRecord(bytes, 20), "           x");
  EXPECT_EQ(StoredRecord(bytes, 21), "");
  std::vector<std::string> lines(41);
  lines[0] = "Hello world";
  lines[19] = "           x";
  ExpectScreen(scenario.console, EditorScreen(lines, 20, {.line = 20, .column = 13}));
  EXPECT_EQ(scenario.console.cursorRow, 4);
  EXPECT_EQ(scenario.console.cursorColumn, 13);

  Scenario back;
  back.Run("Hello world" + Keys("<Enter>", 40) + Keys("<Up>", 40) + "<End><PgDn>x<PgUp>");
  EXPECT_EQ(back.state.topLine, 1);
  EXPECT_EQ(back.state.cursorLine, 1);
  EXPECT_EQ(back.state.cursorColumn, 13);
}

// Twenty numbered lines: the cursor reaches window row 20 once and the window follows it.
TEST(EditingScenario, TheWindowScrollsByOneLineWhenTheCursorLeavesIt) {
  std::string script;
  std::vector<std::string> lines;
  for (int line = 1; line <= 20; ++line) {
    const std::string text = "Line " + std::to_string(line);
    lines.push_back(text);
    script += text + (line < 20 ? "<Enter>" : "");
  }
  Scenario scenario;
  scenario.Run(script + "<Idle 1>" + Keys("<Up>", 18) + "<Idle 1><Up><Idle 1><Up>");
  const auto& shown = scenario.fake.terminal.shown;
  ASSERT_EQ(shown.size(), 4u);
  // Line 20 on the last row, line 1 scrolled out.
  ExpectScreen(shown[0], EditorScreen(lines, 2, {.line = 20, .column = 8}));
  EXPECT_EQ(shown[0].cursorRow, 22);
  // Eighteen lines up the cursor is on the first row, the window still from line 2.
  ExpectScreen(shown[1], EditorScreen(lines, 2, {.line = 2, .column = 7}));
  EXPECT_EQ(shown[1].cursorRow, 4);
  // One more and the window scrolls back by one line, the End of File marker out of sight.
  ExpectScreen(shown[2], EditorScreen(lines, 1, {.line = 1, .column = 7}));
  EXPECT_EQ(shown[2].cursorRow, 4);
  // Up on line 1 changes nothing.
  ExpectScreen(shown[3], EditorScreen(lines, 1, {.line = 1, .column = 7}));
  EXPECT_EQ(scenario.state.windowRow, 1);
}

TEST(EditingScenario, EnterSplitsLinesAndKeepsTheirParagraphEnds) {
  // Insert-mode typing wraps "jumps" onto a soft second line.
  const std::string first = "The quick brown fox ";
  const std::string filler = Repeat("over ", 11);
  const std::string typed = "<Ins>" + first + filler + "jumps";
  // Enter in the middle of a soft line: the tail still runs on, and takes "jumps" up.
  const std::string softSplit = "<Up><Home><Right><Right><Right><Right><Enter>";
  // Enter in the middle of the head, now a paragraph's last line: both parts end paragraphs.
  const std::string hardSplit = "<Up><Right><Right><Enter>";
  // Del at the start of the soft tail.
  const std::string reflow = "<Down><Del>";
  const struct {
    const char* name;
    std::string script;
    Picture want;
  } cases[] = {
      {"typed", typed, {first + filler, "jumps| "}},
      {"soft split", typed + softSplit, {"The ¶", "|quick brown fox " + filler + "jumps "}},
      {"hard split",
       typed + softSplit + hardSplit,
       {"Th¶", "|e ¶", "quick brown fox " + filler + "jumps "}},
      {"reflow across the soft end",
       typed + softSplit + hardSplit + reflow,
       {"Th¶", "e ¶", "|uick brown fox " + filler + "jumps "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.Run(c.script);
    EXPECT_EQ(Shown(scenario), c.want.Inserting());
    EXPECT_EQ(scenario.console.bells, 0u);
  }
}

// A key the dispatch table does not list is read and dropped as F5 is: the screen after it is the
// screen after F5, the notice left by a load included, with no bell.
TEST(EditingScenario, UnlistedKeysDoWhatF5Does) {
  const std::string start = "<F1><Enter>in.txt<Enter>y<Right><Right>";
  const auto run = [&](const std::string& key) {
    auto scenario = std::make_unique<Scenario>();
    // A line cut short on loading leaves a notice on the notice line.
    scenario->fake.files.contents["in.txt"] =
        std::make_shared<std::string>("The quick brown fox." + Repeat(" x", 50) + "\r\n");
    scenario->Run(start + key);
    return scenario;
  };
  const auto f5 = run("<F5>");
  ASSERT_NE(f5->Row(25).find("1 long line cut"), std::string::npos) << f5->Row(25);
  for (const char* key :
       {"<Alt+Q>", "<Ctrl+Home>", "<Ctrl+End>", "<Scan 3>", "<Scan 132>", "<Scan 255>", "<F6>"}) {
    SCOPED_TRACE(key);
    const auto scenario = run(key);
    EXPECT_EQ(ScreenRows(scenario->console), ScreenRows(f5->console));
    EXPECT_EQ(scenario->WorkFileBytes(), f5->WorkFileBytes());
    EXPECT_EQ(scenario->state, f5->state);
    EXPECT_EQ(scenario->console.bells, 0u);
  }
}

// Codes that a save and a load do not carry back beep and change nothing, the cursor included.
TEST(EditingScenario, RefusesCodesThatASaveAndALoadDoNotCarryBack) {
  for (const char* key : {"<Code 0>", "<Ctrl+J>", "<Ctrl+L>", "<Ctrl+Z>"}) {
    SCOPED_TRACE(key);
    Scenario scenario;
    scenario.Run(std::string("ab<Left>") + key + "<Ins>" + key);
    EXPECT_EQ(scenario.console.bells, 2u);
    EXPECT_EQ(scenario.WorkFileBytes(), EncodedRecord("ab"));
    EXPECT_EQ(scenario.state.cursorColumn, 2);
  }
}

}  // namespace

// A list item that the load broke into three lines, its last piece deleted letter by letter: the
// line above becomes the item's last, and no deletion after that reaches the next item.
TEST(EditingScenario, EmptyingAListItemsLastLineKeepsItApartFromTheNext) {
  std::string item = "*";
  for (int count = 0; count < 51; ++count)
    item += " cc";
  item += " ccc";
  const std::string first = "*" + Repeat(" cc", 25) + " ";
  const std::string second = Repeat("cc ", 26);
  const std::string emptied =
      "<Down><Down><Down><Home><Right><Right><Right>" + Keys("<Backspace>", 3);
  // Del behind the line above, then deletions that make room in front of the item's last line.
  const std::string after = "<Up><End><Del><Home><Del><Del><Del>";
  const std::string deletedFirst = "c" + Repeat(" cc", 25) + " ";
  const std::string deletedSecond = Repeat("cc ", 25);
  const struct {
    const char* name;
    std::string script;
    Picture want;
    // What Quick Save then writes.
    std::string bytes;
  } cases[] = {
      {"loaded",
       "",
       {"|## bbb¶", first, second, "ccc¶", "* ddd ddd¶"},
       "## bbb\n" + first + "\n" + second + "\nccc\n* ddd ddd\n"},
      {"emptied",
       emptied,
       {"## bbb¶", first, second + "|¶", "* ddd ddd¶"},
       "## bbb\n" + first + "\n" + second + "\n* ddd ddd\n"},
      {"deleted around it",
       emptied + after,
       {"## bbb¶", "|" + deletedFirst, deletedSecond + "¶", "* ddd ddd¶"},
       "## bbb\n" + deletedFirst + "\n" + deletedSecond + "\n* ddd ddd\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.startFile = "list.txt";
    scenario.documentFiles.format = unixTextFormat;
    scenario.fake.files.contents["list.txt"] =
        std::make_shared<std::string>("## bbb\n" + item + "\n* ddd ddd\n");
    scenario.Run(c.script + "<F3>");
    EXPECT_EQ(Shown(scenario), c.want);
    EXPECT_EQ(scenario.console.bells, 0u);
    EXPECT_EQ(scenario.fake.files.Bytes("list.txt"), c.bytes);
  }
}
