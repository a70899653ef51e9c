// Text files in both formats: what a load keeps, whether it took the file whole, the backup the
// first save over a file kept less than whole, and the bytes written, printed and kept at the end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/text_format.hpp"
#include "support/editor_screen.hpp"
#include "support/scenario.hpp"

namespace {

const std::string keeps = ": the first save keeps f.txt~";

struct LoadCase {
  const char* name;
  std::string bytes;
  // The document's lines as codes.
  std::vector<std::string> lines;
  // What the notice line says after the load; empty for a file taken whole.
  std::string notice;
};

// Loads each file, saves it twice with F3 and ends: a file taken whole is written back as it was
// (give or take a final line end) and gets no backup; any other is kept once as `f.txt~`.
void ExpectLoadsAndBackups(const TextFormat& format, const std::vector<LoadCase>& cases) {
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario loaded;
    loaded.documentFiles.format = format;
    PutFile(loaded, "f.txt", c.bytes);
    loaded.Run(LoadFrom("f.txt"));
    EXPECT_EQ(loaded.Lines(), c.lines);
    EXPECT_EQ(loaded.Row(25), c.notice.empty() ? NoticeRow() : NoticeRow(c.notice));
    Scenario scenario;
    scenario.documentFiles.format = format;
    PutFile(scenario, "f.txt", c.bytes);
    scenario.Run(LoadFrom("f.txt") + "<F3><F3><Hangup>");
    const FakeFiles& files = scenario.fake.files;
    if (c.notice.empty()) {
      EXPECT_FALSE(files.Exists("f.txt~"));
      // Apart from a missing final line end and trailing empty lines.
      const auto trimmed = [](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
          text.pop_back();
        return text;
      };
      const std::string written = files.Bytes("f.txt");
      EXPECT_EQ(trimmed(written), trimmed(c.bytes));
      if (!c.lines.back().empty()) {
        EXPECT_TRUE(written.ends_with(LineEndOf(format))) << written;
      }
      EXPECT_EQ(scenario.farewell, "");
    } else {
      EXPECT_EQ(files.Bytes("f.txt~"), c.bytes) << "the backup is the file as it was";
      EXPECT_EQ(scenario.farewell, "Kept the file as it was before the first save in f.txt~");
    }
  }
}

TEST(TextFormats, CrLineEndsTellWholeLoadsFromLossyOnes) {
  const std::string long80(80, 'x');
  ExpectLoadsAndBackups(
      {},
      {
          {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}, ""},
          {"no final line end", "one\r\ntwo", {"one", "two"}, ""},
          {"trailing empty lines", "one\r\n\r\n\r\n", {"one"}, ""},
          {"code page 437 bytes", "Caf\x82\r\n", {"Caf\x82"}, ""},
          {"an empty file", "", {""}, ""},
          {"a line cut at 79", long80 + "\r\n", {long80.substr(0, 79)}, "1 long line cut" + keeps},
          {"data after a Ctrl+Z",
           "one\r\n\x1atwo\r\n",
           {"one"},
           "The text after a Ctrl+Z left out" + keeps},
          {"a Ctrl+Z at the end", "one\r\n\x1a", {"one"}, "The closing Ctrl+Z dropped" + keeps},
          {"LF line ends join lines",
           "one\ntwo\n",
           {"onetwo\n"},
           "LF line ends: read as one line. For Linux files start with --unix"},
          {"a TAB removed", "a\tb\r\n", {"ab"}, "1 TAB dropped" + keeps},
          {"a FF removed", "a\fb\r\n", {"ab"}, "1 control character dropped" + keeps},
          {"a NUL dropped", std::string("a\0b\r\n", 5), {"ab"}, "1 NUL byte dropped" + keeps},
          {"a lone CR comes back as CR LF",
           "one\rtwo\r",
           {"one", "two"},
           "2 line ends changed" + keeps},
      });
}

