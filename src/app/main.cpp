// Builds the real platform on the terminal of standard input and output, and runs the editor.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/main_loop.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "posix/lp_printer.hpp"
#include "posix/posix_clock.hpp"
#include "posix/posix_files.hpp"
#include "posix/posix_system_calls.hpp"
#include "posix/posix_terminal.hpp"
#include "posix/signals.hpp"
#include "posix/terminal_mode.hpp"

namespace {

// The last words as the normal screen shows them: code page 437 glyphs in UTF-8, line by line.
std::string FarewellLines(const std::string& farewell) {
  std::string lines;
  for (const char code : farewell) {
    if (code == '\n') {
      lines += '\n';
      continue;
    }
    AppendUtf8(lines, cp437Glyphs[static_cast<unsigned char>(code)]);
  }
  lines += '\n';
  return lines;
}

// Runs the editor until it ends; returns what it left to say.
std::string RunOnTerminal() {
  SignalWatch signals;
  TerminalMode mode{STDIN_FILENO, STDOUT_FILENO};
  PosixTerminal terminal{mode, signals, DetectHostColourDepth()};
  PosixClock clock;
  // After the signal watch, whose handler for SIGXFSZ it replaces by ignoring the signal.
  PosixSystemCalls systemCalls;
  PosixFiles files{systemCalls};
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
    return std::move(end.farewell);
  }
}

}  // namespace

int main() {
  if (!CanEnterRawMode(STDIN_FILENO)) {
    std::fputs("quillnote: standard input is not a terminal\n", stderr);
    return 1;
  }
  const std::string farewell = RunOnTerminal();
  if (!farewell.empty()) WriteAll(STDOUT_FILENO, FarewellLines(farewell));
  return 0;
}
