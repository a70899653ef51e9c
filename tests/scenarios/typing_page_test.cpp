// A page of prose typed into a fresh editor and corrected, record for record.
#include <gtest/gtest.h>

#include "editor/screen.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

// Typed in turn; each piece starts where the one before left the cursor.
const char* const pieces[] = {
    // Overstrike: typed at the end of the document, wrapping at the margin.
    "The harbour was quiet in the early morning, and the fishing boats rocked gently against the "
    "old stone wall while the gulls argued over scraps.<Enter>",
    // Insert: every typed character is followed by the blank it pushes on.
    "<Ins>Mara walked along the quay with her notebook under her arm, counting the masts and "
    "writing down the names painted on their bows, one after another, until the ink ran "
    "thin.<Enter><Enter>",
    "At the end of the quay stood a small office where the harbour master kept his charts, his "
    "kettle and a cat that nobody had ever managed to name.<Enter>",
    // Back to Overstrike.
    "<Ins>She knocked twice. The door opened at once, as if he had been waiting for her all along, "
    "and the smell of tea and tar rolled out into the cold air.<Enter>",
    "Inside, every wall was covered with maps of the coast, some drawn by hand, some printed, and "
    "some so old that the sea on them had faded to the colour of straw.<Enter>",
    "He pointed at a chair without a word.<Enter>",
    "They talked for an hour about tides, storms and the boats that had not come home, and when "
    "she finally left, the sun stood high above the lighthouse.<Enter>",
    "The next morning she came back with a basket of bread and a question she had not dared to ask "
    "the day before.",
    // A ninth paragraph takes the cursor below the window, which scrolls by one line.
    "<Enter>She wrapped the bread in a cloth, set it on the table between the charts, and asked "
    "him where the boats went when they did not come back.",
    // PgUp in a window that starts at line 2 stays; up to line 1, and Del takes out "quiet ",
    // the reflow pulling "gently " back up.
    "<PgUp><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up>"
    "<Home><Tab><Tab><Tab><Right><Del><Del><Del><Del><Del><Del>",
    // Insert "small " into the soft line: its words cascade down, the carried "the " going in
    // front of the paragraph's last line. On the way the line once holds 79 characters with a
    // blank in column 79, which stays where it is.
    "<Down><Down><Home><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Right><Ins>small ",
    // Backspace at column 1 of the empty line joins nothing; a Del behind "thin." makes the
    // paragraph run on into the empty line, which has no word to pull up.
    "<Down><Down><Down><Home><Backspace><Up><End><Del>",
    // Overstrike "cat" with "dog".
    "<Down><Down><Down><Home><Tab><Tab><Tab><Tab><Tab><Ins>dog",
    // Enter in a soft line of the fifth paragraph, whose tail takes up "straw.", then Left back
    // behind the head.
    "<Down><Down><Down><Down><Home><Tab><Tab><Right><Right><Right><Right><Enter><Left>",
    // PgDn with too few lines below stays; down to the last line, insert a sentence behind it.
    "<PgDn><Down><Down><Down><Down><Down><Down><Down><Down><Down><End><Ins> He smiled and poured "
    "two cups of tea before he answered her.",
};

// After the nine paragraphs: lines 1 to 20, the window from line 2.
const std::vector<std::string> typedLines = {
    "The harbour was quiet in the early morning, and the fishing boats rocked ",
    "gently against the old stone wall while the gulls argued over scraps.",
    "Mara walked along the quay with her notebook under her arm, counting the masts ",
    "and writing down the names painted on their bows, one after another, until the ",
    "ink ran thin.",
    "",
    "At the end of the quay stood a small office where the harbour master kept his ",
    "charts, his kettle and a cat that nobody had ever managed to name.",
    "She knocked twice. The door opened at once, as if he had been waiting for her ",
    "all along, and the smell of tea and tar rolled out into the cold air.",
    "Inside, every wall was covered with maps of the coast, some drawn by hand, ",
    "some printed, and some so old that the sea on them had faded to the colour of ",
    "straw.",
    "He pointed at a chair without a word.",
    "They talked for an hour about tides, storms and the boats that had not come ",
    "home, and when she finally left, the sun stood high above the lighthouse.",
    "The next morning she came back with a basket of bread and a question she had ",
    "not dared to ask the day before.",
    "She wrapped the bread in a cloth, set it on the table between the charts, and ",
    "asked him where the boats went when they did not come back.",
};
const std::vector<int> typedParagraphEnds = {2, 5, 6, 8, 10, 13, 14, 16, 18};

