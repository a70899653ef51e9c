// The real program in a pseudo-terminal: what the user sees, what it leaves behind, and how it
// ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.hpp"
#include "editor/settings.hpp"

namespace {

// Plays the user of the built editor: sends raw key bytes through a pseudo-terminal and waits for
// the screen to show their effect before going on. That wait comes before signals, file checks and
// further keys, because the editor runs as a separate process. Once it has ended, tests look at
// the wait status, the terminal mode and the files in the session's directory. Where standard
// input or output must not be a terminal, the test forks the program by hand. The printing tests
// make PATH a directory of their own, so the editor finds their `lp` or none.
constexpr std::uint32_t blue = 0x0000AA;
constexpr std::uint32_t grey = 0xAAAAAA;
constexpr std::uint32_t noticeColour = 0xAAAAFF;

// The first 25 rows and 80 columns: the console, whatever the window's size.
std::vector<std::string> ConsoleArea(const PtySession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = session.Row(row);
    // Cut after the 80th glyph.
    std::size_t at = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For ║, E2 95 91, the first step
    // passes E2 and the inner loop 95 and 91, so the three bytes count as one glyph.
    for (int glyph = 0; glyph < 80 && at < text.size(); ++glyph) {
      ++at;
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    }
    rows.push_back(text.substr(0, at));
  }
  return rows;
}

// The date field is taken as shown, since the day may turn over between a frame and this look;
// the start-up test checks the date itself.
bool ShowsStartScreen(const PtySession& session) {
  const std::vector<std::string> shown = ConsoleArea(session);
  // Row 2 is "║" (3 bytes) and ASCII up to the date in columns 69 to 78.
  constexpr std::size_t dateAt = 3 + 67;
  // A row that is too short belongs to an unfinished frame. Returning early also keeps substr from
  // throwing on a start beyond the end.
  if (shown[1].size() < dateAt + 10) return false;
  return shown == StartScreen(shown[1].substr(dateAt, 10));
}

// A mode of the user's own, unlike what a terminal starts with, so a reset to defaults shows.
void UnusualMode(termios& mode) {
  // Backspace as the erase key, where Linux terminals start out with DEL, 127.
  mode.c_cc[VERASE] = 8;
  mode.c_cc[VMIN] = 3;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  mode.c_iflag |= IXANY;
}

// The terminal as the user had it: mode, main screen, visible cursor.
void ExpectRestored(const PtySession& session) {
  ExpectSameMode(session.Mode(), session.ModeBeforeStart());
  EXPECT_FALSE(session.AlternateScreen());
  EXPECT_TRUE(session.CursorVisible());
}

TEST(Terminal, StartsWithTheEditorScreenInItsColours) {
  // The date is read before and after the start, because midnight may fall between. The screen
  // must match one of the two.
  const std::string dayBefore = TodayText();
  PtySession session(program);
  WaitForStart(session);
  // WaitForStart is satisfied by the notice on row 25; this waits until the other rows are there
  // too.
  ASSERT_TRUE(session.WaitFor([&] { return ShowsStartScreen(session); }))
      << testing::PrintToString(ConsoleArea(session));
  const std::string dayAfter = TodayText();
  const std::vector<std::string> shown = ConsoleArea(session);
  EXPECT_TRUE(shown == StartScreen(dayBefore) || shown == StartScreen(dayAfter)) << shown[1];

  EXPECT_TRUE(session.AlternateScreen());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.Cursor(), std::make_pair(4, 1));
  EXPECT_EQ(session.CursorShape(), 1) << "Overstrike is a block";

  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      ASSERT_EQ(session.Background(row, column), blue);
      // Rows 24 and 25 hold the notice and have a text colour of their own.
      ASSERT_EQ(session.Foreground(row, column), row == 24 || row == 25 ? noticeColour : grey);
    }
  }
  // The work file stores a line as its length in two bytes, low byte first, and then its codes.
  // One empty line is therefore two zero bytes. The count of 2 is needed because a plain literal
  // would end at the first zero.
  EXPECT_EQ(session.FileBytes("document.dat"), std::string("\0\0", 2));
}

