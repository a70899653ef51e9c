// Cost of the work file's record moves at the size of the longest document, and of one record
// read and written, on the disk and in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench_files.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "editor/record_buffers.hpp"
#include "editor/record_moves.hpp"
#include "editor/work_file.hpp"

namespace {

constexpr int documentLines = 29900;

template <class Backend>
struct Document {
  Backend files;
  WorkFile workFile{files};

  Document() {
    if constexpr (std::is_same_v<Backend, DiskFiles>) workFile.name = files.Path();
    ResetWorkFile(workFile);
    RecordWriter writer{workFile, 1};
    for (int line = 1; line <= documentLines; ++line) {
      std::string text = "line " + std::to_string(line) + " of the document with words";
      while (text.size() < 40 + static_cast<std::size_t>(line % 20))
        text += " and more";
      writer.Write(text);
    }
    writer.Flush();
  }
};

// A line inserted at the top and taken out again: every record one down, then one up.
template <class Backend>
void BM_MoveWholeDocument(benchmark::State& run) {
  Document<Backend> document;
  for (auto _ : run) {
    MoveRecords(document.workFile, 1, documentLines, MoveDirection::Down);
    MoveRecords(document.workFile, 2, documentLines + 1, MoveDirection::Up);
  }
  run.SetItemsProcessed(run.iterations() * 2 * documentLines);
}

// The same moves each after a pause as long as the gap between two keys, as in the editor: the
// caches and the processor are then as a key finds them, not warmed by the move before.
template <class Backend>
void BM_MoveWholeDocumentAfterAPause(benchmark::State& run) {
  Document<Backend> document;
  for (auto _ : run) {
    run.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    run.ResumeTiming();
    MoveRecords(document.workFile, 1, documentLines, MoveDirection::Down);
    run.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    run.ResumeTiming();
    MoveRecords(document.workFile, 2, documentLines + 1, MoveDirection::Up);
  }
  run.SetItemsProcessed(run.iterations() * 2 * documentLines);
}

template <class Backend>
void BM_ReadAndWriteOneRecord(benchmark::State& run) {
  Document<Backend> document;
  for (auto _ : run) {
    std::string text = ReadRecord(document.workFile, 100);
    WriteRecord(document.workFile, 100, text);
  }
}

// What a flush of the work file costs a key on the disk, as the editor makes it: the file's
// changes to the disk, then the marker that says so. Made once every few seconds of typing.
void BM_FlushAChange(benchmark::State& run) {
  Document<DiskFiles> document;
  WorkFile& workFile = document.workFile;
  UnsavedWorkMarker marker{workFile};
  marker.contents = "QuillNote unsaved work\ncr cp437\nuntitled.txt\n";
  double now = 0;
  for (auto _ : run) {
    WriteRecord(workFile, 100, "a changed line of the document");
    FlushWorkFile(workFile, now += flushSeconds);
    workFile.files.WriteMarker(marker.name, marker.contents, Files::MarkerPlace::Replacing);
  }
}

// The first change after a save, which makes the marker and then flushes at once.
void BM_FirstChangeAfterASave(benchmark::State& run) {
  Document<DiskFiles> document;
  WorkFile& workFile = document.workFile;
  UnsavedWorkMarker marker{workFile};
  marker.contents = "QuillNote unsaved work\ncr cp437\nuntitled.txt\n";
  double now = 0;
  for (auto _ : run) {
    run.PauseTiming();
    NothingUnsaved(workFile);
    run.ResumeTiming();
    WriteRecord(workFile, 100, "a changed line of the document");
    FlushWorkFile(workFile, now += flushSeconds);
    workFile.files.WriteMarker(marker.name, marker.contents, Files::MarkerPlace::Replacing);
  }
}

BENCHMARK(BM_MoveWholeDocument<MemoryFiles>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveWholeDocument<DiskFiles>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveWholeDocumentAfterAPause<MemoryFiles>)
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveWholeDocumentAfterAPause<DiskFiles>)
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndWriteOneRecord<MemoryFiles>);
BENCHMARK(BM_ReadAndWriteOneRecord<DiskFiles>);
BENCHMARK(BM_FlushAChange)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstChangeAfterASave)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
