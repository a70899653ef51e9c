// Ordinary Linux text files through the real program: an LF file of many paragraphs edited in
// one under --unix changes in that paragraph only, accented letters come back as they were, and
// without the option the first save keeps the file as it was beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace {

using namespace keys;

// Paragraphs of lines up to 70 characters, an empty line between them, each ending in a short
// line with room for a few more words; one holds accented letters.
std::string LongText() {
  std::string text;
  for (int paragraph = 0; paragraph < 120; ++paragraph) {
    if (paragraph > 0) text += "\n";
    for (int line = 0; line < 4; ++line) {
      text += "Paragraph " + std::to_string(paragraph) + " line " + std::to_string(line) +
              " holds words that fill it up to about seventy chars.\n";
    }
    text += paragraph == 1 ? "Caf\xc3\xa9 cr\xc3\xa8me, na\xc3\xafve \xc2\xbd \xe2\x95\x94\n"
                           : "A short last line.\n";
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string Words(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string words;
  for (std::size_t at = from; at < to; ++at) {
    std::istringstream in(lines[at]);
    for (std::string word; in >> word;)
      words += word + " ";
  }
  return words;
}

TEST(UnixFiles, AnEditedParagraphIsAllThatChanges) {
  const std::string original = LongText();
  SessionOptions options;
  options.arguments = {"--unix", "GPL-3"};
  options.files = {{"GPL-3", original}};
  PtySession session(program, options);
  WaitForStart(session);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Café crème, naïve ½ ╔"); }))
      << session.Row(14);
  // The first line of the third paragraph, lines 13 to 17 of the file.
  for (int step = 0; step < 12; ++step)
    session.Send(down);
  session.Send(ins);
  session.Send("quite ");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "quite Paragraph 2 line 0"); }));
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("GPL-3") != original; }));
  Quit(session);

  const std::vector<std::string> before = Lines(original);
  const std::vector<std::string> after = Lines(*session.FileBytes("GPL-3"));
  ASSERT_EQ(after.size(), before.size()) << *session.FileBytes("GPL-3");
  for (std::size_t line = 0; line < before.size(); ++line) {
    if (line >= 12 && line < 17) continue;
    EXPECT_EQ(after[line], before[line]) << "line " << line + 1;
  }
  EXPECT_EQ(Words(after, 12, 17), "quite " + Words(before, 12, 17));
  EXPECT_EQ(session.FileBytes("GPL-3")->back(), '\n');
  // A file taken whole needs no backup.
  EXPECT_FALSE(session.FileBytes("GPL-3~"));
}

// A typed character that code page 437 has no code for is typed in its plain form, as a load
// writes it; one without a plain form rings the bell and is left out. The rest is saved as typed.
TEST(UnixFiles, ATypedCharacterOutsideCodePage437IsTypedInItsPlainForm) {
  SessionOptions options;
  options.arguments = {"--unix", "e.txt"};
  PtySession session(program, options);
  WaitForStart(session);
  const std::size_t before = session.Transcript().size();
  session.Send(
      "\xc3\xa9\xe2\x82\xac"
      "x\xe2\x80\x9c\xc2\xa7\xe2\x80\x94");  // é € x “ § —
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("éEURx\"- "); }))
      << session.Row(4);
  session.WaitQuiet(100ms, 2s);
  const std::string shown = session.Transcript().substr(before);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\a'), 1) << "one bell, for §";
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("e.txt").has_value(); }));
  Quit(session);
  EXPECT_EQ(session.FileBytes("e.txt"),
            "\xc3\xa9"
            "EURx\"-\n");
}

// A Markdown file as one is written on Linux: 150 lines, half of them paragraphs longer than 79
// characters, and a TAB-indented block.
std::string MarkdownText() {
  std::string text;
  for (int line = 0; line < 150; ++line) {
    if (line % 2 == 1) {
      text += line % 10 == 1 ? "\tcode(" + std::to_string(line) + ");\n" : "\n";
      continue;
    }
    text += "Paragraph " + std::to_string(line) + ":";
    const int words = 14 + line % 9;
    for (int word = 0; word < words; ++word)
      text += " seventy-ninth-column" + std::to_string(word);
    text += ".\n";
  }
  return text;
}