const std::vector<std::string> editedLines = {
    "The harbour was in the early morning, and the fishing boats rocked gently ",
    "against the old stone wall while the gulls argued over scraps.",
    "Mara walked along the quay with her small notebook under her arm, counting the ",
    "masts and writing down the names painted on their bows, one after another, ",
    "until the ink ran thin.",
    "",
    "At the end of the quay stood a small office where the harbour master kept his ",
    "charts, his kettle and a dog that nobody had ever managed to name.",
    "She knocked twice. The door opened at once, as if he had been waiting for her ",
    "all along, and the smell of tea and tar rolled out into the cold air.",
    "Inside, every wall was covered with maps of the coast, some drawn by hand, ",
    "some printed, ",
    "and some so old that the sea on them had faded to the colour of straw.",
    "He pointed at a chair without a word.",
    "They talked for an hour about tides, storms and the boats that had not come ",
    "home, and when she finally left, the sun stood high above the lighthouse.",
    "The next morning she came back with a basket of bread and a question she had ",
    "not dared to ask the day before.",
    "She wrapped the bread in a cloth, set it on the table between the charts, and ",
    "asked him where the boats went when they did not come back. He smiled and ",
    "poured two cups of tea before he answered her. ",
};
const std::vector<int> editedParagraphEnds = {2, 6, 8, 10, 12, 13, 14, 16, 18};

std::vector<int> ParagraphEnds(const Scenario& scenario) {
  std::vector<int> ends;
  for (int line = 1; line <= scenario.state.lineCount; ++line) {
    if (scenario.marks[line] == 1) ends.push_back(line);
  }
  return ends;
}

TEST(TypingPage, WrapsReflowsAndScrollsRecordForRecord) {
  std::string script;
  for (int piece = 0; piece < 9; ++piece)
    script += pieces[piece];
  // A pause after the typing keeps the screen of that moment.
  script += "<Idle 1>";
  for (int piece = 9; piece < static_cast<int>(std::size(pieces)); ++piece)
    script += pieces[piece];

  Scenario typed;
  typed.Run(script.substr(0, script.find("<Idle 1>")));
  EXPECT_EQ(typed.Lines(), typedLines);
  EXPECT_EQ(ParagraphEnds(typed), typedParagraphEnds);

  Scenario scenario;
  scenario.Run(script);
  ASSERT_EQ(scenario.fake.terminal.shown.size(), 2u);
  ExpectScreen(scenario.fake.terminal.shown[0],
               EditorScreen(typedLines, 2, {.line = 20, .column = 60, .insert = false}));

  const std::string bytes = scenario.WorkFileBytes();
  for (int line = 1; line <= static_cast<int>(editedLines.size()); ++line) {
    SCOPED_TRACE("record " + std::to_string(line));
    EXPECT_EQ(StoredRecord(bytes, line), editedLines[static_cast<std::size_t>(line - 1)]);
  }
  const int lastRecord = static_cast<int>(bytes.size() / 128) + 1;
  for (int line = static_cast<int>(editedLines.size()) + 1; line <= lastRecord; ++line)
    EXPECT_EQ(StoredRecord(bytes, line), "") << "record " << line;
  EXPECT_EQ(ParagraphEnds(scenario), editedParagraphEnds);

  EditorState expected;
  expected.lineCount = 21;
  expected.cursorLine = 21;
  expected.cursorColumn = 47;
  expected.windowRow = 19;
  expected.topLine = 3;
  expected.bottomLine = 21;
  expected.insertMode = 1;
  EXPECT_EQ(scenario.state, expected);
  ExpectScreen(scenario.console,
               EditorScreen(editedLines, 3, {.line = 21, .column = 47, .insert = true}));
  EXPECT_EQ(scenario.console.cursorRow, 22);
  EXPECT_EQ(scenario.console.cursorColumn, 47);
  EXPECT_EQ(scenario.console.cursorStart, insertCursorStart);
  EXPECT_EQ(scenario.console.bells, 0u);
}

}  // namespace
