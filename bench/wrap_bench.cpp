// Cost of a wrap that cascades through a long paragraph, of the check that comes before it, and
// of a reflow join that moves every line below it up, on the disk and in memory.
#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>

#include "bench_files.hpp"
#include "editor/word_wrap.hpp"

namespace {

template <class Backend>
struct Bench {
  Backend files;
  WorkFile workFile{files};
  ParagraphMarks marks;
  EditorState state;
  std::string original;

  Bench() {
    if constexpr (std::is_same_v<Backend, DiskFiles>) workFile.name = files.Path();
    CreateParagraphMarks(marks);
    ResetWorkFile(workFile);
  }

  // Keeps the document as it stands, to be put back before each run.
  void Keep(int lineCount) {
    state.lineCount = static_cast<std::int16_t>(lineCount);
    original.clear();
    for (int line = 1; line <= lineCount + 1; ++line) {
      std::string record(recordSize, '\0');
      EncodeRecord(record.data(), ReadRecord(workFile, line));
      original += record;
    }
  }
  void Restore() { workFile.file->WriteAt(0, original); }
};

const std::string fullLine = [] {
  std::string line;
  for (int word = 0; word < 15; ++word)
    line += "abcd ";
  return line;
}();

// `lines` soft lines of 75 characters, then a short soft line and a paragraph end: a word typed
// at the start of line 1 pushes one word down through every line.
template <class Backend>
void SetUpParagraph(Bench<Backend>& bench, int lines) {
  for (int line = 1; line <= lines; ++line)
    WriteRecord(bench.workFile, line, fullLine);
  WriteRecord(bench.workFile, lines + 1, "abcd ");
  WriteRecord(bench.workFile, lines + 2, "end");
  bench.marks.Set(lines + 2, 1);
  bench.Keep(lines + 2);
}

template <class Backend>
void BM_CascadingWrap(benchmark::State& run) {
  Bench<Backend> bench;
  const int lines = static_cast<int>(run.range(0));
  SetUpParagraph(bench, lines);
  const ParagraphMarks marks = bench.marks;
  for (auto _ : run) {
    run.PauseTiming();
    bench.Restore();
    bench.marks = marks;
    bench.state.lineCount = static_cast<std::int16_t>(lines + 2);
    bench.state.cursorLine = 1;
    bench.state.windowRow = 1;
    bench.state.cursorColumn = 6;
    run.ResumeTiming();
    WriteRecord(bench.workFile, 1, "wxyz " + fullLine);
    WrapForward(bench.state, bench.workFile, bench.marks);
  }
  if (ReadRecord(bench.workFile, lines + 1) != "abcd abcd ") run.SkipWithError("no cascade");
  run.SetItemsProcessed(run.iterations() * lines);
}

template <class Backend>
void BM_WrapFitsCascade(benchmark::State& run) {
  Bench<Backend> bench;
  const int lines = static_cast<int>(run.range(0));
  SetUpParagraph(bench, lines);
  bench.state.cursorColumn = 6;
  const PendingLine pending{.text = "wxyz " + fullLine};
  for (auto _ : run)
    benchmark::DoNotOptimize(PlanWrap(bench.state, bench.workFile, bench.marks, pending).fits);
  run.SetItemsProcessed(run.iterations() * lines);
}

// Line 1 runs on into a line without a blank that fits whole: joining it moves every line below
// one record up.
template <class Backend>
void BM_ReflowJoinNearTop(benchmark::State& run) {
  Bench<Backend> bench;
  const int lines = static_cast<int>(run.range(0));
  WriteRecord(bench.workFile, 1, "aaa ");
  for (int line = 2; line <= lines; ++line)
    WriteRecord(bench.workFile, line, line == 2 ? "bb" : fullLine);
  bench.marks.Set(2, 1);
  bench.Keep(lines);
  const ParagraphMarks marks = bench.marks;
  for (auto _ : run) {
    run.PauseTiming();
    bench.Restore();
    bench.marks = marks;
    run.ResumeTiming();
    ReflowUp(bench.state, bench.workFile, bench.marks, DeletionKey::Delete);
  }
  if (ReadRecord(bench.workFile, 1) != "aaa bb") run.SkipWithError("no join");
  run.SetItemsProcessed(run.iterations() * lines);
}

BENCHMARK(BM_CascadingWrap<MemoryFiles>)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_CascadingWrap<DiskFiles>)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_WrapFitsCascade<MemoryFiles>)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_WrapFitsCascade<DiskFiles>)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ReflowJoinNearTop<MemoryFiles>)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(BM_ReflowJoinNearTop<DiskFiles>)->Arg(1000)->Arg(10000)->Arg(30000);

}  // namespace
