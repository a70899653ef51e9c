// Word wrap, reflow and trimming on stored lines, and the check that refuses a wrap that would not
// keep the document whole.
#include "editor/word_wrap.hpp"
#include "console/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/document.hpp"
#include "support/fake_platform.hpp"
#include "support/raised.hpp"

namespace {

std::string Chars(char character, int count) {
  return std::string(static_cast<std::size_t>(count), character);
}

// A 78-character line whose last blank is in column 73.
const std::string a72 = Chars('a', 72);
const std::string line78 = a72 + " bbbbb";

struct WrapCase {
  const char* name;
  // The document as the key left it, the cursor's line already stored.
  Picture start;
  Picture want;
};

const std::vector<WrapCase> wrapCases = {
    {"TypedAtTheEndOvertyping", {line78 + "x|", "next"}, {a72 + " ", "bbbbbx| next"}},
    {"TypedAtTheEndInserting", {line78 + "x| ", "next"}, {a72 + " ", "bbbbbx| next"}},
    {"InsertedAtColumn76", {a72 + " bbb|xbb", "next"}, {a72 + " ", "bbb|xbb next"}},
    {"BlankTypedIntoColumn79", {line78 + " |", "next"}, {line78 + " ", "| next"}},
    {"OvertypedInAFullLineEndingInABlank",
     {CursorAt(line78 + " ", 11), "next"},
     {CursorAt(line78 + " ", 11), "next"}},
    {"TrailingBlankPushedIntoColumn79StaysAlone",
     {"aaaa|" + Chars('a', 68) + " bbbbb ", "next¶"},
     {"aaaa|" + Chars('a', 68) + " bbbbb ", "next¶"}},
    {"BlanksPastTheBreakAreDropped",
     {"aaaa|" + Chars('a', 68) + " bbbbb   ", "next¶"},
     {"aaaa|" + Chars('a', 68) + " bbbbb ", "next¶"}},
    {"NoBlankAtAll", {CursorAt(Chars('a', 79), 40)}, {CursorAt(Chars('a', 78), 40), "a "}},
    {"OnlyBlankInColumnOne",
     {" " + Chars('a', 78) + "|", "next¶"},
     {" " + Chars('a', 77), "a| next¶"}},
    {"LastLineOverflowsBehindTheCursor",
     {Chars('a', 9) + "x|" + Chars('a', 63) + " bbbbb¶"},
     {Chars('a', 9) + "x|" + Chars('a', 63) + " ", "bbbbb ¶"}},
    {"ReceivingParagraphEndTakesTheTextInFront",
     {line78 + "x|", "end¶", "below"},
     {a72 + " ", "bbbbbx| end¶", "below"}},
    {"BrokenParagraphEndGetsANewLastLine",
     {line78 + "x|¶", "next¶"},
     {a72 + " ", "bbbbbx| ¶", "next¶"}},
    {"EmptyLineBetweenParagraphsStaysEmpty",
     {line78 + "x|", "¶", "next"},
     {a72 + " ", "bbbbbx| ", "¶", "next"}},
    {"EmptyLastLineStaysEmpty", {line78 + "x|", ""}, {a72 + " ", "bbbbbx| ", ""}},
    {"CascadesIntoASoftLine",
     {line78 + "x|", Chars('c', 70) + " ddddddd", "tail¶"},
     {a72 + " ", "bbbbbx| " + Chars('c', 70) + " ", "ddddddd tail¶"}},
    {"CarriedInFrontOfALeadingBlankAddsNoSecond",
     {line78 + "x|", " next¶"},
     {a72 + " ", "bbbbbx| next¶"}},
    {"CascadeStopsBelow79",
     {line78 + "x|", Chars('c', 70) + " ddddddd", "tail"},
     {a72 + " ", "bbbbbx| " + Chars('c', 70) + " ", "ddddddd tail"}},
    {"TailOfEnterStaysAtColumnOne",
     {"head¶", "|" + line78 + "z"},
     {"head¶", "|" + a72 + " ", "bbbbbz "}},
    {"StaleMarkPastTheEndMakesNoGap",
     {line78 + "x|", endOfDocument, "¶"},
     {a72 + " ", "bbbbbx| ¶"}},
};

class WrapForwardTable : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapForwardTable, BreaksCarriesAndMovesTheCursor) {
  const WrapCase& c = GetParam();
  Document doc(c.start);
  WrapForward(doc.state, doc.workFile, doc.marks);
  EXPECT_EQ(doc.Shown(), c.want);
}

