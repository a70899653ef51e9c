// Printing.
#include "documents/print_document.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "console/text.hpp"
#include "dialogs/box_lines.hpp"
#include "documents/file_name.hpp"
#include "documents/text_format.hpp"
#include "editor/screen.hpp"

namespace {

// Lets the user set a number of copies in a box and then sends the document to the printer. One
// loop shows the count and waits for a key; Escape leaves before any job exists, while Enter
// starts a job that reads each line from the work file, encodes it and sends it. The job object
// ties the printer to a scope, so leaving early still closes the job.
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
  // A copy would share the printer, and its destructor could abandon the same job a second time.
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  ~PrintJob() {
    // Reached without Finish only when an exception leaves PrintCopies.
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

// The print system reads text as UTF-8 whatever the format of the document's file, and makes the
// copies itself: so that every copy starts on a page of its own, and no page is left blank
// behind one that the text filled, the copy ends with its last line and no form feed.
void PrintCopies(Platform& platform, const EditorState& state, WorkFile& workFile, int copies,
                 const TextFormat& format) {
  PrintJob job(platform.printer);
  platform.printer.Begin({.title = HostFileName(state.fileName), .copies = copies});
  const std::string_view lineEnd = LineEndOf(format);
  std::string line;
  for (int number = 1; number <= state.lineCount; ++number) {
    line.clear();
    AppendEncoded(line, ReadRecord(workFile, number), TextFormat::Encoding::Utf8);
    line += lineEnd;
    if (state.lineSpacing == doubleSpacing) line += lineEnd;
    job.Send(line);
  }
  job.Finish();
}

// Keys typed while a job was handed over must not answer the error box that follows it unread.
void DropTypedKeys(Platform& platform) {
  while (platform.terminal.KeyWaiting())
    platform.terminal.ReadKey();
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
      try {
        PrintCopies(platform, state, workFile, copies, format);
      } catch (const Error&) {
        DropTypedKeys(platform);
        throw;
      }
      return;
    }
  }
}