TEST(TextFormats, UnixFilesLoadAsCodesAndComeBackByteForByte) {
  const std::string e = "\xc3\xa9";  // é, code 130
  std::string twoByteLine;
  for (int i = 0; i < 79; ++i)
    twoByteLine += e;
  const std::string codes79(79, '\x82');
  ExpectLoadsAndBackups(
      unixTextFormat,
      {
          {"LF lines", "one\ntwo\n", {"one", "two"}, ""},
          {"no final line end", "one\ntwo", {"one", "two"}, ""},
          {"accented letters",
           "Caf" + e + " cr\xc3\xa8me\n",
           {"Caf\x82 cr\x8a"
            "me"},
           ""},
          {"box drawing and Greek", "\xe2\x95\x94\xce\xb1\n", {"\xc9\xe0"}, ""},
          {"a no-break space",
           "a\xc2\xa0"
           "b\n",
           {"a\xff"
            "b"},
           ""},
          {"79 two-byte characters", twoByteLine + "\n", {codes79}, ""},
          {"Ctrl+Z is a character",
           "a\x1a"
           "b\nc\n",
           {"a\x1a"
            "b",
            "c"},
           ""},
          {"Ctrl+Z at the start of a line",
           "a\n\x1a"
           "b\n",
           {"a",
            "\x1a"
            "b"},
           ""},
          {"control codes keep their bytes", "a\x01\x1b\x7f\n", {"a\x01\x1b\x7f"}, ""},
          {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}, "2 line ends changed" + keeps},
          {"mixed line ends",
           "one\ntwo\r\nthree\rfour\n",
           {"one", "two", "three", "four"},
           "2 line ends changed" + keeps},
          {"80 two-byte characters, broken",
           twoByteLine + e + "\n",
           {codes79.substr(0, 78), "\x82\x82"},
           "1 long line broken, 1 long word split" + keeps},
          {"a long line of words, broken",
           Repeat("word ", 20) + "\n",
           {Repeat("word ", 15), Repeat("word ", 5)},
           "1 long line broken" + keeps},
          {"a TAB made blanks", "a\tb\n", {"a       b"}, "1 TAB expanded" + keeps},
          {"a TAB and 71 letters fill 79 columns, unbroken",
           "\t" + std::string(71, 'x') + "\n",
           {std::string(8, ' ') + std::string(71, 'x')},
           "1 TAB expanded" + keeps},
          {"outside code page 437, in plain forms",
           "\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xf0\x9f\x98\x80\n",
           {"EUR \"q\" \xfe"},
           "1 character replaced, 3 characters simplified" + keeps},
          {"a character with no plain form",
           "\xc2\xa7\n",
           {"\xfe"},
           "1 character replaced" + keeps},
          {"bytes that are not UTF-8",
           "a\xff"
           "b\xc3\n",
           {"a\xfe"
            "b\xfe"},
           "2 characters replaced" + keeps},
          {"an overlong form and a surrogate",
           "\xc0\xaf\xed\xa0\x80\n",
           {"\xfe\xfe\xfe\xfe\xfe"},
           "5 characters replaced" + keeps},
          {"a character cut by the line end",
           "\xe2\x95\n\xc3\xa9\n",
           {"\xfe", "\x82"},
           "1 character replaced" + keeps},
      });
}

// Either finer option alone keeps every character, as --unix does.
TEST(TextFormats, TheFinerOptionsCombine) {
  const std::string long80(80, 'x');
  const std::string long78(78, 'x');
  const std::string broken = "1 long line broken, 1 long word split" + keeps;
  ExpectLoadsAndBackups(
      {TextFormat::LineEnds::Cr, TextFormat::Encoding::Utf8},
      {{"UTF-8 with CR LF", "Caf\xc3\xa9\r\n", {"Caf\x82"}, ""},
       {"LF is still a character", "a\nb\r\n", {"ab"}, "1 LF inside a line" + keeps},
       {"a long line broken", long80 + "\r\n", {long78, "xx"}, broken},
       {"a TAB made blanks", "a\tb\r\n", {"a       b"}, "1 TAB expanded" + keeps}});
  ExpectLoadsAndBackups({TextFormat::LineEnds::Lf, TextFormat::Encoding::Cp437},
                        {{"code page 437 with LF", "Caf\x82\n", {"Caf\x82"}, ""},
                         {"UTF-8 is two codes", "\xc3\xa9\n", {"\xc3\xa9"}, ""},
                         {"a long line broken", long80 + "\n", {long78, "xx"}, broken},
                         {"a TAB made blanks", "a\tb\n", {"a       b"}, "1 TAB expanded" + keeps}});
}

