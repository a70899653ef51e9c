// The command line: which arguments edit which file, and which are refused.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "editor/settings.hpp"

namespace {

// Feeds argument lists to ParseCommandLine and compares each result with a CommandLine built by
// small helpers, then checks the refusal, version and help texts on their own. The helpers start
// from a default CommandLine and set only what a case is about, so the defaults are under test as
// well. The usage text below is both part of each expected refusal and the required first line of
// the help, so a change to the program's wording has to be made here too. No test depends on
// another having run.
const std::string usage =
    "usage: quillnote [--unix] [--line-ends=lf|crlf] [--encoding=utf-8|cp437] [FILE]";

// Leaves `launch` and `textFormat` at their defaults, so these cases also require that a plain
// file name changes neither.
CommandLine Editing(std::optional<std::string> startFile = std::nullopt) {
  CommandLine commandLine;
  commandLine.startFile = std::move(startFile);
  return commandLine;
}

CommandLine Answering(Launch launch) {
  CommandLine commandLine;
  commandLine.launch = launch;
  return commandLine;
}

// "unknown option '-x'" becomes "quillnote: unknown option '-x'; usage: quillnote ... [FILE]; see
// --help" and one LF. `startFile` stays unset, even where a valid name came before the refused
// argument, as in "a.txt" "b.txt".
CommandLine Refused(const std::string& why) {
  CommandLine commandLine = Answering(Launch::Refuse);
  commandLine.complaint = "quillnote: " + why + "; " + usage + "; see --help\n";
  return commandLine;
}

TEST(ParseCommandLine, TellsEditingFromHelpVersionAndRefusal) {
  struct Case {
    const char* name;
    // Views of string literals, which live as long as the program, so the table may hold them
    // without copies.
    std::vector<std::string_view> arguments;
    CommandLine expected;
  };
  // Several cases fix which complaint wins. An unknown option beats a misplaced --help on either
  // side of it, while of --version and --help the first is the one named. In the last case ESC,
  // BEL and LF each turn into one '?'; the backslash in the expected text only keeps two question
  // marks and a quote from forming a trigraph.
  const Case cases[] = {
      {"nothing edits the untitled document", {}, {}},
      {"one name is the file to start with", {"notes.txt"}, Editing("notes.txt")},
      {"a path is kept as typed", {"../a b/ü.txt"}, Editing("../a b/ü.txt")},
      {"a lone dash is a name", {"-"}, Editing("-")},
      {"an empty name is a name", {""}, Editing("")},
      {"help", {"--help"}, Answering(Launch::ShowHelp)},
      {"-h is help", {"-h"}, Answering(Launch::ShowHelp)},
      {"-h stands alone", {"-h", "a.txt"}, Refused("-h takes no other argument, not 'a.txt'")},
      {"version", {"--version"}, Answering(Launch::ShowVersion)},
      {"nothing after version",
       {"--version", "extra"},
       Refused("--version takes no other argument, not 'extra'")},
      {"nothing before help",
       {"notes.txt", "--help"},
       Refused("--help takes no other argument, not 'notes.txt'")},
      {"not both",
       {"--version", "--help"},
       Refused("--version takes no other argument, not '--help'")},
      {"not twice", {"--help", "--help"}, Refused("--help takes no other argument, not '--help'")},
      {"not even --", {"--help", "--"}, Refused("--help takes no other argument, not '--'")},
      {"a later unknown option is named", {"--help", "-x"}, Refused("unknown option '-x'")},
      {"-- ends the options", {"--", "--help"}, Editing("--help")},
      {"-- before a dashed name", {"--", "-notes"}, Editing("-notes")},
      {"a second -- is a name", {"--", "--"}, Editing("--")},
      {"-- alone edits the untitled document", {"--"}, {}},
      {"an unknown long option", {"--frob"}, Refused("unknown option '--frob'")},
      {"no abbreviations", {"--he"}, Refused("unknown option '--he'")},
      {"no values for options", {"--help=all"}, Refused("unknown option '--help=all'")},
      {"no other short options", {"-v"}, Refused("unknown option '-v'")},
      {"an unknown option before help", {"-x", "--help"}, Refused("unknown option '-x'")},
      {"a second name", {"a.txt", "b.txt"}, Refused("one file at a time, not also 'b.txt'")},
      {"a second name after --",
       {"a.txt", "--", "-b"},
       Refused("one file at a time, not also '-b'")},
      {"control bytes are not echoed to the terminal",
       {"--\x1b]0;owned\x07\n"},
       Refused("unknown option '--?]0;owned?\?'")},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ does not end the loop, so the trace is what tells which of the cases failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseCommandLine(c.arguments), c.expected);
  }
}

CommandLine EditingIn(TextFormat::LineEnds lineEnds, TextFormat::Encoding encoding,
                      std::optional<std::string> startFile = std::nullopt) {
  CommandLine commandLine = Editing(std::move(startFile));
  commandLine.textFormat = {lineEnds, encoding};
  return commandLine;
}

