// The error boxes, and how the editor goes on (or ends) after one.
#include "dialogs/error_box.hpp"

#include <gtest/gtest.h>

#include "platform/keys.hpp"
#include "support/fake_platform.hpp"
#include "support/scenario.hpp"

namespace {

// Checks the error boxes on three levels: ShowErrorBox drawing straight on a console, the whole
// editor run through Scenario with something made to fail, and the texts from ErrorMessageLines
// and ErrorWords. A code with a box of its own returns after one key, so its caller can go on; a
// code without one draws the undefined-error box and throws ProgramEnd with a farewell. In a
// Scenario that end shows up as ended and farewell. Each box rings two bells, so the bell count
// tells how many boxes came up.
const std::string head[] = {"╔══════════════════════╗", "║        Error!!       ║",
                            "╠══════════════════════╣"};
const std::string tail[] = {"║   Press any key...   ║", "╚══════════════════════╝"};

// The message has just the rows between head and tail, each at full box width with its side
// borders.
struct BoxCase {
  const char* name;
  ErrorCode code;
  std::vector<std::string> message;
};

// Both bad-file-name codes share one text. The blank last row for out of paper counts as part of
// its message and makes that box eight rows high.
const BoxCase boxCases[] = {
    {"out of memory",
     ErrorCode::OutOfMemory,
     {"║    Out of Memory!    ║", "║  File is too large.  ║"}},
    {"bad file name or number",
     ErrorCode::BadFileNameOrNumber,
     {"║    Bad File Name!    ║", "║Check Spelling and try║", "║        again.        ║"}},
    {"bad file name",
     ErrorCode::BadFileName,
     {"║    Bad File Name!    ║", "║Check Spelling and try║", "║        again.        ║"}},
    {"file not found",
     ErrorCode::FileNotFound,
     {"║    File Not Found!   ║", "║  Make sure filename  ║", "║ is spelled properly  ║"}},
    {"disk full", ErrorCode::DiskFull, {"║     Disk if Full!    ║", "║Try a different disk. ║"}},
    {"disk not ready",
     ErrorCode::DiskNotReady,
     {"║    Disk not Ready!   ║", "║ Make sure disk is in ║", "║drive and try again.  ║"}},
    {"out of paper",
     ErrorCode::OutOfPaper,
     {"║Printer Out of Paper! ║", "║Put paper in printer. ║", "║                      ║"}},
    {"path not found",
     ErrorCode::PathNotFound,
     {"║    Path Not Found    ║", "║ Check path name and  ║", "║      try again.      ║"}},
};

}  // namespace

TEST(ShowErrorBox, DrawsTheBoxOfEachCodeAndReturnsAfterAKey) {
  for (const BoxCase& c : boxCases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    Console console;
    fake.terminal.Script("<F1>");
    ShowErrorBox(console, fake.platform, c.code);

    // The full box is three rows of head, the message and two rows of tail: rows 5 to 11 for a
    // message of two rows, 5 to 12 for one of three.
    std::vector<std::string> expected(std::begin(head), std::end(head));
    expected.insert(expected.end(), c.message.begin(), c.message.end());
    expected.insert(expected.end(), std::begin(tail), std::end(tail));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(BoxColumns(console, 5 + static_cast<int>(i)), expected[i]) << "row " << 5 + i;
    }
    // Nothing outside columns 28 to 51 is touched, and the row below the box stays as it was.
    EXPECT_EQ(console.At(5, 27), Cell{});
    // Columns 27 and 52 are the direct neighbours of the borders, so a box drawn one column off is
    // caught here.
    EXPECT_EQ(console.At(5, 52), Cell{});
    EXPECT_EQ(BoxColumns(console, 5 + static_cast<int>(expected.size())), Repeat(" ", 24));
    EXPECT_EQ(console.bells, 2u);
    // The dismissing key, extended or not, is consumed whole.
    EXPECT_TRUE(fake.terminal.events.empty());
  }
}

