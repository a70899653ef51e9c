// The scenario harness.
#include "support/scenario.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <utility>

#include "app/main_loop.hpp"
#include "console/cp437.hpp"

std::optional<std::string> RunScript(Editor& editor, FakeTerminal& terminal,
                                     std::string_view script) {
  terminal.Script(script);
  try {
    RunEditor(editor);
  } catch (const ScriptEnd&) {
  } catch (const ProgramEnd& end) {
    return end.farewell;
  }
  return std::nullopt;
}

void ScenarioEditor::RunOn(Platform& platform, FakeTerminal& terminal, std::string_view script) {
  Editor editor{platform, console, state, marks, workFile};
  editor.startFile = std::exchange(startFile, std::nullopt);
  editor.documentFiles = std::move(documentFiles);
  editor.notices = std::exchange(notices, {});
  const std::optional<std::string> end = RunScript(editor, terminal, script);
  documentFiles = std::move(editor.documentFiles);
  if (end) {
    ended = true;
    farewell = *end;
  }
}

std::ostream& operator<<(std::ostream& out, const ShownErrorBox& box) {
  out << "box \"" << box.message << "\"";
  if (box.code) out << " code " << *box.code;
  return out;
}

namespace {

constexpr int boxColumn = 28;
constexpr int boxWidth = 24;

// Columns 28 to 51 of a row, where every box line stands, as code page 437 bytes.
std::string BoxLine(const Console& console, int row) {
  std::string line;
  for (int column = boxColumn; column < boxColumn + boxWidth; ++column)
    line += static_cast<char>(console.At(row, column).code);
  return line;
}

}  // namespace

void BoxWatchingTerminal::Look() {
  if (console_.bells == bellsAtLastBox_) return;
  if (BoxLine(console_, 6) != "║        Error!!       ║"_cp) return;
  bellsAtLastBox_ = console_.bells;
  ShownErrorBox box{.message = BoxLine(console_, 8), .code = std::nullopt};
  if (box.message == "║  Undefinened Error!  ║"_cp)
    box.code = std::stoi(BoxLine(console_, 18).substr(1));
  boxes.push_back(std::move(box));
}

ConsoleKey BoxWatchingTerminal::ReadKey() {
  if (beforeInput) beforeInput();
  Look();
  return FakeTerminal::ReadKey();
}

void BoxWatchingTerminal::Wait(const Console& console, std::optional<double> seconds) {
  if (beforeInput) beforeInput();
  Look();
  FakeTerminal::Wait(console, seconds);
}

std::vector<std::string> Scenario::Screen() const {
  return ScreenRows(console);
}
std::string Scenario::Row(int row) const {
  return ScreenRow(console, row);
}

std::vector<std::string> Scenario::Lines() {
  std::vector<std::string> lines;
  for (int line = 1; line <= state.lineCount; ++line)
    lines.push_back(ReadRecord(workFile, line));
  return lines;
}

std::string ScreenText(const Console& console, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    AppendUtf8(text, cp437Glyphs[console.At(row, column).code]);
  }
  return text;
}

std::string ScreenRow(const Console& console, int row) {
  return ScreenText(console, row, 1, consoleColumns);
}

std::vector<std::string> ScreenRows(const Console& console) {
  std::vector<std::string> rows;
  for (int row = 1; row <= consoleRows; ++row)
    rows.push_back(ScreenRow(console, row));
  return rows;
}

std::string AttributeRow(const Console& console, int row) {
  std::string text;
  for (int column = 1; column <= consoleColumns; ++column) {
    char cell[3];
    std::snprintf(cell, sizeof cell, "%02X", console.At(row, column).attribute);
    text += cell;
  }
  return text;
}

std::string Repeat(std::string_view text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i)
    result += text;
  return result;
}

namespace {

// Column of the first differing glyph, counting each UTF-8 sequence as one column.
int FirstDifference(const std::string& expected, const std::string& actual) {
  int column = 1;
  for (std::size_t at = 0; at < expected.size(); ++at) {
    if (at >= actual.size() || expected[at] != actual[at]) return column;
    const bool continues =
        at + 1 < expected.size() && (static_cast<unsigned char>(expected[at + 1]) & 0xC0) == 0x80;
    if (!continues) ++column;
  }
  return column;
}

}  // namespace

void ExpectScreen(const Console& console, const std::vector<std::string>& expected) {
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(consoleRows)) << "a screen has 25 rows";
  std::ostringstream differences;
  for (int row = 1; row <= consoleRows; ++row) {
    const std::string actual = ScreenRow(console, row);
    const std::string& wanted = expected[static_cast<std::size_t>(row - 1)];
    if (actual == wanted) continue;
    differences << "row " << row << ", from column " << FirstDifference(wanted, actual) << ":\n"
                << "  expected |" << wanted << "|\n"
                << "  actual   |" << actual << "|\n";
  }
  const std::string report = differences.str();
  EXPECT_TRUE(report.empty()) << report;
}
