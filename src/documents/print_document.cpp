// Printing.
#include "documents/print_document.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "console/text.hpp"
#include "dialogs/box_lines.hpp"
#include "documents/text_format.hpp"
#include "editor/screen.hpp"

namespace {

constexpr int countRow = 8;
constexpr std::int16_t maxCopies = 99;
constexpr std::int16_t doubleSpacing = 2;

constexpr std::string_view printBox[] = {
    "╔══════════════════════╗"_cp, "║         Print        ║"_cp, "╠══════════════════════╣"_cp,
    "║                      ║"_cp, "║    +/- to change     ║"_cp, "║    ENTER to Print    ║"_cp,
    "║  Press ESC to Exit   ║"_cp, "╚══════════════════════╝"_cp,
};

// One job on the printer; a job cut short by an error is handed over as far as it got.
class PrintJob {
 public:
  explicit PrintJob(Printer& printer) : printer_(printer) {}
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  ~PrintJob() {
    if (!finished_) printer_.Abandon();
  }

  void Send(std::string_view bytes) { printer_.Send(bytes); }
  void Finish() {
    // A failing Finish has ended the job too.
    finished_ = true;
    printer_.Finish();
  }

 private:
  Printer& printer_;
  bool finished_ = false;
};

void PrintCopies(Platform& platform, const EditorState& state, WorkFile& workFile, int copies,
                 const TextFormat& format) {
  PrintJob job(platform.printer);
  const std::string_view lineEnd = LineEndOf(format);
  // Appended rather than added to a literal, which g++ 12 at -O3 takes for an overlapping copy.
  std::string copyEnd(1, '\f');
  copyEnd += lineEnd;
  std::string line;
  for (int copy = 1; copy <= copies; ++copy) {
    for (int number = 1; number <= state.lineCount; ++number) {
      line.clear();
      AppendEncoded(line, ReadRecord(workFile, number), format.encoding);
      line += lineEnd;
      job.Send(line);
      if (state.lineSpacing == doubleSpacing) job.Send(lineEnd);
    }
    job.Send(copyEnd);
  }
  job.Finish();
}

}  // namespace

void PrintDocument(Console& console, Platform& platform, const EditorState& state,
                   WorkFile& workFile, const TextFormat& format) {
  std::int16_t copies = 1;
  SetColors(console, {.foreground = textAttribute});
  DrawBoxLines(console, boxTopRow, printBox);
  for (;;) {
    // The text starts with a blank, so the shorter count of 9 covers the first digit of 10.
    CenterText(console, countRow, " Copies:" + NumberText(copies));
    const ConsoleKey key = WaitForKey(platform, console);
    if (key == "+") {
      if (copies < maxCopies) ++copies;
    } else if (key == "-") {
      if (copies > 1) --copies;
    } else if (key == CharacterKey(keyEscape)) {
      return;
    } else if (key == CharacterKey(keyEnter)) {
      PrintCopies(platform, state, workFile, copies, format);
      return;
    }
  }
}
