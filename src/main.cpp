// Builds the real platform on the terminal of standard input and output, and runs the editor.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "app/command_line.hpp"
#include "app/earlier_work.hpp"
#include "app/main_loop.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "platform/program_end.hpp"
#include "posix/clock/posix_clock.hpp"
#include "posix/files/posix_files.hpp"
#include "posix/printer/lp_printer.hpp"
#include "posix/signals/signals.hpp"
#include "posix/system/posix_system_calls.hpp"
#include "posix/terminal/posix_terminal.hpp"
#include "posix/terminal/terminal_mode.hpp"

namespace {

// The last words as the normal screen shows them: code page 437 glyphs in UTF-8, line by line,
// a code 0 as the glyph of the line end it stands for (OnOneFarewellLine).
std::string FarewellLines(const std::string& farewell) {
  std::string lines;
  std::string_view rest = farewell;
  for (;;) {
    const std::size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    std::replace(line.begin(), line.end(), '\0', '\n');
    AppendCp437AsUtf8(lines, line, Cp437Controls::AsGlyphs);
    lines += '\n';
    if (end == std::string_view::npos) return lines;
    rest.remove_prefix(end + 1);
  }
}

// Answers --help, --version and a command line that makes no sense, without the terminal.
int AnswerWithoutEditing(const CommandLine& commandLine) {
  if (commandLine.launch == Launch::Refuse) {
    std::fputs(commandLine.complaint.c_str(), stderr);
    return usageStatus;
  }
  const std::string text = commandLine.launch == Launch::ShowHelp ? HelpText() : VersionText();
  // A help that did not reach its reader (a full disk, a closed pipe) is no success.
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
    std::perror("quillnote: standard output");
    return 1;
  }
  return 0;
}

// Runs the editor until it ends; what it leaves to say follows the terminal's restore. Gives the
// signal that ended it from outside, or 0.
int RunOnTerminal(const CommandLine& commandLine, const EarlierWork& earlier, ColourDepth depth) {
  SignalWatch signals;
  TerminalMode mode{STDIN_FILENO, STDOUT_FILENO};
  PosixTerminal terminal{mode, signals, depth};
  // As a load of UTF-8 writes such a character.
  terminal.TypeOutsideCodePage(commandLine.textFormat.encoding == TextFormat::Encoding::Utf8
                                   ? OutsideCodePage::PlainForm
                                   : OutsideCodePage::Bell);
  PosixClock clock;
  // Ignores SIGXFSZ for as long as it lives, and so for every file the editor writes.
  PosixSystemCalls systemCalls;
  PosixFiles files{systemCalls};
  LpPrinter printer;
  Platform platform{terminal, clock, files, printer};
  Console console;
  EditorState state;
  ParagraphMarks marks;
  WorkFile workFile{files};
  UnsavedWorkMarker unsavedWork{workFile};
  Workspace editor{platform, console, state, marks, workFile, unsavedWork};
  editor.startFile = commandLine.startFile;
  editor.documentFiles.format = commandLine.textFormat;
  // First, while the frame that may look wrong is new.
  if (std::optional<std::string> notice = LocaleNotice()) editor.notices.push_back(*notice);
  editor.notices.insert(editor.notices.end(), earlier.notices.begin(), earlier.notices.end());
  try {
    RunEditor(editor);
  } catch (ProgramEnd& end) {
    // The end's last step (platform/program_end.hpp). Returning runs the destructors: the work
    // file closes and the terminal is restored. The word about earlier work is said again: a run
    // killed on the editor's screen leaves many terminals there, and the word went to that screen.
    std::string farewell = earlier.kept;
    if (!farewell.empty() && !end.farewell.empty()) farewell += '\n';
    farewell += end.farewell;
    if (!farewell.empty()) mode.SayAtEnd(FarewellLines(farewell));
  }
  return terminal.EndSignal();
}

// Refuses a work file that is not one, and keeps the unsaved work an abrupt end left in it, saying
// where in `kept`. The exit status when the editor must not start.
std::optional<int> LookBeforeStarting(const CommandLine& commandLine, EarlierWork& earlier) {
  PosixSystemCalls systemCalls;
  PosixFiles files{systemCalls};
  earlier = LookAtEarlierWork(files, commandLine.textFormat);
  if (earlier.refusal) {
    std::fprintf(stderr, "quillnote: %s\n", earlier.refusal->c_str());
    return 1;
  }
  if (!earlier.kept.empty()) {
    std::fputs(FarewellLines(earlier.kept).c_str(), stdout);
    std::fflush(stdout);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  const CommandLine commandLine = ParseCommandLine({argv + std::min(argc, 1), argv + argc});
  if (commandLine.launch != Launch::Edit) return AnswerWithoutEditing(commandLine);
  if (!CanEnterRawMode(STDIN_FILENO)) {
    std::fputs("quillnote: standard input is not a terminal\n", stderr);
    return 1;
  }
  // Frames sent elsewhere would leave the user in front of a raw terminal and nothing to see.
  if (!isatty(STDOUT_FILENO)) {
    std::fputs("quillnote: standard output is not a terminal\n", stderr);
    return 1;
  }
  // Before anything is touched: a terminal the editor cannot drive gets no byte, and no file is
  // looked at for it.
  const HostTerminal host = DescribeHostTerminal();
  if (host.refusal) {
    std::fprintf(stderr, "quillnote: %s\n", host.refusal->c_str());
    return 1;
  }
  // Before the terminal is touched: a refusal leaves it as the user had it, and the word about
  // earlier work stays on the normal screen, where the user finds it after the editor ends.
  EarlierWork earlierWork;
  if (const std::optional<int> refused = LookBeforeStarting(commandLine, earlierWork)) {
    return *refused;
  }
  int endSignal = 0;
  try {
    endSignal = RunOnTerminal(commandLine, earlierWork, host.depth);
  } catch (const std::system_error& failure) {
    // Signals or the terminal could not be set up; the terminal is as the user had it again.
    std::fprintf(stderr, "quillnote: %s\n", failure.what());
    return 1;
  }
  // Reported to the shell as other programs do, now that the terminal is the user's again.
  if (endSignal != 0) EndBySignal(endSignal);
  return 0;
}