TEST(Terminal, TakesTheNearestColoursOnTerminalsWithoutTrueColour) {
  // Blue 0000AA, grey AAAAAA and the notice's AAAAFF: in the 256 colours the cube's 0000AF, the
  // grey ramp's A8A8A8 and the cube's AFAFFF; in the 16 ANSI colours blue and white, the notice
  // also white, the nearest of them.
  struct Case {
    const char* term;
    int background;
    int text;
    int notice;
  };
  // The xterm cube counts 16 + 36r + 6g + b: 0000AF is 16 + 3 = 19, and AFAFFF is 16 + 108 + 18 +
  // 5 = 147. The grey ramp starts at 232 with level 8 and rises by 10, so A8, which is 168, is 232
  // + 16 = 248.
  for (const Case& c : {Case{"xterm-256color", 19, 248, 147}, Case{"linux", 4, 7, 7}}) {
    SCOPED_TRACE(c.term);
    SessionOptions options;
    // COLORTERM is how a terminal announces true colour. It gets no value, so that one set where
    // the tests run cannot change the result.
    options.environment = {{"TERM", c.term}, {"COLORTERM", std::nullopt}};
    PtySession session(program, options);
    WaitForStart(session);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsStartScreen(session); }));
    for (int row = 1; row <= 25; ++row) {
      SCOPED_TRACE(row);
      // One column stands for its row here; the start-up test looks at the colours of all 80.
      EXPECT_EQ(session.BackgroundIndex(row, 40), c.background);
      EXPECT_EQ(session.ForegroundIndex(row, 40), row >= 24 ? c.notice : c.text);
    }
  }
}

TEST(Terminal, QuitWithYesRestoresTheTerminalExactly) {
  for (const char* answer : {"y", "Y"}) {
    SCOPED_TRACE(answer);
    SessionOptions options;
    options.adjustMode = UnusualMode;
    PtySession session(program, options);
    WaitForStart(session);
    session.Send(f12);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsQuitBox(session); }));
    session.Send(answer);
    ASSERT_TRUE(session.WaitForExit());
    // An exit code exists only if the program exited by itself, so this is asserted before
    // WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 0);
    ExpectRestored(session);
    // The main screen was empty before, and a quit has nothing to say afterwards.
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(session.Row(row), Repeat(" ", 80)) << row;
    EXPECT_EQ(session.FileBytes("document.dat"), std::string("\0\0", 2));
  }
}

TEST(Terminal, QuitWarningDeclinedByAnyOtherKeyReturnsToTheEditor) {
  PtySession session(program);
  WaitForStart(session);
  // F12 itself declines too and does not open a second box. Escape alone and the arrow key start
  // with the same byte, so the editor must tell them apart.
  for (const char* answer : {"n", "\r", "\x1b", "\x1b[A", "\x1b[24~", "q"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(answer)));
    session.Send(f12);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsQuitBox(session); }));
    session.Send(answer);
    // The box has to be gone before the next F12, or that F12 would be taken as an answer to the
    // old box.
    ASSERT_TRUE(session.WaitFor([&] { return ShowsStartScreen(session); }))
        << session.Row(6) << "\n"
        << session.Row(2);
    EXPECT_EQ(session.Cursor(), std::make_pair(4, 1));
  }
  EXPECT_FALSE(session.Exited());
  EXPECT_EQ(session.FileBytes("document.dat"), std::string("\0\0", 2));
}

TEST(Terminal, EndSignalsRestoreTheTerminal) {
  // These signals ask the program to end, so it has time to keep the text as well as to restore
  // the terminal.
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    SessionOptions options;
    options.adjustMode = UnusualMode;
    PtySession session(program, options);
    WaitForStart(session);
    session.Send("abc");
    // Without this wait the signal could arrive before the keys were read, and there would be no
    // unsaved work to keep.
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));
    session.Signal(signalNumber);
    ASSERT_TRUE(session.WaitForExit());
    // Reported to the shell as the signal's end, once the terminal and the work are seen to.
    ASSERT_TRUE(WIFSIGNALED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WTERMSIG(session.WaitStatus()), signalNumber);
    ExpectRestored(session);
    EXPECT_TRUE(ShowsText(session, "Unsaved work was kept in untitled.txt.save"))
        << session.Transcript();
    // The copy is named after the document, here still untitled.txt, and uses the CR LF line ends
    // of a normal save.
    EXPECT_EQ(session.FileBytes("untitled.txt.save"), "abc\r\n");
  }
}

