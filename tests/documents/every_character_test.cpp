// Loads in a format other than the default keep every character: a long line becomes several
// where the wrap would break it, a TAB becomes blanks to the next tab stop, and a character
// outside code page 437 is written in its plain form, or as the stand-in when it has none.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/text_reader.hpp"
#include "support/fake_platform.hpp"
#include "support/scenario.hpp"

namespace {

std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

struct Loaded {
  std::vector<std::string> lines;
  // Marks of lines 1 to lineCount.
  std::vector<int> marks;
};

Loaded Load(const std::string& bytes, const TextFormat& format = unixTextFormat) {
  Scenario scenario;
  scenario.documentFiles.format = format;
  scenario.fake.files.contents["in.txt"] = std::make_shared<std::string>(bytes);
  scenario.Run(LoadFrom("in.txt"));
  Loaded loaded{.lines = scenario.Lines(), .marks = {}};
  for (int line = 1; line <= scenario.state.lineCount; ++line)
    loaded.marks.push_back(scenario.marks[line]);
  return loaded;
}

// The bytes of a file, handed out a few at a time, so that lines fall across reads.
std::unique_ptr<TextSource> SourceOf(FakeFiles& files, const std::string& bytes) {
  files.textReadLimit = 7;
  files.contents["in.txt"] = std::make_shared<std::string>(bytes);
  return files.OpenTextFile("in.txt");
}

}  // namespace

