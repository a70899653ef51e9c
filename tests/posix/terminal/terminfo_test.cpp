// Cursor addressing and colours read from compiled terminfo entries of both number widths.
#include "posix/terminal/terminfo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_directory.hpp"

namespace {

// Builds compiled terminfo entries in memory and checks the parser on them, first directly and
// then through files laid out in temporary directories. AppendShort writes the little-endian
// 16-bit units from which Entry assembles the header, the numbers and the string offsets. The
// search tests give each file its own colour count where it matters, so the number that
// FoundColours returns tells which file was chosen.
void AppendShort(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

// An entry with an odd-sized names section, so the numbers need their padding byte, and strings up
// to cursor_address, which it has or lacks.
std::string Entry(bool wide, int colours, int numberCount = 15, bool cursorAddress = true) {
  const std::string names = "test|a test terminal";  // 20 bytes and its terminator: 21
  const int boolCount = 2;
  const int stringCount = 11;
  // The terminator is added by hand, since building a string from a literal stops at the first
  // zero byte. It counts in the table's size, and it is the one byte that the "cut in the string
  // table" case takes away.
  const std::string table = std::string("\x1b[%i%p1%d;%p2%dH") + '\0';
  std::string entry;
  // The octal magic number sets the width of the numbers: 01036 means 32 bits, 0432 means 16.
  AppendShort(entry, wide ? 01036 : 0432);
  AppendShort(entry, static_cast<int>(names.size()) + 1);
  AppendShort(entry, boolCount);
  AppendShort(entry, numberCount);
  AppendShort(entry, stringCount);
  AppendShort(entry, static_cast<int>(table.size()));
  entry += names;
  entry.push_back('\0');
  entry.append(boolCount, '\1');
  // Numbers start at an even offset: 12 header bytes, 21 of names and 2 booleans make 35, so one
  // byte of padding moves them to 36.
  if (entry.size() % 2 != 0) entry.push_back('\0');
  for (int index = 0; index < numberCount; ++index) {
    // Number 13 is the colour count. With a numberCount of 13 the last index is 12, so the colours
    // passed in are never written and the parser has to report 0.
    const std::int32_t value = index == 13 ? colours : 80;
    AppendShort(entry, value & 0xFFFF);
    // The low half goes first: 16777216 is 0x01000000, stored as 0x0000 and then 0x0100.
    if (wide) AppendShort(entry, (value >> 16) & 0xFFFF);
  }
  // Absent (-1) but for cursor_address, at the table's start.
  for (int index = 0; index < stringCount; ++index)
    AppendShort(entry, index == 10 && cursorAddress ? 0 : 0xFFFF);
  return entry + table;
}

TEST(ParseTerminfo, ReadsCursorAddressingAndColoursOrNothing) {
  struct Case {
    const char* name;
    std::string entry;
    std::optional<TerminfoEntry> expected;
  };
  // The cut at 40 bytes leaves one of the fifteen 32-bit numbers, which begin at byte 36, while
  // the header still promises them all.
  const Case cases[] = {
      {"16-bit numbers", Entry(false, 8), TerminfoEntry{true, 8}},
      {"32-bit numbers", Entry(true, 16777216), TerminfoEntry{true, 16777216}},
      {"no colours", Entry(false, -1), TerminfoEntry{true, 0}},
      {"too few numbers for colours", Entry(false, 256, 13), TerminfoEntry{true, 0}},
      {"no cursor addressing", Entry(false, 8, 15, false), TerminfoEntry{false, 8}},
      {"cut short", Entry(true, 256).substr(0, 40), std::nullopt},
      {"cut in the string table", Entry(true, 256).substr(0, Entry(true, 256).size() - 1),
       std::nullopt},
      {"not an entry", std::string(64, 'x'), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TerminfoEntry> parsed = ParseTerminfo(c.entry);
    // Fatal on a mismatch, so that expected is known to hold a value wherever it is dereferenced
    // below.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->cursorAddressing, c.expected->cursorAddressing);
    EXPECT_EQ(parsed->colours, c.expected->colours);
  }
}

TEST(TerminfoDirectories, PutsTheUsersBeforeTheSystems) {
  // The empty element between the two colons stands for the system directories, which is why they
  // come between /extra and /more.
  const auto directories = TerminfoDirectories("/own", "/home/u", "/extra::/more");
  const std::vector<std::string> expected = {
      "/own",          "/home/u/.terminfo",   "/extra", "/etc/terminfo",
      "/lib/terminfo", "/usr/share/terminfo", "/more"};
  EXPECT_EQ(directories, expected);
  EXPECT_EQ(TerminfoDirectories(nullptr, nullptr, nullptr).size(), 3u);
}

// The colours of a found entry, or -1 when none is found.
int FoundColours(std::string_view term, const std::vector<std::string>& directories) {
  const std::optional<TerminfoEntry> entry = FindTerminfo(term, directories);
  return entry ? entry->colours : -1;
}

TEST(FindTerminfo, FindsEntriesUnderLetterOrHexDirectories) {
  namespace fs = std::filesystem;
  const TempDirectory directory("terminfo");
  const fs::path root = directory.Path();
  fs::create_directories(root / "first" / "v");
  // 76 is the hexadecimal code of 'v', the other way to name the directory for a first letter.
  fs::create_directories(root / "second" / "76");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before any search reads it.
  std::ofstream(root / "first" / "v" / "vt-colour", std::ios::binary) << Entry(false, 256);
  std::ofstream(root / "second" / "76" / "vt-hex", std::ios::binary) << Entry(true, 88);
  const std::vector<std::string> directories = {(root / "first").string(),
                                                (root / "second").string()};
  EXPECT_EQ(FoundColours("vt-colour", directories), 256);
  EXPECT_EQ(FoundColours("vt-hex", directories), 88);
  EXPECT_EQ(FoundColours("vt-missing", directories), -1);
  // Under a letter directory "." this name would lead back to the real vt-colour entry, so -1
  // shows that a name with slashes is not followed.
  EXPECT_EQ(FoundColours("../first/v/vt-colour", directories), -1);
}

TEST(FindTerminfo, PassesOverWhatIsNoRegularFileWithoutWaiting) {
  namespace fs = std::filesystem;
  const TempDirectory directory("terminfo");
  const fs::path root = directory.Path();
  fs::create_directories(root / "odd" / "x");
  fs::create_directories(root / "odd" / "x" / "x-directory");
  ASSERT_EQ(mkfifo((root / "odd" / "x" / "x-fifo").c_str(), 0600), 0);
  fs::create_symlink(root / "odd" / "x" / "x-fifo", root / "odd" / "x" / "x-link");
  // Begins with a valid entry of 8 colours, so only the 131072 zero bytes after it can rule it
  // out. A result of 8 would mean that it had been accepted.
  std::ofstream(root / "odd" / "x" / "x-huge", std::ios::binary)
      << Entry(false, 8) << std::string(1 << 17, '\0');
  fs::create_directories(root / "real" / "x");
  for (const char* name : {"x-fifo", "x-directory", "x-link", "x-huge"})
    std::ofstream(root / "real" / "x" / name, std::ios::binary) << Entry(false, 256);
  const std::vector<std::string> directories = {(root / "odd").string(), (root / "real").string()};
  // A FIFO without a writer blocks an ordinary open for good; the alarm ends the test instead.
  alarm(10);
  for (const char* name : {"x-fifo", "x-directory", "x-link", "x-huge"}) {
    SCOPED_TRACE(name);
    // The second directory holds a good entry of 256 colours under each name, so 256 shows that
    // the search went on past the odd one.
    EXPECT_EQ(FoundColours(name, directories), 256);
  }
  // Cancels the pending alarm, which would otherwise end the process during a later test.
  alarm(0);
}

}  // namespace
