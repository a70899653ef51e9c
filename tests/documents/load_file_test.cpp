// Loading text files: the input format record for record, the paragraph marks, and the limits.
#include "documents/load_file.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "documents/text_reader.hpp"
#include "editor/screen.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

// Keys for a whole load: F1 opens the menu with Load File already highlighted, Enter picks it, the
// name goes into the bar, and y answers the warning. The scenario must hold in.txt before these
// keys are run.
constexpr std::string_view loadScript = "<F1><Enter>in.txt<Enter>y";

struct Loaded {
  std::vector<std::string> lines;
  // Marks of lines 1 to lineCount + 1.
  std::vector<int> marks;
};

// Loads the bytes through the same keys a user would press, so the menu, the warning, the reader
// and the work file all take part. readLimit caps what one read gives, which decides where the
// reader sees its input broken.
Loaded LoadBytes(const std::string& bytes, std::size_t readLimit) {
  Scenario scenario;
  scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>(bytes);
  scenario.fake.files.textReadLimit = readLimit;
  scenario.Run(loadScript);
  Loaded loaded{.lines = scenario.Lines(), .marks = {}};
  // One mark past the last line is read on purpose: each expected list so ends in the 0 that shows
  // no mark was left beyond the document.
  for (int line = 1; line <= scenario.state.lineCount + 1; ++line)
    loaded.marks.push_back(scenario.marks[line]);
  // A refused or failed load leaves the document untitled, so this tells a load that never
  // finished from one that stored the wrong lines.
  EXPECT_EQ(scenario.state.fileName, "in.txt");
  return loaded;
}

std::vector<std::string> MenuBox() {
  return {"╔══════════════════════╗", "║       File Menu      ║", "╠══════════════════════╣",
          "║       Load File      ║", "║       Save File      ║", "║       New File       ║",
          "║         Exit         ║", "╚══════════════════════╝"};
}

// Each bar row fills the whole screen width: 1 + 33 + 11 + 34 + 1 = 80 glyphs here, and 1 + 78 + 1
// in the two rows below.
const std::string barTop = "╔" + Repeat("═", 33) + "Load a file" + Repeat("═", 34) + "╗";
const std::string barMiddle = "║" + Repeat(" ", 78) + "║";
const std::string barBottom = "╚" + Repeat("═", 78) + "╝";

}  // namespace

TEST(LoadTextFile, ReadsEachInputFormatCaseRecordForRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<int> marks;
  };
  // The order of the steps shows in the lengths. NULs go first, then the line is cut to 79, and
  // only then do the first TAB, LF, FF and CR go. A leading TAB with 99 letters is cut to the TAB
  // and 78 letters, leaving 78; a TAB after 79 letters falls to the cut, leaving 79. In the long
  // LF-only file the cut keeps 15 times "word" with its LF and one more "word", 79 characters;
  // without the first LF, 78 remain.
  const Case cases[] = {
      {"empty file", "", {""}, {1, 0}},
      {"only Ctrl-Z", "\x1A", {""}, {1, 0}},
      {"only empty lines", "\r\n\r\n\r\n", {""}, {1, 0}},
      {"no line end", "abc", {"abc"}, {1, 0}},
      {"CR LF at the end makes no empty line", "abc\r\n", {"abc"}, {1, 0}},
      {"trailing empty lines dropped", "abc\r\n\r\n", {"abc"}, {1, 0}},
      {"empty lines between stay", "a\r\n\r\nb\r\n", {"a", "", "b"}, {1, 1, 1, 0}},
      {"CR alone ends a line", "a\rb\r", {"a", "b"}, {1, 1, 0}},
      {"CR CR is an empty line", "a\r\rb", {"a", "", "b"}, {1, 1, 1, 0}},
      {"LF-only lines are one line, first LF out",
       "one\ntwo\nthree\n",
       {"onetwo\nthree\n"},
       {1, 0}},
      {"a CR after an ordinary LF is ordinary too", "a\n\rb\r\nc", {"ab", "c"}, {1, 1, 0}},
      {"a LF after the line end's LF starts the next line", "a\r\n\nb", {"a", "b"}, {1, 1, 0}},
      {"NUL dropped everywhere", std::string("a\0b\r\0\nc\0", 9), {"ab", "c"}, {1, 1, 0}},
      {"Ctrl-Z ends the data", "abc\r\ndef\x1Aghi\r\n", {"abc", "def"}, {1, 1, 0}},
      {"cut to 79", Xs(100), {Xs(79)}, {1, 0}},
      {"TAB in the first 79 leaves 78", "\t" + Xs(99), {Xs(78)}, {1, 0}},
      {"TAB past column 79 is cut first", Xs(79) + "\t", {Xs(79)}, {1, 0}},
      {"NULs do not count toward 79", std::string(10, '\0') + Xs(85), {Xs(79)}, {1, 0}},
      {"only the first TAB goes", "a\tb\tc", {"ab\tc"}, {1, 0}},
      {"first TAB, LF, FF and CR each go", "a\tb\nc\fd\n\fe", {"abcd\n\fe"}, {1, 0}},
      {"a long LF-only file is one line of its start",
       Repeat("word\n", 20000),
       {"word" + Repeat("word\n", 14) + "word"},
       {1, 0}},
  };
  for (const Case& c : cases) {
    // Reads of one byte part every CR from its LF, reads of three break the input at shifting
    // places, and the large limit leaves short cases in one piece. The result must not depend on
    // which it was.
    for (const std::size_t readLimit : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(readLimit));
      const Loaded loaded = LoadBytes(c.bytes, readLimit);
      EXPECT_EQ(loaded.lines, c.lines);
      EXPECT_EQ(loaded.marks, c.marks);
    }
  }
}