// Whatever ends the editor, its screen is erased and the cursor put at the left of its foot before
// the normal screen comes back: a terminal without an alternate screen keeps that erased screen,
// and what follows starts at the left, below what the editor showed.
TEST(Terminal, EveryEndErasesTheScreenAndLeavesTheCursorAtTheFoot) {
  const struct {
    const char* name;
    std::function<void(PtySession&)> end;
    std::vector<std::string> lastLines;
  } cases[] = {
      {"F12 and Y",
       [](PtySession& session) {
         session.Send(f12);
         ASSERT_TRUE(session.WaitFor([&] { return ShowsQuitBox(session); }));
         session.Send("y");
       },
       {}},
      {"SIGTERM",
       [](PtySession& session) { session.Signal(SIGTERM); },
       {"Unsaved work was kept in untitled.txt.save"}},
      {"SIGSEGV", [](PtySession& session) { session.Signal(SIGSEGV); }, {}},
  };
  for (const auto& c : cases) {
    for (const bool alternateScreen : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (alternateScreen ? "" : ", one screen only"));
      SessionOptions options;
      options.alternateScreen = alternateScreen;
      PtySession session(program, options);
      WaitForStart(session);
      session.Send("abc");
      ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));
      ASSERT_NO_FATAL_FAILURE(c.end(session));
      ASSERT_TRUE(session.WaitForExit());
      const std::string& transcript = session.Transcript();
      const std::size_t left = transcript.rfind("\x1b[?1049l");
      ASSERT_NE(left, std::string::npos);
      // Erased, then row 25 column 1, or the last row of a shorter window.
      EXPECT_TRUE(transcript.substr(0, left).ends_with("\x1b[2J\x1b[25H"))
          << testing::PrintToString(transcript.substr(transcript.size() - 80));
      if (alternateScreen) continue;
      // Nothing of the editor is left; the last lines follow one another from column 1, and the
      // shell's prompt would start the line after them. Where they start is the terminal's
      // choice: some put the cursor back where it was before the editor, some leave it.
      std::vector<std::string> shown;
      for (const std::string& row : session.Screen()) {
        if (row != std::string(80, ' '))
          shown.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
      }
      EXPECT_EQ(shown, c.lastLines);
      const auto [row, column] = session.Cursor();
      EXPECT_EQ(column, 1);
      if (!c.lastLines.empty()) {
        EXPECT_TRUE(session.Row(row - 1).starts_with(c.lastLines.back())) << row;
      }
    }
  }
}

// Started with SIGTERM ignored, the editor still answers it as the end it asks for, and ends by
// it once the terminal is restored: status 143 to a shell.
TEST(Terminal, SigtermEndsTheEditorEvenWhenItWasStartedIgnored) {
  SessionOptions options;
  options.adjustMode = UnusualMode;
  options.ignoredSignals = {SIGTERM};
  PtySession session(program, options);
  WaitForStart(session);
  session.Signal(SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  ASSERT_TRUE(WIFSIGNALED(session.WaitStatus())) << session.WaitStatus();
  EXPECT_EQ(WTERMSIG(session.WaitStatus()), SIGTERM);
  ExpectRestored(session);
}

TEST(Terminal, FatalSignalsStillRestoreTheTerminal) {
  // Nothing is typed first, so this is about the terminal and the wait status alone.
  for (const int signalNumber : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signalNumber));
    SessionOptions options;
    options.adjustMode = UnusualMode;
    PtySession session(program, options);
    WaitForStart(session);
    session.Signal(signalNumber);
    ASSERT_TRUE(session.WaitForExit());
    // The signal still ends the program, for whoever looks at the status.
    ASSERT_TRUE(WIFSIGNALED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WTERMSIG(session.WaitStatus()), signalNumber);
    ExpectRestored(session);
  }
}

TEST(Terminal, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  SessionOptions options;
  options.adjustMode = UnusualMode;
  // Stopping and continuing need job control around the program, which the session sets up on
  // request.
  options.jobControl = true;
  PtySession session(program, options);
  WaitForStart(session);
  session.Send("abc");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));

  session.Signal(SIGTSTP);
  // The process state is read from /proc, because a stopped process has not ended and WaitForExit
  // would not notice it.
  ASSERT_TRUE(session.WaitFor([&] { return ProcessState(session.Pid()) == 'T'; }));
  // Output written just before the stop may still be on its way to the session's screen, so it is
  // given time to arrive.
  session.WaitQuiet(50ms);
  {
    SCOPED_TRACE("stopped");
    ExpectRestored(session);
  }

  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.AlternateScreen() && session.Row(4).starts_with("abc "); }));
  // Echo, line input and signal keys must be off again, or the d below would be echoed or held
  // back by the terminal.
  EXPECT_EQ(session.Mode().c_lflag & (ECHO | ICANON | ISIG), 0u);
  session.Send("d");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abcd "); }));
  EXPECT_EQ(session.Row(25), NoticeRow()) << "the whole console is back";

  // Stopped without a word and continued, it takes the terminal again all the same.
  session.Signal(SIGSTOP);
  // SIGSTOP cannot be caught, so the program had no chance to restore anything first. It has to
  // notice the continue by itself.
  ASSERT_TRUE(session.WaitFor([&] { return ProcessState(session.Pid()) == 'T'; }));
  session.Signal(SIGCONT);
  session.Send("e");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abcde "); }));

  ASSERT_NO_FATAL_FAILURE(Quit(session));
  // WIFEXITED is tested first, because the exit code has no meaning otherwise.
  EXPECT_TRUE(WIFEXITED(session.WaitStatus()) && WEXITSTATUS(session.WaitStatus()) == 0);
  ExpectRestored(session);
}

