// The real program and what an earlier run left in its directory: a document.dat that is not a
// work file, and work typed before the editor was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.hpp"
#include "support/superuser.hpp"

namespace {

// WEXITSTATUS means something only when WIFEXITED holds, so the exit kind is asserted before the
// code is compared with 0.
void QuitWithYes(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
  EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 0);
}

TEST(EarlierWork, ADocumentDatThatIsNoWorkFileStopsTheStartAndIsKept) {
  struct Case {
    const char* name;
    // Held as std::string with an explicit length where the content has zero bytes, since building
    // from a plain literal would stop at the first one.
    std::string bytes;
    // The line on standard error; none for a file the start replaces.
    std::string refusal;
  };
  // A record starts with a two-byte length, low byte first. The diary text begins with 'D' (0x44)
  // and 'e' (0x65), which reads as 0x6544 = 25924, above the limit of 126. The cut text announces
  // 9 bytes but only the 5 of "short" follow. The last case announces 3 and has exactly 3, so it
  // passes as a work file.
  const Case cases[] = {
      {"the user's own text", "Dear diary, not a work\n",
       "quillnote: document.dat is not a work file (record 1 gives a length of 25924, more than "
       "126), so it was left as it is; rename it to edit here"},
      {"a text cut short", std::string("\x09\0short", 7),
       "quillnote: document.dat is not a work file (the text of record 1 runs past the end of the "
       "file), so it was left as it is; rename it to edit here"},
      {"an empty file", "", ""},
      {"an earlier run's work file", std::string("\3\0abc", 5), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.files = {{"document.dat", c.bytes}};
    PtySession session(program, options);
    if (c.refusal.empty()) {
      WaitForStart(session);
      // Both accepted files end up the same: whatever they held is replaced by a single record of
      // length 0.
      EXPECT_EQ(session.FileBytes("document.dat"), std::string("\0\0", 2));
      QuitWithYes(session);
      continue;
    }
    ASSERT_TRUE(session.WaitForExit());
    ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 1);
    // One line and not a byte more: the terminal was never set up.
    EXPECT_EQ(session.Transcript(), c.refusal + "\r\n");
    ExpectSameMode(session.Mode(), session.ModeBeforeStart());
    EXPECT_EQ(session.FileBytes("document.dat"), c.bytes);
  }
}

// Another user's work file or marker in a shared directory: the start says so in one line and
// touches nothing, rather than failing at the first key or keeping their text under names of
// their choosing.
TEST(EarlierWork, AnotherUsersWorkFileOrMarkerStopsTheStart) {
  SKIP_UNLESS_ROOT("to plant another user's files");
  const std::string marker = "QuillNote unsaved work\ncr cp437\n/etc/cron.d/evil\n";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool directory;
    std::string refusal;
  };
  const Case cases[] = {
      {"a marker",
       {{"document.dat.unsaved", marker}},
       false,
       "quillnote: document.dat.unsaved is not this user's own file (a file of user 1001), so it "
       "was left as it is; edit in another directory"},
      {"a directory by the marker's name",
       {},
       true,
       "quillnote: document.dat.unsaved is not this user's own file (a directory), so it was left "
       "as it is; edit in another directory"},
      {"a work file and a marker naming a file elsewhere",
       {{"document.dat", std::string("\3\0abc", 5)}, {"document.dat.unsaved", marker}},
       false,
       "quillnote: document.dat is not this user's own file (a file of user 1001), so it was left "
       "as it is; edit in another directory"},
  };
  for (const bool unprivileged : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unprivileged ? ", as nobody" : ", as the superuser"));
      const TempDirectory directory("planted");
      for (const auto& [name, bytes] : c.files) {
        const std::string path = directory.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        ASSERT_EQ(chown(path.c_str(), 1001, 1001), 0);
      }
      if (c.directory) {
        ASSERT_EQ(mkdir((directory.Path() + "/document.dat.unsaved").c_str(), 0755), 0);
        ASSERT_EQ(chown((directory.Path() + "/document.dat.unsaved").c_str(), 1001, 1001), 0);
      }
      ASSERT_EQ(chmod(directory.Path().c_str(), 01777), 0);
      const std::set<std::string> before = directory.Entries();
      SessionOptions options;
      options.directory = directory.Path();
      options.unprivileged = unprivileged;
      PtySession session(program, options);
      ASSERT_TRUE(session.WaitForExit());
      ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
      EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 1);
      EXPECT_EQ(session.Transcript(), c.refusal + "\r\n");
      EXPECT_EQ(directory.Entries(), before);
      for (const auto& [name, bytes] : c.files)
        EXPECT_EQ(session.FileBytes(name), bytes);
    }
  }
}

