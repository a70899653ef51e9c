// Documents saved and loaded again by the real program keep their lines apart, a long line that a
// load broke keeps its end, and keys that are no characters write nothing into the text; each
// saved file is checked byte for byte.
#include <algorithm>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace {

using namespace keys;

std::string Screen(const PtySession& session) {
  std::string all;
  for (const std::string& row : session.Screen())
    all += row + "\n";
  return all;
}

bool ShowsColumn(const PtySession& session, int line, int column) {
  const std::string status = "║Line: " + std::to_string(line);
  const std::string at = "Column: " + std::to_string(column) + " ";
  const std::string row = session.Row(2);
  return row.starts_with(status) && row.find(at) != std::string::npos;
}

long Bells(const PtySession& session) {
  return std::count(session.Transcript().begin(), session.Transcript().end(), '\a');
}

// Load File of `name`, agreeing to lose the document; the cursor is then on line 1, column 1.
void Load(PtySession& session, const std::string& name, const std::string& firstLine) {
  session.Send(std::string(f1) + std::string(enter));
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Load a file"); }));
  session.Send(name + std::string(enter) + "y");
  ASSERT_TRUE(session.WaitFor([&] {
    return !ShowsText(session, "Load a file") && session.Row(4).starts_with(firstLine) &&
           ShowsColumn(session, 1, 1);
  })) << Screen(session);
}

void SaveAs(PtySession& session, const std::string& name) {
  session.Send(std::string(f1) + std::string(down) + std::string(enter));
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Save a file"); }));
  session.Send(name + std::string(enter));
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes(name).has_value(); }));
  ASSERT_TRUE(session.WaitFor([&] { return !ShowsText(session, "Save a file"); }));
}

void QuickSaveOver(PtySession& session, const std::string& name, const std::string& before) {
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes(name) != before; }))
      << Screen(session);
}

// Typed in an empty directory, saved, loaded again, and one letter deleted by Backspace: no line
// is pulled into the one above it, in either mode.
TEST(RoundTrip, ALoadedLetterListOrHeadingKeepsItsLinesApart) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int line;
    int column;
    std::string saved;
  };
  const Case cases[] = {
      {"a letter's closing",
       {"See you in June.", "", "With love,", "Eleanor"},
       3,
       10,
       "See you in June.\r\n\r\nWith lov,\r\nEleanor\r\n"},
      {"a shopping list",
       {"Shopping:", "flour", "sugar", "eggs", "butter"},
       2,
       6,
       "Shopping:\r\nflou\r\nsugar\r\neggs\r\nbutter\r\n"},
      {"an underlined heading",
       {"Introduction", "------------", "The text begins here."},
       1,
       13,
       "Introductio\r\n------------\r\nThe text begins here.\r\n"},
  };
  for (const Case& c : cases) {
    for (const bool insert : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (insert ? ", Insert" : ", Overstrike"));
      PtySession session(program);
      WaitForStart(session);
      if (insert) session.Send(ins);
      for (std::size_t at = 0; at < c.lines.size(); ++at)
        session.Send((at == 0 ? "" : std::string(enter)) + c.lines[at]);
      ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, c.lines.back()); }));
      SaveAs(session, "end.txt");
      const std::string saved = *session.FileBytes("end.txt");
      Load(session, "end.txt", c.lines.front());
      for (int line = 1; line < c.line; ++line)
        session.Send(down);
      session.Send(home);
      for (int column = 1; column < c.column; ++column)
        session.Send(right);
      ASSERT_TRUE(session.WaitFor([&] { return ShowsColumn(session, c.line, c.column); }));
      session.Send(backspace);
      QuickSaveOver(session, "end.txt", saved);
      Quit(session);
      // Insert keeps a blank behind what was typed at the end; Enter takes it to the next line.
      std::string want = c.saved;
      if (insert) want.insert(want.size() - 2, " ");
      EXPECT_EQ(*session.FileBytes("end.txt"), want);
    }
  }
}

// The first item of a list, 86 characters, is broken in two by the load under --unix; the end of
// its last piece holds when words are deleted at its start.
TEST(RoundTrip, TheLastPieceOfALongListItemKeepsTheItemsEnd) {
  const std::string first =
      "- First bullet item, long enough for the load to break it in two, goes on very easily.";
  const std::string original = first + "\n- Second bullet item.\n";
  SessionOptions options;
  options.arguments = {"--unix", "list.md"};
  options.files = {{"list.md", original}};
  PtySession session(program, options);
  WaitForStart(session);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "- Second bullet item."); }));
  session.Send(std::string(ins) + std::string(right) + std::string(right));
  for (int count = 0; count < 5; ++count)
    session.Send(del);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("-  bullet item"); }));
  QuickSaveOver(session, "list.md", original);
  Quit(session);
  EXPECT_EQ(*session.FileBytes("list.md"),
            "-  bullet item, long enough for the load to break it in two, goes on very \n"
            "easily.\n"
            "- Second bullet item.\n");
}

// Word moves, keys no command uses, and the codes a load would not give back, pressed in a line:
// the text stays as typed, the codes ring the bell, and the file loads back whole.
TEST(RoundTrip, KeysThatAreNoCharactersWriteNothing) {
  SessionOptions options;
  options.arguments = {"fox.txt"};
  PtySession session(program, options);
  WaitForStart(session);
  session.Send("The quick brown fox.");
  session.Send(std::string(home) + std::string(right) + std::string(right) + std::string(right) +
               std::string(right));
  ASSERT_TRUE(session.WaitFor([&] { return ShowsColumn(session, 1, 5); }));
  session.Send(std::string(ctrlHome) + std::string(ctrlEnd) + std::string(altQ));
  session.Send(ctrlRight);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsColumn(session, 1, 11); })) << Screen(session);
  session.Send(ctrlLeft);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsColumn(session, 1, 5); })) << Screen(session);
  const long bells = Bells(session);
  session.Send("\x1a\n\f");
  ASSERT_TRUE(session.WaitFor([&] { return Bells(session) == bells + 3; })) << Bells(session);
  session.Send(std::string(end) + std::string(enter) + "Second line.");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Second line."); }));
  EXPECT_EQ(session.Row(4).substr(0, 21), "The quick brown fox. ");
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor([&] { return session.FileBytes("fox.txt").has_value(); }));
  Load(session, "fox.txt", "The quick brown fox.");
  EXPECT_TRUE(ShowsText(session, "Second line.")) << Screen(session);
  Quit(session);
  EXPECT_EQ(*session.FileBytes("fox.txt"), "The quick brown fox.\r\nSecond line.\r\n");
}

}  // namespace
