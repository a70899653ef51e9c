// Printing from the editor: the Print box and its keys, the bytes each print sends, and what a
// failing printer or work file leaves behind.
#include "documents/print_document.hpp"

#include <gtest/gtest.h>

#include "support/raised.hpp"
#include "support/scenario.hpp"

namespace {

// Columns `first` to `last` of a row, as UTF-8.
std::string Columns(const Console& console, int row, int first, int last) {
  return ScreenText(console, row, first, last);
}

// Row 8 between the box's borders, 22 columns. Comparing the full width also catches digits left
// behind when the count gets shorter.
std::string CountLine(const Console& console) {
  return Columns(console, 8, 29, 50);
}

constexpr std::string_view threeLines = "line 1<Enter>line 2<Enter>line 3";

}  // namespace

TEST(PrintBox, ShowsTheCountOfOneInTheEditorColours) {
  Scenario scenario;
  scenario.Run("<F2>");
  const char* box[] = {
      "╔══════════════════════╗", "║         Print        ║", "╠══════════════════════╣",
      "║       Copies: 1      ║", "║    +/- to change     ║", "║    ENTER to Print    ║",
      "║  Press ESC to Exit   ║", "╚══════════════════════╝",
  };
  for (int row = 5; row <= 12; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Columns(scenario.console, row, 28, 51), box[row - 5]);
    // The attribute row holds two characters for a column, so column 28 starts at 27 * 2 and the
    // box's 24 columns take 48 characters.
    EXPECT_EQ(AttributeRow(scenario.console, row).substr(27 * 2, 24 * 2), Repeat("23", 24));
  }
  // The editor screen stays around the box.
  EXPECT_EQ(Columns(scenario.console, 5, 1, 27), Repeat(" ", 27));
  // 29 columns: 28 blanks and the right border of the editor's frame.
  EXPECT_EQ(Columns(scenario.console, 5, 52, 80), Repeat(" ", 28) + "║");
  EXPECT_TRUE(scenario.fake.printer.jobs.empty());
}