// The count that refuses a long file before anything changes tells empty lines without making
// them: every line of up to five of the characters that go, and a letter, either way.
TEST(IsEmptyDocumentLine, AgreesWithTheLineTheDocumentWouldHold) {
  constexpr std::string_view alphabet = "\t\n\f\ra";
  std::vector<std::string> lines{""};
  // The list grows while it is walked: each line shorter than five adds its five extensions at the
  // end. The index and the size read anew on each turn keep this valid where iterators would not
  // be.
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // A copy, since the push_back below may move the vector's elements and leave a reference
    // dangling.
    const std::string line = lines[at];
    SCOPED_TRACE(::testing::PrintToString(line));
    EXPECT_EQ(IsEmptyDocumentLine(line), DocumentLine(line).empty());
    // Lines of five characters are checked but not extended, which is what ends the loop.
    if (line.size() == 5) continue;
    for (const char character : alphabet)
      lines.push_back(line + character);
  }
  // 1 + 5 + 25 + 125 + 625 + 3125 lines, for lengths 0 to 5; a smaller number would mean the walk
  // stopped early.
  EXPECT_EQ(lines.size(), 3906u);
}

// A mark of 1 says the line ends its paragraph, 0 that the text runs on. What counts is whether
// the next line's first word would still have fitted after a blank.
TEST(LoadTextFile, MarksLinesWhileStreamingAsTheLayoutShows) {
  const std::string next = "fives and more";
  const std::string bytes = Xs(50) + "\r\n" + next + "\r\n" + Xs(73) + "\r\n" + next + "\r\n" +
                            Xs(72) + "\r\n" + next + "\r\n" + "nospace\r\n" + "  indented\r\n";
  const Loaded loaded = LoadBytes(bytes, 7);
  EXPECT_EQ(loaded.marks, (std::vector<int>{1, 0, 0, 0, 1, 1, 1, 1, 0}));
}

TEST(LoadTextFile, PutsTheCursorAtTheTopAndKeepsModeAndSpacing) {
  Scenario scenario;
  std::string bytes;
  for (int line = 1; line <= 60; ++line)
    bytes += "line " + std::to_string(line) + "\r\n";
  scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>(bytes);
  scenario.Run("<Ins><PgDn><PgDn><Right>" + std::string(loadScript));
  EXPECT_EQ(scenario.state, (EditorState{.fileName = "in.txt",
                                         .lineCount = 60,
                                         .cursorLine = 1,
                                         .cursorColumn = 1,
                                         .windowRow = 1,
                                         .topLine = 1,
                                         .bottomLine = 19,
                                         .insertMode = 1,
                                         .lineSpacing = 1}));
  EXPECT_EQ(scenario.Row(4).substr(0, 6), "line 1");
}