// The entry is never opened: a writer that waits for a reader of the FIFO waits on through the
// whole start and run, which takes the system's entry of that name.
TEST(Terminal, ATerminfoEntryThatIsAFifoHoldsNothingUp) {
  const TempDirectory terminfo("terminfo");
  ASSERT_EQ(mkdir((terminfo.Path() + "/x").c_str(), 0700), 0);
  const std::string fifo = terminfo.Path() + "/x/xterm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::fflush(nullptr);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Blocks until someone opens the FIFO to read it.
    const int fd = open(fifo.c_str(), O_WRONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  // Asleep in the open before the editor starts.
  for (const auto deadline = std::chrono::steady_clock::now() + 2s;
       ProcessState(writer) != 'S' && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::yield();
  }
  ASSERT_EQ(ProcessState(writer), 'S');
  SessionOptions options;
  options.environment = {
      {"TERMINFO", terminfo.Path()}, {"TERM", "xterm"}, {"COLORTERM", std::nullopt}};
  options.adjustMode = UnusualMode;
  PtySession session(program, options);
  WaitForStart(session);
  session.Send("abc");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  ExpectRestored(session);
  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the FIFO was opened";
  kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
}

// Some terminals report 0 x 0 when they do not know their size: the editor goes on as in a
// window large enough, and keys typed meanwhile reach the document.
TEST(Terminal, AWindowOfNoSizeStillTakesKeys) {
  PtySession session(program);
  WaitForStart(session);
  session.Resize(0, 0);
  // Until the editor has answered the resize, so that the keys come after it.
  session.WaitQuiet(100ms, 2s);
  session.Send("abc");
  session.WaitQuiet(100ms, 2s);
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }))
      << session.Row(4);
  EXPECT_FALSE(ShowsText(session, "at least 80 x 25"));
}

TEST(Terminal, TooSmallAWindowShowsAMessageUntilItGrowsAgain) {
  PtySession session(program);
  WaitForStart(session);
  const auto showsMessage = [&] {
    for (const std::string& row : session.Screen()) {
      if (row.find("at least 80 x 24") != std::string::npos) return true;
    }
    return false;
  };
  const auto showsNoEditor = [&] {
    for (const std::string& row : session.Screen()) {
      if (row.find_first_of("╓║═") != std::string::npos) return false;
    }
    return true;
  };
  for (const auto& [rows, columns] : {std::pair{20, 60}, std::pair{25, 79}, std::pair{23, 80}}) {
    SCOPED_TRACE(testing::Message() << columns << " x " << rows);
    session.Resize(rows, columns);
    ASSERT_TRUE(session.WaitFor([&] { return showsMessage() && showsNoEditor(); }));
    session.Resize(25, 80);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsStartScreen(session); }));
  }

  // A larger window shows the console at the top left and nothing else.
  session.Resize(30, 100);
  ASSERT_TRUE(session.WaitFor([&] {
    if (!ShowsStartScreen(session)) return false;
    for (int row = 1; row <= 30; ++row) {
      const std::string text = session.Row(row);
      if (!text.ends_with(Repeat(" ", row <= 25 ? 20 : 100))) return false;
    }
    return true;
  }));
  EXPECT_EQ(session.FileBytes("document.dat"), std::string("\0\0", 2));
}

// The default size of most terminals: rows 1 to 23 as ever, and on row 24, blank on the editor
// screen, what row 25 would show: the notice of a load first, then the usual line.
TEST(Terminal, AWindowOf80x24ShowsTheNoticeLineOnRow24) {
  SessionOptions options;
  options.rows = 24;
  options.arguments = {"lf.txt"};
  options.files = {{"lf.txt", "one\ntwo"}};
  PtySession session(program, options);
  const std::string notice = "LF line ends: read as one line. For Linux files start with --unix";
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(24) == NoticeRow(notice); }))
      << testing::PrintToString(session.Screen());
  const std::vector<std::string> shown = session.Screen();
  ASSERT_EQ(shown.size(), 24u);
  std::vector<std::string> expected = EditorScreen({"onetwo"}, 1, {.date = TodayText()});
  expected[0] = "╓" + Repeat("─", 35) + " lf.txt " + Repeat("─", 35) + "╖";
  for (std::size_t row = 0; row < 23; ++row)
    EXPECT_EQ(shown[row], expected[row]) << "row " << row + 1;
  // A dialog is drawn as ever, and its full redraw brings the usual line back.
  session.Send(f12);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsQuitBox(session); }));
  session.Send("n");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(24) == NoticeRow(); })) << session.Row(24);
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  ExpectRestored(session);
}

