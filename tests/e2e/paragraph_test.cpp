// Letters typed and files loaded in the real program, edited the way a writer corrects them: each
// paragraph stays one paragraph, with single blanks between its words, on the screen and in the
// saved file.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.hpp"

namespace {

using namespace keys;

const std::string letter =
    "Thank you for your letter of the third, which reached me only yesterday because it had "
    "been sent to my old address. I am glad to tell you that the committee has agreed to the "
    "proposal you made, and that the work can begin as soon as the weather allows, which we "
    "hope will be early in the spring, with the single condition that the plans are sent to us "
    "in full.";

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

std::vector<std::string> Split(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find(lineEnd, at);
    const std::size_t stop = found == std::string::npos ? text.size() : found;
    lines.push_back(text.substr(at, stop - at));
    at = stop == text.size() ? stop : stop + lineEnd.size();
  }
  return lines;
}

// The paragraphs of a saved file, empty lines between them, each as its lines joined and without
// its trailing blanks. A line inside a paragraph that holds only blanks fails the test.
std::vector<std::string> Paragraphs(const std::string& bytes, const std::string& lineEnd) {
  std::vector<std::string> paragraphs;
  std::string text;
  for (const std::string& line : Split(bytes, lineEnd)) {
    if (line.empty()) {
      if (!text.empty()) paragraphs.push_back(text);
      text.clear();
      continue;
    }
    EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << "a line of blanks in:\n" << bytes;
    if (!text.empty() && text.back() != ' ') text.push_back(' ');
    text += line;
  }
  if (!text.empty()) paragraphs.push_back(text);
  for (std::string& paragraph : paragraphs) {
    while (!paragraph.empty() && paragraph.back() == ' ')
      paragraph.pop_back();
  }
  return paragraphs;
}

std::string Screen(const PtySession& session) {
  std::string all;
  for (const std::string& row : session.Screen())
    all += row + "\n";
  return all;
}

// The program started on `name`, a file holding `contents`, with `options` in front of the name.
SessionOptions Editing(const std::string& name, const std::string& contents,
                       std::vector<std::string> options = {}) {
  SessionOptions session;
  session.arguments = std::move(options);
  session.arguments.push_back(name);
  session.files = {{name, contents}};
  return session;
}

// From the closing line of the typed letter to column 1 of its first line.
void ToTheLettersStart(PtySession& session) {
  for (int line = 7; line > 1; --line)
    session.Send(up);
  session.Send(home);
}

// Types the letter and its closing into an empty file of that name, in Overstrike.
void TypeLetter(PtySession& session) {
  WaitForStart(session);
  session.Send(letter);
  session.Send(enter);
  session.Send(enter);
  session.Send("Yours sincerely,");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Yours sincerely,"); }))
      << Screen(session);
}

void SaveAndQuit(PtySession& session, const std::string& name, const std::string& before) {
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes(name) != before; }));
  Quit(session);
}

// The words on the text window's rows, from document line `first` to `last`.
int WordsOnLines(const PtySession& session, int first, int last) {
  int count = 0;
  for (int line = first; line <= last; ++line)
    count += static_cast<int>(Words(session.Row(line + 3).substr(0, 79)).size());
  return count;
}

TEST(Paragraphs, TextInsertedAtTheEndOfASecondToLastLineStaysInItsParagraph) {
  PtySession session(program, Editing("letter.txt", ""));
  TypeLetter(session);
  const std::string inserted =
      "so much more text is added here to see what happens to the paragraph end now ";
  session.Send(std::string(up) + std::string(up) + std::string(up) + std::string(end));
  session.WaitQuiet(200ms);
  const int before = WordsOnLines(session, 1, 4);
  session.Send(ins);
  session.Send(inserted);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "paragraph end now"); }));
  SaveAndQuit(session, "letter.txt", "");

  // Single blanks throughout but for the one typed behind "now", in front of the blank that Insert
  // keeps behind typed text.
  const std::vector<std::string> words = Words(letter);
  std::string want;
  for (int at = 0; at < static_cast<int>(words.size()); ++at) {
    want += words[static_cast<std::size_t>(at)] + " ";
    if (at + 1 == before) want += inserted + " ";
  }
  want.pop_back();
  const std::vector<std::string> paragraphs = Paragraphs(*session.FileBytes("letter.txt"), "\r\n");
  ASSERT_EQ(paragraphs.size(), 2u) << *session.FileBytes("letter.txt");
  EXPECT_EQ(paragraphs[0], want);
  EXPECT_EQ(paragraphs[1], "Yours sincerely,");
}