// --unix sets both halves of the format and the other two options one half each, from left to
// right: --unix gives Lf and Utf8, then --line-ends=crlf changes only the first, leaving Cr and
// Utf8. The value crlf is stored as Cr, yet "cr" is refused as a value. "--encoding=" is a known
// option with an empty value, whereas "--line-ends" without the equals sign is an unknown one.
TEST(ParseCommandLine, ChoosesTheTextFormat) {
  using enum TextFormat::LineEnds;
  using enum TextFormat::Encoding;
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    CommandLine expected;
  };
  const Case cases[] = {
      {"the default", {"a.txt"}, EditingIn(Cr, Cp437, "a.txt")},
      {"--unix is LF and UTF-8", {"--unix", "a.txt"}, EditingIn(Lf, Utf8, "a.txt")},
      {"after the name too", {"a.txt", "--unix"}, EditingIn(Lf, Utf8, "a.txt")},
      {"line ends alone", {"--line-ends=lf"}, EditingIn(Lf, Cp437)},
      {"encoding alone", {"--encoding=utf-8"}, EditingIn(Cr, Utf8)},
      {"the last of each wins", {"--unix", "--line-ends=crlf"}, EditingIn(Cr, Utf8)},
      {"and back", {"--unix", "--encoding=cp437"}, EditingIn(Lf, Cp437)},
      {"a name after -- is no option", {"--", "--unix"}, EditingIn(Cr, Cp437, "--unix")},
      {"an unknown line end", {"--line-ends=cr"}, Refused("line ends are lf or crlf, not 'cr'")},
      {"an unknown encoding",
       {"--encoding=latin1"},
       Refused("the encoding is utf-8 or cp437, not 'latin1'")},
      {"a missing value", {"--encoding="}, Refused("the encoding is utf-8 or cp437, not ''")},
      {"no value at all", {"--line-ends"}, Refused("unknown option '--line-ends'")},
      {"no prefix", {"--unixx"}, Refused("unknown option '--unixx'")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseCommandLine(c.arguments), c.expected);
  }
}

TEST(ParseCommandLine, RefusalIsOneLine) {
  // The first element names its type so that the list's type can be deduced; the others convert to
  // it.
  for (const std::vector<std::string_view>& arguments :
       {std::vector<std::string_view>{"-x"}, {"a", "b\nc"}, {"--\r\n--"}}) {
    const std::string complaint = ParseCommandLine(arguments).complaint;
    // The first LF must be the last byte: one echoed from "b\nc" would be found earlier and fail.
    EXPECT_EQ(complaint.find('\n'), complaint.size() - 1) << complaint;
  }
}

// Whatever was mistyped, the answer spells every option that edits, with its values, and says
// where the rest is.
TEST(CommandLineTexts, ARefusalSpellsEveryOptionAndPointsToTheHelp) {
  for (const auto& arguments : std::vector<std::vector<std::string_view>>{
           {"--line-end=lf"}, {"--encoding=latin1"}, {"-x", "f"}, {"a", "b"}}) {
    SCOPED_TRACE(arguments[0]);
    const std::string complaint = ParseCommandLine(arguments).complaint;
    // Spelled out rather than taken from `usage`, so that an option lost from both `usage` and the
    // program is still noticed.
    for (const char* option :
         {"--unix", "--line-ends=lf|crlf", "--encoding=utf-8|cp437", "FILE", "--help"}) {
      EXPECT_NE(complaint.find(option), std::string::npos) << option << " in " << complaint;
    }
  }
}

TEST(CommandLineTexts, VersionIsOneLineWithTheProgramName) {
  // regex_match must cover the whole text, so a second line or a suffix after the third number
  // fails.
  EXPECT_TRUE(std::regex_match(VersionText(), std::regex("quillnote [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << VersionText();
  // The notice line of the editor screen names the same version.
  const std::string version = VersionText().substr(10, VersionText().size() - 11);
  // For "quillnote 1.2.3" and its LF, 16 bytes, the cut skips the ten of the name and blank and
  // takes 16 - 11 = 5, "1.2.3". The blank after it keeps 1.2.3 from matching a notice of 1.2.30.
  EXPECT_TRUE(noticeText.starts_with("QuillNote " + version + " ")) << noticeText;
}

TEST(CommandLineTexts, HelpStartsWithTheUsageAndFitsAnOldTerminal) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with(usage + "\n")) << help;
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    // Has to stop the test: with `end` at npos, `end + 1` wraps to 0 and the loop would start over
    // for ever.
    ASSERT_NE(end, std::string::npos) << "the help ends with a line end";
    // Counts bytes without the LF, so a character outside ASCII would count more than once in
    // UTF-8; an empty line counts 0.
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