// Keys that arrive in one write are drawn once; the status line then holds no digit of the line
// number the screen showed before them.
TEST(Terminal, KeysInOneWriteLeaveTheStatusLineAsEachKeyDrawnWould) {
  PtySession session(program);
  WaitForStart(session);
  session.Send(Repeat("\r", 114));
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(2).starts_with("║Line: 115 "); }))
      << session.Row(2);
  std::string ups;
  for (int key = 0; key < 110; ++key)
    ups += keys::up;
  session.Send(ups);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(2).starts_with("║Line: 5 "); }))
      << session.Row(2);
  session.WaitQuiet(50ms, 2s);
  EXPECT_TRUE(session.Row(2).starts_with("║Line: 5    Column: 1  ")) << session.Row(2);
  ASSERT_NO_FATAL_FAILURE(Quit(session));
}

TEST(Terminal, KeysTypedIntoATooSmallWindowChangeNothing) {
  // Started small, and made small once the editor was seen.
  for (const bool startSmall : {true, false}) {
    SCOPED_TRACE(startSmall ? "started small" : "made small");
    SessionOptions options;
    if (startSmall) {
      options.rows = 20;
      options.columns = 70;
    }
    PtySession session(program, options);
    if (!startSmall) {
      WaitForStart(session);
      session.Resize(20, 70);
    }
    ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "at least 80 x 24"); }));
    const std::size_t before = session.Transcript().size();
    // Ctrl+Q and Ctrl+\\ too, which only Ctrl+C is not among.
    session.Send("abc\r\x11\x1c");
    session.Send(f12);
    session.Send("y");
    session.WaitQuiet(200ms, 2s);
    EXPECT_FALSE(session.Exited()) << "F12 Y typed blind does not quit";
    EXPECT_NE(session.Transcript().find('\a', before), std::string::npos) << "a bell";
    EXPECT_EQ(session.FileBytes("document.dat"), std::string("\0\0", 2));

    session.Resize(25, 80);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsStartScreen(session); }));
    session.WaitQuiet(100ms, 2s);
    EXPECT_TRUE(ShowsStartScreen(session)) << "nothing was kept for later";
    session.Send("d");
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("d "); }));
    EXPECT_EQ(session.FileBytes("document.dat"), std::string("\x01\0d", 3));

    // Signals still act on a small window.
    session.Resize(20, 70);
    ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "at least 80 x 24"); }));
    session.Signal(SIGTERM);
    ASSERT_TRUE(session.WaitForExit());
    ExpectRestored(session);
  }
}

// The way out of a window that cannot grow, which the message names: Ctrl+C ends the editor as
// SIGINT does, unsaved work kept.
TEST(Terminal, CtrlCEndsATooSmallWindowAsSigintDoes) {
  for (const bool startSmall : {true, false}) {
    SCOPED_TRACE(startSmall ? "started small" : "made small with work unsaved");
    SessionOptions options;
    options.adjustMode = UnusualMode;
    if (startSmall) options.rows = 23;
    PtySession session(program, options);
    if (!startSmall) {
      WaitForStart(session);
      session.Send("abc");
      ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));
      session.Resize(23, 80);
    }
    ASSERT_TRUE(session.WaitFor([&] {
      return ShowsText(session,
                       "Please make the window at least 80 x 24 (it is 80 x 23) or press Ctrl+C "
                       "to end");
    }));
    session.Send("\x03");
    ASSERT_TRUE(session.WaitForExit());
    ASSERT_TRUE(WIFSIGNALED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WTERMSIG(session.WaitStatus()), SIGINT);
    ExpectRestored(session);
    if (startSmall) {
      EXPECT_EQ(session.FileBytes("untitled.txt.save"), std::nullopt);
    } else {
      EXPECT_TRUE(ShowsText(session, "Unsaved work was kept in untitled.txt.save"));
      EXPECT_EQ(session.FileBytes("untitled.txt.save"), "abc\r\n");
    }
  }
}

TEST(Terminal, TypedCharactersReachTheScreenAndTheWorkFile) {
  PtySession session(program);
  WaitForStart(session);
  // é and ░ arrive as UTF-8 and are stored as their code page 437 codes.
  session.Send("Hello, world");
  session.Send("\xc3\xa9\xe2\x96\x91");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(4).starts_with("Hello, worldé░ ") &&
           session.Row(2).starts_with("║Line: 1    Column: 15 ");
  }));
  EXPECT_EQ(session.Cursor(), std::make_pair(4, 15));
  EXPECT_EQ(session.Row(5).substr(0, 30), Repeat(" ", 30)) << "End of File is still below";
  EXPECT_EQ(session.FileBytes("document.dat"), std::string("\x0e\0Hello, world\x82\xb0", 16));

  // Ins turns the cursor into the Insert shape.
  session.Send(keys::ins);
  ASSERT_TRUE(
      session.WaitFor([&] { return session.Row(2).find("Insert    ") != std::string::npos; }));
  EXPECT_EQ(session.CursorShape(), 2) << "Insert is an underline";
}

