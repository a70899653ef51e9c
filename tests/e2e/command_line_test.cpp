// The real program's command line: what it prints, how it exits, and that the answers without
// editing leave the terminal and the work file alone.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "e2e_support.hpp"
#include "pty_session.hpp"
#include "support/editor_screen.hpp"

namespace {

// The default status also stands for a run that never began, when a pipe or the fork fails.
struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string output;
  std::string errors;
};

// Runs the program in `directory` with no terminal at all: standard input is /dev/null, and
// standard output goes to a pipe, or to `outputFile` when one is named.
Outcome RunWithoutTerminal(const std::vector<std::string>& arguments, const std::string& directory,
                           const char* outputFile = nullptr) {
  int output[2];
  int errors[2];
  if (pipe(output) != 0 || pipe(errors) != 0) return {};
  // `execv` wants pointers to non-const characters; they point into `program` and `arguments`,
  // which outlive the call.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int none = open("/dev/null", O_RDONLY);
    // Opened before the `chdir` below, so a relative `outputFile` is looked up from the test's own
    // directory.
    const int target = outputFile ? open(outputFile, O_WRONLY) : output[1];
    // `_exit` leaves the child without running the exit handlers or flushing the buffers it copied
    // from the test process. 126 and 127 tell a failed setup and a failed `execv` from the
    // statuses the tests expect.
    if (none < 0 || target < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(none, STDIN_FILENO);
    dup2(target, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent's copies of the write ends have to go, or the reads below would never come to an
  // end of file.
  close(output[1]);
  close(errors[1]);
  Outcome outcome;
  // Reading comes before `waitpid`: a program with more output than the pipe holds cannot exit
  // until somebody reads it.
  outcome.output = ReadAll(output[0]);
  outcome.errors = ReadAll(errors[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

// What a terminal makes of printed text by default: "a\nb" arrives as "a\r\nb". A CR already there
// is not looked for, so "\r\n" would become "\r\r\n".
std::string WithCrLf(const std::string& text) {
  std::string converted;
  for (const char byte : text) {
    if (byte == '\n') converted += '\r';
    converted += byte;
  }
  return converted;
}

// `printed` is the whole of standard output, compared byte for byte.
struct Answer {
  std::vector<std::string> arguments;
  std::string printed;
};

const std::vector<Answer>& Answers() {
  // Built at the first call, so `HelpText()` runs inside a test and not while the globals are
  // being set up. The version macro has to be a string literal, as it is joined to its neighbours.
  static const std::vector<Answer> answers = {
      {{"--help"}, HelpText()},
      {{"-h"}, HelpText()},
      {{"--version"}, "quillnote " QUILLNOTE_VERSION "\n"},
  };
  return answers;
}

TEST(CommandLine, HelpAndVersionNeedNoTerminal) {
  for (const Answer& answer : Answers()) {
    SCOPED_TRACE(answer.arguments[0]);
    TempDirectory directory("cli");
    const Outcome outcome = RunWithoutTerminal(answer.arguments, directory.Path());
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, answer.printed);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(directory.Entries(), std::set<std::string>{}) << "no work file, no notes.txt";
  }
}

TEST(CommandLine, HelpAndVersionOnATerminalOnlyPrint) {
  for (const Answer& answer : Answers()) {
    SCOPED_TRACE(answer.arguments[0]);
    SessionOptions options;
    options.arguments = answer.arguments;
    PtySession session(program, options);
    ASSERT_TRUE(session.WaitForExit());
    // `WEXITSTATUS` means something only after a normal exit, so a program ended by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 0);
    // Not one escape sequence: no alternate screen, no cursor, no colours.
    EXPECT_EQ(session.Transcript(), WithCrLf(answer.printed));
    // Echo and line editing are among the local flags, CR and LF translation among the input
    // flags; a switch to raw input that was not undone would show in them.
    EXPECT_EQ(session.Mode().c_lflag, session.ModeBeforeStart().c_lflag);
    EXPECT_EQ(session.Mode().c_iflag, session.ModeBeforeStart().c_iflag);
    EXPECT_FALSE(session.FileBytes("document.dat"));
  }
}

TEST(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
  TempDirectory directory("cli");
  // `/dev/full` opens normally but fails every write for lack of space. Buffered output may meet
  // that error only when it is flushed, so status 1 depends on the program checking the flush too.
  const Outcome outcome = RunWithoutTerminal({"--help"}, directory.Path(), "/dev/full");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find("quillnote: "), std::string::npos) << outcome.errors;
}

TEST(CommandLine, WrongCommandLinesGetOneLineOfUsageAndStatus2) {
  // Options are matched whole, so `--help=all` is unknown, and help or version has to stand alone
  // on the line. After `--` the word `-b` is a file name, which makes two files where one is
  // allowed.
  const std::vector<std::vector<std::string>> wrongLines = {{"-x"},
                                                            {"--frob", "notes.txt"},
                                                            {"--help=all"},
                                                            {"a.txt", "b.txt"},
                                                            {"a.txt", "--", "-b"},
                                                            {"--version", "extra"},
                                                            {"notes.txt", "--help"}};
  for (const std::vector<std::string>& arguments : wrongLines) {
    SCOPED_TRACE(arguments[0]);
    TempDirectory directory("cli");
    const Outcome outcome = RunWithoutTerminal(arguments, directory.Path());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.errors.starts_with("quillnote: ")) << outcome.errors;
    EXPECT_NE(outcome.errors.find("usage: quillnote "), std::string::npos) << outcome.errors;
    // The first line end is also the last character, so there is exactly one line. Empty output
    // would pass this check, as `npos` equals 0 - 1, but the checks above have already failed it.
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
    EXPECT_EQ(directory.Entries(), std::set<std::string>{});
  }
}

TEST(CommandLine, AFileNameStartsTheEditor) {
  // `--` ends the options, so `-notes.txt` is opened as a file despite its dash.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"notes.txt"}, {"--", "-notes.txt"}}) {
    SCOPED_TRACE(arguments.back());
    SessionOptions options;
    options.arguments = arguments;
    PtySession session(program, options);
    // The empty notice line shows that the editor is up and reading keys can begin; F12 waits for
    // it, and "y" in turn waits for the question it answers.
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(25).starts_with(NoticeRow()); }));
    session.Send(f12);
    ASSERT_TRUE(
        session.WaitFor([&] { return session.Row(6).find("QUIT WARNING!") != std::string::npos; }));
    session.Send("y");
    ASSERT_TRUE(session.WaitForExit());
    ASSERT_TRUE(WIFEXITED(session.WaitStatus())) << session.WaitStatus();
    EXPECT_EQ(WEXITSTATUS(session.WaitStatus()), 0);
  }
}

