// The cursor and editing keys on documents laid out line by line.
#include "editor/editing_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "editor/key_fixture.hpp"

namespace {

std::string Letters(int count, char character) {
  return std::string(static_cast<std::size_t>(count), character);
}

// 78 letters and a blank: the longest line wrapping leaves.
const std::string full = Letters(78, 'a') + " ";

struct Position {
  int line, column, windowRow, topLine;
};

TEST(CursorKeys, MoveAsTheLinesUnderTheCursorAllow) {
  std::vector<std::string> tall(45, "line");
  const struct {
    const char* name;
    std::vector<std::string> lines;
    Position start;
    const char* keys;
    Position expected;
  } cases[] = {
      {"Right at column 79 of a full line goes to the next, last line",
       {full, "x"},
       {1, 79, 1, 1},
       "<Right>",
       {2, 1, 2, 1}},
      {"Right at column 79 of a full last line stays",
       {"x", full},
       {2, 79, 2, 1},
       "<Right>",
       {2, 79, 2, 1}},
      {"Right walks to just behind the text of the last line and stops",
       {"abc"},
       {1, 2, 1, 1},
       "<Right><Right><Right>",
       {1, 4, 1, 1}},
      {"Right just behind the text goes to the next line",
       {"abc", "de"},
       {1, 4, 1, 1},
       "<Right>",
       {2, 1, 2, 1}},
      {"Right far past the end goes to the next line",
       {"abc", "de"},
       {1, 40, 1, 1},
       "<Right>",
       {2, 1, 2, 1}},
      {"Right far past the end of the last line stays",
       {"abc"},
       {1, 40, 1, 1},
       "<Right>",
       {1, 40, 1, 1}},
      {"Left at column 1 of line 1 stays", {"abc"}, {1, 1, 1, 1}, "<Left>", {1, 1, 1, 1}},
      {"Left at column 1 goes behind the line above",
       {"a", "b", "c", "abcd", "e"},
       {5, 1, 5, 1},
       "<Left>",
       {4, 5, 4, 1}},
      {"Left at column 1 below a full line goes onto its last character",
       {full, "e"},
       {2, 1, 2, 1},
       "<Left>",
       {1, 79, 1, 1}},
      {"Left at column 1 below an empty line goes to column 1",
       {"", "e"},
       {2, 1, 2, 1},
       "<Left>",
       {1, 1, 1, 1}},
      {"Down clamps to a short line and keeps the clamped column",
       {Letters(60, 'a'), Letters(10, 'b'), Letters(70, 'c')},
       {1, 60, 1, 1},
       "<Down>",
       {2, 11, 2, 1}},
      {"Down onto a longer line keeps column 11",
       {Letters(60, 'a'), Letters(10, 'b'), Letters(70, 'c')},
       {1, 60, 1, 1},
       "<Down><Down>",
       {3, 11, 3, 1}},
      {"Up clamps the same way",
       {Letters(10, 'b'), Letters(60, 'a')},
       {2, 60, 2, 1},
       "<Up>",
       {1, 11, 1, 1}},
      {"Up onto a full line keeps column 79", {full, full}, {2, 79, 2, 1}, "<Up>", {1, 79, 1, 1}},
      {"Down on the last line stays", {"abc", "de"}, {2, 3, 2, 1}, "<Down>", {2, 3, 2, 1}},
      {"Up on line 1 stays", {"abc"}, {1, 3, 1, 1}, "<Up>", {1, 3, 1, 1}},
      {"Down on window row 19 scrolls by one line", tall, {19, 2, 19, 1}, "<Down>", {20, 2, 19, 2}},
      {"Up on window row 1 scrolls back", tall, {5, 2, 1, 5}, "<Up>", {4, 2, 1, 4}},
      {"Right past the end on window row 19 scrolls",
       tall,
       {19, 9, 19, 1},
       "<Right>",
       {20, 1, 19, 2}},
      {"Left at column 1 on window row 1 scrolls", tall, {5, 1, 1, 5}, "<Left>", {4, 5, 1, 4}},
      {"Home goes to column 1", {"abc"}, {1, 3, 1, 1}, "<Home>", {1, 1, 1, 1}},
      {"End goes behind the text", {"abc"}, {1, 1, 1, 1}, "<End>", {1, 4, 1, 1}},
      {"End comes back from past the end", {"abc"}, {1, 50, 1, 1}, "<End>", {1, 4, 1, 1}},
      {"End on a full line goes onto its last character",
       {full},
       {1, 1, 1, 1},
       "<End>",
       {1, 79, 1, 1}},
      {"Tab in column 74 goes to 79", {""}, {1, 74, 1, 1}, "<Tab>", {1, 79, 1, 1}},
      {"Tab in column 75 stays", {""}, {1, 75, 1, 1}, "<Tab>", {1, 75, 1, 1}},
      {"Tab steps five columns past the end", {"abc"}, {1, 1, 1, 1}, "<Tab><Tab>", {1, 11, 1, 1}},
      {"PgDn with 20 lines below the window pages",
       std::vector<std::string>(39, "x"),
       {3, 5, 3, 1},
       "<PgDn>",
       {22, 5, 3, 20}},
      {"PgDn with 19 lines below the window stays",
       std::vector<std::string>(38, "x"),
       {3, 5, 3, 1},
       "<PgDn>",
       {3, 5, 3, 1}},
      {"PgUp from top line 20 pages back", tall, {25, 7, 6, 20}, "<PgUp>", {6, 7, 6, 1}},
      {"PgUp from top line 19 stays", tall, {25, 7, 7, 19}, "<PgUp>", {25, 7, 7, 19}},
      {"PgUp from top line 2 stays", tall, {2, 7, 1, 2}, "<PgUp>", {2, 7, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDocument document(c.lines);
    document.Place(c.start.line, c.start.column, c.start.windowRow);
    ASSERT_EQ(document.state.topLine, c.start.topLine) << "case sets its window wrongly";
    const std::vector<std::string> before = document.Lines();
    EXPECT_TRUE(document.PressKeys(c.keys));
    EXPECT_EQ(document.state.cursorLine, c.expected.line);
    EXPECT_EQ(document.state.cursorColumn, c.expected.column);
    EXPECT_EQ(document.state.windowRow, c.expected.windowRow);
    EXPECT_EQ(document.state.topLine, c.expected.topLine);
    EXPECT_EQ(document.state.bottomLine, c.expected.topLine + 18);
    EXPECT_EQ(document.Lines(), before) << "a cursor key changed the text";
  }
}

TEST(EditingKeys, ChangeTheLinesTheirMarksAndTheCursor) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> hardEnds;
    int insertMode;
    int line, column;
    const char* keys;
    std::vector<std::string> expectedLines;
    std::vector<int> expectedHardEnds;
    int expectedLine, expectedColumn;
  } cases[] = {
      {"Backspace removes the character left of the cursor",
       {"abcd"},
       {1},
       0,
       1,
       3,
       "<Backspace>",
       {"acd"},
       {1},
       1,
       2},
      {"Backspace just behind the text removes the last character",
       {"abcd"},
       {1},
       0,
       1,
       5,
       "<Backspace>",
       {"abc"},
       {1},
       1,
       4},
      {"Backspace two columns past the end only moves the cursor",
       {"abcd"},
       {1},
       0,
       1,
       7,
       "<Backspace>",
       {"abcd"},
       {1},
       1,
       6},
      {"Backspace at column 1 does not join the line above",
       {"abc", "def", "ghi"},
       {1, 2, 3},
       0,
       2,
       1,
       "<Backspace>",
       {"abc", "def", "ghi"},
       {1, 2, 3},
       2,
       1},
      {"Backspace at column 1 reflows downwards only",
       {"one ", "two ", "three"},
       {3},
       0,
       2,
       1,
       "<Backspace>",
       {"one ", "two three"},
       {2},
       2,
       1},
      {"Del removes the character under the cursor",
       {"abcd"},
       {1},
       0,
       1,
       2,
       "<Del>",
       {"acd"},
       {1},
       1,
       2},
      {"Del past the end of a paragraph first only clears its mark",
       {"abc", "def"},
       {1, 2},
       0,
       1,
       4,
       "<Del>",
       {"abc", "def"},
       {2},
       1,
       4},
      {"a second Del there joins the next paragraph",
       {"abc", "def"},
       {1, 2},
       0,
       1,
       4,
       "<Del><Del>",
       {"abcdef"},
       {1},
       1,
       4},
      {"Enter at column 1 moves the whole line down",
       {"abc", "def"},
       {2},
       0,
       1,
       1,
       "<Enter>",
       {"", "abc", "def"},
       {1, 3},
       2,
       1},
      {"Enter behind the end adds an empty line after it",
       {"abc", "def"},
       {1, 2},
       0,
       1,
       4,
       "<Enter>",
       {"abc", "", "def"},
       {1, 2, 3},
       2,
       1},
      {"Enter past the end adds an empty line too",
       {"abc"},
       {},
       0,
       1,
       30,
       "<Enter>",
       {"abc", ""},
       {1},
       2,
       1},
      {"Enter on the last line",
       {"abc", "defg"},
       {1},
       0,
       2,
       3,
       "<Enter>",
       {"abc", "de", "fg"},
       {1, 2},
       3,
       1},
      {"Enter in a soft line: the tail still runs on",
       {"one two ", "three"},
       {2},
       0,
       1,
       5,
       "<Enter>",
       {"one ", "two ", "three"},
       {1, 3},
       2,
       1},
      {"Enter in a paragraph's last line: both parts end paragraphs",
       {"one two", "x"},
       {1, 2},
       0,
       1,
       5,
       "<Enter>",
       {"one ", "two", "x"},
       {1, 2, 3},
       2,
       1},
      {"Enter at column 1 of a full line wraps the moved line",
       {full},
       {1},
       0,
       1,
       1,
       "<Enter>",
       {"", full, " "},
       {1, 2},
       2,
       1},
      {"Insert into an empty line leaves a blank behind the letter",
       {""},
       {},
       1,
       1,
       1,
       "a",
       {"a "},
       {},
       1,
       2},
      {"Overstrike into an empty line gives the letter alone",
       {""},
       {},
       0,
       1,
       1,
       "a",
       {"a"},
       {},
       1,
       2},
      {"Overstrike x at column 5 of an empty line", {""}, {}, 0, 1, 5, "x", {"    x"}, {}, 1, 6},
      {"Insert x at column 5 of an empty line", {""}, {}, 1, 1, 5, "x", {"    x "}, {}, 1, 6},
      {"Overstrike replaces the character under the cursor",
       {"abcd"},
       {},
       0,
       1,
       2,
       "x",
       {"axcd"},
       {},
       1,
       3},
      {"Insert pushes the rest right", {"abcd"}, {}, 1, 1, 2, "x", {"axbcd"}, {}, 1, 3},
      {"Esc is typed as code 27", {"ab"}, {}, 1, 1, 2, "<Esc>", {"a\033b"}, {}, 1, 3},
      {"a control code is typed as itself", {"ab"}, {}, 0, 1, 2, "<Ctrl+G>", {"a\x07"}, {}, 1, 3},
      {"Alt+Q inserts code 0 and its scan code",
       {"ab"},
       {},
       1,
       1,
       2,
       "<Alt+Q>",
       {std::string("a\0\x10"
                    "b",
                    4)},
       {},
       1,
       3},
      {"Alt+Q overstrikes with code 0 alone",
       {"ab"},
       {},
       0,
       1,
       2,
       "<Alt+Q>",
       {std::string("a\0", 2)},
       {},
       1,
       3},
      {"a key with an unlisted scan code is typed too",
       {""},
       {},
       0,
       1,
       1,
       "<Ctrl+Left>",
       {std::string("\0", 1)},
       {},
       1,
       2},
      {"typing past the end of a 78-letter line adds nothing",
       {Letters(78, 'a')},
       {},
       0,
       1,
       79,
       "x",
       {Letters(78, 'a')},
       {},
       1,
       79},
      {"a blank typed into column 79 of a text ends it and moves the cursor down",
       {Letters(78, 'a')},
       {},
       0,
       1,
       79,
       " ",
       {full, " "},
       {},
       2,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDocument document(c.lines, c.hardEnds);
    document.state.insertMode = static_cast<std::int16_t>(c.insertMode);
    document.Place(c.line, c.column, c.line);
    EXPECT_TRUE(document.PressKeys(c.keys));
    EXPECT_EQ(document.Lines(), c.expectedLines);
    EXPECT_EQ(document.HardEnds(), c.expectedHardEnds);
    EXPECT_EQ(document.state.cursorLine, c.expectedLine);
    EXPECT_EQ(document.state.cursorColumn, c.expectedColumn);
    EXPECT_EQ(document.state.windowRow, c.expectedLine);
    EXPECT_EQ(document.state.insertMode, c.insertMode);
  }
}

TEST(EditingKeys, InsSwitchesTheModeBackAndForth) {
  KeyDocument document({""});
  EXPECT_TRUE(document.PressKeys("<Ins>"));
  EXPECT_EQ(document.state.insertMode, 1);
  EXPECT_TRUE(document.PressKeys("<Ins>"));
  EXPECT_EQ(document.state.insertMode, 0);
}

// Keys the document cannot take are refused before anything is written.
TEST(EditingKeys, RefuseKeysThatWouldBreakTheDocument) {
  const std::string blanklessTail = "a " + Letters(76, 'b');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> hardEnds;
    int lineCount;
    int insertMode;
    int line, column;
    const char* key;
  } cases[] = {
      {"Enter in a document of 30000 lines", {"abc"}, {}, maxLines, 0, 1, 2, "<Enter>"},
      {"insert into a 78-letter line would push a letter out",
       {Letters(78, 'a')},
       {},
       1,
       1,
       1,
       10,
       "x"},
      {"a carried word would insert a line into a document of 30000 lines",
       {Letters(70, 'a') + " " + Letters(7, 'b'), "end"},
       {2},
       maxLines,
       0,
       1,
       79,
       "c"},
      {"Enter whose wrapped tail would insert line 30001",
       {full, "x"},
       {1, 2},
       maxLines - 1,
       0,
       1,
       1,
       "<Enter>"},
      {"Enter would cut a 79-letter tail", {Letters(79, 'a')}, {1}, 1, 0, 1, 1, "<Enter>"},
      {"a carried word would make the next line longer than a record",
       {blanklessTail, Letters(50, 'c')},
       {},
       2,
       0,
       1,
       79,
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDocument document(c.lines, c.hardEnds);
    document.state.lineCount = static_cast<std::int16_t>(c.lineCount);
    document.state.insertMode = static_cast<std::int16_t>(c.insertMode);
    document.Place(c.line, c.column, c.line);
    const EditorState stateBefore = document.state;
    const std::string bytesBefore = document.files.Bytes(std::string(workFileName));
    const ParagraphMarks marksBefore = document.marks;
    EXPECT_FALSE(document.PressKeys(c.key));
    EXPECT_EQ(document.state, stateBefore);
    EXPECT_EQ(document.files.Bytes(std::string(workFileName)), bytesBefore);
    EXPECT_TRUE(document.marks == marksBefore);
  }
}

TEST(EditingKeys, TypingThatWouldCarryIntoLine30001IsRefused) {
  KeyDocument document({"x"});
  const std::string last = Letters(70, 'a') + " " + Letters(7, 'b');
  WriteRecord(document.workFile, maxLines, last);
  document.state.lineCount = maxLines;
  document.Place(maxLines, 79, 19);
  EXPECT_FALSE(document.PressKeys("c"));
  EXPECT_EQ(ReadRecord(document.workFile, maxLines), last);
  EXPECT_EQ(document.state.lineCount, maxLines);
  // Typing inside the line, short of the margin, still works.
  document.Place(maxLines, 1, 19);
  EXPECT_TRUE(document.PressKeys("c"));
  EXPECT_EQ(ReadRecord(document.workFile, maxLines), last.substr(1).insert(0, 1, 'c'));
}

// The words of a document, each once.
std::set<std::string> Words(const std::vector<std::string>& lines) {
  std::set<std::string> words;
  for (const std::string& line : lines) {
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
      words.insert(word);
  }
  return words;
}

bool Includes(const std::set<std::string>& words, const std::set<std::string>& part) {
  return std::includes(words.begin(), words.end(), part.begin(), part.end());
}

// A key whose writes stop at any point, as a disk that fills up stops them, or whose reads fail:
// the document holds every word it held before the key, or every word it holds after the key,
// no line is longer than 79 characters, no record after the last line holds text, and the cursor
// stands in a column between keys may hold.
TEST(EditingKeys, AWrapStoppedByAFailureLosesNoWordAndLeavesNoLongLine) {
  std::string words78;
  for (int word = 0; word < 15; ++word)
    words78 += "abcd ";
  words78 += "efg";
  const std::string blankAtTwo = "a " + Letters(76, 'b');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> hardEnds;
    int insertMode;
    int line, column;
    const char* key;
  } cases[] = {
      {"a cascade through full soft lines", {words78, words78, words78, "end"}, {4}, 1, 1, 1, "z"},
      {"insert into a line of 79 characters", {words78 + "h", "next"}, {2}, 1, 1, 5, "z"},
      {"a carried word in front of a paragraph end",
       {words78, "end", "more"},
       {2, 3},
       0,
       1,
       79,
       "z"},
      {"the last line overflowing", {"first", words78}, {}, 0, 2, 79, "z"},
      {"a receiving line longer than 79 characters until it breaks",
       {blankAtTwo, Letters(40, 'c') + " " + Letters(7, 'd')},
       {},
       0,
       1,
       79,
       "b"},
      {"Enter with a tail that wraps into the lines moved down",
       {words78 + "h", words78, "end"},
       {3},
       0,
       1,
       1,
       "<Enter>"},
      {"Enter in the middle of a word", {"abcdef ghi", "next"}, {2}, 0, 1, 4, "<Enter>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = [&] {
      auto document = std::make_unique<KeyDocument>(c.lines, c.hardEnds);
      document->state.insertMode = static_cast<std::int16_t>(c.insertMode);
      document->Place(c.line, c.column, c.line);
      return document;
    };
    const std::unique_ptr<KeyDocument> whole = start();
    const std::set<std::string> wordsBefore = Words(whole->Lines());
    ASSERT_TRUE(whole->PressKeys(c.key));
    const std::set<std::string> wordsAfter = Words(whole->Lines());
    for (const bool reads : {false, true}) {
      for (int done = 0;; ++done) {
        SCOPED_TRACE((reads ? "read " : "write ") + std::to_string(done + 1) + " fails");
        ASSERT_LT(done, 1000);
        const std::unique_ptr<KeyDocument> document = start();
        (reads ? document->files.readFailure : document->files.writeFailure) =
            InjectedFailure{.code = ErrorCode::DiskFull, .after = done};
        try {
          document->PressKeys(c.key);
          EXPECT_EQ(document->Lines(), whole->Lines());
          EXPECT_EQ(document->state, whole->state);
          break;
        } catch (const Error&) {
        }
        document->files.readFailure.reset();
        document->files.writeFailure.reset();
        const EditorState& state = document->state;
        EXPECT_GE(state.cursorColumn, 1);
        EXPECT_LE(state.cursorColumn, 79);
        EXPECT_LE(state.cursorLine, state.lineCount);
        const std::vector<std::string> lines = document->Lines();
        for (const std::string& line : lines)
          EXPECT_LE(line.size(), 79u) << line;
        for (int record = state.lineCount + 1; record <= state.lineCount + 3; ++record)
          EXPECT_EQ(ReadRecord(document->workFile, record), "") << "record " << record;
        const std::set<std::string> words = Words(lines);
        EXPECT_TRUE(Includes(words, wordsBefore) || Includes(words, wordsAfter))
            << testing::PrintToString(lines);
      }
    }
  }
}

}  // namespace