TEST(EarlierWork, WorkTypedBeforeASigkillIsKeptByTheNextStart) {
  TempDirectory directory("again");
  SessionOptions options;
  options.directory = directory.Path();
  {
    PtySession killed(program, options);
    WaitForStart(killed);
    killed.Send("Nothing typed\rgets lost");
    ASSERT_TRUE(killed.WaitFor([&] { return killed.Row(5).starts_with("gets lost "); }))
        << killed.Row(5);
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitForExit());
    ASSERT_TRUE(WIFSIGNALED(killed.WaitStatus()));
  }
  EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat", "document.dat.unsaved"}));

  {
    PtySession next(program, options);
    WaitForStart(next);
    // On the first screen, where it is seen.
    ASSERT_TRUE(next.WaitFor([&] {
      return next.Row(25).starts_with(
          NoticeRow("Unsaved work of an earlier run (2 lines) is in untitled.txt.save"));
    })) << next.Row(25);
    EXPECT_EQ(next.FileBytes("untitled.txt.save"), "Nothing typed\r\ngets lost\r\n");
    EXPECT_EQ(next.FileBytes("document.dat"), std::string("\0\0", 2));
    QuitWithYes(next);
    // Written before the editor's screen opened, it is what the normal screen shows after; and
    // said again at the end, for a terminal that the killed run left on the editor's screen.
    const std::string word =
        "Unsaved work of an earlier run was kept in untitled.txt.save: 2 lines" +
        std::string(11, ' ');
    EXPECT_EQ(next.Row(1), word);
    EXPECT_EQ(next.Row(2), word);
  }
  EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat", "untitled.txt.save"}));

  // Kept once: the start after that finds nothing to keep.
  PtySession third(program, options);
  WaitForStart(third);
  QuitWithYes(third);
  EXPECT_FALSE(ShowsText(third, "Unsaved work"));
  EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat", "untitled.txt.save"}));
}

// Work the run kept itself as the terminal went away or SIGTERM came, where no one may have read
// its farewell: the next start in that directory says where it is, once.
TEST(EarlierWork, WorkKeptByAnEndFromOutsideIsToldByTheNextStart) {
  for (const int signalNumber : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signalNumber);
    TempDirectory directory("told");
    SessionOptions options;
    options.directory = directory.Path();
    options.arguments = {"hup.txt"};
    {
      PtySession ended(program, options);
      WaitForStart(ended);
      ended.Send("kept");
      ASSERT_TRUE(ended.WaitFor([&] { return ended.Row(4).starts_with("kept "); }));
      ended.Signal(signalNumber);
      ASSERT_TRUE(ended.WaitForExit());
    }
    EXPECT_EQ(directory.Entries(),
              (std::set<std::string>{"document.dat", "document.dat.kept", "hup.txt.save"}));
    {
      PtySession next(program, options);
      WaitForStart(next);
      ASSERT_TRUE(next.WaitFor([&] {
        return next.Row(25).starts_with(
            NoticeRow("Unsaved work of an earlier run is in hup.txt.save"));
      })) << next.Row(25);
      QuitWithYes(next);
    }
    EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat", "hup.txt.save"}));
    PtySession third(program, options);
    WaitForStart(third);
    ASSERT_TRUE(third.WaitFor([&] { return ShowsNotice(third); })) << third.Row(25);
    QuitWithYes(third);
  }
}

TEST(EarlierWork, ASecondEditorLeavesARunningOnesWorkAlone) {
  TempDirectory directory("again");
  SessionOptions options;
  options.directory = directory.Path();
  PtySession running(program, options);
  WaitForStart(running);
  running.Send("mine");
  ASSERT_TRUE(running.WaitFor([&] { return running.Row(4).starts_with("mine "); }));
  const auto work = running.FileBytes("document.dat");
  const auto marker = running.FileBytes("document.dat.unsaved");
  ASSERT_TRUE(marker.has_value());
  {
    PtySession second(program, options);
    ASSERT_TRUE(second.WaitFor([&] { return ShowsText(second, "Undefinened Error!"); }));
    EXPECT_NE(second.Row(18).find("║          70          ║"), std::string::npos) << second.Row(18);
    second.Send(" ");
    ASSERT_TRUE(second.WaitForExit());
  }
  EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat", "document.dat.unsaved"}));
  EXPECT_EQ(running.FileBytes("document.dat"), work);
  EXPECT_EQ(running.FileBytes("document.dat.unsaved"), marker);
  QuitWithYes(running);
  EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat"}));
}

