// Cost of turning the console into terminal bytes: the full repaint at start and after a resize,
// and the frame after one typed character, which sends only the cells that changed.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.hpp"
#include "editor/editor_state.hpp"
#include "editor/screen.hpp"
#include "posix/terminal/render.hpp"

namespace {

// A screen as busy as the editor's: every cell written, in three attributes.
Console BusyConsole() {
  Console console;
  SetColors(console, {.foreground = 7, .background = 1});
  ClearScreen(console);
  for (int row = 1; row <= 23; ++row) {
    SetCursor(console, {.row = row, .column = 1});
    std::string text;
    while (text.size() < consoleColumns - 1)
      text += "words \xB0\xB1\xB2 and \xCD\xBA blanks ";
    text.resize(consoleColumns - 1);
    PrintText(console, text, LineEnd::No);
  }
  SetColors(console, {.foreground = 1});
  SetCursor(console, {.row = 25, .column = 6});
  PrintText(console, "A notice in its own colour", LineEnd::No);
  SetCursor(console, {.row = firstWindowRow, .column = 1, .visible = 1});
  return console;
}

void BM_FullRepaint(benchmark::State& state) {
  const Console console = BusyConsole();
  const auto depth = static_cast<ColourDepth>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    TerminalScreen shown;
    const std::string frame = RenderFrame(shown, console, depth);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_OneTypedCharacter(benchmark::State& state) {
  Console console = BusyConsole();
  TerminalScreen shown;
  RenderFrame(shown, console, ColourDepth::TrueColour);
  std::size_t bytes = 0;
  int column = 1;
  for (auto _ : state) {
    // A character at the cursor and the status line's column number, as typing changes them.
    console.At(firstWindowRow, column).code = static_cast<std::uint8_t>('a' + column % 26);
    console.At(2, 20).code = static_cast<std::uint8_t>('0' + column % 10);
    column = column % textColumns + 1;
    SetCursor(console, {.row = firstWindowRow, .column = column});
    const std::string frame = RenderFrame(shown, console, ColourDepth::TrueColour);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_FullRepaint)
    ->Arg(static_cast<int>(ColourDepth::TrueColour))
    ->Arg(static_cast<int>(ColourDepth::Indexed256))
    ->Arg(static_cast<int>(ColourDepth::Ansi16));
BENCHMARK(BM_OneTypedCharacter);

}  // namespace