TEST(Terminal, DocumentBytesNeverReachTheTerminalAsTheyStand) {
  PtySession session(program);
  WaitForStart(session);
  // Ctrl+A and Ctrl+B typed into the line show as their glyphs.
  session.Send("a\x01\x02z");
  // Codes 1 and 2 are the two faces in code page 437. Sent raw, they would be control characters
  // to the terminal.
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("a☺☻z "); }));
}

TEST(Terminal, CtrlCAtTheFileNamePromptEndsWithBreakOnTheNormalScreen) {
  PtySession session(program);
  WaitForStart(session);
  session.Send(keys::f1);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "File Menu"); }));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Load a file"); }));
  session.Send("nam\x03");
  ASSERT_TRUE(session.WaitForExit());
  ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
  EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 0);
  ExpectRestored(session);
  EXPECT_TRUE(ShowsText(session, "*Break*")) << session.Transcript();
  // Nothing was typed into the document, so no copy of it is kept.
  EXPECT_FALSE(ShowsText(session, "Unsaved work"));
}

TEST(Terminal, CtrlCAndCtrlZAreKeysNotSignals) {
  PtySession session(program);
  WaitForStart(session);
  // Ctrl+Z is a key the document refuses, as a load would end the text at it.
  session.Send("\x03\x1a\x1c");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(4).starts_with("♥∟") && session.Row(2).starts_with("║Line: 1    Column: 3 ");
  }));
  EXPECT_FALSE(session.WaitForExit(200ms));
  EXPECT_NE(ProcessState(session.Pid()), 'T');
}

TEST(Terminal, LoadsEditsSavesUnderANewNameAndQuickSavesARealFile) {
  PtySession session(program);
  WaitForStart(session);
  const std::string original = "first line\r\nsecond line\r\n";
  {
    std::ofstream file(session.Directory() + "/notes.txt", std::ios::binary);
    file << original;
  }
  const auto shows = [&](int row, std::string_view text) {
    return session.WaitFor([&] { return session.Row(row).find(text) != std::string::npos; });
  };
  using namespace keys;

  session.Send(f1);
  ASSERT_TRUE(shows(6, "File Menu"));
  session.Send("\r");
  ASSERT_TRUE(shows(6, "Load a file"));
  session.Send("notes.txt\r");
  ASSERT_TRUE(shows(6, "WARNING!"));
  session.Send("y");
  ASSERT_TRUE(shows(1, " notes.txt "));
  ASSERT_TRUE(shows(5, "second line"));
  session.Send("X");
  ASSERT_TRUE(shows(4, "Xirst line"));

  // The name as typed in UTF-8 is the field's code page 437 and the same name on disk.
  session.Send(f1);
  ASSERT_TRUE(shows(6, "File Menu"));
  session.Send(down);
  session.Send("\r");
  ASSERT_TRUE(shows(6, "Save a file"));
  session.Send("r\xc3\xa9sum\xc3\xa9.txt\r");
  ASSERT_TRUE(shows(1, " résumé.txt "));
  EXPECT_EQ(session.FileBytes("résumé.txt"), "Xirst line\r\nsecond line\r\n");
  EXPECT_EQ(session.FileBytes("notes.txt"), original);

  session.Send("Y");
  ASSERT_TRUE(shows(4, "XYrst line"));
  session.Send(f3);
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.FileBytes("résumé.txt") == "XYrst line\r\nsecond line\r\n"; }));
  EXPECT_EQ(session.FileBytes("notes.txt"), original);

  // Work typed after the last save outlives an end from outside.
  session.Send("Z");
  ASSERT_TRUE(shows(4, "XYZst line"));
  session.Signal(SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.FileBytes("résumé.txt.save"), "XYZst line\r\nsecond line\r\n");
  EXPECT_EQ(session.FileBytes("résumé.txt"), "XYrst line\r\nsecond line\r\n");
  bool told = false;
  for (const std::string& row : session.Screen())
    told = told || row.starts_with("Unsaved work was kept in résumé.txt.save");
  EXPECT_TRUE(told) << session.Transcript();
}