// The limit applies to the lines up to the last filled one: 30000 filled and 50 empty lines load,
// although the file has 30050.
TEST(LoadTextFile, TakesThirtyThousandLinesAndRefusesOneMoreWithNothingChanged) {
  for (const int lines : {30000, 30001}) {
    SCOPED_TRACE(lines);
    Scenario scenario;
    // Empty lines past the last filled one do not count.
    scenario.fake.files.contents["in.txt"] =
        std::make_shared<std::string>(Repeat("a\r\n", lines) + Repeat("\r\n", 50));
    scenario.Run("typed<F1><Enter>in.txt<Enter>y");
    if (lines == 30000) {
      EXPECT_EQ(scenario.state.lineCount, 30000);
      // The highest line number still has its mark, so the marks must reach at least this far.
      EXPECT_EQ(scenario.marks[30000], 1);
      continue;
    }
    EXPECT_NE(scenario.Row(8).find("Out of Memory!"), std::string::npos);
    EXPECT_EQ(scenario.state.fileName, "untitled.txt");
    // Column 6 is just after the five letters of "typed": the refusal came before the cursor, the
    // name or the work file was touched.
    EXPECT_EQ(scenario.state.cursorColumn, 6);
    EXPECT_EQ(StoredRecord(scenario.WorkFileBytes(), 1), "typed");
  }
}

TEST(LoadTextFile, AsksForTheNameInABarOverTheMenu) {
  Scenario scenario;
  scenario.Run("<F1><Enter>");
  std::vector<std::string> expected = EditorScreen({""}, 1, {});
  for (int line = 0; line < 8; ++line)
    Overlay(expected, 5 + line, 28, MenuBox()[static_cast<std::size_t>(line)]);
  // Overlay counts rows from 1 but the vector from 0, so these are screen rows 6 to 8. The bar is
  // as wide as the screen and replaces the menu's rows entirely.
  expected[5] = barTop;
  expected[6] = barMiddle;
  expected[7] = barBottom;
  ExpectScreen(scenario.console, expected);
  EXPECT_EQ(scenario.console.cursorRow, 7);
  EXPECT_EQ(scenario.console.cursorColumn, 2);
  EXPECT_TRUE(scenario.console.cursorVisible);
  // Two digits stand for each cell, so this covers all 80 columns of the input row.
  EXPECT_EQ(AttributeRow(scenario.console, 7), Repeat("23", 80));
}

TEST(LoadTextFile, EchoesTheNameInTheBarAndAsksAgainBelowItForTwoItems) {
  Scenario typing;
  typing.Run("<F1><Enter>in.txt");
  EXPECT_EQ(typing.Row(7), "║in.txt" + Repeat(" ", 72) + "║");

  // The comma makes two items where one name is asked for. Nothing is opened; the question is put
  // again below the bar, at the left edge of row 10.
  Scenario twoItems;
  twoItems.fake.files.contents["in.txt"] = std::make_shared<std::string>("text\r\n");
  twoItems.Run("<F1><Enter>in.txt,more<Enter>");
  EXPECT_EQ(twoItems.Row(9).substr(0, 15), "Redo from start");
  EXPECT_EQ(twoItems.console.cursorRow, 10);
  EXPECT_EQ(twoItems.console.cursorColumn, 1);

  Scenario again;
  again.fake.files.contents["in.txt"] = std::make_shared<std::string>("text\r\n");
  // The second answer also shows that blanks around a quoted name and the quotes themselves are
  // not part of it.
  again.Run("<F1><Enter>in.txt,more<Enter>  \"in.txt\"  <Enter>y");
  EXPECT_EQ(again.state.fileName, "in.txt");
  EXPECT_EQ(again.Lines(), std::vector<std::string>{"text"});
}