TEST(Paragraphs, TextInsertedIntoTheFirstLineCarriesSingleBlanks) {
  PtySession session(program, Editing("letter.txt", ""));
  TypeLetter(session);
  // 37 characters behind "Thank you ".
  const std::string inserted = "very much, and please forgive me, for ";
  ToTheLettersStart(session);
  for (int column = 1; column <= 10; ++column)
    session.Send(right);
  session.Send(ins);
  session.Send(inserted);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Thank you very much, and"); }));
  SaveAndQuit(session, "letter.txt", "");

  const std::vector<std::string> paragraphs = Paragraphs(*session.FileBytes("letter.txt"), "\r\n");
  ASSERT_EQ(paragraphs.size(), 2u) << *session.FileBytes("letter.txt");
  EXPECT_EQ(paragraphs[0], "Thank you " + inserted + letter.substr(10));
  EXPECT_EQ(paragraphs[1], "Yours sincerely,");
}

TEST(Paragraphs, CorrectingTheEndOfALineNeverPullsTheNextParagraphUp) {
  PtySession session(program, Editing("letter.txt", ""));
  WaitForStart(session);
  session.Send("Dear Sir,");
  session.Send(enter);
  session.Send("Thank you for the letter.");
  session.Send(std::string(up) + std::string(end) + std::string(backspace) +
               std::string(backspace) + "rs,");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("Dear Sirs, "); }))
      << Screen(session);
  EXPECT_TRUE(session.Row(5).starts_with("Thank you for the letter. ")) << Screen(session);
  SaveAndQuit(session, "letter.txt", "");
  EXPECT_EQ(*session.FileBytes("letter.txt"), "Dear Sirs,\r\nThank you for the letter.\r\n");
}

TEST(Paragraphs, DeletingSoThatTheLastLineIsPulledUpLeavesNoEmptyLine) {
  PtySession session(program, Editing("letter.txt", ""));
  TypeLetter(session);
  // "Thank you for your letter of the third, " goes, and the short last line with it.
  ToTheLettersStart(session);
  for (int key = 0; key < 40; ++key)
    session.Send(del);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("which reached"); }))
      << Screen(session);
  SaveAndQuit(session, "letter.txt", "");

  const std::string saved = *session.FileBytes("letter.txt");
  const std::vector<std::string> paragraphs = Paragraphs(saved, "\r\n");
  ASSERT_EQ(paragraphs.size(), 2u) << saved;
  EXPECT_EQ(paragraphs[0], letter.substr(40));
  // One empty line between the paragraphs, as typed.
  EXPECT_NE(saved.find(".\r\n\r\nYours sincerely,\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\r\n\r\n\r\n"), std::string::npos) << saved;
}

// The lines a reflow fills from `words`: each as many words, each followed by its blank, as fit
// in 78 columns.
std::string Filled(const std::vector<std::string>& words, const std::string& lineEnd) {
  std::string text;
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && line.size() + word.size() + 1 > 78) {
      text += line + lineEnd;
      line.clear();
    }
    line += word + " ";
  }
  line.pop_back();
  return text + line + lineEnd;
}