// A save killed while it wrote a file of two links in place left the file part new, part old,
// and the old text beside it: loading the file puts the old text back before it is shown. What
// the editor writes of the document itself is readable by the user alone.
// The copy of the old text a killed save left is never put back, which would undo whatever
// changed the file since: it becomes the file's backup, and the end says so.
TEST(Terminal, LoadingAFileOfAKilledSaveKeepsItsOldTextAsABackupAndTheTextPrivate) {
  PtySession session(program);
  WaitForStart(session);
  const std::string directory = session.Directory();
  const std::string old = "the old text\r\nits second line\r\n";
  const std::string left = "THE NEW TEXT, HALF WRITTEN\r\nond line\r\n";
  std::ofstream(directory + "/doc.txt", std::ios::binary) << left;
  ASSERT_EQ(link((directory + "/doc.txt").c_str(), (directory + "/alias.txt").c_str()), 0);
  struct stat status {};
  ASSERT_EQ(stat((directory + "/doc.txt").c_str(), &status), 0);
  const std::string aside =
      "doc.txt.before-save." + std::to_string(status.st_ino) + ".abcdefghijkl";
  std::ofstream(directory + "/" + aside, std::ios::binary) << old;
  const auto shows = [&](int row, std::string_view text) {
    return session.WaitFor([&] { return session.Row(row).find(text) != std::string::npos; });
  };

  session.Send(keys::f1);
  ASSERT_TRUE(shows(6, "File Menu"));
  session.Send("\r");
  ASSERT_TRUE(shows(6, "Load a file"));
  session.Send("doc.txt\r");
  ASSERT_TRUE(shows(6, "WARNING!"));
  session.Send("y");
  ASSERT_TRUE(shows(4, "THE NEW TEXT, HALF WRITTEN"));
  EXPECT_TRUE(shows(25, "A save was cut short: the text from before it is in doc.txt~"))
      << session.Row(25);
  EXPECT_EQ(session.FileBytes("alias.txt"), left);
  EXPECT_EQ(session.FileBytes("doc.txt~"), old);
  EXPECT_FALSE(session.FileBytes(aside));

  session.Send("X");
  ASSERT_TRUE(shows(4, "XHE NEW TEXT"));
  session.Signal(SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.FileBytes("doc.txt.save"), "X" + left.substr(1));
  EXPECT_TRUE(ShowsText(session,
                        "A save of doc.txt was cut short: its text from before it is in "
                        "doc.txt~"))
      << session.Transcript();
  for (const char* name : {"document.dat", "doc.txt.save"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(stat((directory + "/" + name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
}

TEST(Terminal, RefusesAStandardInputThatIsNoTerminal) {
  int output[2];
  int errors[2];
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(pipe(errors), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    // The cast matters: execl has variable arguments, where a bare null might not be passed as a
    // pointer.
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent lets go of its write ends, so that ReadAll meets the end of the pipes when the
  // program exits.
  close(output[1]);
  close(errors[1]);
  const std::string written = ReadAll(output[0]);
  const std::string message = ReadAll(errors[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(written, "");
  // The line count below would accept an empty message, because size() - 1 then wraps around to
  // npos.
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
}

TEST(Terminal, RefusesAStandardOutputThatIsNoTerminal) {
  const TempDirectory scratch("output");
  const std::string& directory = scratch.Path();
  const std::string file = directory + "/out.txt";
  for (const char* output : {"closed", "/dev/null", "a file"}) {
    SCOPED_TRACE(output);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(slave, &before);
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(slave, STDIN_FILENO);
      dup2(errors[1], STDERR_FILENO);
      if (std::string_view(output) == "closed") {
        close(STDOUT_FILENO);
      } else {
        const char* path = std::string_view(output) == "a file" ? file.c_str() : output;
        const int target = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (target < 0) _exit(126);
        dup2(target, STDOUT_FILENO);
      }
      if (chdir(directory.c_str()) != 0) _exit(126);
      close_range(3, ~0U, 0);
      // A program that runs on after all is ended by the alarm, which outlives the exec.
      alarm(10);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(errors[1]);
    const std::string message = ReadAll(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("standard output"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    // Nothing reached the terminal, its mode is untouched, and no work file was made.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[64];
    EXPECT_LE(read(master, buffer, sizeof buffer), 0);
    termios after{};
    tcgetattr(slave, &after);
    ExpectSameMode(after, before);
    EXPECT_FALSE(std::filesystem::exists(directory + "/document.dat"));
    close(master);
    close(slave);
  }
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

}  // namespace

namespace {

using namespace keys;

// A directory holding one stand-in `lp`, or none, to be the whole PATH of a session.
class SpoolerDirectory {
 public:
  explicit SpoolerDirectory(std::optional<std::string> body) {
    if (!body) return;
    const std::string script = Path() + "/lp";
    std::ofstream(script) << "#!/bin/sh\n" << *body << "\n";
    chmod(script.c_str(), 0755);
  }
  const std::string& Path() const { return directory_.Path(); }

 private:
  TempDirectory directory_{"lp"};
};

}  // namespace

TEST(Terminal, PrintsTwoCopiesInDoubleSpacingAsOneJobOfTheSpooler) {
  // The stand-in records the job and its options in the editor's directory and talks as lp does.
  SpoolerDirectory spooler(
      "/bin/cat >> printed; /bin/echo \"$@\" >> jobs\n"
      "/bin/echo 'request id is desk-1 (1 file(s))'; /bin/echo 'lp: warning' >&2");
  SessionOptions options;
  options.environment = {{"PATH", spooler.Path()}};
  PtySession session(program, options);
  WaitForStart(session);
  session.Send("one\rtwo");
  // Options, Line Spacing, Double, then Exit from the top box.
  session.Send(std::string(f4) + std::string(down) + "\r\r" + std::string(down) + "\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(2).find("Double") != std::string::npos; }));
  session.Send(std::string(f2) + "+");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(8).find("║       Copies: 2      ║") != std::string::npos;
  })) << session.Row(8);
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.FileBytes("jobs").has_value() && session.Row(8).starts_with(Repeat(" ", 79));
  }));
  // The print system makes the copies.
  EXPECT_EQ(session.FileBytes("jobs"),
            "-t untitled.txt -n 2 -o document-format=text/plain -o cpi=12 -o collate=true\n");
  EXPECT_EQ(session.FileBytes("printed"), "one\r\n\r\ntwo\r\n\r\n");
  session.WaitQuiet(100ms, 2s);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.Row(row).find("request"), std::string::npos) << row;
    EXPECT_EQ(session.Row(row).find("warning"), std::string::npos) << row;
  }
  EXPECT_TRUE(session.Row(4).starts_with("one ")) << "the editor is back";
  EXPECT_FALSE(session.Exited());
}

TEST(Terminal, AMissingOrFailingSpoolerShowsItsCodeAndItsWords) {
  const struct {
    std::optional<std::string> spooler;
    const char* code;
    const char* reason;
  } cases[] = {
      {std::nullopt, " 68", ""},
      {"/bin/cat > /dev/null; /bin/echo 'lp: Error - out of luck.' >&2; exit 3", " 57",
       "lp: Error - out of luck."},
      // Gone before it reads a byte: the editor must not die of the broken pipe.
      {"exit 0", " 57", "lp stopped reading the job"},
  };
  // More than any pipe holds, so a spooler that never reads is found out.
  std::string text;
  for (int line = 0; line < 3000; ++line)
    text += Repeat("x", 70) + "\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spooler.value_or("no lp"));
    SpoolerDirectory spooler(c.spooler);
    SessionOptions options;
    options.environment = {{"PATH", spooler.Path()}};
    options.files = {{"long.txt", text}};
    options.arguments = {"long.txt"};
    PtySession session(program, options);
    WaitForStart(session);
    session.Send(std::string(f2) + "\r");
    ASSERT_TRUE(session.WaitFor(
        [&] { return session.Row(8).find("Undefinened Error!") != std::string::npos; }, 60s))
        << session.Row(8);
    EXPECT_NE(session.Row(18).find("║         " + std::string(c.code) + "          ║"),
              std::string::npos)
        << session.Row(18);
    EXPECT_NE(session.Row(25).find(c.reason), std::string::npos) << session.Row(25);
    session.Send("q");
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_NE(session.Transcript().find(c.reason), std::string::npos);
    ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 0);
  }
}

TEST(Terminal, MonoGreenTurnsTheWholeScreenGreenOnBlackInOneFrame) {
  constexpr std::uint32_t black = 0x000000;
  constexpr std::uint32_t green = 0x00AA00;
  constexpr std::uint32_t red = 0xAA0000;
  PtySession session(program);
  WaitForStart(session);
  session.Send("text");
  session.Send(std::string(f4) + "\r" + std::string(down) + std::string(down));
  // The red text in row 10 shows that both Downs have been taken and the highlight is on Mono
  // Green.
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(10).find("Mono Green") != std::string::npos &&
           session.Foreground(10, 35) == red;
  }));
  // The frame that moved the highlight must be complete before the transcript is marked, or it
  // would be counted with the colour change.
  session.WaitQuiet(100ms, 2s);
  const std::size_t before = session.Transcript().size();
  session.Send("\r");
  // The top box comes back with Exit highlighted, over the editor, all in the new colours.
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(10).find("Exit") != std::string::npos && session.Background(1, 1) == black;
  }));
  session.WaitQuiet(100ms, 2s);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      ASSERT_EQ(session.Background(row, column), black);
      // The four letters of Exit fill columns 38 to 41. They keep the highlight's red while all
      // other text turns green.
      const bool exitItem = row == 10 && column >= 38 && column <= 41;
      ASSERT_EQ(session.Foreground(row, column), exitItem ? red : green);
    }
  }
  const std::string frames = session.Transcript().substr(before);
  // This sequence opens a synchronized update, within which a terminal holds back drawing. One of
  // them since the mark means that no half-recoloured screen was sent as a frame of its own.
  EXPECT_EQ(Count(frames, "\x1b[?2026h"), 1) << "one frame for the whole change";
}
