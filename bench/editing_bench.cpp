// Cost of the editing keys on a document of 5000 lines: Enter near the top, which moves every
// line below it one record down, and typing a line's worth of characters, which wraps.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <string>

#include "bench_files.hpp"
#include "editor/document_start.hpp"
#include "editor/editing_keys.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"

namespace {

constexpr int documentLines = 5000;

// Paragraphs of four lines of prose, 60 to 70 characters each.
struct Document {
  Files& files;
  WorkFile workFile;
  EditorState state;
  ParagraphMarks marks;

  Document(Files& files_, const std::string& name) : files(files_), workFile{files_, name} {
    CreateParagraphMarks(marks);
    StartDocument(state, marks, workFile, FreshDocument::Empty);
    for (int line = 1; line <= documentLines; ++line) {
      std::string text = "line " + std::to_string(line) + " of the document, words and blanks ";
      while (text.size() < 60 + static_cast<std::size_t>(line % 10))
        text += "word ";
      WriteRecord(workFile, line, text);
      if (line % 4 == 0) marks.Set(line, 1);
    }
    state.lineCount = documentLines;
  }
};

void EnterNearTheTop(benchmark::State& benchmarkState, Files& files, const std::string& name) {
  Document document(files, name);
  for (auto _ : benchmarkState) {
    // Each Enter adds a line; the fixed iteration count keeps the document near 5000 lines.
    document.state.cursorLine = 2;
    document.state.windowRow = 2;
    document.state.cursorColumn = 10;
    benchmark::DoNotOptimize(SplitLine(document.state, document.workFile, document.marks));
  }
  benchmarkState.counters["lines"] = document.state.lineCount;
}

// Typing into the middle of the first paragraph (`atEnd` false) wraps into the lines below and,
// each time the carried text reaches the paragraph's last line, inserts a line in front of it;
// typing behind the last line only ever adds new last lines.
void TypeALine(benchmark::State& benchmarkState, Files& files, const std::string& name,
               bool atEnd) {
  Document document(files, name);
  document.state.insertMode = 1;
  if (atEnd) {
    document.state.cursorLine = documentLines;
    document.state.topLine = documentLines - windowRows + 1;
    document.state.bottomLine = documentLines;
    document.state.windowRow = windowRows;
    CursorEnd(document.state, document.workFile);
  }
  const std::string sentence = "the quick brown fox jumps over the lazy dog ";
  int typed = 0;
  for (auto _ : benchmarkState) {
    if (!atEnd) {
      document.state.cursorLine = 2;
      document.state.windowRow = 2;
      document.state.cursorColumn = 20;
    }
    for (int key = 0; key < textColumns; ++key) {
      const ConsoleKey character(1, sentence[static_cast<std::size_t>(typed++) % sentence.size()]);
      if (!TypeKey(document.state, document.workFile, document.marks, character)) std::abort();
      AdjustWindow(document.state.topLine, document.state.bottomLine, document.state.windowRow);
    }
  }
  benchmarkState.counters["lines"] = document.state.lineCount;
  benchmarkState.SetItemsProcessed(benchmarkState.iterations() * textColumns);
}

void BM_EnterNearTheTop_Memory(benchmark::State& state) {
  MemoryFiles files;
  EnterNearTheTop(state, files, "document.dat");
}
void BM_EnterNearTheTop_Disk(benchmark::State& state) {
  DiskFiles files;
  EnterNearTheTop(state, files, files.Path());
}
void BM_TypeALine_Memory(benchmark::State& state) {
  MemoryFiles files;
  TypeALine(state, files, "document.dat", false);
}
void BM_TypeALine_Disk(benchmark::State& state) {
  DiskFiles files;
  TypeALine(state, files, files.Path(), false);
}
void BM_TypeALineAtTheEnd_Memory(benchmark::State& state) {
  MemoryFiles files;
  TypeALine(state, files, "document.dat", true);
}
void BM_TypeALineAtTheEnd_Disk(benchmark::State& state) {
  DiskFiles files;
  TypeALine(state, files, files.Path(), true);
}

BENCHMARK(BM_EnterNearTheTop_Memory)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterNearTheTop_Disk)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALine_Memory)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALine_Disk)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALineAtTheEnd_Memory)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALineAtTheEnd_Disk)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