TEST(TextFormats, TypedCharactersAreWrittenAndPrintedInTheFormat) {
  Scenario scenario;
  scenario.documentFiles.format = unixTextFormat;
  // é is typed as its code, 130.
  // The last change is unsaved, for the copy kept at an end nobody chose, in the same format.
  scenario.Run("Caf<Code 130><Enter>ok" + SaveAs("out.txt") + "<F2><Enter><Code 130><Hangup>");
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt"), "Caf\xc3\xa9\nok\n");
  ASSERT_EQ(scenario.fake.printer.jobs.size(), 1u);
  EXPECT_EQ(scenario.fake.printer.jobs[0], "Caf\xc3\xa9\nok\n");
  EXPECT_EQ(scenario.fake.printer.settings[0].title, "out.txt");
  EXPECT_EQ(scenario.fake.files.Bytes("out.txt.save"), "Caf\xc3\xa9\nok\xc3\xa9\n");
}

TEST(TextFormats, OnlyTheFirstSaveOverTheLoadedFileKeepsABackup) {
  Scenario scenario;
  PutFile(scenario, "f.txt", "one\ntwo\n");
  // Under another name: no backup; then, through another name, the loaded file, no longer the
  // document's own, is kept once the user agrees to replace it, and never again.
  scenario.Run(LoadFrom("f.txt") + SaveAs("g.txt") + "<F3>" + "x" + SaveAs("./f.txt") +
               "y<F3>y<F3>");
  EXPECT_FALSE(scenario.fake.files.Exists("g.txt~"));
  EXPECT_EQ(scenario.fake.files.Bytes("f.txt~"), "one\ntwo\n");
  EXPECT_EQ(scenario.fake.files.Bytes("f.txt"), "xyetwo\n\r\n");
  EXPECT_EQ(scenario.documentFiles.backups, std::vector<std::string>{"f.txt~"});
}

// A new name after a lossy load is simply written; an existing other file is kept first, and so
// is the loaded file, which is no longer the document's own, when the user agrees to replace it.
TEST(TextFormats, SaveFileElsewhereAfterALossyLoad) {
  Scenario scenario;
  PutFile(scenario, "f.txt", "one\ntwo\n");
  PutFile(scenario, "other.txt", "another file\r\n");
  scenario.Run(LoadFrom("f.txt") + SaveAs("new.txt"));
  EXPECT_EQ(scenario.fake.files.Bytes("new.txt"), "onetwo\n\r\n");
  EXPECT_FALSE(scenario.fake.files.Exists("new.txt~"));
  EXPECT_FALSE(scenario.fake.files.Exists("f.txt~"));
  EXPECT_EQ(scenario.state.fileName, "new.txt");
  // The editor's screen, no box over it.
  EXPECT_EQ(scenario.Row(8), Repeat(" ", 79) + "║");
  Scenario other;
  PutFile(other, "f.txt", "one\ntwo\n");
  PutFile(other, "other.txt", "another file\r\n");
  other.Run(LoadFrom("f.txt") + SaveAs("new.txt") + SaveAs("other.txt") + "y" + SaveAs("f.txt") +
            "y<Hangup>");
  EXPECT_EQ(other.fake.files.Bytes("other.txt~"), "another file\r\n");
  EXPECT_EQ(other.fake.files.Bytes("f.txt~"), "one\ntwo\n");
  EXPECT_FALSE(other.fake.files.Exists("new.txt~"));
  EXPECT_EQ(other.documentFiles.backups, (std::vector<std::string>{"other.txt~", "f.txt~"}));
}

