// The notice line after a load that did not take its file whole: every cause said, within the
// 78 characters the line holds.
#include "documents/load_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "editor/screen.hpp"

// A case that fits names its causes and the backup. Where room runs out, the backup's name gives
// way to "a backup" and further causes to "...", so the notice stays a whole sentence instead of
// being cut off.
TEST(LoadNotice, SaysEachCauseAndTheBackupWithinTheNoticeLine) {
  LoadReport many{.linesRead = 150, .lineEndsRead = 150, .linesCut = 12, .charactersReplaced = 3};
  // Starts from the two causes of the shorter report, so the cases differ just in the causes that
  // no longer fit.
  LoadReport all = many;
  all.tabsDropped = 40;
  all.controlsDropped = 2;
  all.nulsDropped = 7;
  all.lineEndsChanged = 1;
  all.dataAfterCtrlZ = all.endedAtCtrlZ = true;
  // With its ~ this name takes 71 characters. The two causes (40) and the words before the name
  // (23) leave room for 15.
  const std::string longName(70, 'n');
  struct Case {
    const char* name;
    LoadReport report;
    TextFormat format;
    std::string backup;
    std::string notice;
  };
  // README.md~ brings the two causes to 73 characters, and notes.txt~ behind the added ", ..." to
  // exactly 78. Where LFs inside lines outnumber the line ends read (150 to 0, 40 to 1), the hint
  // about --unix replaces causes and backup, cut lines included. One LF beside 5 line ends is
  // counted as a cause.
  const Case cases[] = {
      {"a whole load says nothing", {.linesRead = 3, .lineEndsRead = 3}, {}, "f~", ""},
      {"two causes",
       many,
       {},
       "README.md~",
       "12 long lines cut, 3 characters replaced: the first save keeps README.md~"},
      {"a name too long to fit",
       many,
       {},
       longName + "~",
       "12 long lines cut, 3 characters replaced: the first save keeps a backup"},
      {"more causes than fit",
       all,
       {},
       "notes.txt~",
       "12 long lines cut, 3 characters replaced, ...: the first save keeps notes.txt~"},
      {"an LF file read whole into one line",
       {.linesRead = 1, .lineEndsRead = 0, .linesCut = 1, .lineFeedsInLines = 150},
       {},
       "README.md~",
       "LF line ends: read as one line. For Linux files start with --unix"},
      {"an LF file with one CR LF in it",
       {.linesRead = 2, .lineEndsRead = 1, .linesCut = 2, .lineFeedsInLines = 40},
       {},
       "a~",
       "LF line ends: read as 2 lines. For Linux files start with --unix"},
      {"a stray LF in a CR LF file",
       {.linesRead = 5, .lineEndsRead = 5, .lineFeedsInLines = 1},
       {},
       "a~",
       "1 LF inside a line: the first save keeps a~"},
      {"no name for the backup",
       many,
       {},
       "",
       "12 long lines cut, 3 characters replaced: the first save keeps a backup"},
      {"a Linux file of long lines and typographic punctuation",
       {.linesRead = 150, .lineEndsRead = 150, .linesBroken = 76, .plainForms = 5},
       unixTextFormat,
       "README.md~",
       "76 long lines broken, 5 characters simplified: the first save keeps README.md~"},
      {"TABs made blanks",
       {.linesRead = 9, .lineEndsRead = 9, .linesBroken = 1, .tabsExpanded = 12},
       unixTextFormat,
       "a~",
       "1 long line broken, 12 TABs expanded: the first save keeps a~"},
      {"CR line ends under --unix",
       {.linesRead = 9, .lineEndsRead = 9, .lineEndsChanged = 9},
       unixTextFormat,
       "a~",
       "9 line ends changed: the first save keeps a~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string notice = LoadNotice(c.report, c.format, c.backup);
    EXPECT_EQ(notice, c.notice);
    EXPECT_LE(notice.size(), static_cast<std::size_t>(longestCentredText));
    // Ties the two answers together: a report that is not whole must give a notice, and a whole
    // one must give none.
    EXPECT_EQ(c.report.Whole(), notice.empty());
  }
}