TEST(LoadTextFile, ShowsTheWarningOverTheBarAndChangesNothingUnlessYes) {
  const std::string editing = "abc<Enter>def<Left>";
  // The reference has the same edits but no load, so any difference below comes from the refused
  // load.
  Scenario before;
  before.fake.files.contents["in.txt"] = std::make_shared<std::string>("text\r\n");
  before.Run(editing);
  for (const char* answer : {"", "n", "<Esc>", "<Enter>"}) {
    SCOPED_TRACE(answer);
    Scenario scenario;
    scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>("text\r\n");
    scenario.Run(editing + "<F1><Enter>in.txt<Enter>" + answer);
    // With no answer given the warning is still up, so the screen is checked here rather than the
    // document.
    if (std::string_view(answer).empty()) {
      // The warning's rows 5 to 11 stand over the bar and the menu.
      std::vector<std::string> bar{barTop};
      Overlay(bar, 1, 28, "║       WARNING!       ║");
      EXPECT_EQ(scenario.Row(6), bar[0]);
      // Both bottom left corners are in column 28: the warning's seven rows end at row 11, the
      // menu's eight at row 12.
      EXPECT_EQ(SplitGlyphs(scenario.Row(11))[27], "╚");
      EXPECT_EQ(SplitGlyphs(scenario.Row(12))[27], "╚");
      continue;
    }
    EXPECT_EQ(scenario.state, before.state);
    EXPECT_EQ(scenario.WorkFileBytes(), before.WorkFileBytes());
    EXPECT_EQ(scenario.marks, before.marks);
    EXPECT_TRUE(scenario.workFile.unsavedChanges);
  }
  // A name of blanks alone drops the load without a warning or an error box, and the editor is
  // back as it was.
  Scenario emptyName;
  emptyName.Run(editing + "<F1><Enter>   <Enter>");
  EXPECT_EQ(emptyName.state, before.state);
  EXPECT_EQ(emptyName.WorkFileBytes(), before.WorkFileBytes());
  ExpectScreen(emptyName.console, EditorScreen({"abc", "def"}, 1, {.line = 2, .column = 3}));
}

TEST(LoadTextFile, ShowsTheLoadingNoticeBeforeOpeningTheFile) {
  Scenario scenario;
  scenario.Run("<F1><Enter>missing.txt<Enter>y");
  // The error box covers the notice's middle; its ends stand on either side.
  const std::vector<std::string> row6 = SplitGlyphs(scenario.Row(6));
  const std::vector<std::string> row7 = SplitGlyphs(scenario.Row(7));
  // The notice reaches from column 26 to 54 and the error box only from 28 to 51, so the notice's
  // edges remain visible. They could not be there if the missing file had been found out before
  // the notice was drawn.
  EXPECT_EQ(row6[25] + row6[26] + row6[52] + row6[53], "╔══╗");
  EXPECT_EQ(row7[25] + row7[26] + row7[52] + row7[53], "║  ║");
  EXPECT_EQ(row6[24] + row6[54], "══") << "the bar's border beyond the notice";
}

TEST(LoadTextFile, ShowsTheLoadedDocumentUnderItsName) {
  Scenario scenario;
  scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>("first\r\nsecond");
  scenario.Run(std::string(loadScript));
  std::vector<std::string> expected = EditorScreen({"first", "second"}, 1, {});
  // EditorScreen is not told the file name, so the title row is put in separately.
  expected[0] = Glyphs(TitleBar("in.txt"));
  ExpectScreen(scenario.console, expected);
  EXPECT_FALSE(scenario.workFile.unsavedChanges);
}

// What the file layer found of a save cut short is said at the end, with the names as typed,
// also when the load that found it failed afterwards.
TEST(LoadTextFile, ASaveCutShortIsToldAtTheEnd) {
  Scenario scenario;
  scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>("text\r\n");
  scenario.fake.files.cutShort = {{.file = "in.txt", .backup = "in.txt~"}};
  // The first read already fails. The Enter after the load script closes the error box, and the
  // hangup then ends the run and gives the farewell.
  scenario.fake.files.textReadFailure = InjectedFailure{.code = ErrorCode::DiskNotReady};
  scenario.Run(std::string(loadScript) + "<Enter><Hangup>");
  EXPECT_EQ(scenario.farewell,
            "A save of in.txt was cut short: its text from before it is in in.txt~");
  // Said at once on the notice line too, after the load, in the name as typed.
  Scenario loaded;
  loaded.fake.files.contents["in.txt"] = std::make_shared<std::string>("text\r\n");
  // The file layer gives host names in UTF-8. The notice line shows them as glyphs, while the
  // farewell has the typed form, where the two bytes C3 A9 are the single code 82.
  loaded.fake.files.cutShort = {
      {.file = "r\xc3\xa9sum\xc3\xa9.txt", .backup = "r\xc3\xa9sum\xc3\xa9.txt~"}};
  loaded.Run(loadScript);
  EXPECT_NE(loaded.Row(25).find("A save was cut short: the text from before it is in résumé.txt~"),
            std::string::npos)
      << loaded.Row(25);
  // A second Run goes on with the same scenario, so the notice could be read from the screen
  // before the end.
  loaded.Run("<Hangup>");
  EXPECT_EQ(loaded.farewell,
            "A save of r\x82sum\x82.txt was cut short: its text from before it is in "
            "r\x82sum\x82.txt~");
}
