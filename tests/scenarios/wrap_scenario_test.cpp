// Word wrap and reflow as the user meets them: typed keys, the records of the work file, the
// paragraph marks, the cursor, the screen and the bell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/document.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

std::string Chars(char character, int count) {
  return std::string(static_cast<std::size_t>(count), character);
}

// 78 characters whose last blank is in column 73; the cursor is in column 79 after typing it.
const std::string a72 = Chars('a', 72);
const std::string line78 = a72 + " bbbbb";

struct WrapScript {
  const char* name;
  std::string keys;
  Picture want;
};

const std::vector<WrapScript> wrapScripts = {
    {"CarriesTheLastWordDownWithTheCursor", line78 + "x", {a72 + " ", "bbbbbx| "}},
    {"InsertedCharacterKeepsTheCursorBehindIt", line78 + "<Ins><Left><Left><Left>x",
     Picture{a72 + " ", "bbx|bbb "}.Inserting()},
    {"BlankInColumn79MovesTheCursorToTheNextLine", line78 + " ", {line78 + " ", "| "}},
    {"OvertypingAFullLineLeavesTheLineBelowAlone",
     line78 + " <Up><Home>ab",
     {"ab|" + line78.substr(2) + " ", " "}},
    {"AWordLongerThanALineGoesOnInTheNextLine", Chars('a', 78) + "xy", {Chars('a', 78), "xy|"}},
    {"LastLineOverflowsBehindTheCursor", line78 + "<Home><Ins>z",
     Picture{"z|" + a72 + " ", "bbbbb "}.Inserting()},
    {"ABrokenParagraphEndGetsANewLastLine",
     line78 + "<Enter>end<Enter>below<Up><Up><End>x",
     {a72 + " ", "bbbbbx| ¶", "end¶", "below"}},
    {"AParagraphsLastLineTakesTheCarriedWordInFront",
     line78 + " end<Enter>below<Up><Up><End>x",
     {line78 + " ", "x| end¶", "below"}},
    {"OverstrikeBehindCarriedTextReplacesNothing",
     Repeat("word ", 15) + "ab next<Up><End>cd",
     {Repeat("word ", 15) + "ab ", "cd| next"}},
    {"EndThenTypingOnAFullLineStartsANewWord",
     "<Ins>" + Repeat("word ", 15) + "abc next<Up><End>def",
     Picture{Repeat("word ", 15) + "abc ", "def| next "}.Inserting()},
    {"DelPastAParagraphEndOnlyClearsItsMark", "aaa<Enter>bb cc<Up><Del>", {"aaa|", "bb cc"}},
    {"TheNextDelPullsTheFollowingLineUp", "aaa<Enter>bb cc<Up><Del><Del>", {"aaa| bb cc"}},
    {"DelOnAParagraphsLastCharacterKeepsItsEnd",
     "Sir,<Enter>Thank you.<Up><End><Left><Del>;<Backspace>",
     {"Sir|¶", "Thank you."}},
    {"BackspaceAtTheEndKeepsTheMark", "aaa<Enter>bb cc<Up><Backspace>", {"aa|¶", "bb cc"}},
    {"BackspacesAtTheEndNeverPullTheNextParagraph",
     "Dear Sir,<Enter>Thank you.<Up><End><Backspace><Backspace>",
     {"Dear Si|¶", "Thank you."}},
    {"EmptyLinesBelowTheCursorAreDropped",
     "ab<Enter><Enter><Enter><Up><Up><Up><End><Backspace>",
     {"a|¶"}},
    {"TheCursorsEmptyLastLineStays", "ab<Enter><Enter><Backspace>", {"ab¶", "¶", "|"}},
};

class WrapScripts : public testing::TestWithParam<WrapScript> {};

TEST_P(WrapScripts, LeaveTheRecordsMarksAndCursor) {
  const WrapScript& c = GetParam();
  Scenario scenario;
  scenario.Run(c.keys);
  EXPECT_EQ(Shown(scenario), c.want);
  EXPECT_EQ(scenario.console.cursorRow, scenario.state.windowRow + 3);
  EXPECT_EQ(scenario.console.cursorColumn, scenario.state.cursorColumn);
  EXPECT_EQ(scenario.console.bells, 0u);
  // Every record of the document is its length, then its text, at its offset.
  const std::string bytes = scenario.WorkFileBytes();
  const std::vector<std::string> lines = scenario.Lines();
  for (int line = 1; line <= scenario.state.lineCount; ++line)
    EXPECT_EQ(StoredRecord(bytes, line), lines[static_cast<std::size_t>(line - 1)]) << line;
}

INSTANTIATE_TEST_SUITE_P(Wrap, WrapScripts, testing::ValuesIn(wrapScripts),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WrapScenario, TheCarriedWordShowsOnTheNextRow) {
  Scenario scenario;
  scenario.Run(line78 + "x");
  ExpectScreen(scenario.console, EditorScreen({a72 + " ", "bbbbbx "}, 1, {.line = 2, .column = 7}));
  // Record 1 keeps the end of its longer text behind the new length; record 2 follows at 128.
  const std::string bytes = scenario.WorkFileBytes();
  EXPECT_EQ(bytes, std::string("\x49\x00", 2) + a72 + " " + "bbbbbx" + std::string(47, '\0') +
                       std::string("\x07\x00", 2) + "bbbbbx ");
}

