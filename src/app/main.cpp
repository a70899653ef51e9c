// Builds the real platform on the terminal of standard input and output, and runs the editor.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "app/main_loop.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "posix/lp_printer.hpp"
#include "posix/posix_clock.hpp"
#include "posix/posix_files.hpp"
#include "posix/posix_terminal.hpp"
#include "posix/signals.hpp"
#include "posix/terminal_mode.hpp"

namespace {

// The last words as the normal screen shows them: code page 437 glyphs in UTF-8, one line.
std::string FarewellLine(const std::string& farewell) {
  std::string line;
  for (const char code : farewell)
    AppendUtf8(line, cp437Glyphs[static_cast<unsigned char>(code)]);
  line += '\n';
  return line;
}

// Runs the editor until it ends; what it leaves to say follows the terminal's restore.
void RunOnTerminal() {
  SignalWatch signals;
  TerminalMode mode{STDIN_FILENO, STDOUT_FILENO};
  PosixTerminal terminal{mode, signals, DetectHostColourDepth()};
  PosixClock clock;
  PosixFiles files;
  LpPrinter printer;
  Platform platform{terminal, clock, files, printer};
  Console console;
  EditorState state;
  ParagraphMarks marks;
  WorkFile workFile{files};
  Editor editor{platform, console, state, marks, workFile};
  try {
    RunEditor(editor);
  } catch (ProgramEnd& end) {
    // Returning runs the destructors: the work file closes and the terminal is restored.
    if (!end.farewell.empty()) mode.SayAtEnd(FarewellLine(end.farewell));
  }
}

}  // namespace

int main() {
  if (!CanEnterRawMode(STDIN_FILENO)) {
    std::fputs("quillnote: standard input is not a terminal\n", stderr);
    return 1;
  }
  try {
    RunOnTerminal();
  } catch (const std::system_error& failure) {
    // Signals or the terminal could not be set up; the terminal is as the user had it again.
    std::fprintf(stderr, "quillnote: %s\n", failure.what());
    return 1;
  }
  return 0;
}