INSTANTIATE_TEST_SUITE_P(WrapForward, WrapForwardTable, testing::ValuesIn(wrapCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WrapForward, AShortLineIsLeftAlone) {
  Document doc;
  doc.Load({Chars('a', 78), "next"}, {0, 1});
  doc.Place(1, 79);
  const std::string bytes = doc.Bytes();
  WrapForward(doc.state, doc.workFile, doc.marks);
  EXPECT_EQ(doc.Bytes(), bytes);
  EXPECT_EQ(doc.state.cursorColumn, 79);
}

TEST(WrapForward, OvertypedKeysInAFullLineEndingInABlankLeaveTheNextLineAlone) {
  Document doc;
  doc.Load({line78 + " ", "next"}, {0, 0});
  for (int key = 1; key <= 3; ++key) {
    doc.Place(1, 11);
    WrapForward(doc.state, doc.workFile, doc.marks);
  }
  EXPECT_EQ(doc.Lines(), (std::vector<std::string>{line78 + " ", "next"}));
}

// A word longer than a line is broken behind column 78 and goes on in the next line, every letter
// kept; a reflow that later brings its rest back up puts no blank inside it.
TEST(WrapForward, AWordLongerThanALineKeepsEveryLetterAndComesBackWhole) {
  std::string word;
  for (int at = 0; at < 100; ++at)
    word.push_back(static_cast<char>('a' + at % 26));
  Document doc;
  ASSERT_TRUE(doc.PressKeys("See " + word + " for more."));
  EXPECT_EQ(doc.Lines(),
            (std::vector<std::string>{"See ", word.substr(0, 78), word.substr(78) + " for more."}));
  EXPECT_EQ(doc.Marks(3), (std::vector<int>{0, insideAWord, 0}));
  EXPECT_EQ(doc.state.cursorLine, 3);
  EXPECT_EQ(doc.state.cursorColumn, 33);

  // Thirty letters out of the first piece: the rest of the word, and the next word, come up.
  doc.Place(2, 1);
  for (int key = 0; key < 30; ++key)
    ASSERT_TRUE(doc.PressKeys("<Del>"));
  EXPECT_EQ(doc.Lines(), (std::vector<std::string>{"See ", word.substr(30) + " for ", "more."}));
  EXPECT_EQ(doc.Marks(3), (std::vector<int>{0, 0, 0}));
}

TEST(WrapForward, WritesEachRecordAsLengthThenText) {
  Document doc;
  doc.Load({line78 + "x", "next"}, {0, 0});
  doc.Place(1, 80);
  WrapForward(doc.state, doc.workFile, doc.marks);
  const std::string bytes = doc.Bytes();
  ASSERT_EQ(bytes.size(), 128u + 2 + 11);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x49\x00", 2));
  EXPECT_EQ(bytes.substr(2, 73), a72 + " ");
  // The tail of the old, longer text stays in the unused part of the record.
  EXPECT_EQ(bytes.substr(75, 6), "bbbbbx");
  EXPECT_EQ(bytes.substr(128), std::string("\x0B\x00", 2) + "bbbbbx next");
}

struct ReflowCase {
  const char* name;
  Picture start;
  // The cursor stays where it was.
  Picture want;
};

const std::vector<ReflowCase> reflowCases = {
    {"LastLineKeepsItsMark",
     {"one", CursorAt("two", 10) + "¶"},
     {"one", CursorAt("two", 10) + "¶"}},
    {"PullsWordsThenJoinsTheLastOne",
     {"|aaa ", "bb cc dd¶", "next¶"},
     {"|aaa bb cc dd¶", "next¶", ""}},
    {"PullsOnlyWhatFitsIn78",
     {"|" + Chars('a', 70) + " ", "bbbbbb cc dd¶"},
     {"|" + Chars('a', 70) + " bbbbbb ", "cc dd¶"}},
    {"AWordFillingColumn79IsNotPulled",
     {"|" + Chars('a', 70) + " ", "bbbbbbb cc¶"},
     {"|" + Chars('a', 70) + " ", "bbbbbbb cc¶"}},
    {"LeadingBlankLineIsJoinedWhole", {"|aaa ", "  bb cc¶", "next"}, {"|aaa   bb cc¶", "next", ""}},
    {"LeadingBlankLineTooLongStays",
     {"|" + Chars('a', 70), " bb cc dd¶"},
     {"|" + Chars('a', 70), " bb cc dd¶"}},
    {"EmptiedParagraphEndIsTakenOut", {"|aaa ", "bb ¶", "next¶"}, {"|aaa bb ¶", "next¶", ""}},
    {"EmptiedSoftLineIsTakenOutAndTheNextPulled",
     {"|aaa ", "bb ", "cc dd¶", "next¶"},
     {"|aaa bb cc dd¶", "next¶", "", ""}},
    {"EmptiedLineBeforeAFullOneIsTakenOut",
     {"|" + Chars('a', 70) + " ", "bb ", Chars('c', 60) + " dd¶"},
     {"|" + Chars('a', 70) + " bb ", Chars('c', 60) + " dd¶", ""}},
    {"PulledWordGetsABlankAfterALineWithoutOne", {"|aaa", "bb cc¶"}, {"|aaa bb cc¶", ""}},
    {"JoinedLineGetsABlankAfterALineWithoutOne",
     {"|" + Chars('a', 70), "bbbbbbb¶"},
     {"|" + Chars('a', 70) + " bbbbbbb¶", ""}},
    {"TheBlankBetweenCountsInTheRoom",
     {"|" + Chars('a', 70), "bbbbbbbb¶", "next"},
     {"|" + Chars('a', 70), "bbbbbbbb¶", "next"}},
    {"AWordPulledBehindABlankNeedsNoSecond",
     {"|" + Chars('a', 70) + " ", "bbbbbbb¶"},
     {"|" + Chars('a', 70) + " bbbbbbb¶", ""}},
    {"StopsAtTheParagraphEnd", {"|aaa ¶", "bb¶", "cc dd¶"}, {"|aaa ¶", "bb¶", "cc dd¶"}},
    {"CursorPastAParagraphEndClearsTheMarkOnly", {"aaa·|¶", "bb cc¶"}, {"aaa·|", "bb cc¶"}},
    {"CursorJustBehindTheTextClearsTheMark", {"aaa|¶", "bb cc¶"}, {"aaa|", "bb cc¶"}},
    {"CursorOnTheLastCharacterKeepsTheMark", {"aa|a¶", "bb cc¶"}, {"aa|a¶", "bb cc¶"}},
    {"ALastLinePulledUpBehindTheCursorKeepsItsMark",
     {"aaa····|", "bb¶", "next¶"},
     {"aaa bb·|¶", "next¶", ""}},
    {"JoinMovesTheLinesAndMarksBelowUp",
     {"|aaa ", "bb", "cc¶", "dd"},
     {"|aaa bb", "cc¶", "dd", ""}},
    {"APullLeavingOnlyBlanksTakesTheLineOut",
     {"|aaa ", "bb  ¶", "next¶"},
     {"|aaa bb ¶", "next¶", ""}},
    {"AJoinThatBringsTheParagraphEndUpEndsTheReflow",
     {"|aaa ", "end.¶", "", "next¶"},
     {"|aaa end.¶", "", "next¶", ""}},
    {"BehindASoftLineAnEmptyLineIsTakenOutAndTheNextParagraphPulled",
     {"aaa|", "¶", "bb cc¶"},
     {"aaa| bb cc¶", "", ""}},
    {"OnlyOneEmptyLineIsTakenOutAtATime", {"aaa|", "¶", "¶", "bb¶"}, {"aaa|", "¶", "bb¶", ""}},
};

class ReflowUpTable : public testing::TestWithParam<ReflowCase> {};

TEST_P(ReflowUpTable, PullsWordsUpWithinTheParagraph) {
  const ReflowCase& c = GetParam();
  Document doc(c.start);
  const EditorState before = doc.state;
  // As Del calls it: behind the text, it removed nothing there.
  const bool behindTheText =
      Length(ReadRecord(doc.workFile, doc.state.cursorLine)) < doc.state.cursorColumn;
  ReflowUp(doc.state, doc.workFile, doc.marks,
           behindTheText ? DeletionKey::DeleteBehindTheText : DeletionKey::Delete);
  EXPECT_EQ(doc.state, before);
  EXPECT_EQ(doc.Shown(), c.want);
}

INSTANTIATE_TEST_SUITE_P(ReflowUp, ReflowUpTable, testing::ValuesIn(reflowCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ReflowUp, AfterAClearedMarkTheNextCallPullsTheFollowingLineUp) {
  Document doc;
  doc.Load({"aaa", "bb cc", "dd"}, {1, 1, 1});
  doc.Place(1, 4);
  // A Del of the line's last character keeps its end, one behind the text clears it.
  ReflowUp(doc.state, doc.workFile, doc.marks, DeletionKey::Delete);
  EXPECT_EQ(doc.Marks(1), std::vector<int>{1});
  ReflowUp(doc.state, doc.workFile, doc.marks, DeletionKey::DeleteBehindTheText);
  EXPECT_EQ(doc.Lines(), (std::vector<std::string>{"aaa", "bb cc", "dd"}));
  ReflowUp(doc.state, doc.workFile, doc.marks, DeletionKey::DeleteBehindTheText);
  EXPECT_EQ(doc.Lines(), (std::vector<std::string>{"aaa bb cc", "dd", ""}));
  EXPECT_EQ(doc.Marks(3), (std::vector<int>{1, 1, 0}));
  TrimTrailingEmpty(doc.state, doc.workFile);
  EXPECT_EQ(doc.state.lineCount, 2);
}

struct TrimCase {
  const char* name;
  Picture start;
  Picture want;
};

class TrimTable : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTable, DropsEmptyLinesBelowTheCursorOnly) {
  const TrimCase& c = GetParam();
  Document doc(c.start);
  const std::string bytes = doc.Bytes();
  const ParagraphMarks marks = doc.marks;
  TrimTrailingEmpty(doc.state, doc.workFile);
  EXPECT_EQ(doc.Shown(), c.want);
  EXPECT_EQ(doc.Bytes(), bytes);
  EXPECT_EQ(doc.marks, marks);
}

INSTANTIATE_TEST_SUITE_P(
    TrimTrailingEmpty, TrimTable,
    testing::Values(TrimCase{"CursorOnTheEmptyLastLine", {"a", "|"}, {"a", "|"}},
                    TrimCase{"CursorAboveSeveral", {"|a", "", "", ""}, {"|a"}},
                    TrimCase{"StopsAtTheCursorsLine", {"a", "|", "", ""}, {"a", "|"}},
                    TrimCase{"KeepsAnEmptyLineAboveText", {"|", "b"}, {"|", "b"}},
                    TrimCase{"KeepsTheOnlyLine", {"|"}, {"|"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The refusals: the key is checked against the document as it stands, nothing written.
class WrapFitsTest : public testing::Test {
 protected:
  bool Fits(int line, int column, const std::string& text) {
    doc.Place(line, column);
    return PlanWrap(doc.state, doc.workFile, doc.marks, {.text = text}).fits;
  }
  Document doc;
};

// A line without a blank to break at is broken inside its word, never cut, so no such key is
// refused: typed behind or into a full word, Enter's tail, or further down the cascade.
TEST(WrapFits, ALineWithoutABlankIsBrokenNotRefused) {
  Document doc;
  const std::string letters = Chars('a', 78);
  doc.Load({letters, "next"}, {0, 1});
  const auto fits = [&](int column, const std::string& text) {
    doc.Place(1, column);
    return PlanWrap(doc.state, doc.workFile, doc.marks, {.text = text}).fits;
  };
  EXPECT_TRUE(fits(80, letters + "x"));
  EXPECT_TRUE(fits(80, letters + "x "));
  EXPECT_TRUE(fits(11, "aaaaaaaaax" + Chars('a', 69)));

  const EditorState split{.lineCount = 3, .cursorLine = 2, .windowRow = 2};
  EXPECT_TRUE(
      PlanWrap(split, doc.workFile, doc.marks, {.text = Chars('a', 79), .linesMovedDown = 1}).fits);

  // A lone carried blank in front of 78 letters leaves a line whose only blank is column 1.
  doc.Load({line78, Chars('c', 78)}, {0, 0});
  EXPECT_TRUE(fits(80, line78 + " "));
}

TEST_F(WrapFitsTest, AReceivingLineMayPass126CharactersOnTheWay) {
  // 78 carried characters in front of a 60-character line: the line breaks again before it is
  // ever written, so the key is not refused.
  const std::string line = "x " + Chars('y', 76);
  doc.Load({line, Chars('z', 60), "w"}, {0, 0, 1});
  ASSERT_TRUE(Fits(1, 80, line + "q"));
  WriteRecord(doc.workFile, 1, line + "q");
  WrapForward(doc.state, doc.workFile, doc.marks);
  EXPECT_EQ(doc.Lines(),
            (std::vector<std::string>{"x ", Chars('y', 76) + "q ", Chars('z', 60) + " w"}));
}

TEST(WrapForward, TheTailOfEnterWrapsWithTheMarkOfTheLineItWasSplitFrom) {
  // Enter at column 1 of a full line: a paragraph's last line keeps its carried text in the
  // paragraph; a soft one carries it into the line below.
  const std::string line = "x " + Chars('y', 77);
  Document ended({"|" + line + "¶", "next¶"});
  ASSERT_TRUE(ended.Press(CharacterKey(keyEnter)));
  EXPECT_EQ(ended.Shown(), (Picture{"¶", "|x ", Chars('y', 77) + " ¶", "next¶"}));
  Document soft({"|" + line, "next¶"});
  ASSERT_TRUE(soft.Press(CharacterKey(keyEnter)));
  EXPECT_EQ(soft.Shown(), (Picture{"¶", "|x ", Chars('y', 77) + " ", "next ¶"}));
}

class AtTheLineLimit : public WrapFitsTest {
 protected:
  void SetUp() override {
    // Lines before the last few are never read by the wrap.
    doc.Load({""});
    WriteRecord(doc.workFile, maxLines - 3, "");
  }
};

TEST_F(AtTheLineLimit, NoLineMayBeAddedPast30000) {
  doc.Load({"x", "x", line78}, {1, 1, 0}, maxLines - 2);
  EXPECT_FALSE(Fits(maxLines, 80, line78 + "x"));
  EXPECT_TRUE(Fits(maxLines, 79, a72 + " bbbby"));
  // A word carried out of a paragraph's last line, or in front of an empty line, needs a line of
  // its own.
  doc.Load({line78, "end", "x"}, {1, 1, 1}, maxLines - 2);
  EXPECT_FALSE(Fits(maxLines - 2, 80, line78 + "x"));
  doc.Load({line78, "", "x"}, {0, 1, 1}, maxLines - 2);
  EXPECT_FALSE(Fits(maxLines - 2, 80, line78 + "x"));
  doc.Load({line78, "end", "x"}, {0, 1, 1}, maxLines - 2);
  EXPECT_TRUE(Fits(maxLines - 2, 80, line78 + "x"));
  WriteRecord(doc.workFile, maxLines, "");
  doc.Load({line78, "end"}, {0, 1}, maxLines - 2);
  EXPECT_TRUE(Fits(maxLines - 2, 80, line78 + "x"));
}

TEST_F(AtTheLineLimit, AJoinInTheLastLinesReadsNoMarkPastTheArray) {
  doc.Load({"aaa ", "bb", "cc"}, {0, 0, 1}, maxLines - 2);
  doc.Place(maxLines - 2, 1);
  ReflowUp(doc.state, doc.workFile, doc.marks, DeletionKey::Delete);
  EXPECT_EQ(doc.Lines(maxLines - 2), (std::vector<std::string>{"aaa bb", "cc", ""}));
  EXPECT_EQ(doc.Marks(3, maxLines - 2), (std::vector<int>{0, 1, 0}));
  TrimTrailingEmpty(doc.state, doc.workFile);
  EXPECT_EQ(doc.state.lineCount, maxLines - 1);
}

TEST_F(AtTheLineLimit, AWrapRunWithoutItsCheckRaisesInsteadOfWritingPastTheMarks) {
  // The carried word needs a line of its own in front of the last one, which would move that
  // line's mark to an entry the array does not have.
  doc.Load({"x", line78 + "x", "end"}, {1, 1, 1}, maxLines - 2);
  doc.Place(maxLines - 1, 80);
  ExpectRaises(ErrorCode::SubscriptOutOfRange,
               [&] { WrapForward(doc.state, doc.workFile, doc.marks); });
  EXPECT_EQ(doc.marks.entries.size(), static_cast<std::size_t>(maxLines + 1));
  ExpectRaises(ErrorCode::SubscriptOutOfRange, [&] { doc.marks.Set(-1, 1); });
  ExpectRaises(ErrorCode::SubscriptOutOfRange, [&] { static_cast<void>(doc.marks[-1]); });
}

// The property behind a plan's fits: it is true exactly when the wrap, run for real, keeps every
// line within a record, the document within maxLines, the cursor in columns 1 to 79 at most one
// line lower, and loses no character that was in the document before the key.
class WrapFitsProperty : public testing::Test {
 protected:
  std::mt19937 random{20261223};
  // How often each outcome came up, so that a run that never reaches one shows.
  int allowed = 0;
  int refusedTooLong = 0;
  int refusedLost = 0;
  int refusedLineLimit = 0;

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  std::string RandomLine() {
    switch (Pick(0, 6)) {
      case 0:
        return {};
      case 1:
        return Chars('n', Pick(76, 79));  // nothing to break at
      case 2: {
        std::string line = Chars('m', Pick(76, 79));
        line.front() = ' ';  // a blank in column 1 only
        return line;
      }
      case 3: {
        // A blank in column 2 only: nearly the whole line is carried, and a carried text can itself
        // overflow the line inserted for it.
        std::string line = Chars('k', Pick(77, 79));
        line[1] = ' ';
        return line;
      }
      default: {
        const int length = Pick(1, 79);
        const int blankOdds = Pick(2, 12);
        std::string line;
        for (int at = 0; at < length; ++at)
          line.push_back(Pick(1, blankOdds) == 1 ? ' ' : static_cast<char>('a' + Pick(0, 25)));
        return line;
      }
    }
  }

  static int NonBlanks(const std::vector<std::string>& lines) {
    int count = 0;
    for (const std::string& line : lines)
      count += static_cast<int>(
          std::count_if(line.begin(), line.end(), [](char c) { return c != ' '; }));
    return count;
  }

  // One key on one document: returns a description of the disagreement, or empty.
  std::string Check(Document& doc, const std::string& base, int first,
                    const std::vector<std::string>& lines, const std::vector<int>& lineMarks) {
    // Nothing before line `first` is ever written, so only the end of the file is put back.
    std::string& bytes = *doc.files.contents.at(std::string(workFileName));
    bytes.resize(std::min(bytes.size(), base.size()));
    bytes.append(base, bytes.size());
    CreateParagraphMarks(doc.marks);
    doc.Load(lines, lineMarks, first);
    const int line = first + Pick(0, static_cast<int>(lines.size()) - 1);
    const int kind = Pick(0, 3);  // letter, blank, two-character key, Enter
    // Enter wraps only a long tail, so it is tried at column 1 half of the time.
    const int column = kind == 3 && Pick(0, 1) == 0 ? 1 : Pick(1, 79);
    const bool inserting = Pick(0, 1) == 1;
    doc.Place(line, 1);
    doc.state.cursorColumn = static_cast<std::int16_t>(column);

    const std::string before = ReadRecord(doc.workFile, line);
    EditorState planned = doc.state;
    PendingLine pending;
    if (kind == 3) {
      const std::string tail = column <= static_cast<int>(before.size())
                                   ? before.substr(static_cast<std::size_t>(column - 1))
                                   : std::string{};
      pending = {.text = tail, .linesMovedDown = 1};
      ++planned.lineCount;
      ++planned.cursorLine;
      ++planned.windowRow;
      planned.cursorColumn = 1;
    } else {
      const std::string key = kind == 0 ? "q" : kind == 1 ? " " : std::string("\0;", 2);
      std::string text = before;
      if (static_cast<int>(text.size()) < column)
        text.append(static_cast<std::size_t>(column) - text.size(), ' ');
      if (inserting)
        text.insert(static_cast<std::size_t>(column - 1), key);
      else
        text[static_cast<std::size_t>(column - 1)] = key[0];
      pending = {.text = text};
      ++planned.cursorColumn;
    }
    const std::vector<std::string> documentBefore = doc.Lines(first);
    const bool fits = PlanWrap(planned, doc.workFile, doc.marks, pending).fits;

    // The key and the wrap, run for real with room for marks past the limit.
    doc.marks.entries.resize(maxLines + 10, 0);
    if (kind == 3) {
      for (int moved = doc.state.lineCount; moved > line; --moved) {
        WriteRecord(doc.workFile, moved + 1, ReadRecord(doc.workFile, moved));
        doc.marks.Set(moved + 1, doc.marks[moved]);
      }
      doc.marks.Set(line + 1, doc.marks[line]);
      doc.marks.Set(line, 1);
      WriteRecord(doc.workFile, line,
                  before.substr(0, std::min(before.size(), static_cast<std::size_t>(column - 1))));
    }
    WriteRecord(doc.workFile, planned.cursorLine, pending.text);
    doc.state = planned;
    const std::vector<std::string> documentPending = doc.Lines(first);
    bool tooLong = false;
    try {
      WrapForward(doc.state, doc.workFile, doc.marks);
    } catch (const Error& error) {
      tooLong = error.code == ErrorCode::BadRecordLength;
      if (!tooLong) return "unexpected error";
    }
    const std::vector<std::string> after = doc.Lines(first);
    const int down = doc.state.cursorLine - planned.cursorLine;
    const bool lost = NonBlanks(after) < NonBlanks(documentPending) && after != documentBefore;
    const bool whole = !tooLong && doc.state.lineCount <= maxLines && down >= 0 && down <= 1 &&
                       doc.state.cursorColumn >= 1 && doc.state.cursorColumn <= 79 && !lost;
    allowed += whole ? 1 : 0;
    refusedTooLong += tooLong ? 1 : 0;
    refusedLost += lost ? 1 : 0;
    refusedLineLimit += doc.state.lineCount > maxLines ? 1 : 0;
    if (fits == whole) return {};

    std::ostringstream report;
    report << "the plan fits " << fits << " but the wrap " << (whole ? "kept" : "broke")
           << " the document (too long " << tooLong << ", lost " << lost << ", lines "
           << doc.state.lineCount << ", down " << down << ", column " << doc.state.cursorColumn
           << ")\nkey kind " << kind << (inserting ? " inserting" : " overtyping") << " at line "
           << line << " column " << column << "\n";
    for (std::size_t at = 0; at < lines.size(); ++at)
      report << "  " << lineMarks[at] << " |" << lines[at] << "|\n";
    return report.str();
  }

  void CheckMany(const std::string& base, int first, int documents, int keys) {
    Document doc;
    doc.SetBytes(base);
    for (int round = 0; round < documents; ++round) {
      const int count = Pick(1, 4);
      std::vector<std::string> lines;
      std::vector<int> lineMarks;
      for (int at = 0; at < count; ++at)
        lines.push_back(RandomLine());
      for (int at = 0; at < count + 2; ++at)
        lineMarks.push_back(Pick(0, 2) == 0 ? 1 : 0);
      for (int key = 0; key < keys; ++key) {
        const std::string problem = Check(doc, base, first, lines, lineMarks);
        ASSERT_EQ(problem, "") << "round " << round;
      }
    }
  }
};

TEST_F(WrapFitsProperty, AgreesWithTheWrapOnSmallDocuments) {
  CheckMany({}, 1, 400, 25);
  EXPECT_GT(allowed, 5000);
  // A receiving line is broken again before it is written, however long it grew.
  EXPECT_EQ(refusedTooLong, 0);
  // A line without a blank is broken inside its word: no key loses a character.
  EXPECT_EQ(refusedLost, 0);
}

TEST_F(WrapFitsProperty, AgreesWithTheWrapAtTheLineLimit) {
  Document doc;
  WriteRecord(doc.workFile, maxLines - 4, "");
  CheckMany(doc.Bytes(), maxLines - 3, 60, 5);
  EXPECT_GT(refusedLineLimit, 10);
  EXPECT_GT(allowed, 100);
}

}  // namespace
