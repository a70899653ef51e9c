// The real program on terminals of every kind: those it refuses, the colours each one gets, and
// a locale whose character set is not the UTF-8 the screen is drawn in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e_support.hpp"
#include "editor/settings.hpp"
#include "support/sgr.hpp"

namespace {

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The work an earlier run left, which a start that goes ahead keeps, and so changes.
void LeaveEarlierWork(const std::string& directory) {
  SessionOptions options;
  options.directory = directory;
  PtySession killed(program, options);
  WaitForStart(killed);
  killed.Send("typed");
  ASSERT_TRUE(killed.WaitFor([&] { return killed.Row(4).starts_with("typed "); }));
  killed.Signal(SIGKILL);
  ASSERT_TRUE(killed.WaitForExit());
}

// A terminal whose cursor cannot be placed gets one line on standard error and not one byte
// besides: no mode change, no screen, and no file of the directory looked at or kept.
TEST(Terminals, ATerminalThatCannotPlaceItsCursorIsRefusedTouchingNothing) {
  const TempDirectory directory("refused");
  ASSERT_NO_FATAL_FAILURE(LeaveEarlierWork(directory.Path()));
  const std::set<std::string> entries = directory.Entries();
  ASSERT_EQ(entries, (std::set<std::string>{"document.dat", "document.dat.unsaved"}));
  const std::string workFile = Contents(directory.Path() + "/document.dat");

  const struct {
    const char* name;
    std::optional<std::string> term;
    std::string line;
  } cases[] = {
      {"unset", std::nullopt,
       "quillnote: TERM is not set, so the terminal is unknown; set TERM to its name, such as "
       "xterm-256color"},
      {"empty", "",
       "quillnote: TERM is not set, so the terminal is unknown; set TERM to its name, such as "
       "xterm-256color"},
      {"unknown", "no-such-terminal",
       "quillnote: TERM=no-such-terminal names no terminal known here (no terminfo entry); set "
       "TERM to the terminal's name"},
      {"a name with control characters", "x\x1b[2J\n",
       "quillnote: TERM=x?[2J? names no terminal known here (no terminfo entry); set TERM to the "
       "terminal's name"},
      {"no cursor addressing", "dumb",
       "quillnote: the terminal TERM=dumb cannot place its cursor, which the editor needs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.directory = directory.Path();
    options.environment = {{"TERM", c.term}};
    PtySession session(program, options);
    ASSERT_TRUE(session.WaitForExit());
    ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 1);
    // The terminal's own line end after the line.
    EXPECT_EQ(session.Transcript(), c.line + "\r\n");
    ExpectSameMode(session.Mode(), session.ModeBeforeStart());
    EXPECT_EQ(directory.Entries(), entries);
    EXPECT_EQ(Contents(directory.Path() + "/document.dat"), workFile);
  }
}

enum class Depth { None, Eight, Sixteen, Indexed256, TrueColour };

// Whether an SGR parameter is one that a terminal of `depth` takes: attributes besides colours
// are the reset, blink and reverse video.
bool Fits(Depth depth, const std::string& parameter) {
  if (parameter == "0" || parameter == "5" || parameter == "25") return true;
  const auto in = [&](int low, int high) {
    const int number = std::atoi(parameter.c_str());
    return parameter.find(';') == std::string::npos && number >= low && number <= high;
  };
  switch (depth) {
    case Depth::None:
      return parameter == "7" || parameter == "27";
    case Depth::Eight:
      return in(30, 37) || in(40, 47);
    case Depth::Sixteen:
      return in(30, 37) || in(40, 47) || in(90, 97) || in(100, 107);
    case Depth::Indexed256:
      return parameter.starts_with("38;5;") || parameter.starts_with("48;5;");
    case Depth::TrueColour:
      return parameter.starts_with("38;2;") || parameter.starts_with("48;2;");
  }
  return false;
}

// Colours as terminfo says the terminal has them, COLORTERM adding 24-bit ones to a terminal of
// colours; without any, the highlighted menu item is shown in reverse video and the frame as
// everywhere. The screens use no bright colour, so 8 colours and 16 show alike but for the codes
// a terminal of 8 would not know.
TEST(Terminals, ColoursFollowWhatTheTerminalHas) {
  // Few systems have an entry of 16 colours: one of the test's own, compiled by the system's tic.
  const TempDirectory terminfo("terminfo");
  {
    std::ofstream source(terminfo.Path() + "/source");
    source << "test-16color|a terminal of 16 colours,\n"
              "\tcols#80, lines#25, colors#16, pairs#256,\n"
              "\tcup=\\E[%i%p1%d;%p2%dH,\n";
  }
  const std::string compile =
      "tic -o '" + terminfo.Path() + "' '" + terminfo.Path() + "/source' 2>&1";
  ASSERT_EQ(std::system(compile.c_str()), 0);
  const struct {
    const char* term;
    std::optional<std::string> colorTerm;
    Depth depth;
    // The text window's background and the highlighted item's red, as palette indexes.
    std::optional<int> background;
    std::optional<int> highlight;
  } cases[] = {
      {"vt100", std::nullopt, Depth::None, std::nullopt, std::nullopt},
      {"vt100", "truecolor", Depth::None, std::nullopt, std::nullopt},
      {"xterm", std::nullopt, Depth::Eight, 4, 1},
      {"test-16color", std::nullopt, Depth::Sixteen, 4, 1},
      {"xterm-256color", std::nullopt, Depth::Indexed256, 19, 124},
      {"xterm-256color", "truecolor", Depth::TrueColour, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.term << " " << c.colorTerm.value_or(""));
    SessionOptions options;
    options.environment = {
        {"TERM", c.term}, {"COLORTERM", c.colorTerm}, {"TERMINFO", terminfo.Path()}};
    PtySession session(program, options);
    WaitForStart(session);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsNotice(session); }));
    EXPECT_EQ(session.BackgroundIndex(10, 40), c.background);
    if (c.depth == Depth::TrueColour) {
      EXPECT_EQ(session.Background(10, 40), 0x0000AAu);
    }

    session.Send(keys::f1);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Load File"); }));
    session.WaitQuiet(50ms);
    const int itemRow = 8;
    ASSERT_NE(session.Row(itemRow).find("Load File"), std::string::npos);
    ASSERT_NE(session.Row(itemRow + 1).find("Save File"), std::string::npos);
    EXPECT_EQ(session.ForegroundIndex(itemRow, 40), c.highlight);
    // Reverse video is for a terminal without colours, and there for the highlight alone.
    for (int column = 36; column <= 44; ++column) {
      EXPECT_EQ(session.Reversed(itemRow, column), c.depth == Depth::None) << column;
      EXPECT_FALSE(session.Reversed(itemRow + 1, column)) << column;
      EXPECT_FALSE(session.Reversed(1, column)) << column;
    }
    EXPECT_TRUE(ShowsFrame(session));

    for (const std::string& parameter : SgrParameters(session.Transcript()))
      EXPECT_TRUE(Fits(c.depth, parameter)) << parameter;
  }
}

