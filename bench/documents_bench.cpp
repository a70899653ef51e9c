// Loading and saving a text file of 30000 lines, the most a document holds, on the disk through
// the real file layer, with the name typed into the field as a user would.
#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <string>

#include "bench_files.hpp"
#include "console/console.hpp"
#include "documents/load_file.hpp"
#include "documents/save_file.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "documents/workspace.hpp"
#include "editor/document_start.hpp"
#include "editor/paragraph_marks.hpp"

namespace {

// Times LoadTextFile and SaveTextFile on a complete editor without a user. Session builds the
// editor on a scratch directory and writes the text file to be loaded. Each round first queues the
// keys for the file name, then makes the call that takes them from the scripted terminal, so the
// queueing is timed too. The line count is reported once, as the last call left it.
constexpr int fileLines = 30000;

// Hands out the keys of a script, one a read; the benchmark never waits.
class ScriptedTerminal : public Terminal {
 public:
  std::deque<ConsoleKey> keys;

  void Type(std::string_view text) {
    for (const char character : text)
      keys.push_back(CharacterKey(character));
  }
  ConsoleKey ReadKey() override {
    // An exhausted script yields a default key instead of blocking.
    if (keys.empty()) return {};
    ConsoleKey key = keys.front();
    keys.pop_front();
    return key;
  }
  void Wait(const Console&, std::optional<double>) override {}
  void Sleep(const Console&, double) override {}
};

class StillClock : public Clock {
 public:
  double SecondsSinceMidnight() override { return 0; }
  CalendarDate Today() override { return {2026, 12, 24}; }
};

class NoPrinter : public Printer {
 public:
  void Begin(const PrintJobSettings&) override {}
  void Send(std::string_view) override {}
  void Finish() override {}
  void Abandon() noexcept override {}
};

struct Session {
  // Members are built in the order declared and later ones use earlier ones, so the order matters.
  // The files come first and are destroyed last, so the directory goes after the work file object.
  DiskFiles files;
  ScriptedTerminal terminal;
  StillClock clock;
  NoPrinter printer;
  Platform platform{terminal, clock, files, printer};
  Console console;
  EditorState state;
  ParagraphMarks marks;
  WorkFile workFile{files, files.Path()};
  UnsavedWorkMarker unsavedWork{workFile};
  Workspace editor{platform, console, state, marks, workFile, unsavedWork};
  std::string textPath = files.Path() + ".txt";

  // In the default format, or as an ordinary Linux file with a few accented letters per line.
  explicit Session(const TextFormat& format = {}) {
    editor.documentFiles.format = format;
    const bool unix = format == unixTextFormat;
    CreateParagraphMarks(marks);
    StartDocument(state, marks, workFile, FreshDocument::Empty);
    // Closed when the constructor ends, so the text is complete before a load starts.
    std::ofstream text(textPath, std::ios::binary);
    for (int line = 1; line <= fileLines; ++line) {
      std::string words = "line " + std::to_string(line) + " of a long text file, with words";
      if (unix) words += " caf\xc3\xa9 cr\xc3\xa8me";
      while (words.size() < 60 + static_cast<std::size_t>(line % 15))
        words += " more";
      text << words << (unix ? "\n" : "\r\n");
    }
  }
};

void BM_LoadThirtyThousandLines(benchmark::State& benchmarkState) {
  Session session;
  for (auto _ : benchmarkState) {
    session.terminal.Type(session.textPath + "\ry");
    LoadTextFile(session.editor);
  }
  benchmarkState.counters["lines"] = session.state.lineCount;
}

void BM_LoadThirtyThousandUnixLines(benchmark::State& benchmarkState) {
  Session session{unixTextFormat};
  for (auto _ : benchmarkState) {
    session.terminal.Type(session.textPath + "\ry");
    LoadTextFile(session.editor);
  }
  benchmarkState.counters["lines"] = session.state.lineCount;
}

// Ten thousand Linux lines of 200 characters, each broken into three document lines.
void BM_LoadTenThousandLongUnixLines(benchmark::State& benchmarkState) {
  Session session{unixTextFormat};
  {
    // Truncation discards the short lines Session wrote, and the enclosing block closes the stream
    // before the first load.
    std::ofstream text(session.textPath, std::ios::binary | std::ios::trunc);
    for (int line = 1; line <= fileLines / 3; ++line) {
      // The curly quotes take three bytes each, so the 200 bytes kept below are 196 characters.
      // They stand near the start, where the cut cannot split them.
      std::string words = "line " + std::to_string(line) + " of \xe2\x80\x9clong\xe2\x80\x9d words";
      while (words.size() < 200)
        words += " more";
      text << words.substr(0, 200) << "\n";
    }
  }
  for (auto _ : benchmarkState) {
    session.terminal.Type(session.textPath + "\ry");
    LoadTextFile(session.editor);
  }
  benchmarkState.counters["lines"] = session.state.lineCount;
}

void BM_SaveThirtyThousandLines(benchmark::State& benchmarkState) {
  Session session;
  session.terminal.Type(session.textPath + "\ry");
  // Loaded once outside the loop, so only saves are timed; each goes to the path the text was
  // loaded from.
  LoadTextFile(session.editor);
  for (auto _ : benchmarkState) {
    session.terminal.Type(session.textPath + "\r");
    SaveTextFile(session.editor);
  }
  benchmarkState.counters["lines"] = session.state.lineCount;
}

}  // namespace

// A fixed count spares the library's trial runs, which would build the whole session again each
// time.
BENCHMARK(BM_LoadThirtyThousandLines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadThirtyThousandUnixLines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTenThousandLongUnixLines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveThirtyThousandLines)->Iterations(10)->Unit(benchmark::kMillisecond);