TEST(CommandLine, EditsTheFileItNames) {
  TempDirectory directory("cli");
  const std::string path = directory.Path() + "/notes.txt";
  {
    // The block closes the stream, so the bytes are in the file before the program starts.
    std::ofstream file(path, std::ios::binary);
    file << "first line\r\nsecond line\r\n";
  }
  SessionOptions options;
  options.arguments = {path};
  PtySession session(program, options);
  // Text begins on row 4, so the second line on row 5 shows that the load got past the first.
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(5).starts_with("second line"); }));
  EXPECT_NE(session.Row(1).find("notes.txt"), std::string::npos);
  // Typing replaces the character under the cursor: "first" becomes "Xirst", no longer than
  // before.
  session.Send("X");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(4).starts_with("Xirst line"); }));
  // F3 keeps the edit in the file it was started with.
  session.Send(keys::f3);
  // Another process does the saving, so the file is looked at until it matches. Both CR LF line
  // ends have to come back unchanged.
  ASSERT_TRUE(session.WaitFor([&] { return Contents(path) == "Xirst line\r\nsecond line\r\n"; }));
  session.Send(f12);
  ASSERT_TRUE(
      session.WaitFor([&] { return session.Row(6).find("QUIT WARNING!") != std::string::npos; }));
  session.Send("y");
  ASSERT_TRUE(session.WaitForExit());
}

}  // namespace