// Every long line is broken where the wrap would break it, so F3 writes every word; the notice
// line says so at once, and the first save keeps the file as it was, byte for byte.
TEST(UnixFiles, ALongLinedMarkdownFileKeepsEveryWord) {
  const std::string original = MarkdownText();
  SessionOptions options;
  options.arguments = {"--unix", "README.md"};
  options.files = {{"README.md", original}};
  PtySession session(program, options);
  WaitForStart(session);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Paragraph 0: seventy-ninth"); }));
  // The first line broken at its last blank up to column 79, the rest on the next row.
  EXPECT_EQ(session.Row(4),
            "Paragraph 0: seventy-ninth-column0 seventy-ninth-column1 seventy-ninth-column2 ║")
      << session.Row(4);
  EXPECT_TRUE(session.Row(5).starts_with("seventy-ninth-column3 ")) << session.Row(5);
  // Said at once on the first screen.
  EXPECT_TRUE(session.Row(25).starts_with(
      NoticeRow("75 long lines broken, 15 TABs expanded: the first save keeps README.md~")))
      << session.Row(25);
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("README.md~").has_value(); }));
  Quit(session);
  EXPECT_EQ(session.FileBytes("README.md~"), original) << "the backup is the file as it was";
  const std::string saved = session.FileBytes("README.md").value_or("");
  EXPECT_EQ(Words(Lines(saved), 0, Lines(saved).size()),
            Words(Lines(original), 0, Lines(original).size()));
  for (const std::string& line : Lines(saved))
    EXPECT_LE(line.size(), 79u) << line;
}

TEST(UnixFiles, WithoutTheOptionTheFirstSaveKeepsTheOriginal) {
  const std::string original = LongText();
  SessionOptions options;
  options.arguments = {"GPL-3"};
  options.files = {{"GPL-3", original}};
  PtySession session(program, options);
  WaitForStart(session);
  // Said at once on the first screen, and only there.
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(25).starts_with(
        NoticeRow("LF line ends: read as one line. For Linux files start with --unix"));
  })) << session.Row(25);
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("GPL-3~").has_value(); }));
  ASSERT_TRUE(session.WaitFor([&] { return ShowsNotice(session); })) << session.Row(25);
  session.Send(f3);
  Quit(session);
  EXPECT_EQ(session.FileBytes("GPL-3~"), original);
  EXPECT_NE(session.FileBytes("GPL-3"), original);
  EXPECT_TRUE(ShowsText(session, "Kept the file as it was before the first save in GPL-3~"))
      << session.Transcript();
}

// Two sessions each losing a TAB of the same file: the original stays in tabs.c~, and the second
// session's backup takes the next free name.
TEST(UnixFiles, TheOriginalSurvivesEverySession) {
  const TempDirectory directory("sessions");
  const std::string original = "\tint a;\t/* two TABs */\r\n\tint b;\t/* each */\r\n";
  { std::ofstream(directory.Path() + "/tabs.c", std::ios::binary) << original; }
  std::string afterFirst;
  for (const char* backup : {"tabs.c~", "tabs.c.~1~"}) {
    SCOPED_TRACE(backup);
    SessionOptions options;
    options.arguments = {"tabs.c"};
    options.directory = directory.Path();
    PtySession session(program, options);
    WaitForStart(session);
    session.Send("x");
    session.Send(f3);
    ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes(backup).has_value(); }));
    Quit(session);
    EXPECT_EQ(session.FileBytes("tabs.c~"), original);
    if (afterFirst.empty()) {
      afterFirst = session.FileBytes("tabs.c").value_or("");
    } else {
      EXPECT_EQ(session.FileBytes("tabs.c.~1~"), afterFirst);
    }
    EXPECT_TRUE(ShowsText(session, std::string("before the first save in ") + backup));
  }
}