TEST(EarlierWork, WorkThatCannotBeKeptStopsTheStartAndStaysForTheNext) {
  TempDirectory directory("again");
  SessionOptions options;
  options.directory = directory.Path();
  {
    PtySession killed(program, options);
    WaitForStart(killed);
    killed.Send("precious");
    ASSERT_TRUE(killed.WaitFor([&] { return killed.Row(4).starts_with("precious "); }));
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitForExit());
  }
  const std::set<std::string> left = directory.Entries();
  {
    // Not a byte more fits on the disk.
    SessionOptions full = options;
    full.limits = {{RLIMIT_FSIZE, 0}};
    PtySession refused(program, full);
    ASSERT_TRUE(refused.WaitForExit());
    ASSERT_TRUE(WIFEXITED(refused.WaitStatus())) << refused.WaitStatus();
    EXPECT_EQ(WEXITSTATUS(refused.WaitStatus()), 1);
    EXPECT_EQ(refused.Transcript(),
              "quillnote: document.dat holds unsaved work of an earlier run that could not be kept "
              "(error 61), so it was left as it is\r\n");
    EXPECT_EQ(directory.Entries(), left);
  }
  PtySession next(program, options);
  WaitForStart(next);
  EXPECT_EQ(next.FileBytes("untitled.txt.save"), "precious\r\n");
  QuitWithYes(next);
}

TEST(EarlierWork, AStartUnderAFileSizeLimitOfNothingHasNoWorkToKeep) {
  SessionOptions options;
  options.limits = {{RLIMIT_FSIZE, 0}};
  PtySession session(program, options);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsText(session, "Disk if Full!"); }));
  session.Send(" ");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_TRUE(ShowsText(session, "Disk if Full!")) << "the box's words on the normal screen";
  // The failed start has no earlier work in its directory, so a full disk alone must not bring up
  // the message about kept work.
  EXPECT_FALSE(ShowsText(session, "Unsaved work")) << session.Transcript();
}

// The bytes of `path`, or nothing when it is not there.
std::optional<std::string> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t SizeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// A kill while a long file loads leaves the lines it had stored, which are the file's and no
// one's unsaved work: the next start keeps none of them.
TEST(EarlierWork, AKillDuringALoadLeavesNothingForTheNextStartToKeep) {
  std::string text;
  for (int line = 1; line <= 30000; ++line)
    text += "line " + std::to_string(line) + " of a long file\r\n";
  constexpr std::uint64_t loaded = 29999 * 128;
  bool caughtLoading = false;
  for (int attempt = 0; attempt < 10 && !caughtLoading; ++attempt) {
    SCOPED_TRACE(attempt);
    const TempDirectory directory("loading");
    const std::string work = directory.Path() + "/document.dat";
    SessionOptions options;
    options.directory = directory.Path();
    options.files = {{"long.txt", text}};
    options.arguments = {"long.txt"};
    {
      PtySession killed(program, options);
      // Stopped as soon as the load has stored lines, then killed, so that it is caught in the
      // middle whenever the load takes longer than a look at the file's length.
      const auto deadline = PtySession::Clock::now() + 10s;
      while (SizeOf(work) <= 2 && PtySession::Clock::now() < deadline) {
      }
      killed.Signal(SIGSTOP);
      caughtLoading = SizeOf(work) < loaded;
      killed.Signal(SIGKILL);
      ASSERT_TRUE(killed.WaitForExit());
    }
    EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat", "long.txt"}));
    options.arguments.clear();
    options.files.clear();
    PtySession next(program, options);
    WaitForStart(next);
    EXPECT_TRUE(ShowsNotice(next)) << next.Row(25);
    QuitWithYes(next);
    EXPECT_FALSE(ShowsText(next, "nsaved work"));
    EXPECT_EQ(directory.Entries(), (std::set<std::string>{"document.dat", "long.txt"}));
  }
  EXPECT_TRUE(caughtLoading) << "every kill came after the load";
}