// Presses beyond a limit are lost, not saved up: after 120 times + the count is 99, and a single -
// makes it 98.
TEST(PrintBox, PlusAndMinusKeepTheCountWithinOneAndNinetyNine) {
  const struct {
    std::string keys;
    const char* countLine;
  } cases[] = {
      {"+", "       Copies: 2      "},
      {"-", "       Copies: 1      "},
      {"+++-", "       Copies: 3      "},
      {Repeat("+", 9), "      Copies: 10      "},
      // The leading blank of " Copies: 9" covers what the longer text left in column 34.
      {Repeat("+", 9) + "-", "       Copies: 9      "},
      {Repeat("+", 120), "      Copies: 99      "},
      {Repeat("+", 120) + "-", "      Copies: 98      "},
      // No other key changes the count, Escape and Enter aside.
      {"+a<Up><Down><Left><Right><F1><F2><F12><Tab><Backspace><Del>= ", "       Copies: 2      "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // A new editor for each case, so that the count starts from one.
    Scenario scenario;
    scenario.Run("<F2>" + c.keys);
    EXPECT_EQ(CountLine(scenario.console), c.countLine);
    EXPECT_TRUE(scenario.fake.printer.jobs.empty());
    // The keys the box ignores must not reach the document either: the "a" would otherwise have
    // been typed into it and the arrows might have moved the cursor.
    EXPECT_EQ(scenario.state, EditorState{});
  }
}

// The idle time passes with the box open, and the + after it must still count as a key for the
// box.
TEST(PrintBox, WaitsThroughTheIdleTime) {
  Scenario scenario;
  scenario.Run("<F2><Idle 600>+");
  EXPECT_EQ(scenario.fake.terminal.sleeps, 0) << "no idle screen";
  EXPECT_EQ(CountLine(scenario.console), "       Copies: 2      ");
}

TEST(PrintBox, EscapeLeavesWithoutPrintingAndTheNextBoxStartsAtOne) {
  Scenario scenario;
  scenario.Run(std::string(threeLines) + "<F2>+++<Esc>");
  EXPECT_TRUE(scenario.fake.printer.jobs.empty());
  EXPECT_FALSE(scenario.fake.printer.inJob);
  EXPECT_EQ(scenario.Row(5), "line 2" + Repeat(" ", 73) + "║") << "the editor screen is back";
  // A second run of the same keys opens the box again, to see that the three presses before Escape
  // left nothing behind.
  Scenario again;
  again.Run(std::string(threeLines) + "<F2>+++<Esc><F2>");
  EXPECT_EQ(CountLine(again.console), "       Copies: 1      ");
}

// The count goes with the job's settings and the text is sent once: ++ makes 3 copies, yet the job
// holds the three lines a single time.
TEST(Print, SendsOneCopyAsOneJobWithTheCountAndTheDocumentsName) {
  const struct {
    const char* name;
    std::string spacingKeys;
    std::string copy;
  } cases[] = {
      // No form feed: the print system ends each copy's last page and makes the copies.
      {"single", "", "line 1\r\nline 2\r\nline 3\r\n"},
      // Double is chosen in the Options menu; the last line too gets its empty line.
      {"double", "<F4><Down><Enter><Enter><Down><Enter>",
       "line 1\r\n\r\nline 2\r\n\r\nline 3\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    // The spacing is chosen after the text is typed and before the box opens, so the print has to
    // take it from the editor's state at that moment.
    scenario.Run(std::string(threeLines) + c.spacingKeys + "<F2>++<Enter>");
    ASSERT_EQ(scenario.fake.printer.jobs.size(), 1u) << "one job per print command";
    EXPECT_EQ(scenario.fake.printer.jobs[0], c.copy);
    EXPECT_EQ(scenario.fake.printer.settings[0],
              (PrintJobSettings{.title = "untitled.txt", .copies = 3}));
    EXPECT_EQ(scenario.fake.printer.abandoned, 0);
    // Printing walks through the whole document but must leave the cursor where typing put it.
    EXPECT_EQ(scenario.state.cursorLine, 3);
    EXPECT_EQ(scenario.state.cursorColumn, 7);
    EXPECT_EQ(scenario.Row(6), "line 3" + Repeat(" ", 73) + "║") << "back in the editor";
  }
}

// The format decides the line ends alone; the characters are turned into UTF-8 for both formats.
TEST(Print, TheTextGoesInUtf8WithTheLineEndsOfTheFormat) {
  const struct {
    const char* name;
    TextFormat format;
    std::string job;
  } cases[] = {
      // Code page 437 bytes would be misread by a text filter that reads UTF-8: é is 130, ╚ 200.
      // Control codes stay the bytes they are, and empty lines at the end are printed too.
      {"code page 437 file",
       {},
       "\r\n\a\v\x1b"
       "é╚½\r\n\r\n\r\n"},
      {"unix file", unixTextFormat,
       "\n\a\v\x1b"
       "é╚½\n\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    // Set before the keys run, so the document has this format from its first line on.
    scenario.documentFiles.format = c.format;
    scenario.Run(
        "<Enter><Code 7><Code 11><Code 27><Code 130><Code 200><Code 171><Enter><Enter>"
        "<F2><Enter>");
    ASSERT_EQ(scenario.state.lineCount, 4);
    ASSERT_EQ(scenario.fake.printer.jobs.size(), 1u);
    EXPECT_EQ(scenario.fake.printer.jobs[0], c.job);
  }
}

TEST(Print, PrinterFailuresReachTheErrorBoxes) {
  const struct {
    ErrorCode code;
    bool ends;
    const char* row8;
  } cases[] = {
      {ErrorCode::OutOfPaper, false, "║Printer Out of Paper! ║"},
      {ErrorCode::DeviceUnavailable, true, "║  Undefinened Error!  ║"},
      {ErrorCode::DeviceIoError, true, "║  Undefinened Error!  ║"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    Scenario scenario;
    // This failure strikes while text is being sent, before the job can be finished.
    scenario.fake.printer.sendFailure = InjectedFailure{c.code};
    scenario.Run(std::string(threeLines) + "<F2><Enter>");
    EXPECT_EQ(Columns(scenario.console, 8, 28, 51), c.row8);
    EXPECT_EQ(scenario.ended, false) << "the box waits for a key";
    // The first run stops with the box open. This one adds a key to answer it, which shows what
    // the error leads to.
    Scenario after;
    after.fake.printer.sendFailure = InjectedFailure{c.code};
    after.Run(std::string(threeLines) + "<F2><Enter>q");
    EXPECT_EQ(after.ended, c.ends);
    EXPECT_EQ(after.state.cursorLine, 3);
    EXPECT_TRUE(after.fake.printer.jobs.empty());
  }
}

TEST(Print, AFailingJobShowsThePrintSystemsReasonAndDropsKeysTypedMeanwhile) {
  const std::string reason = "lp: Destination \"Desk\" is not accepting jobs.";
  Scenario scenario;
  // The text is accepted here and the failure comes at the end, when the job is handed over. That
  // is where the print system can give its reason.
  scenario.fake.printer.finishFailure = InjectedFailure{ErrorCode::DeviceIoError};
  scenario.fake.printer.failureReason = reason;
  // What follows Enter is typed while the job is handed over: none of it may dismiss the box
  // unread.
  scenario.fake.terminal.typedAhead = true;
  scenario.Run(std::string(threeLines) + "<F2><Enter>yq<Enter>");
  // The q or the Enter typed ahead would have dismissed the box and ended the editor.
  EXPECT_FALSE(scenario.ended);
  EXPECT_EQ(Columns(scenario.console, 8, 28, 51), "║  Undefinened Error!  ║");
  // The reason has 45 characters, which leaves 35 of the 80 columns: 17 in front and, for the odd
  // one, 18 behind.
  EXPECT_EQ(scenario.Row(25), Repeat(" ", 17) + reason + Repeat(" ", 18));
  EXPECT_EQ(Columns(scenario.console, 19, 28, 51), "╚══════════════════════╝")
      << "the box stays where it is";
  Scenario after;
  after.fake.printer.finishFailure = InjectedFailure{ErrorCode::DeviceIoError};
  after.fake.printer.failureReason = reason;
  // Keys are not typed ahead in this run, so the x arrives with the box on the screen and answers
  // it.
  after.Run(std::string(threeLines) + "<F2><Enter>x");
  EXPECT_TRUE(after.ended);
  // The reason is repeated in the farewell, as the screen that showed it is gone once the editor
  // has ended.
  EXPECT_EQ(after.farewell,
            "Undefinened Error! Error Code: 57\n"
            "Error 57 (device I/O error) printing: " +
                reason + "\nUnsaved work was kept in untitled.txt.save");
}

// The counterpart of the failing job: without a box to protect, dropping the keys would lose what
// the user typed.
TEST(Print, KeysTypedWhileAJobIsHandedOverAreKeptWhenItSucceeds) {
  Scenario scenario;
  scenario.fake.terminal.typedAhead = true;
  scenario.Run("ab<F2><Enter>cd");
  ASSERT_EQ(scenario.fake.printer.jobs.size(), 1u);
  EXPECT_EQ(scenario.fake.printer.jobs[0], "ab\r\n");
  EXPECT_TRUE(scenario.Row(4).starts_with("abcd "));
}

// A work file of `lines` for printing without the editor around it.
struct PrintFixture {
  // Must stay in front of the work file, which is built from its files; members are set up in the
  // order they are declared.
  FakePlatform fake;
  Console console;
  WorkFile workFile{fake.files};
  EditorState state;

  explicit PrintFixture(const std::vector<std::string>& lines) {
    // The work file is reset before the first record is written, so the records come from the
    // given lines alone.
    ResetWorkFile(workFile);
    // Records are numbered from 1, the vector from 0.
    for (std::size_t line = 0; line < lines.size(); ++line)
      WriteRecord(workFile, static_cast<int>(line + 1), lines[line]);
    // The count is kept in 16 bits, so a fixture can have at most 32767 lines.
    state.lineCount = static_cast<std::int16_t>(lines.size());
  }
};

TEST(Print, AWorkFileFailureHandsOverWhatWasPrintedAndTheNextPrintIsANewJob) {
  PrintFixture fixture({"line 1", "line 2", "line 3"});
  // Two lines, then the disk fails once.
  fixture.fake.files.readFailure = InjectedFailure{ErrorCode::DiskNotReady, 2, 1};
  // The first two keys ask for two copies in the box of the print that fails. The second Enter is
  // for the box of the next print.
  fixture.fake.terminal.Script("+<Enter><Enter>");
  // Taken before both prints, to show that neither the failing one nor the whole one changes the
  // editor's state.
  const EditorState before = fixture.state;
  ExpectRaises(ErrorCode::DiskNotReady, [&] {
    PrintDocument(fixture.console, fixture.fake.platform, fixture.state, fixture.workFile);
  });
  PrintDocument(fixture.console, fixture.fake.platform, fixture.state, fixture.workFile);
  const FakePrinter& printer = fixture.fake.printer;
  ASSERT_EQ(printer.jobs.size(), 2u);
  EXPECT_EQ(printer.jobs[0], "line 1\r\nline 2\r\n");
  EXPECT_EQ(printer.abandoned, 1);
  EXPECT_EQ(printer.jobs[1], "line 1\r\nline 2\r\nline 3\r\n");
  EXPECT_EQ(fixture.state, before);
}

// Counts what reaches the printer without keeping it.
class CountingPrinter : public Printer {
 public:
  std::uint64_t bytes = 0;
  // The longest single piece handed over, which shows whether lines are sent as they are read or
  // gathered first.
  std::size_t largestSend = 0;
  int jobs = 0;
  int copies = 0;
  void Begin(const PrintJobSettings& settings) override { copies = settings.copies; }
  void Send(std::string_view sent) override {
    bytes += sent.size();
    largestSend = std::max(largestSend, sent.size());
  }
  // Counts finished jobs alone. A print that was given up would leave the count at 0, as
  // abandoning does nothing here.
  void Finish() override { ++jobs; }
  void Abandon() noexcept override {}
};

TEST(Print, AFullDocumentStreamsLineByLine) {
  constexpr int lines = 30000;
  const std::string longest(textColumns, 'x');
  PrintFixture fixture(std::vector<std::string>(lines, longest));
  // Double spacing gives each line a second line end, the largest output a line can have in this
  // test.
  fixture.state.lineSpacing = 2;
  CountingPrinter printer;
  // The fake terminal, clock and files stay in use; just the printer is exchanged, so that some
  // 2.5 million bytes need not be kept.
  Platform platform{fixture.fake.terminal, fixture.fake.clock, fixture.fake.files, printer};
  // From one copy, 98 presses reach the limit of 99.
  fixture.fake.terminal.Script(Repeat("+", 98) + "<Enter>");
  PrintDocument(fixture.console, platform, fixture.state, fixture.workFile);
  EXPECT_EQ(printer.jobs, 1);
  EXPECT_EQ(printer.copies, 99);
  // 30000 lines of 79 characters and two CR LF pairs, 83 bytes a line, make 2,490,000 bytes. The
  // 99 copies do not multiply it.
  EXPECT_EQ(printer.bytes, lines * (79u + 2u + 2u));
  // An upper limit, not an exact size, so a line and its ends may go in one piece or in several,
  // but two of these lines may not be joined.
  EXPECT_LE(printer.largestSend, longest.size() + 4);
}