// This box has a frame of its own with no request for a key, yet it still waits for one before it
// throws.
TEST(ShowErrorBox, UndefinedCodeShowsItsNumberAndEndsAfterAKey) {
  struct Case {
    ErrorCode code;
    std::string codeRow;
    std::string farewell;
  };
  // One-digit and two-digit codes differ in their centring within the 22 inner columns: 55 has 10
  // blanks on each side, while 5 has 11 before it and 10 behind.
  const Case cases[] = {
      {ErrorCode::FileAlreadyOpen, "║          55          ║", "Undefinened Error! Error Code: 55"},
      {ErrorCode::IllegalFunctionCall, "║           5          ║",
       "Undefinened Error! Error Code: 5"},
      {ErrorCode::DeviceTimeout, "║          24          ║", "Undefinened Error! Error Code: 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.farewell);
    FakePlatform fake;
    Console console;
    fake.terminal.Script("x");
    try {
      ShowErrorBox(console, fake.platform, c.code);
      // ADD_FAILURE lets the test run on, so the rows below are still compared when nothing was
      // thrown.
      ADD_FAILURE() << "the undefined-error box must end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.farewell, c.farewell);
    }
    const std::string rows[] = {
        head[0],
        head[1],
        head[2],
        "║  Undefinened Error!  ║",
        "║  The Quillnote can't ║",
        "║ handle this type of  ║",
        "║ error. Write down the║",
        "║error code shown below║",
        "║ and what caused the  ║",
        "║error. Contact us with║",
        "║This information ASAP!║",
        "║                      ║",
        "║      Error Code:     ║",
        c.codeRow,
        "╚══════════════════════╝",
    };
    // The 15 rows of the box lie on screen rows 5 to 19, so screen row 5 is rows[0] and the code
    // row, rows[13], is screen row 18.
    for (int row = 5; row <= 19; ++row) {
      EXPECT_EQ(BoxColumns(console, row), rows[row - 5]) << "row " << row;
    }
    EXPECT_EQ(BoxColumns(console, 20), Repeat(" ", 24));
    EXPECT_EQ(console.At(18, 27), Cell{});
    EXPECT_EQ(console.At(18, 52), Cell{});
    EXPECT_EQ(console.bells, 2u);
    EXPECT_TRUE(fake.terminal.events.empty());
  }
}

TEST(ShowErrorBox, ShowsTheHostsReasonOnTheNoticeLineInTheConsolesCodes) {
  FakePlatform fake;
  Console console;
  // Colours other than the ones the box and the notice line use, so that a missing restore would
  // show at the end.
  SetColors(console, {.foreground = 3, .background = 2});
  fake.terminal.Script("x");
  // A character without a glyph, a control code and a byte that is no UTF-8 become the stand-in.
  EXPECT_THROW(ShowErrorBox(console, fake.platform, ErrorCode::DeviceIoError, "why",
                            "lp: Zähler “kaputt” \x1b\xff"),
               ProgramEnd);
  EXPECT_EQ(ScreenText(console, 25, 1, 80),
            Repeat(" ", 28) + "lp: Zähler ■kaputt■ ■■" + Repeat(" ", 30));
  EXPECT_EQ(console.At(25, 29).attribute, 0x21) << "in the notice line's colours";
  EXPECT_EQ(console.foreground, 3) << "the box's colours are left as they were";
  EXPECT_EQ(BoxColumns(console, 5), head[0]) << "nothing scrolled";
}

// The failure hits a read that the redraw after the box repeats. As it happens once, that second
// try succeeds and the editor stays alive.
TEST(ErrorTrap, ResumesWithAFullRedrawAfterTheBox) {
  Scenario scenario;
  // Start-up writes the first record; the first read of the text window then fails once.
  scenario.fake.files.readFailure = InjectedFailure{ErrorCode::DiskNotReady, 0, 1};
  scenario.Run("<Idle 1><F5>");
  EXPECT_FALSE(scenario.ended);
  // The box was shown, dismissed by a key the editor never saw, and the screen drawn anew.
  ASSERT_GE(scenario.fake.terminal.shown.size(), 2u);
  const Console& box = scenario.fake.terminal.shown.front();
  EXPECT_EQ(BoxColumns(box, 8), "║    Disk not Ready!   ║");
  // In the editor's colours, which were in effect when the error was raised.
  for (int row = 5; row <= 12; ++row) {
    EXPECT_EQ(box.At(row, 28).attribute, 0x23) << "row " << row;
    EXPECT_EQ(box.At(row, 51).attribute, 0x23) << "row " << row;
  }
  // The box began in column 28, so blanks up to column 30 prove that its left edge is gone.
  EXPECT_EQ(scenario.Row(5).substr(0, 30), Repeat(" ", 30));
  // A state equal to a new one shows that neither the error nor the key that closed the box
  // changed anything in the editor.
  EXPECT_EQ(scenario.state, EditorState{});
  EXPECT_EQ(scenario.console.bells, 2u);
}

TEST(ErrorTrap, EndsInsteadOfCyclingWhenTheScreenCannotBeDrawn) {
  Scenario scenario;
  // Without the two extra numbers the failure does not wear off, so the redraw after the first box
  // fails as well.
  scenario.fake.files.readFailure = InjectedFailure{ErrorCode::DiskNotReady};
  scenario.Run("<F5><F5><F5>");
  EXPECT_TRUE(scenario.ended);
  // The farewell's first line joins the rows of the box into running text. The second comes in the
  // form of ErrorWords and adds what was being done and why it failed.
  EXPECT_EQ(scenario.farewell,
            "Disk not Ready! Make sure disk is in drive and try again.\n"
            "Error 71 (disk not ready) reading the work file document.dat: the drive is not ready");
  // Two boxes: the first resumes, the second shows the redraw fails again and ends.
  EXPECT_EQ(scenario.console.bells, 4u);
}

// Without a work file there is nothing to resume, so even disk not ready, which the editor
// survives when a read fails once, ends the program here after a single box.
TEST(ErrorTrap, EndsAfterTheBoxWhenTheWorkFileCannotBeCreated) {
  struct Case {
    const char* name;
    ErrorCode code;
    std::string farewell;
  };
  // For a code without a box the first line of the farewell is the undefined-error text with the
  // number; the second line still gives the meaning and the reason.
  const Case cases[] = {
      {"disk not ready", ErrorCode::DiskNotReady,
       "Disk not Ready! Make sure disk is in drive and try again.\n"
       "Error 71 (disk not ready) making the work file document.dat: the drive is not ready"},
      {"write-protected", ErrorCode::PermissionDenied,
       "Undefinened Error! Error Code: 70\n"
       "Error 70 (permission denied) making the work file document.dat: another program holds "
       "the file, or the disk may not be written"},
      {"read-only directory", ErrorCode::PathFileAccessError,
       "Undefinened Error! Error Code: 75\n"
       "Error 75 (path/file access error) making the work file document.dat: the file is "
       "read-only, a directory or no regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.fake.files.createFailure = InjectedFailure{c.code};
    scenario.Run("xyz");
    EXPECT_TRUE(scenario.ended);
    EXPECT_EQ(scenario.farewell, c.farewell);
    EXPECT_EQ(scenario.console.bells, 2u);
    // The box came up in the console's first colours, before the editor screen was ever drawn.
    EXPECT_EQ(scenario.console.At(5, 28).attribute, 0x07);
  }
}

TEST(ErrorTrap, LeavesTheWorkFileOfAnotherRunningEditorAlone) {
  Scenario scenario;
  scenario.fake.files.contents["document.dat"] =
      std::make_shared<std::string>(std::string("\x02\0hi", 4));
  // The lock must be in place before Run, because start-up is what tries to make the file.
  scenario.fake.files.lockedElsewhere.insert("document.dat");
  scenario.Run("x");
  EXPECT_TRUE(scenario.ended);
  EXPECT_EQ(scenario.farewell,
            "Undefinened Error! Error Code: 70\n"
            "Error 70 (permission denied) making the work file document.dat: another program "
            "holds the file, or the disk may not be written");
  // The refused start must leave the old bytes as they were, neither emptied nor overwritten. The
  // length 4 is given because the text has a NUL in it, at which a plain literal would end.
  EXPECT_EQ(scenario.WorkFileBytes(), std::string("\x02\0hi", 4));
}

TEST(ErrorTrap, EndsWhenThePaletteCannotBeChanged) {
  Scenario scenario;
  // This is set before Run, since the colours are set during start-up and the failure there is
  // reported with code 5.
  scenario.console.paletteChangeable = false;
  scenario.Run("x");
  EXPECT_TRUE(scenario.ended);
  EXPECT_EQ(scenario.farewell,
            "Undefinened Error! Error Code: 5\n"
            "Error 5 (illegal function call) setting the colours: the console cannot set its "
            "colours");
}

TEST(ShowErrorBox, WaitsForEverForItsKey) {
  FakePlatform fake;
  Console console;
  // The idle spell is longer than a day of 86400 seconds, so the wait also has to outlast the
  // clock's return to zero at midnight.
  fake.terminal.Script("<Idle 100000>xy");
  ShowErrorBox(console, fake.platform, ErrorCode::FileNotFound);
  // Only x closes the box; y must stay in the queue for whoever reads next. The assertion also
  // guards front(), which an empty queue does not allow.
  ASSERT_EQ(fake.terminal.events.size(), 1u);
  EXPECT_EQ(std::get<ConsoleKey>(fake.terminal.events.front()), CharacterKey('y'));
}

TEST(ErrorMessageLines, OnlyEightCodesHaveABoxOfTheirOwn) {
  // The last two values, 0 and -1, stand for numbers that are no known error: they too must give
  // an empty list and not the text of some other code.
  for (const ErrorCode code :
       {ErrorCode::IllegalFunctionCall, ErrorCode::DeviceTimeout, ErrorCode::DeviceFault,
        ErrorCode::FileAlreadyOpen, ErrorCode::DeviceIoError, ErrorCode::BadRecordLength,
        ErrorCode::BadRecordNumber, ErrorCode::TooManyFiles, ErrorCode::DeviceUnavailable,
        ErrorCode::PermissionDenied, ErrorCode::DiskMediaError, ErrorCode::PathFileAccessError,
        static_cast<ErrorCode>(0), static_cast<ErrorCode>(-1)}) {
    EXPECT_TRUE(ErrorMessageLines(code).empty()) << code;
  }
  for (const BoxCase& c : boxCases) {
    // Only the number of rows is compared here; their wording is checked on the screen by the
    // first test.
    EXPECT_EQ(ErrorMessageLines(c.code).size(), c.message.size()) << c.name;
  }
}

TEST(ErrorWords, SayTheCodeItsMeaningWhatFailedAndWhy) {
  // The parts come in a fixed order: number, meaning in brackets, what was being done, then the
  // reason after a colon. An empty doing drops out together with its blank, as the device timeout
  // below shows.
  EXPECT_EQ(ErrorWords({.code = ErrorCode::PathFileAccessError, .doing = "writing other.txt"}),
            "Error 75 (path/file access error) writing other.txt: the file is read-only, a "
            "directory or no regular file");
  EXPECT_EQ(ErrorWords({.code = ErrorCode::DeviceUnavailable, .doing = "printing"}),
            "Error 68 (device unavailable) printing: the device or printer is not there");
  EXPECT_EQ(ErrorWords({.code = ErrorCode::DeviceTimeout}),
            "Error 24 (device timeout): the printer did not become ready");
  // An unknown number has neither meaning nor reason, so no brackets and no colon are left behind.
  EXPECT_EQ(ErrorWords({.code = static_cast<ErrorCode>(99)}), "Error 99");
  // Every code the program raises has words of its own.
  for (const int code :
       {5, 7, 9, 24, 25, 27, 52, 53, 55, 57, 59, 61, 63, 64, 67, 68, 70, 71, 72, 75, 76}) {
    SCOPED_TRACE(code);
    const std::string words = ErrorWords({.code = static_cast<ErrorCode>(code)});
    EXPECT_TRUE(words.starts_with("Error " + std::to_string(code) + " (")) << words;
    // As doing is empty, the colon follows the bracket directly; finding the two together with a
    // blank shows that a reason was joined on.
    EXPECT_NE(words.find("): "), std::string::npos) << words;
  }
}