TEST(WrapScenario, ACarriedCursorLeavingTheWindowScrollsItByOneLine) {
  Scenario scenario;
  scenario.Run(Repeat("<Enter>", 18) + line78 + "x");
  std::vector<std::string> lines(18);
  lines.push_back(a72 + " ");
  lines.push_back("bbbbbx ");
  EXPECT_EQ(scenario.Lines(), lines);
  EXPECT_EQ(scenario.state.topLine, 2);
  EXPECT_EQ(scenario.state.windowRow, 19);
  ExpectScreen(scenario.console, EditorScreen(lines, 2, {.line = 20, .column = 7}));
  EXPECT_EQ(scenario.console.cursorRow, 22);
  EXPECT_EQ(scenario.console.cursorColumn, 7);
}

TEST(WrapScenario, DelPullsTheNextLineUpOnScreen) {
  Scenario scenario;
  scenario.Run("aaa<Enter>bb cc<Up><Del><Del>");
  ExpectScreen(scenario.console, EditorScreen({"aaa bb cc"}, 1, {.line = 1, .column = 4}));
}

TEST(WrapScenario, InsertingAtTheStartCascadesThroughTheParagraph) {
  Scenario scenario;
  scenario.Run(Repeat("abcd ", 48) + "<Up><Up><Up><Home><Ins>zzzzzz ");
  // When the fourth z filled line 1 up to the blank in column 79, that blank stayed where it was:
  // no word below gains a second blank.
  const Picture want = Picture{"zzzzzz |" + Repeat("abcd ", 14), Repeat("abcd ", 15),
                               Repeat("abcd ", 15), Repeat("abcd ", 4)}
                           .Inserting();
  EXPECT_EQ(Shown(scenario), want);
  EXPECT_EQ(scenario.console.bells, 0u);
}

TEST(WrapScenario, InsertingIntoAFullLineWithoutABlankPushesItsLastLetterOn) {
  Scenario scenario;
  scenario.Run(Chars('a', 78) + "<Ins><Home>x");
  EXPECT_EQ(scenario.console.bells, 0u);
  EXPECT_EQ(scenario.Lines(), (std::vector<std::string>{"x" + Chars('a', 77), "a "}));
  EXPECT_EQ(scenario.state.cursorColumn, 2);
}

TEST(WrapScenario, AWrapAboveTheEmptyLastLineKeepsIt) {
  // Line 1 runs on into line 2, the document's last, which is empty when line 1 wraps again: Del
  // took out the blank that went down there from column 79. Quick Save writes the empty lines at
  // the end too.
  Scenario scenario;
  scenario.startFile = "out.txt";
  scenario.Run(line78 + " <Del><Up><End>x<F3>");
  EXPECT_EQ(scenario.Lines(), (std::vector<std::string>{line78 + " ", "x ", ""}));
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt"), line78 + " \r\nx \r\n\r\n");
}

TEST(WrapScenario, ACarriedTextLongerThanARecordWithTheLineBelowGoesThrough) {
  // Line 1 breaks at its blank in column 2 and carries 78 characters onto 60 in line 2, which
  // breaks again before it is ever stored: nothing is refused and no word is lost.
  Scenario scenario;
  scenario.Run("a " + Chars('b', 76) + " " + Chars('c', 60) + "<Up><Ins>x");
  EXPECT_EQ(scenario.console.bells, 0u);
  EXPECT_EQ(scenario.Lines(),
            (std::vector<std::string>{"a ", Chars('b', 58) + "x" + Chars('b', 18) + " ",
                                      Chars('c', 60) + " "}));
}

TEST(WrapScenario, KeysThatWouldMakeLine30001AreRefused) {
  std::string keys;
  for (int line = 1; line < maxLines; ++line)
    keys += "<Enter>";
  // Line 29998 then ends a paragraph before the paragraph end 29999, and line 30000 is the last.
  keys += line78;
  Scenario scenario;
  scenario.Run(keys + "x<Enter><Up><Up>" + line78 + "x");
  EXPECT_EQ(scenario.console.bells, 3u);
  EXPECT_EQ(scenario.state.lineCount, maxLines);
  EXPECT_EQ(scenario.state.cursorLine, maxLines - 2);
  EXPECT_EQ(scenario.state.cursorColumn, 79);
  // Only what was typed before each refusal is stored.
  std::string expected(static_cast<std::size_t>(maxLines - 3) * 128, '\0');
  expected += std::string("\x4E\x00", 2) + line78 + std::string(48, '\0');
  expected += std::string(128, '\0');
  expected += std::string("\x4E\x00", 2) + line78;
  EXPECT_EQ(scenario.WorkFileBytes(), expected);
  EXPECT_EQ(scenario.marks[maxLines - 1], 1);
  EXPECT_EQ(scenario.marks[maxLines], 0);
}

}  // namespace
