// The paragraph ends a load guesses: from the room left on a line and the shape of the next, and
// in a file this editor saved, from the blank its wrap leaves at the end of a soft line.
#include "documents/paragraph_guess.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/paragraph_marks.hpp"
#include "support/screen_text.hpp"

namespace {

// Guesses the marks of a whole file in two passes, as the sign the finder looks for may stand in a
// late line and still decides how the first ones are read.
std::vector<int> Marks(const std::vector<std::string>& lines) {
  SoftEndsFinder finder;
  // The lines go in as they stand in the file, none of them broken by the load, so a blank at a
  // line's end may count as the wrap's.
  for (const std::string& line : lines)
    finder.Add(line, LineStart::Fresh);
  std::vector<int> marks;
  // The last line has no next line to compare with and gets no mark, so four lines give three
  // marks. Adding to the index instead of subtracting from the size keeps an empty list from
  // wrapping round.
  for (std::size_t at = 0; at + 1 < lines.size(); ++at)
    marks.push_back(EndsParagraph(lines[at], lines[at + 1], finder.Found()));
  return marks;
}

}  // namespace

// Without the wrap's blank to go by, a line ends its paragraph if the next line's first word would
// still have fitted behind it within 78 columns: 72 + 1 + 5 = 78 fits, 73 + 1 + 5 = 79 does not.
TEST(EndsParagraph, GuessesFromTheRoomLeftAndTheShapeOfTheNextLine) {
  // The first word of the next line and its blank take 6 columns.
  const std::string next = "fives and more";
  // 78 columns, with a blank to break at.
  const std::string full = Xs(70) + " " + Xs(7);
  struct Case {
    const char* name;
    std::string line;
    std::string next;
    int mark;
  };
  // No further word fits behind the full line, so a mark of 1 there comes from the shape of the
  // next line alone. The year and the hyphenated word check that digits or a hyphen in front do
  // not make a list item by themselves.
  const Case cases[] = {
      {"50 columns leave room", Xs(50), next, 1},
      {"72 columns leave room", Xs(72), next, 1},
      {"73 columns do not", Xs(73), next, 0},
      {"next line starts with a blank", Xs(79), " indented", 1},
      {"next line empty", Xs(79), "", 1},
      {"an empty line", "", Xs(79), 1},
      {"a next line without a blank is its first word, all of it", "Shopping:", "flour", 1},
      {"so is a long one that fits", Xs(40), Xs(37), 1},
      {"and one that does not fit runs on", Xs(40), Xs(38), 0},
      {"a list item after a full line", full, "- Second bullet item.", 1},
      {"a numbered item", full, "12. Twelfth", 1},
      {"an item in brackets", full, "(b) second", 1},
      {"a bullet", full, "\x07 point", 1},
      {"a heading mark", full, "## Next part", 1},
      {"a quote", full, "> quoted text", 1},
      {"behind a heading", "# " + Xs(76), "Longword and more", 1},
      {"a rule under a long heading", Xs(70), std::string(70, '-'), 1},
      {"text under a long rule", std::string(79, '='), "Chapter one", 1},
      {"a word that looks like an item in running text runs on", full, "1999 was the year", 0},
      {"a hyphenated word runs on", full, "-based and more", 0},
      {"78 columns without a blank are a word the wrap cut", Xs(78), "rest", insideAWord},
      {"unless a rule", std::string(78, '='), "Chapter one", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EndsParagraph(c.line, c.next, SoftEnds::ByLayout), c.mark);
  }
}

// Here the blank at the end decides before the room does: 77 columns without one end a paragraph,
// although the next word would not have fitted. A line with the blank still ends one if the next
// line looks like a new start or its first word fits.
TEST(EndsParagraph, TrustsTheWrapsBlankInAFileThisEditorSaved) {
  // 77 columns, the last of them the wrap's blank; "longword" would need 85.
  const std::string soft = Xs(70) + " " + Xs(5) + " ";
  struct Case {
    const char* name;
    std::string line;
    std::string next;
    int mark;
  };
  // A cut inside a word leaves no blank, so it is known by a line of exactly 78 columns without a
  // blank to break at. One in column 1 does not count as such a place; one after 40 columns does.
  // "Eleanor" needs 11 + 7 = 18 columns and fits, so the blank before it is a stray one.
  const Case cases[] = {
      {"a soft line ends in the blank it was broken at", soft, "longword", 0},
      {"a line without one ends a paragraph", Xs(77), "longword", 1},
      {"but not into a list item: other programs leave stray blanks", soft, "- item", 1},
      {"nor from a heading into its rule", "Heading text ", std::string(70, '='), 1},
      {"a line the wrap cut inside a word runs on inside it", Xs(78), "rest", insideAWord},
      {"so does one behind a blank in column 1", " " + Xs(77), "rest of it", insideAWord},
      {"not when a blank follows the cut", Xs(78), " rest", 1},
      {"nor with a blank inside", Xs(40) + " " + Xs(37), "rest", 1},
      {"nor when shorter", Xs(77), "rest", 1},
      {"the first word fits behind it", "With love, ", "Eleanor ", 1},
      {"an indented line", soft, "  indented", 1},
      {"one blank is what deleting a line's first word leaves", soft, " longword", 0},
      {"and the word behind it may fit", Xs(60) + " ", " word", 1},
      {"an empty line", soft, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EndsParagraph(c.line, c.next, SoftEnds::ByTrailingBlank), c.mark);
  }
}

