// The real program under faults from outside: limits, signals in bursts, and a terminal that stops
// reading or goes away in the middle of a frame.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <string>

#include "e2e_support.hpp"
#include "editor/settings.hpp"

namespace {

void QuitAndExpectCleanEnd(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
  EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 0);
  ExpectSameMode(session.Mode(), session.ModeBeforeStart());
  EXPECT_FALSE(session.AlternateScreen());
}

// Makes the program repaint the whole console again and again while the terminal reads nothing,
// until the terminal has no room left and the program is in the middle of a frame.
void FillTerminal(PtySession& session) {
  // The kernel moves some output on to the reading side a little later, which makes room again;
  // full means full for a while.
  const auto staysFull = [&] {
    return session.OutputFull() && !session.WaitUnread([&] { return !session.OutputFull(); }, 50ms);
  };
  for (int round = 0; round < 400 && !staysFull(); ++round) {
    session.Resize(round % 2 == 0 ? 30 : 25, round % 2 == 0 ? 100 : 80);
    session.WaitUnread([&] { return session.OutputFull(); }, 20ms);
  }
  ASSERT_TRUE(session.OutputFull()) << "the terminal never filled";
  // One more repaint, which cannot go out.
  session.Resize(27, 90);
}

TEST(Faults, AWritePastTheFileSizeLimitShowsTheDiskFullBox) {
  // Record 9 of the work file starts at byte 1024.
  SessionOptions options;
  options.limits = {{RLIMIT_FSIZE, 1024}};
  PtySession session(program, options);
  WaitForStart(session);
  for (int line = 1; line <= 12 && !ShowsText(session, "Disk if Full!"); ++line) {
    session.Send("x\r");
    const std::string next = "║Line: " + std::to_string(line + 1) + " ";
    session.WaitFor(
        [&] { return ShowsText(session, "Disk if Full!") || session.Row(2).starts_with(next); });
  }
  ASSERT_TRUE(ShowsText(session, "Disk if Full!"));
  EXPECT_FALSE(session.Exited());
  EXPECT_LE(session.FileBytes("document.dat").value_or("").size(), 1024u);

  // The box gives way to the editor, which goes on.
  session.Send(" ");
  ASSERT_TRUE(session.WaitFor([&] { return !ShowsText(session, "Disk if Full!"); }));
  EXPECT_EQ(session.FileBytes("document.dat").value().substr(0, 3), std::string("\1\0x", 3));
  QuitAndExpectCleanEnd(session);
}

// Save File over a file that may not be written ends the editor once the user agreed to replace
// it; the normal screen then says why in words, besides where the work went.
TEST(Faults, AnEndByAnErrorSaysWhatFailedInWords) {
  SessionOptions options;
  options.unprivileged = true;
  options.files = {{"other.txt", "theirs\r\n"}};
  PtySession session(program, options);
  ASSERT_EQ(chmod((session.Directory() + "/other.txt").c_str(), 0444), 0);
  WaitForStart(session);
  session.Send("mine\x1bOP\x1b[B\r");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Save a file"); }));
  session.Send("other.txt\r");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "ALREADY EXISTS!"); }));
  session.Send("y");
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Undefinened Error!"); }));
  session.Send(" ");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_FALSE(session.AlternateScreen());
  const std::string words =
      "Error 75 (path/file access error) writing other.txt: the file is read-only, a directory "
      "or no regular file";
  EXPECT_TRUE(ShowsText(session, words.substr(0, 80)) && ShowsText(session, words.substr(80)))
      << session.Transcript();
  EXPECT_TRUE(ShowsText(session, "Unsaved work was kept in untitled.txt.save"));
  EXPECT_EQ(session.FileBytes("other.txt"), "theirs\r\n");
}

// A fault in the program gives the terminal back before it says what failed, so that its words
// are on the normal screen rather than on the screen it leaves; and it still ends as an abort.
TEST(Faults, AFaultSaysWhatFailedOnTheNormalScreen) {
  const struct {
    const char* name;
    const char* key;
    std::string_view words;
  } cases[] = {
      {"a failed check", "c", "check failed: the probe's invariant\r\n"},
      {"an exception nobody catches", "t", "what():  the probe's exception\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(FAULT_PROBE);
    ASSERT_TRUE(session.WaitFor(
        [&] { return session.AlternateScreen() && ShowsText(session, "the editor's screen"); }));
    session.Send(c.key);
    ASSERT_TRUE(session.WaitForExit());
    ASSERT_TRUE(WIFSIGNALED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WTERMSIG(session.WaitStatus()), SIGABRT);
    EXPECT_FALSE(session.AlternateScreen());
    EXPECT_TRUE(session.CursorVisible());
    ExpectSameMode(session.Mode(), session.ModeBeforeStart());
    const std::string& transcript = session.Transcript();
    const std::size_t left = transcript.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(transcript.find(c.words, left), std::string::npos)
        << testing::PrintToString(transcript.substr(left));
    EXPECT_FALSE(ShowsText(session, "the editor's screen"));
  }
}

TEST(Faults, ASetUpThatFailsSaysSoInOneLineWithStatusOne) {
#ifdef QUILLNOTE_SANITIZED
  GTEST_SKIP() << "the sanitizers' own checks need the descriptors this test takes away";
#endif
  // One descriptor is left, for the loader, and none for the signal pipe.
  SessionOptions options;
  options.limits = {{RLIMIT_NOFILE, 5}};
  options.heldDescriptors = 1;
  PtySession session(program, options);
  ASSERT_TRUE(session.WaitForExit());
  ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
  EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 1);
  EXPECT_TRUE(session.Row(1).starts_with("quillnote: ")) << session.Transcript();
  EXPECT_EQ(session.Row(2), std::string(80, ' ')) << "one line";
  ExpectSameMode(session.Mode(), session.ModeBeforeStart());
}