TEST(KeepingEveryCharacter, BreaksALongLineWhereTheWrapWouldAndMarksItsPiecesSoft) {
  const std::string words = Repeat("word ", 20);  // blanks at 5, 10, ..., 100
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<int> marks;
  };
  const Case cases[] = {
      {"words: at the last blank up to column 79",
       words + "\n",
       {Repeat("word ", 15), Repeat("word ", 5)},
       {0, 1}},
      {"79 characters stay one line", Xs(79) + "\n", {Xs(79)}, {1}},
      {"a blank in column 79 ends the first piece",
       Xs(78) + " tail\n",
       {Xs(78) + " ", "tail"},
       {0, 1}},
      {"blanks across the break go with the rest",
       Xs(77) + "   b\n",
       {Xs(77) + "  ", " b"},
       {0, 1}},
      {"a word of 200 letters, at 78 each time",
       Xs(200) + "\n",
       {Xs(78), Xs(78), Xs(44)},
       {insideAWord, insideAWord, 1}},
      {"a blank in column 1 alone is no break",
       " " + Xs(99) + "\n",
       {" " + Xs(77), Xs(22)},
       {insideAWord, 1}},
      // The last piece takes the mark the guess gives that piece, as any line of its length: a
      // next line whose first word would have fitted behind it begins a paragraph, as the item
      // after a long one in a list does, and so does an indented line or an empty one.
      {"the last piece before a line whose first word would have fitted",
       words + "\n- next item\n",
       {Repeat("word ", 15), Repeat("word ", 5), "- next item"},
       {0, 1, 1}},
      {"the last piece, full, before a line of the same paragraph",
       Repeat("word ", 30) + "\ngoes on\n",
       {Repeat("word ", 15), Repeat("word ", 15), "goes on"},
       {0, 0, 1}},
      {"the last piece before an indented line",
       words + "\n  indented\n",
       {Repeat("word ", 15), Repeat("word ", 5), "  indented"},
       {0, 1, 1}},
      {"the last piece before an empty line",
       words + "\n\nnext one\n",
       {Repeat("word ", 15), Repeat("word ", 5), "", "next one"},
       {0, 1, 1, 1}},
      {"lines around stay as they were",
       "short\n" + words + "\nend\n",
       {"short", Repeat("word ", 15), Repeat("word ", 5), "end"},
       {1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = Load(c.bytes);
    EXPECT_EQ(loaded.lines, c.lines);
    EXPECT_EQ(loaded.marks, c.marks);
  }
}

TEST(KeepingEveryCharacter, MakesEachTabBlanksToTheNextMultipleOfEightColumns) {
  for (int column = 0; column < 17; ++column) {
    SCOPED_TRACE(column);
    const int blanks = 8 - column % 8;
    EXPECT_EQ(Load(Xs(column) + "\ty\n").lines,
              std::vector<std::string>{Xs(column) + Blanks(blanks) + "y"});
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"every TAB of the line", "\t\ta\tb\n", {Blanks(16) + "a" + Blanks(7) + "b"}},
      {"a plain form counts its columns",
       "\xe2\x80\xa6\tb\n",  // …
       {"..." + Blanks(5) + "b"}},
      {"a line the blanks make long is broken", Xs(75) + "\tz\n", {Xs(75) + Blanks(4), " z"}},
      {"the first FF still goes, before the columns are counted",
       "a\f\tb\f\n",
       {"a" + Blanks(7) + "b\f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.bytes).lines, c.lines);
  }
}

TEST(KeepingEveryCharacter, WritesACharacterOutsideCodePage437InItsPlainForm) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string codes;
  };
  const Case cases[] = {
      {"double quotation marks", "\xe2\x80\x9cyes\xe2\x80\x9d", "\"yes\""},
      {"single ones and an apostrophe", "\xe2\x80\x98it\xe2\x80\x99s\xe2\x80\x99", "'it's'"},
      {"low quotation marks", "\xe2\x80\x9eja\xe2\x80\x9c \xe2\x80\x9aja\xe2\x80\x98",
       "\"ja\" 'ja'"},
      {"dashes", "a \xe2\x80\x93 b \xe2\x80\x94 c \xe2\x88\x92 d", "a - b - c - d"},
      {"an ellipsis", "so\xe2\x80\xa6", "so..."},
      {"Unicode blanks",
       "a\xe2\x80\x89"
       "b\xe3\x80\x80"
       "c\xe2\x80\x83"
       "d",
       "a b c d"},
      {"a no-break space is in the code page",
       "a\xc2\xa0"
       "b",
       "a\xff"
       "b"},
      {"a zero-width blank goes",
       "a\xe2\x80\x8b"
       "b",
       "ab"},
      {"letters with accents the code page lacks", "\xc5\x91\xc5\x81\xc4\x8d", "oLc"},
      {"a combining accent goes", "e\xcc\x81", "e"},
      {"the euro sign", "5 \xe2\x82\xac", "5 EUR"},
      {"a letter the code page has stays itself", "\xc3\xa9", "\x82"},
      {"no plain form: the section sign, a face, a Han character",
       "\xc2\xa7 \xf0\x9f\x98\x80 \xe4\xb8\xad", "\xfe \xfe \xfe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.utf8 + "\n").lines, std::vector<std::string>{c.codes});
  }
}

TEST(KeepingEveryCharacter, CountsWhatItChangedCauseByCause) {
  const std::string bytes = Repeat("word ", 20) + "\n" + Xs(200) + "\n\ta\tb\n" +
                            "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\xa6 \xc2\xa7\n" + "plain\n";
  FakeFiles files;
  const std::unique_ptr<TextSource> source = SourceOf(files, bytes);
  DocumentLineReader reader{*source, unixTextFormat};
  std::string line;
  int lines = 0;
  while (reader.Next(line))
    ++lines;
  EXPECT_EQ(lines, 2 + 3 + 1 + 1 + 1);
  const LoadReport report = reader.Report();
  EXPECT_EQ(report.linesRead, 5);
  EXPECT_EQ(report.linesBroken, 2);
  EXPECT_EQ(report.wordsSplit, 2);
  EXPECT_EQ(report.tabsExpanded, 2);
  EXPECT_EQ(report.plainForms, 3);
  EXPECT_EQ(report.charactersReplaced, 1);
  EXPECT_EQ(report.linesCut + report.tabsDropped + report.controlsDropped, 0);
  EXPECT_EQ(LoadNotice(report, unixTextFormat, "a~"),
            "2 long lines broken, 2 long words split, ...: the first save keeps a~");
  // A file within the limits changes nothing.
  const std::unique_ptr<TextSource> plain =
      SourceOf(files, "one\ntwo caf\xc3\xa9\n" + Xs(79) + "\n");
  DocumentLineReader whole{*plain, unixTextFormat};
  while (whole.Next(line)) {
  }
  EXPECT_TRUE(whole.Report().Whole());
}

TEST(KeepingEveryCharacter, TheDefaultFormatStillCutsAndTakesOutTheFirstTab) {
  EXPECT_EQ(Load("\ta\tb" + Xs(90) + "\r\n", {}).lines, std::vector<std::string>{"a\tb" + Xs(75)});
}

TEST(KeepingEveryCharacter, RefusesALineThatMakesMoreLinesThanADocumentHolds) {
  Scenario scenario;
  scenario.documentFiles.format = unixTextFormat;
  scenario.fake.files.contents["in.txt"] =
      std::make_shared<std::string>(Xs(maxLines * textColumns) + "\n");
  scenario.Run("typed" + LoadFrom("in.txt"));
  EXPECT_NE(scenario.Row(8).find("Out of Memory!"), std::string::npos) << scenario.Row(8);
  EXPECT_EQ(scenario.state.fileName, "untitled.txt");
  EXPECT_EQ(scenario.Lines(), std::vector<std::string>{"typed"});
}

// The lines of a long line are one paragraph: a deletion in the first pulls words of the next up,
// and the paragraph after it stays apart.
TEST(KeepingEveryCharacter, TheLinesOfALongLineReflowAsOneParagraph) {
  Scenario scenario;
  scenario.documentFiles.format = unixTextFormat;
  scenario.fake.files.contents["in.txt"] =
      std::make_shared<std::string>(Repeat("word ", 20) + "\n\nnext one\n");
  EXPECT_EQ(Load(Repeat("word ", 20) + "\n\nnext one\n").marks, (std::vector<int>{0, 1, 1, 1}));
  scenario.Run(LoadFrom("in.txt") + "<Del><Del><Del><Del><Del>");
  EXPECT_EQ(scenario.Lines(),
            (std::vector<std::string>{Repeat("word ", 15), Repeat("word ", 4), "", "next one"}));
}
