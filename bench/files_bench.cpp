// Saving and loading a text file of the largest document, 30000 lines of about 70 characters
// (2.2 MB), through the real file layer: line by line into the buffered sink, then read back in
// blocks.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_files.hpp"

namespace {

constexpr int documentLines = 30000;

std::vector<std::string> DocumentLines() {
  std::vector<std::string> lines;
  lines.reserve(documentLines);
  for (int line = 1; line <= documentLines; ++line) {
    std::string text = "line " + std::to_string(line) + " of the document, words and blanks ";
    while (text.size() < 65 + static_cast<std::size_t>(line % 10))
      text += "word ";
    lines.push_back(text + "\r\n");
  }
  return lines;
}

void Save(PosixFiles& files, const std::string& name, const std::vector<std::string>& lines) {
  auto sink = files.CreateTextFile(name);
  for (const std::string& line : lines)
    sink->Write(line);
  sink->Commit();
}

// Replacing the file each time: temporary file, flush to the disk, rename, flush the directory.
void BM_SaveTextFile(benchmark::State& state) {
  DiskFiles files;
  const std::string name = files.Path("document.txt");
  const std::vector<std::string> lines = DocumentLines();
  std::size_t bytes = 0;
  for (const std::string& line : lines)
    bytes += line.size();
  for (auto _ : state)
    Save(files, name, lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_LoadTextFile(benchmark::State& state) {
  DiskFiles files;
  const std::string name = files.Path("document.txt");
  Save(files, name, DocumentLines());
  std::string buffer(static_cast<std::size_t>(state.range(0)), '\0');
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto source = files.OpenTextFile(name);
    bytes = 0;
    while (const std::size_t got = source->Read(buffer))
      bytes += got;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_SaveTextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile)->Arg(4096)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