// Save File under the name of an unrelated file keeps that file, and the end says where.
// Save File over another file asks first: any other key than Y writes nothing, Y writes the
// document once the file is kept.
TEST(UnixFiles, SaveFileOverAnotherFileAsksAndKeepsItFirst) {
  SessionOptions options;
  options.files = {{"other.txt", "another file's words\r\n"}};
  PtySession session(program, options);
  WaitForStart(session);
  session.Send("mine");
  for (const char* answer : {"n", "y"}) {
    session.Send(f1);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "File Menu"); }));
    session.Send(down);
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Save a file"); }));
    session.Send("other.txt\r");
    ASSERT_TRUE(session.WaitFor([&] {
      return ShowsText(session, "A FILE OF THAT NAME") && ShowsText(session, "ALREADY EXISTS!") &&
             ShowsText(session, "OVERWRITE IT (Y/N)?");
    })) << session.Transcript();
    session.Send(answer);
    ASSERT_TRUE(session.WaitFor([&] { return !ShowsText(session, "ALREADY EXISTS!"); }));
    if (std::string(answer) == "n") {
      EXPECT_EQ(session.FileBytes("other.txt"), "another file's words\r\n");
      EXPECT_FALSE(session.FileBytes("other.txt~"));
    }
  }
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("other.txt") == "mine\r\n"; }));
  Quit(session);
  EXPECT_EQ(session.FileBytes("other.txt~"), "another file's words\r\n");
  EXPECT_TRUE(ShowsText(session, "Kept the file as it was before the first save in other.txt~"))
      << session.Transcript();
}

}  // namespace

namespace {

// F3 after another program rewrote the loaded file asks first: N writes nothing, Y writes; the
// file as that save left it is the document's own, and the next F3 asks nothing.
TEST(UnixFiles, QuickSaveAsksWhenTheFileChangedOnDisk) {
  SessionOptions options;
  options.files = {{"notes.txt", "as loaded\r\n"}};
  options.arguments = {"notes.txt"};
  PtySession session(program, options);
  WaitForStart(session);
  session.Send("X");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Xs loaded"); }));
  std::ofstream(session.Directory() + "/notes.txt", std::ios::binary) << "rewritten\r\n";
  for (const char* answer : {"n", "y"}) {
    session.Send(f3);
    ASSERT_TRUE(session.WaitFor([&] {
      return ShowsText(session, "FILE CHANGED ON DISK") &&
             ShowsText(session, "SINCE LOAD OR SAVE!") && ShowsText(session, "WRITE ANYWAY (Y/N)?");
    })) << session.Transcript();
    session.Send(answer);
    ASSERT_TRUE(session.WaitFor([&] { return !ShowsText(session, "FILE CHANGED ON DISK"); }));
    if (std::string(answer) == "n") {
      EXPECT_EQ(session.FileBytes("notes.txt"), "rewritten\r\n");
    }
  }
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("notes.txt") == "Xs loaded\r\n"; }));
  session.Send("Y");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "XY loaded"); }));
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("notes.txt") == "XY loaded\r\n"; }));
  EXPECT_FALSE(ShowsText(session, "WRITE ANYWAY"));
  EXPECT_FALSE(session.FileBytes("notes.txt~"));
  Quit(session);
}

// A line end in the name of a directory that a link leads to shows as its glyph in the last
// words, which stay one line each.
TEST(UnixFiles, ANameWithALineEndStaysOnItsLineAtTheEnd) {
  const TempDirectory directory("line_end");
  const std::string lined = directory.Path() + "/a\nb";
  ASSERT_EQ(mkdir(lined.c_str(), 0755), 0);
  // Too long a line to load whole, so that the first save keeps the file first.
  std::ofstream(lined + "/f.txt", std::ios::binary) << std::string(100, 'w') << "\r\n";
  ASSERT_EQ(symlink("a\nb", (directory.Path() + "/d").c_str()), 0);
  SessionOptions options;
  options.directory = directory.Path();
  options.arguments = {"d/f.txt"};
  PtySession session(program, options);
  WaitForStart(session);
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("a\nb/f.txt~").has_value(); }));
  Quit(session);
  EXPECT_TRUE(ShowsText(session, "Kept the file as it was before the first save in a◙b/f.txt~"))
      << session.Transcript();
}

}  // namespace
