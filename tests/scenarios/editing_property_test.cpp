// Long random key streams keep the document and the window whole after every key.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "support/document.hpp"
#include "support/scenario.hpp"

namespace {

struct StreamKey {
  ConsoleKey key;
  // The key as a script names it.
  std::string script;
};

// Letters and blanks most of the time, so that lines fill up and wrap; the other keys often
// enough that every one meets every kind of line.
StreamKey RandomKey(std::mt19937& random) {
  static const std::vector<StreamKey> commands = {
      {CharacterKey(keyEnter), "<Enter>"},   {CharacterKey(keyBackspace), "<Backspace>"},
      {ExtendedKey(scanDelete), "<Del>"},    {ExtendedKey(scanLeft), "<Left>"},
      {ExtendedKey(scanRight), "<Right>"},   {ExtendedKey(scanUp), "<Up>"},
      {ExtendedKey(scanDown), "<Down>"},     {ExtendedKey(scanHome), "<Home>"},
      {ExtendedKey(scanEnd), "<End>"},       {ExtendedKey(scanPageUp), "<PgUp>"},
      {ExtendedKey(scanPageDown), "<PgDn>"}, {CharacterKey(keyTab), "<Tab>"},
      {ExtendedKey(scanInsert), "<Ins>"},
  };
  const int roll = std::uniform_int_distribution<int>(0, 99)(random);
  if (roll < 45) {
    const char letter = static_cast<char>('a' + std::uniform_int_distribution<int>(0, 5)(random));
    return {CharacterKey(letter), std::string(1, letter)};
  }
  if (roll < 60) return {CharacterKey(' '), " "};
  // Enter and Backspace twice as often as the other commands.
  const int command = std::uniform_int_distribution<int>(0, 14)(random);
  const StreamKey& chosen =
      commands[static_cast<std::size_t>(command < 13 ? command : command - 13)];
  return chosen;
}

struct DocumentPlan {
  std::vector<std::string> lines;
  // 1 for a line that ends a paragraph, one entry a line.
  std::vector<int> marks;
  std::int16_t insertMode = 0;
};

// A small document of words, some lines full, some without a blank, some paragraph ends.
DocumentPlan RandomDocument(std::mt19937& random) {
  const int lineCount = std::uniform_int_distribution<int>(1, 45)(random);
  std::vector<std::string> lines;
  std::vector<int> marks;
  for (int line = 1; line <= lineCount; ++line) {
    const int length = std::uniform_int_distribution<int>(0, textColumns)(random);
    const bool blankless = std::uniform_int_distribution<int>(0, 9)(random) == 0;
    std::string text;
    while (static_cast<int>(text.size()) < length) {
      const bool blank = !blankless && std::uniform_int_distribution<int>(0, 5)(random) == 0;
      text.push_back(blank ? ' ' : 'w');
    }
    lines.push_back(text);
    marks.push_back(line == lineCount || std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 1
                                                                                               : 0);
  }
  return {lines, marks, static_cast<std::int16_t>(random() % 2)};
}

// Empty when the document and the window are whole; else what is wrong.
std::string Broken(Document& document) {
  const EditorState& state = document.state;
  std::ostringstream problems;
  if (state.cursorLine < 1 || state.cursorLine > state.lineCount) problems << "cursor line; ";
  if (state.cursorLine != state.topLine + state.windowRow - 1) problems << "window row; ";
  if (state.bottomLine != state.topLine + windowRows - 1) problems << "bottom line; ";
  if (state.topLine < 1) problems << "top line; ";
  if (state.windowRow < 1 || state.windowRow > windowRows) problems << "window row range; ";
  if (state.cursorColumn < 1 || state.cursorColumn > textColumns) problems << "cursor column; ";
  for (int line = 1; line <= state.lineCount; ++line) {
    if (ReadRecord(document.workFile, line).size() > textColumns)
      problems << "line " << line << " long; ";
  }
  const std::size_t bytes = document.Bytes().size();
  const int lastRecord = static_cast<int>(bytes / recordSize) + 1;
  for (int line = state.lineCount + 1; line <= lastRecord; ++line) {
    if (!ReadRecord(document.workFile, line).empty()) problems << "record " << line << " kept; ";
  }
  return problems.str();
}

std::string Describe(const EditorState& state, const std::vector<std::string>& recentKeys) {
  std::ostringstream text;
  text << state << " after ...";
  for (const std::string& key : recentKeys)
    text << key;
  return text.str();
}

TEST(EditingProperty, RandomKeysKeepTheDocumentAndTheWindowWhole) {
  constexpr int keysPerStream = 2500;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const DocumentPlan plan = RandomDocument(random);
    Document document;
    document.Load(plan.lines, plan.marks);
    document.state.insertMode = plan.insertMode;
    ASSERT_EQ(Broken(document), "");
    std::vector<std::string> recentKeys;
    for (int count = 0; count < keysPerStream; ++count) {
      const StreamKey key = RandomKey(random);
      recentKeys.push_back(key.script);
      if (recentKeys.size() > 12) recentKeys.erase(recentKeys.begin());
      document.Press(key.key);
      const std::string problems = Broken(document);
      ASSERT_EQ(problems, "") << "key " << count << ": " << Describe(document.state, recentKeys);
    }
  }
}

// The same stream through the whole editor, from its empty document, ends where the handlers
// alone end: the main loop sends each key to its handler.
TEST(EditingProperty, TheMainLoopSendsEveryKeyToItsHandler) {
  for (std::uint32_t seed = 101; seed <= 103; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Document document;
    std::string script;
    for (int count = 0; count < 1500; ++count) {
      const StreamKey key = RandomKey(random);
      script += key.script;
      document.Press(key.key);
    }
    Scenario scenario;
    scenario.Run(script);
    EXPECT_EQ(scenario.state, document.state);
    EXPECT_EQ(scenario.Lines(), document.Lines());
    EXPECT_EQ(scenario.marks, document.marks);
    EXPECT_EQ(scenario.WorkFileBytes(), document.Bytes());
  }
}

}  // namespace