// A load cut short holds less than the file, whatever the file was: the next save over it keeps
// it first.
TEST(TextFormats, ALoadThatFailedHalfWayIsNotWhole) {
  Scenario scenario;
  const std::string bytes = "one\r\ntwo\r\nthree\r\n";
  PutFile(scenario, "f.txt", bytes);
  scenario.fake.files.textReadLimit = 4;
  // Through the first pass, which counts the lines in five reads and one at the end, and a read
  // into the second.
  scenario.fake.files.textReadFailure =
      InjectedFailure{.code = ErrorCode::DiskNotReady, .after = 7, .times = 1};
  scenario.Run(LoadFrom("f.txt") + "<Enter>" + SaveAs("f.txt") + "<Hangup>");
  EXPECT_TRUE(HasFailed(scenario.fake.files.textReadFailure));
  EXPECT_EQ(scenario.fake.files.Bytes("f.txt~"), bytes);
  EXPECT_EQ(scenario.documentFiles.backups, std::vector<std::string>{"f.txt~"});
}

TEST(TextFormats, AFailedBackupFailsTheSaveAndChangesNothing) {
  Scenario scenario;
  PutFile(scenario, "f.txt", "one\ntwo\n");
  scenario.fake.files.backupFailure = InjectedFailure{.code = ErrorCode::DiskFull, .times = 1};
  scenario.Run(LoadFrom("f.txt") + "x<F3>");
  // ScreenRows counts from 0 and Row from 1, so index 7 and Row(8) are the same row.
  EXPECT_NE(ScreenRows(scenario.console)[7].find("Disk"), std::string::npos) << scenario.Row(8);
  EXPECT_EQ(scenario.fake.files.Bytes("f.txt"), "one\ntwo\n");
  EXPECT_FALSE(scenario.fake.files.Exists("f.txt~"));
  // The next try keeps the backup and saves.
  Scenario again;
  PutFile(again, "f.txt", "one\ntwo\n");
  // The failure is used up by the first F3. Enter closes the error box, and the second F3 can then
  // make the backup and save.
  again.fake.files.backupFailure = InjectedFailure{.code = ErrorCode::DiskFull, .times = 1};
  again.Run(LoadFrom("f.txt") + "x<F3><Enter><F3>");
  // The files of the second run replace those of the first, so the two checks below look at the
  // retry.
  scenario.fake.files.contents = again.fake.files.contents;
  EXPECT_EQ(scenario.fake.files.Bytes("f.txt~"), "one\ntwo\n");
  EXPECT_EQ(scenario.fake.files.Bytes("f.txt"), "xnetwo\n\r\n");
}

TEST(TextFormats, AFileNamedDirectoryByTheBackupNameGetsANumberedOne) {
  Scenario scenario;
  PutFile(scenario, "f.txt", "one\ntwo\n");
  // A directory holds the usual backup name, which therefore cannot be used for the file. The
  // farewell has to name the numbered one that was really written.
  scenario.fake.files.directories.insert("f.txt~");
  scenario.Run(LoadFrom("f.txt") + "<F3><Hangup>");
  EXPECT_EQ(scenario.fake.files.Bytes("f.txt.~1~"), "one\ntwo\n");
  EXPECT_EQ(scenario.farewell, "Kept the file as it was before the first save in f.txt.~1~");
}

// Where the backup's usual name is taken already, the notice names the one the host gives next.
TEST(TextFormats, TheNoticeNamesTheBackupTheHostGivesNext) {
  Scenario scenario;
  PutFile(scenario, "f.txt", "a\tb\r\n");
  PutFile(scenario, "f.txt~", "an older backup\r\n");
  scenario.Run(LoadFrom("f.txt"));
  EXPECT_EQ(scenario.Row(25), NoticeRow("1 TAB dropped: the first save keeps f.txt.~1~"));
}

}  // namespace
