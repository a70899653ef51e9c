// Cost of the editing keys on a document of 5000 lines: Enter near the top, which moves every
// line below it one record down, and typing a line's worth of characters, which wraps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/editing_keys.hpp"
#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "platform/posix/posix_files.hpp"

namespace {

constexpr int documentLines = 5000;

// The work file in memory, to tell the editor's own work from the disk's.
class MemoryRecordFile : public RecordFile {
 public:
  explicit MemoryRecordFile(std::string& bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(buffer.size(), bytes_.size() - offset);
    std::memcpy(buffer.data(), bytes_.data() + offset, count);
    return count;
  }
  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  }

 private:
  std::string& bytes_;
};

class MemoryFiles : public Files {
 public:
  std::unique_ptr<RecordFile> CreateRecordFile(const std::string&) override {
    bytes_.clear();
    return std::make_unique<MemoryRecordFile>(bytes_);
  }
  void DeleteIfExists(const std::string&) override { bytes_.clear(); }

 private:
  std::string bytes_;
};

// A scratch directory for the work file on disk, removed at the end.
struct ScratchDirectory {
  std::filesystem::path path;
  ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "editing-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path); }
};

// Paragraphs of four lines of prose, 60 to 70 characters each.
struct Document {
  Files& files;
  WorkFile workFile;
  EditorState state;
  ParagraphMarks marks;

  Document(Files& files_, const std::string& name) : files(files_), workFile{files_, name} {
    CreateParagraphMarks(marks);
    NewDocument(state, marks, workFile);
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
    document.state.topLine = documentLines - 18;
    document.state.bottomLine = documentLines;
    document.state.windowRow = 19;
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
    for (int key = 0; key < 79; ++key) {
      const ConsoleKey character(1, sentence[static_cast<std::size_t>(typed++) % sentence.size()]);
      if (!TypeKey(document.state, document.workFile, document.marks, character)) std::abort();
      AdjustWindow(document.state.topLine, document.state.bottomLine, document.state.windowRow);
    }
  }
  benchmarkState.counters["lines"] = document.state.lineCount;
  benchmarkState.SetItemsProcessed(benchmarkState.iterations() * 79);
}

void BM_EnterNearTheTop_Memory(benchmark::State& state) {
  MemoryFiles files;
  EnterNearTheTop(state, files, "document.dat");
}
void BM_EnterNearTheTop_Disk(benchmark::State& state) {
  ScratchDirectory directory;
  PosixFiles files;
  EnterNearTheTop(state, files, (directory.path / "document.dat").string());
}
void BM_TypeALine_Memory(benchmark::State& state) {
  MemoryFiles files;
  TypeALine(state, files, "document.dat", false);
}
void BM_TypeALine_Disk(benchmark::State& state) {
  ScratchDirectory directory;
  PosixFiles files;
  TypeALine(state, files, (directory.path / "document.dat").string(), false);
}
void BM_TypeALineAtTheEnd_Memory(benchmark::State& state) {
  MemoryFiles files;
  TypeALine(state, files, "document.dat", true);
}
void BM_TypeALineAtTheEnd_Disk(benchmark::State& state) {
  ScratchDirectory directory;
  PosixFiles files;
  TypeALine(state, files, (directory.path / "document.dat").string(), true);
}

BENCHMARK(BM_EnterNearTheTop_Memory)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterNearTheTop_Disk)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALine_Memory)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALine_Disk)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALineAtTheEnd_Memory)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeALineAtTheEnd_Disk)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