// One line that the wrap could have left is enough to switch the guess for the whole file, so the
// cases that must not switch it matter as much as those that do.
TEST(SoftEndsFinder, TakesALineAsTheWrapLeavesItForTheSign) {
  // 75 columns with the blank; "longword" would reach 83, so the wrap had a reason to break here.
  const std::string wrapped = Xs(74) + " ";
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<bool> runsOn;
    SoftEnds found;
  };
  // An empty list of flags means that no line was broken by the load. In the last case the second
  // line runs on, so the blank in front of it comes from the load's own break and says nothing
  // about who saved the file.
  const Case cases[] = {
      {"no line ends in a blank", {Xs(78), Xs(20)}, {false, false}, SoftEnds::ByLayout},
      {"a wrapped line", {"short", wrapped, "longword", "end"}, {}, SoftEnds::ByTrailingBlank},
      {"a blank behind a line whose next word fits is none",
       {"With love, ", "Eleanor"},
       {},
       SoftEnds::ByLayout},
      {"nor is one in front of an empty line", {wrapped, "", "next"}, {}, SoftEnds::ByLayout},
      {"one blank in front of the next line is what deleting its first word left",
       {wrapped, " longword"},
       {},
       SoftEnds::ByTrailingBlank},
      {"two are an indent", {wrapped, "  longword"}, {}, SoftEnds::ByLayout},
      {"nor one the load broke a line at",
       {wrapped, "longword"},
       {false, true},
       SoftEnds::ByLayout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The finder gathers its answer over the lines added, so each case needs a new one.
    SoftEndsFinder finder;
    // The flag belongs to the line that starts after the break, not to the one that was broken.
    // The test for an empty list comes first, as there is nothing to index then.
    for (std::size_t at = 0; at < c.lines.size(); ++at)
      finder.Add(c.lines[at],
                 !c.runsOn.empty() && c.runsOn[at] ? LineStart::RunsOn : LineStart::Fresh);
    EXPECT_EQ(finder.Found(), c.found);
  }
}

// Files other programs wrapped by hand, in the shapes of letters and notes: no two items, no
// heading and its text, no two paragraphs run into each other.
TEST(EndsParagraph, KeepsTheShapesOfHandWrappedFilesApart) {
  const std::vector<std::string> letter = {
      "See you in June.",
      "",
      "With love,",
      "Eleanor",
  };
  EXPECT_EQ(Marks(letter), (std::vector<int>{1, 1, 1}));
  const std::vector<std::string> shopping = {"Shopping:", "flour", "sugar", "eggs", "butter"};
  // A single word without a blank counts whole: "Shopping:" and "flour" take 9 + 1 + 5 = 15
  // columns, so they were not wrapped apart.
  EXPECT_EQ(Marks(shopping), (std::vector<int>{1, 1, 1, 1}));
  const std::vector<std::string> heading = {"Introduction", "------------",
                                            "The first paragraph starts here."};
  EXPECT_EQ(Marks(heading), (std::vector<int>{1, 1}));
  // The dashes end in a blank, but the next word of 8 letters fits behind them (3 + 8 = 11), so
  // this is not a soft end.
  const std::vector<std::string> signature = {"Kind regards", "-- ", "Margaret Smith",
                                              "margaret@example.org"};
  EXPECT_EQ(Marks(signature), (std::vector<int>{1, 1, 1}));
  // A paragraph wrapped near the margin keeps its soft ends where no next word would have fitted.
  const std::vector<std::string> wrapped = {
      "The committee met on Tuesday evening and agreed that all the proposals go to",
      "council in their present form, with the drawings that were sent last week.",
  };
  // The first line has 76 columns and "council" would need 84, so the two run on.
  EXPECT_EQ(Marks(wrapped), (std::vector<int>{0}));
}
