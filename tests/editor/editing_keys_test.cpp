// The cursor and editing keys on documents laid out line by line.
#include "editor/editing_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "support/document.hpp"

namespace {

using namespace std::string_literals;

// `count` must not be negative: the cast would turn -1 into the largest size_t, and the string
// constructor would throw std::length_error.
std::string Letters(int count, char character) {
  // The parentheses matter: with braces the initializer-list constructor is preferred, which would
  // take the count as a character.
  return std::string(static_cast<std::size_t>(count), character);
}

// Must stay above `full`, which is built from it: constants at namespace scope in one file are
// initialized in the order they stand.
const std::string a78 = Letters(78, 'a');
// 78 letters and a blank: the longest line wrapping leaves.
const std::string full = a78 + " ";

// 45 lines of "line", line `line` drawn as `marked`.
Picture Tall(int line, std::string marked) {
  return Repeated(45, "line", line, std::move(marked));
}

TEST(CursorKeys, MoveAsTheLinesUnderTheCursorAllow) {
  // Three lengths show that a clamped column is not remembered. From column 60 Down lands in
  // column 11, just behind the ten letters b, and a second Down stays in column 11 although the 70
  // letters c would have room for column 60.
  const std::string a60 = Letters(60, 'a'), b10 = Letters(10, 'b'), c70 = Letters(70, 'c');
  const struct {
    const char* name;
    Picture start;
    const char* keys;
    // A whole picture again, so a key that moves the cursor rightly but alters the text or scrolls
    // the window by mistake fails too.
    Picture expected;
  } cases[] = {
      {"Right at column 79 of a full line goes to the next, last line",
       {a78 + "| ", "x"},
       "<Right>",
       {full, "|x"}},
      {"Right at column 79 of a full last line stays",
       {"x", a78 + "| "},
       "<Right>",
       {"x", a78 + "| "}},
      {"Right walks to just behind the text of the last line and stops",
       {"a|bc"},
       "<Right><Right><Right>",
       {"abc|"}},
      {"Right just behind the text goes to the next line",
       {"abc|", "de"},
       "<Right>",
       {"abc", "|de"}},
      {"Right far past the end goes to the next line",
       {CursorAt("abc", 40), "de"},
       "<Right>",
       {"abc", "|de"}},
      {"Right far past the end of the last line stays",
       {CursorAt("abc", 40)},
       "<Right>",
       {CursorAt("abc", 40)}},
      {"Left at column 1 of line 1 stays", {"|abc"}, "<Left>", {"|abc"}},
      {"Left at column 1 goes behind the line above",
       {"a", "b", "c", "abcd", "|e"},
       "<Left>",
       {"a", "b", "c", "abcd|", "e"}},
      {"Left at column 1 below a full line goes onto its last character",
       {full, "|e"},
       "<Left>",
       {a78 + "| ", "e"}},
      {"Left at column 1 below an empty line goes to column 1", {"", "|e"}, "<Left>", {"|", "e"}},
      {"Down clamps to a short line and keeps the clamped column",
       {CursorAt(a60, 60), b10, c70},
       "<Down>",
       {a60, b10 + "|", c70}},
      {"Down onto a longer line keeps column 11",
       {CursorAt(a60, 60), b10, c70},
       "<Down><Down>",
       {a60, b10, CursorAt(c70, 11)}},
      {"Up clamps the same way", {b10, CursorAt(a60, 60)}, "<Up>", {b10 + "|", a60}},
      {"Up onto a full line keeps column 79", {full, a78 + "| "}, "<Up>", {a78 + "| ", full}},
      {"Down on the last line stays", {"abc", "de|"}, "<Down>", {"abc", "de|"}},
      {"Up on line 1 stays", {"ab|c"}, "<Up>", {"ab|c"}},
      {"Down on window row 19 scrolls by one line", Tall(19, "l|ine"), "<Down>",
       Tall(20, "l|ine").Top(2)},
      {"Up on window row 1 scrolls back", Tall(5, "l|ine").Top(5), "<Up>", Tall(4, "l|ine").Top(4)},
      {"Right past the end on window row 19 scrolls", Tall(19, CursorAt("line", 9)), "<Right>",
       Tall(20, "|line").Top(2)},
      {"Left at column 1 on window row 1 scrolls", Tall(5, "|line").Top(5), "<Left>",
       Tall(4, "line|").Top(4)},
      {"Home goes to column 1", {"ab|c"}, "<Home>", {"|abc"}},
      {"End goes behind the text", {"|abc"}, "<End>", {"abc|"}},
      {"End comes back from past the end", {CursorAt("abc", 50)}, "<End>", {"abc|"}},
      {"End on a full line goes onto its last character", {"|" + full}, "<End>", {a78 + "| "}},
      {"Tab in column 74 goes to 79", {CursorAt("", 74)}, "<Tab>", {CursorAt("", 79)}},
      {"Tab in column 75 stays", {CursorAt("", 75)}, "<Tab>", {CursorAt("", 75)}},
      {"Tab steps five columns past the end", {"|abc"}, "<Tab><Tab>", {CursorAt("abc", 11)}},
      {"PgDn with 20 lines below the window pages", Repeated(39, "x", 3, "x···|"), "<PgDn>",
       Repeated(39, "x", 22, "x···|").Top(20)},
      {"PgDn with 19 lines below the window stays", Repeated(38, "x", 3, "x···|"), "<PgDn>",
       Repeated(38, "x", 3, "x···|")},
      {"PgUp from top line 20 pages back", Tall(25, "line··|").Top(20), "<PgUp>",
       Tall(6, "line··|")},
      {"PgUp from top line 19 stays", Tall(25, "line··|").Top(19), "<PgUp>",
       Tall(25, "line··|").Top(19)},
      {"PgUp from top line 2 stays", Tall(2, "line··|").Top(2), "<PgUp>",
       Tall(2, "line··|").Top(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each case, so no cursor, window or text is carried over from the case
    // before.
    Document document(c.start);
    EXPECT_TRUE(document.PressKeys(c.keys));
    EXPECT_EQ(document.Shown(), c.expected);
  }
}

// Words as the file-name field counts them: runs of digits and the letters A-Z and a-z, which a
// line end parts too.
TEST(CursorKeys, CtrlLeftAndCtrlRightMoveByWordsAcrossLineEnds) {
  Picture atTheEnd = Repeated(45, "", 45, "|").Top(27);
  atTheEnd.lines[0] = "top";
  const struct {
    const char* name;
    Picture start;
    const char* keys;
    Picture expected;
  } cases[] = {
      {"Ctrl+Right to the next word",
       {"The |quick brown fox."},
       "<Ctrl+Right>",
       {"The quick |brown fox."}},
      {"from inside a word", {"The qu|ick brown fox."}, "<Ctrl+Right>", {"The quick |brown fox."}},
      {"over punctuation", {"e|-mail, now"}, "<Ctrl+Right><Ctrl+Right>", {"e-mail, |now"}},
      {"from the last word of a line to the first of the next, across an empty line",
       {"one tw|o ", "¶", "  three"},
       "<Ctrl+Right>",
       {"one two ", "¶", "  |three"}},
      {"from past the end of a line",
       {CursorAt("one", 20), "two"},
       "<Ctrl+Right>",
       {"one", "|two"}},
      {"behind the document's last word, to its end",
       {"one |two."},
       "<Ctrl+Right><Ctrl+Right>",
       {"one two.|"}},
      {"Ctrl+Left to the start of the word before",
       {"The quick |brown"},
       "<Ctrl+Left>",
       {"The |quick brown"}},
      {"to the start of the word the cursor is in", {"The qui|ck"}, "<Ctrl+Left>", {"The |quick"}},
      {"from the first word of a line to the last of a line above, across an empty line",
       {"one two, ", "¶", "|three"},
       "<Ctrl+Left>",
       {"one |two, ", "¶", "three"}},
      {"from past the end of a line", {CursorAt("one two", 30)}, "<Ctrl+Left>", {"one |two"}},
      {"before the document's first word, to its start",
       {"  ..|one"},
       "<Ctrl+Left><Ctrl+Left>",
       {"|  ..one"}},
      {"a long way down, the window following", Repeated(45, "", 1, "|top"), "<Ctrl+Right>",
       atTheEnd},
      {"and back up", atTheEnd, "<Ctrl+Left>", Repeated(45, "", 1, "|top")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document document(c.start);
    // In the cases at either end of the document the second press finds no further word. It moves
    // to the very start or end and must still count as accepted.
    EXPECT_TRUE(document.PressKeys(c.keys));
    EXPECT_EQ(document.Shown(), c.expected);
  }
}

// A line without a paragraph mark runs on into the next, so a change to it may pull words up or
// push them down; a marked line stops this. Inserting x into column 10 of 78 letters makes 79:
// nine a, the x and 68 a fill the line again with 78, and the last a goes into a new line with a
// blank behind it.
TEST(EditingKeys, ChangeTheLinesTheirMarksAndTheCursor) {
  const struct {
    const char* name;
    Picture start;
    // Where the place of the cursor is the point, a letter follows the key, as in "<Backspace>x",
    // to show where typing goes on.
    const char* keys;
    // In the mode of the start: no editing key changes it.
    Picture expected;
  } cases[] = {
      {"Backspace removes the character left of the cursor", {"ab|cd¶"}, "<Backspace>", {"a|cd¶"}},
      {"Backspace just behind the text removes the last character",
       {"abcd|¶"},
       "<Backspace>",
       {"abc|¶"}},
      {"Backspace two columns past the end only moves the cursor",
       {"abcd··|¶"},
       "<Backspace>",
       {"abcd·|¶"}},
      {"Backspace at column 1 does not join the line above",
       {"abc¶", "|def¶", "ghi¶"},
       "<Backspace>",
       {"abc¶", "|def¶", "ghi¶"}},
      {"Backspace at column 1 reflows downwards only",
       {"one ", "|two ", "three¶"},
       "<Backspace>",
       {"one ", "|two three¶"}},
      {"Backspace that empties a paragraph's last line takes it out: the line above ends the "
       "paragraph, the cursor behind its text",
       {"aaa ", "b|¶", "next¶"},
       "<Backspace>",
       {"aaa |¶", "next¶"}},
      {"so does Del, and a line left with blanks only goes too",
       {"aaa", " |b¶", "next¶"},
       "<Del>",
       {"aaa|¶", "next¶"}},
      {"the document's last line below a soft one goes the same way",
       {"aaa ", "b|"},
       "<Backspace>",
       {"aaa |"}},
      {"behind a full line the cursor stays on its blank, and typing goes behind it",
       {full, "b|¶"},
       "<Backspace>x",
       {full, "x| ¶"}},
      {"an emptied paragraph of one line stays as an empty line",
       {"aaa¶", "b|¶", "next¶"},
       "<Backspace>",
       {"aaa¶", "|¶", "next¶"}},
      {"Backspace on a line of blanks only leaves it",
       {"aaa ", "  |¶", "next¶"},
       "<Backspace>",
       {"aaa ", " |¶", "next¶"}},
      {"Del removes the character under the cursor", {"a|bcd¶"}, "<Del>", {"a|cd¶"}},
      {"Del past the end of a paragraph first only clears its mark",
       {"abc|¶", "def¶"},
       "<Del>",
       {"abc|", "def¶"}},
      {"a second Del there joins the next paragraph, a blank between the words",
       {"abc|¶", "def¶"},
       "<Del><Del>",
       {"abc| def¶"}},
      {"Enter at column 1 moves the whole line down, reflowed with its paragraph",
       {"|abc", "def¶"},
       "<Enter>",
       {"¶", "|abc def¶"}},
      {"Enter behind the end adds an empty line after it",
       {"abc|¶", "def¶"},
       "<Enter>",
       {"abc¶", "|¶", "def¶"}},
      {"Enter past the end adds an empty line too",
       {CursorAt("abc", 30)},
       "<Enter>",
       {"abc¶", "|"}},
      {"Enter on the last line", {"abc¶", "de|fg"}, "<Enter>", {"abc¶", "de¶", "|fg"}},
      {"Enter in a soft line: the tail runs on and takes up the rest of its paragraph",
       {"one |two ", "three¶"},
       "<Enter>",
       {"one ¶", "|two three¶"}},
      {"Enter in a paragraph's last line: both parts end paragraphs",
       {"one |two¶", "x¶"},
       "<Enter>",
       {"one ¶", "|two¶", "x¶"}},
      {"Enter at column 1 of a full line moves it whole, its last blank too",
       {"|" + full + "¶"},
       "<Enter>",
       {"¶", "|" + full + "¶"}},
      {"Insert into an empty line leaves a blank behind the letter",
       Picture{"|"}.Inserting(),
       "a",
       {"a| "}},
      {"Overstrike into an empty line gives the letter alone", {"|"}, "a", {"a|"}},
      {"Overstrike x at column 5 of an empty line", {"····|"}, "x", {"    x|"}},
      {"Insert x at column 5 of an empty line", Picture{"····|"}.Inserting(), "x", {"    x| "}},
      {"Overstrike replaces the character under the cursor", {"a|bcd"}, "x", {"ax|cd"}},
      {"Insert pushes the rest right", Picture{"a|bcd"}.Inserting(), "x", {"ax|bcd"}},
      {"Esc is typed as code 27", Picture{"a|b"}.Inserting(), "<Esc>", {"a\033|b"}},
      {"a control code is typed as itself", {"a|b"}, "<Ctrl+G>", {"a\x07|"}},
      {"a letter typed behind a 78-letter word goes on in the next line",
       {a78 + "|"},
       "x",
       {a78, "x| "}},
      {"a letter inserted into a 78-letter word pushes its last letter into the next line",
       Picture{CursorAt(a78, 10)}.Inserting(),
       "x",
       {"aaaaaaaaax|" + a78.substr(10), "a "}},
      {"Enter at column 1 of a 79-letter line breaks its tail inside the word",
       {"|" + Letters(79, 'a') + "¶"},
       "<Enter>",
       {"¶", "|" + a78, "a ¶"}},
      {"a blank typed into column 79 of a text ends it and moves the cursor down",
       {a78 + "|"},
       " ",
       {full, "| "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document document(c.start);
    EXPECT_TRUE(document.PressKeys(c.keys));
    // A copy, since the table is const and the mode still has to be filled in.
    Picture expected = c.expected;
    // The expected pictures in the table are written without a mode. Without this line the cases
    // that start with Inserting() would differ from what is shown in the mode alone.
    expected.insert = c.start.insert;
    EXPECT_EQ(document.Shown(), expected);
  }
}

TEST(EditingKeys, InsSwitchesTheModeBackAndForth) {
  // A document made without a picture has one empty line, the cursor in column 1 and overstrike
  // mode, so the first Ins has to turn inserting on.
  Document document;
  EXPECT_TRUE(document.PressKeys("<Ins>"));
  EXPECT_EQ(document.Shown(), Picture{"|"}.Inserting());
  EXPECT_TRUE(document.PressKeys("<Ins>"));
  EXPECT_EQ(document.Shown(), Picture{"|"});
}

// Keys the document cannot take are refused before anything is written.
TEST(EditingKeys, RefuseKeysThatWouldBreakTheDocument) {
  // 70 + 1 + 7 = 78 characters. A c typed in column 79 makes the last word eight letters long and
  // leaves no column for a blank behind it, so the word has to go to the next line. With a
  // paragraph mark on the line that takes a new line.
  const std::string carried = Letters(70, 'a') + " " + Letters(7, 'b');
  const struct {
    const char* name;
    Picture start;
    // One key for each case, so the state saved before it is exactly what must be left after the
    // refusal.
    const char* key;
  } cases[] = {
      // A load drops NUL, takes out or ends the line at LF and FF, and ends the text at Ctrl+Z.
      {"NUL", {"a|b"}, "<Code 0>"},
      {"Ctrl+J", Picture{"a|b"}.Inserting(), "<Ctrl+J>"},
      {"Ctrl+L", {"a|b"}, "<Ctrl+L>"},
      {"Ctrl+Z", Picture{"ab|"}.Inserting(), "<Ctrl+Z>"},
      {"Enter in a document of 30000 lines", Picture{"a|bc"}.EmptyLinesTo(maxLines), "<Enter>"},
      {"a carried word would insert a line into a document of 30000 lines",
       Picture{CursorAt(carried, 79) + "¶", "end¶"}.EmptyLinesTo(maxLines), "c"},
      {"Enter whose wrapped tail would insert line 30001",
       Picture{"|" + Letters(72, 'a') + " " + Letters(6, 'b') + "¶", "x¶"}.EmptyLinesTo(maxLines -
                                                                                        1),
       "<Enter>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document document(c.start);
    const EditorState stateBefore = document.state;
    // Compared besides the state, because a write into a record need not change the cursor or the
    // line count.
    const std::string bytesBefore = document.Bytes();
    const ParagraphMarks marksBefore = document.marks;
    EXPECT_FALSE(document.PressKeys(c.key));
    EXPECT_EQ(document.state, stateBefore);
    EXPECT_EQ(document.Bytes(), bytesBefore);
    EXPECT_EQ(document.marks, marksBefore);
  }
}

// Here the overflowing line is the last one of the document, so there is no line below that could
// take the word.
TEST(EditingKeys, TypingThatWouldCarryIntoLine30001IsRefused) {
  Document document;
  document.Load({"x"});
  const std::string last = Letters(70, 'a') + " " + Letters(7, 'b');
  WriteRecord(document.workFile, maxLines, last);
  // Set by hand, as WriteRecord is not given the state and cannot count the new line.
  document.state.lineCount = maxLines;
  // The third argument is the top line: 30000 - 19 + 1 = 29982 puts the last line on the last
  // window row.
  document.Place(maxLines, 79, maxLines - windowRows + 1);
  EXPECT_FALSE(document.PressKeys("c"));
  EXPECT_EQ(ReadRecord(document.workFile, maxLines), last);
  EXPECT_EQ(document.state.lineCount, maxLines);
  // Typing inside the line, short of the margin, still works.
  document.Place(maxLines, 1, maxLines - windowRows + 1);
  EXPECT_TRUE(document.PressKeys("c"));
  // The new document overstrikes, so the c replaces the first a. The line keeps its 78 characters
  // and nothing has to wrap.
  EXPECT_EQ(ReadRecord(document.workFile, maxLines), last.substr(1).insert(0, 1, 'c'));
}

// The words of a document, each once.
std::set<std::string> Words(const std::vector<std::string>& lines) {
  // A set keeps no counts: a word that stands in two lines after a stopped wrap compares like one
  // that stands once.
  std::set<std::string> words;
  for (const std::string& line : lines) {
    // A stream for each line, so a word broken by a line end counts as two words. A line that is
    // empty or holds blanks alone adds none.
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
      words.insert(word);
  }
  return words;
}

// True when every word of `part` is in `words`; further words in `words` do not matter.
bool Includes(const std::set<std::string>& words, const std::set<std::string>& part) {
  // std::includes needs both ranges sorted, which std::set guarantees.
  return std::includes(words.begin(), words.end(), part.begin(), part.end());
}

// A key whose writes stop at any point, as a disk that fills up stops them, or whose reads fail:
// the document holds every word it held before the key, or every word it holds after the key,
// no line is longer than 79 characters, no record after the last line holds text, and the cursor
// stands in a column between keys may hold.
TEST(EditingKeys, AWrapStoppedByAFailureLosesNoWordAndLeavesNoLongLine) {
  // 15 times five characters and the three of "efg" make 78. The last word differs from the
  // others, so its loss shows in the set of words.
  std::string words78;
  for (int word = 0; word < 15; ++word)
    words78 += "abcd ";
  words78 += "efg";
  // The one place to break is the blank in column 2. A b typed in column 79 therefore carries a
  // word of 77 letters down in front of a line of 48 characters, far more than 79 until that line
  // is broken in turn.
  const std::string blankAtTwo = "a " + Letters(76, 'b');
  const struct {
    const char* name;
    Picture start;
    // A single key, since the words before and after are compared for one key and the failure is
    // counted in its own reads or writes.
    const char* key;
  } cases[] = {
      {"a cascade through full soft lines",
       Picture{"|" + words78, words78, words78, "end¶"}.Inserting(), "z"},
      {"insert into a line of 79 characters",
       Picture{CursorAt(words78 + "h", 5), "next¶"}.Inserting(), "z"},
      {"a carried word in front of a paragraph end", {CursorAt(words78, 79), "end¶", "more¶"}, "z"},
      {"the last line overflowing", {"first", CursorAt(words78, 79)}, "z"},
      {"a receiving line longer than 79 characters until it breaks",
       {CursorAt(blankAtTwo, 79), Letters(40, 'c') + " " + Letters(7, 'd')},
       "b"},
      {"Enter with a tail that wraps into the lines moved down",
       {"|" + words78 + "h", words78, "end¶"},
       "<Enter>"},
      {"Enter in the middle of a word", {"abc|def ghi", "next¶"}, "<Enter>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each attempt needs an untouched document, because a stopped key leaves the last one half
    // changed.
    const auto start = [&] { return std::make_unique<Document>(c.start); };
    // The run without a failure sets the measure: its words, lines and state are what the other
    // runs are compared with.
    const std::unique_ptr<Document> whole = start();
    // Has to be taken before the key is pressed, which changes the lines.
    const std::set<std::string> wordsBefore = Words(whole->Lines());
    ASSERT_TRUE(whole->PressKeys(c.key));
    const std::set<std::string> wordsAfter = Words(whole->Lines());
    for (const bool reads : {false, true}) {
      // `done` is the number of reads or writes that succeed before one fails. The loop has no end
      // condition: it is left by the break once `done` is as large as the number the key needs and
      // nothing fails any more.
      for (int done = 0;; ++done) {
        SCOPED_TRACE((reads ? "read " : "write ") + std::to_string(done + 1) + " fails");
        // Ends the test if the key fails however many operations are let through, which would
        // otherwise loop forever.
        ASSERT_LT(done, 1000);
        // Built before the failure is set, so laying out the start does not use up any of the
        // count.
        const std::unique_ptr<Document> document = start();
        (reads ? document->files.readFailure : document->files.writeFailure) =
            InjectedFailure{.code = ErrorCode::DiskFull, .after = done};
        // Only Error is caught. Any other exception leaves the test body and fails the test.
        try {
          document->PressKeys(c.key);
          // Reached when no operation failed, so the result must match the undisturbed run in
          // full.
          EXPECT_EQ(document->Lines(), whole->Lines());
          EXPECT_EQ(document->state, whole->state);
          break;
        } catch (const Error&) {
        }
        // Both are cleared before the checks, because Lines and ReadRecord read through the same
        // files and could run into the failure themselves.
        document->files.readFailure.reset();
        document->files.writeFailure.reset();
        const EditorState& state = document->state;
        EXPECT_GE(state.cursorColumn, 1);
        EXPECT_LE(state.cursorColumn, 79);
        // The line count and the cursor line may both change with a key, so a stop between the two
        // must not leave the cursor below the last line.
        EXPECT_LE(state.cursorLine, state.lineCount);
        const std::vector<std::string> lines = document->Lines();
        for (const std::string& line : lines)
          EXPECT_LE(line.size(), 79u) << line;
        // Looks at three records behind the last line, where text would show that a line was moved
        // but not counted.
        for (int record = state.lineCount + 1; record <= state.lineCount + 3; ++record)
          EXPECT_EQ(ReadRecord(document->workFile, record), "") << "record " << record;
        const std::set<std::string> words = Words(lines);
        // For Enter in "abc|def ghi" the words before include "abcdef", those after "abc" and
        // "def". Lines that hold "abcdef" and a second "def" pass, as nothing is lost; lines with
        // "abc" but neither "def" nor "abcdef" fail both comparisons.
        EXPECT_TRUE(Includes(words, wordsBefore) || Includes(words, wordsAfter))
            << testing::PrintToString(lines);
      }
    }
  }
}

}  // namespace