// Typing and corrections at the edges of paragraphs, each from a fresh start in Overstrike, saved
// and compared byte for byte: no character is lost or replaced that the writer did not have under
// the cursor, and no paragraph runs into the next.
TEST(Paragraphs, EditsAtTheEdgesKeepEveryCharacterAndEveryParagraph) {
  const std::string right(keys::right);
  const std::string left(keys::left);
  const std::string url =
      "https://www.example.org/archive/2026/letters/from-the-coast/"
      "margaret-and-eleanor-correspondence-volume-two.html";
  std::string words15;
  for (int word = 0; word < 15; ++word)
    words15 += "word ";
  std::string as15;
  for (int word = 0; word < 15; ++word)
    as15 += "aaaa ";
  const std::string committee =
      "We are writing to say that the committee agreed to the proposals you sent today.";
  std::vector<std::string> rest = Words(letter.substr(6));
  const struct {
    const char* name;
    std::string keys;
    std::string saved;
  } cases[] = {
      // A word longer than a line goes on in the next one.
      {"a long address", "See " + url + " for more.",
       "See \r\n" + url.substr(0, 78) + "\r\n" + url.substr(78) + " for more.\r\n"},
      // Overstrike behind carried text types in front of what the line held.
      {"overstrike across the wrap",
       words15 + "ab next" + std::string(up) + std::string(end) + "cd",
       words15 + "ab \r\ncd next\r\n"},
      // End on a full line, then typing: a new word behind the last blank.
      {"end of a full line",
       std::string(ins) + words15 + "abc next" + std::string(up) + std::string(end) + "def",
       words15 + "abc \r\ndef next \r\n"},
      // Del behind a paragraph reaches the next one across the empty line: the first takes the
      // end away, the second the empty line, and the words come up.
      {"join across an empty line",
       "First paragraph ends here." + std::string(enter) + std::string(enter) +
           "Second paragraph starts here." + std::string(up) + std::string(up) + std::string(end) +
           std::string(del) + std::string(del),
       "First paragraph ends here. Second paragraph starts here.\r\n"},
      // Enter reflows the new line with the rest of its paragraph.
      {"enter in a first line",
       letter + std::string(up) + std::string(up) + std::string(up) + std::string(up) +
           std::string(up) + std::string(home) + right + right + right + right + right + right +
           std::string(enter),
       "Thank \r\n" + Filled(rest, "\r\n")},
      // A pull that leaves only blanks takes that line out, and the paragraph end stays.
      {"a pull leaving blanks",
       committee + "  " + std::string(enter) + "Yours sincerely," + std::string(up) +
           std::string(up) + std::string(home) + std::string(del) + std::string(del) +
           std::string(del),
       committee.substr(3) + " \r\nYours sincerely,\r\n"},
      // A join that brings a paragraph end up stops there.
      {"a join ends at the paragraph end it took over",
       as15 + "end." + std::string(del) + std::string(enter) + std::string(enter) + "next" +
           std::string(up) + std::string(del) + std::string(up) + std::string(up) +
           std::string(home) + std::string(del),
       "aaa " + as15.substr(5) + "end.\r\n\r\nnext\r\n"},
      // Del on a paragraph's last character keeps its end.
      {"a correction of the last character",
       "Dear Sir," + std::string(enter) + "Thank you for the letter." + std::string(up) +
           std::string(end) + left + std::string(del) + ";" + std::string(backspace),
       "Dear Sir\r\nThank you for the letter.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(program, Editing("letter.txt", ""));
    WaitForStart(session);
    session.Send(c.keys);
    session.WaitQuiet(300ms);
    SaveAndQuit(session, "letter.txt", "");
    EXPECT_EQ(*session.FileBytes("letter.txt"), c.saved) << Screen(session);
  }
}

// Paragraphs of lines up to 76 characters without a blank at their ends, an empty line after each.
std::string LoadedText(const std::string& lineEnd) {
  const std::vector<std::string> words = Words(letter);
  std::string text;
  for (int paragraph = 0; paragraph < 3; ++paragraph) {
    std::string line;
    for (const std::string& word : words) {
      if (line.size() + 1 + word.size() > 76) {
        text += line + lineEnd;
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    text += line + lineEnd + (paragraph < 2 ? lineEnd : "");
  }
  return text;
}

TEST(Paragraphs, ALoadedLinuxFileKeepsItsParagraphsThroughAnInsertion) {
  const std::string original = LoadedText("\n");
  PtySession session(program, Editing("loaded.txt", original, {"--unix"}));
  WaitForStart(session);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Thank you for your letter"); }));
  session.Send(ins);
  session.Send("Dear friend, many thanks for everything you did, and ");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Dear friend, many"); }));
  SaveAndQuit(session, "loaded.txt", original);

  const std::vector<std::string> paragraphs = Paragraphs(*session.FileBytes("loaded.txt"), "\n");
  ASSERT_EQ(paragraphs.size(), 3u) << *session.FileBytes("loaded.txt");
  EXPECT_EQ(paragraphs[0], "Dear friend, many thanks for everything you did, and " + letter);
  EXPECT_EQ(paragraphs[1], letter);
  EXPECT_EQ(paragraphs[2], letter);
}

TEST(Paragraphs, DeletionsAtTheTopOfALoadedFileGlueNoWords) {
  const std::string original = LoadedText("\r\n");
  PtySession session(program, Editing("loaded.txt", original));
  WaitForStart(session);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Thank you for your letter"); }));
  for (int key = 0; key < 12; ++key)
    session.Send(del);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("r your letter"); }))
      << Screen(session);
  SaveAndQuit(session, "loaded.txt", original);

  const std::vector<std::string> paragraphs = Paragraphs(*session.FileBytes("loaded.txt"), "\r\n");
  ASSERT_EQ(paragraphs.size(), 3u) << *session.FileBytes("loaded.txt");
  EXPECT_EQ(paragraphs[0], letter.substr(12));
  EXPECT_EQ(paragraphs[1], letter);
  EXPECT_EQ(paragraphs[2], letter);
}

}  // namespace