// A power cut, as a kill and a disk that lost what it had not yet flushed or more: the next
// start says what it kept of the work, in lines, from what is on the disk, or that it kept none.
TEST(EarlierWork, TheNextStartSaysInNumbersWhatACutLeftOfTheWork) {
  const TempDirectory directory("cut");
  SessionOptions options;
  options.directory = directory.Path();
  const std::string markerPath = directory.Path() + "/document.dat.unsaved";
  std::string marker;
  {
    PtySession killed(program, options);
    WaitForStart(killed);
    killed.Send("first line\rsecond");
    // The first change is flushed at once, the rest within a few seconds of the last key.
    ASSERT_TRUE(killed.WaitFor(
        [&] {
          marker = Bytes(markerPath).value_or("");
          return marker.find("on disk: 2 lines, ") != std::string::npos;
        },
        10s))
        << marker;
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitForExit());
  }
  const std::string work = *Bytes(directory.Path() + "/document.dat");
  // What the marker says reached the disk is the work file as the kill left it.
  EXPECT_NE(marker.find("on disk: 2 lines, " + std::to_string(work.size()) + " bytes\n"),
            std::string::npos)
      << marker;

  struct Case {
    const char* name;
    // The bytes of the work file the disk kept.
    std::size_t kept;
    std::string word;
    std::string notice;
    std::optional<std::string> copy;
  };
  const Case cases[] = {
      {"all of it", work.size(),
       "Unsaved work of an earlier run was kept in untitled.txt.save: 2 lines",
       "Unsaved work of an earlier run (2 lines) is in untitled.txt.save",
       "first line\r\nsecond\r\n"},
      {"the first line", 128,
       "Only 1 of the 2 lines of an earlier run's unsaved work were left; they were kept in "
       "untitled.txt.save",
       "Only 1 of 2 lines of earlier unsaved work are in untitled.txt.save", "first line\r\n"},
      {"none of it", 0,
       "Unsaved work of an earlier run could not be kept: document.dat lost all of its 2 lines",
       "Earlier unsaved work not kept: document.dat lost all of its 2 lines", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDirectory next("after-cut");
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"document.dat", work.substr(0, c.kept)},
          {"document.dat.unsaved", marker}}) {
      const std::string path = next.Path() + "/" + name;
      std::ofstream(path, std::ios::binary) << bytes;
      ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    }
    SessionOptions nextOptions;
    nextOptions.directory = next.Path();
    PtySession session(program, nextOptions);
    WaitForStart(session);
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(25) == NoticeRow(c.notice); }))
        << session.Row(25);
    QuitWithYes(session);
    // The first line of the normal screen, written before the editor's screen opened.
    EXPECT_EQ(session.Row(1).substr(0, c.word.size()), c.word.substr(0, 80));
    EXPECT_EQ(session.FileBytes("untitled.txt.save"), c.copy);
    EXPECT_FALSE(next.Entries().contains("document.dat.unsaved"));
  }
}

// A file planted under the marker's name after the start, in a shared directory, by another
// user: typing goes on and the notice line says that a crash would now lose it; the planted file
// stays as it is, for the superuser and for an unprivileged user alike.
TEST(EarlierWork, AMarkerPlantedAfterTheStartDoesNotEndTheEditor) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to plant another user's file";
  for (const bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "as nobody" : "as the superuser");
    const TempDirectory directory("planted-later");
    SessionOptions options;
    options.directory = directory.Path();
    options.unprivileged = unprivileged;
    PtySession session(program, options);
    WaitForStart(session);
    ASSERT_EQ(chmod(directory.Path().c_str(), 01777), 0);
    const std::string planted = directory.Path() + "/document.dat.unsaved";
    std::ofstream(planted, std::ios::binary) << "planted";
    ASSERT_EQ(chown(planted.c_str(), 1001, 1001), 0);
    session.Send("ab");
    ASSERT_TRUE(session.WaitFor([&] {
      return session.Row(25) ==
             NoticeRow("No recovery after a crash: another file holds document.dat.unsaved");
    })) << session.Row(25);
    session.Send("c");
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("abc "); }))
        << session.Row(4);
    QuitWithYes(session);
    EXPECT_EQ(Bytes(planted), "planted");
  }
}

}  // namespace