TEST(Faults, EndSignalsEndTheEditorWhileTheTerminalStopsReading) {
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    PtySession session(program);
    WaitForStart(session);
    session.Send("abc");
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));
    FillTerminal(session);
    session.Signal(signalNumber);
    ASSERT_TRUE(session.WaitForExitUnread(1s)) << "still waiting for the terminal";
    ASSERT_TRUE(WIFSIGNALED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WTERMSIG(session.WaitStatus()), signalNumber);
    ExpectSameMode(session.Mode(), session.ModeBeforeStart());
    EXPECT_EQ(session.FileBytes("document.dat"), std::string("\3\0abc", 5));
  }
}

TEST(Faults, ATerminalClosedInTheMiddleOfAFrameEndsTheEditorKeepingTheWork) {
  PtySession session(program);
  WaitForStart(session);
  session.Send("abc");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));
  FillTerminal(session);
  session.Hangup();
  ASSERT_TRUE(session.WaitForExit(2s));
  // A hang-up, told by the kernel's signal or found by the editor first.
  ASSERT_TRUE(WIFSIGNALED(session.WaitStatus())) << session.WaitStatus();
  EXPECT_EQ(WTERMSIG(session.WaitStatus()), SIGHUP);
  EXPECT_EQ(session.FileBytes("document.dat"), std::string("\3\0abc", 5));
}

TEST(Faults, AStormOfWindowChangesLeavesTheEditorAsItWas) {
  PtySession session(program);
  WaitForStart(session);
  session.Send("abc");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));
  for (int round = 0; round < 300; ++round) {
    if (round % 3 == 0) session.Resize(round % 2 == 0 ? 20 : 25, round % 2 == 0 ? 60 : 80);
    session.Signal(SIGWINCH);
  }
  session.Resize(25, 80);
  // Keys typed while the window is too small are dropped: type only once the editor is back.
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(4).starts_with("abc ") && ShowsNotice(session) &&
           session.Row(2).starts_with("║Line: 1    Column: 4 ");
  })) << testing::PrintToString(session.Screen());
  session.Send("d");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(4).starts_with("abcd ") && ShowsNotice(session) &&
           session.Row(2).starts_with("║Line: 1    Column: 5 ");
  })) << testing::PrintToString(session.Screen());
  EXPECT_EQ(session.FileBytes("document.dat"), std::string("\4\0abcd", 6));
  QuitAndExpectCleanEnd(session);
}

TEST(Faults, StopAndContinueInTheMiddleOfAFrame) {
  SessionOptions options;
  options.jobControl = true;
  PtySession session(program, options);
  WaitForStart(session);
  session.Send("abc");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }));

  // A stop is answered though the terminal reads nothing, and gives back the mode.
  FillTerminal(session);
  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitUnread([&] { return ProcessState(session.Pid()) == 'T'; }, 1s));
  ExpectSameMode(session.Mode(), session.ModeBeforeStart());
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitFor([&] {
    return session.AlternateScreen() && session.Row(4).starts_with("abc ") && ShowsNotice(session);
  }));

  // Stops and continues in a burst while whole repaints go out, after each key. A stop taken
  // after its continue waits for the next, as it would for the user's.
  const auto shows = [&](const std::string& text) {
    return session.WaitFor([&] {
      if (ProcessState(session.Pid()) == 'T') session.Signal(SIGCONT);
      return session.Row(4).starts_with(text + " ") && ShowsNotice(session);
    });
  };
  for (int round = 1; round <= 20; ++round) {
    session.Send("d");
    ASSERT_TRUE(shows("abc" + std::string(static_cast<std::size_t>(round), 'd')))
        << session.Row(4) << " state " << ProcessState(session.Pid());
    session.Resize(round % 2 == 0 ? 25 : 26, 80);
    for (int burst = 0; burst < 3; ++burst) {
      session.Signal(SIGTSTP);
      session.Signal(SIGCONT);
    }
  }
  // A key typed after the burst is read once every signal of it was taken.
  session.Resize(25, 80);
  session.Send("e");
  ASSERT_TRUE(shows("abc" + std::string(20, 'd') + "e"));
  EXPECT_EQ(session.Mode().c_lflag & (ECHO | ICANON | ISIG), 0u);
  QuitAndExpectCleanEnd(session);
}

}  // namespace