// A locale of another character set draws the screen in UTF-8 all the same, and its first notice
// line says so once, naming the variable that decides it.
TEST(Terminals, ALocaleThatIsNotUtf8IsToldOnceOnTheNoticeLine) {
  const struct {
    const char* name;
    Environment environment;
    std::optional<std::string> notice;
  } cases[] = {
      {"LANG=C",
       {{"LANG", "C"}},
       "The screen is drawn in UTF-8: if the frame looks wrong, set LANG=C.UTF-8"},
      {"LC_ALL=C over a UTF-8 LANG",
       {{"LC_ALL", "C"}},
       "The screen is drawn in UTF-8: if the frame looks wrong, set LC_ALL=C.UTF-8"},
      {"LC_CTYPE=POSIX",
       {{"LC_CTYPE", "POSIX"}},
       "The screen is drawn in UTF-8: if the frame looks wrong, set LC_CTYPE=C.UTF-8"},
      {"a locale not installed",
       {{"LANG", "xx_XX.ISO-8859-1"}},
       "The screen is drawn in UTF-8: if the frame looks wrong, set LANG=C.UTF-8"},
      {"C.UTF-8", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.environment = c.environment;
    PtySession session(program, options);
    WaitForStart(session);
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(25) != std::string(80, ' '); }));
    EXPECT_EQ(session.Row(25), NoticeRow(c.notice.value_or(std::string(noticeText))));
    EXPECT_EQ(session.Row(1).substr(0, 3), "╓");
    // The next full redraw brings the usual line back.
    session.Send(f12);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsQuitBox(session); }));
    session.Send("n");
    ASSERT_TRUE(session.WaitFor([&] { return !ShowsQuitBox(session); }));
    ASSERT_TRUE(session.WaitFor([&] { return ShowsNotice(session); })) << session.Row(25);
  }
}

}  // namespace
