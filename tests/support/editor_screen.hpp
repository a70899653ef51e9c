// The editor screen as it should look, built from the document lines and the status fields, for
// comparison with ExpectScreen.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "editor/editor_state.hpp"
#include "editor/screen.hpp"
#include "editor/settings.hpp"
#include "support/scenario.hpp"

struct ExpectedStatus {
  int line = 1;
  int column = 1;
  bool insert = false;
  // The fake clock's day; a real terminal shows the host's.
  std::string date = "12-23-2026";
};

// Code page 437 bytes as the UTF-8 of their glyphs.
inline std::string Glyphs(std::string_view bytes) {
  std::string text;
  AppendCp437AsUtf8(text, bytes, Cp437Controls::AsGlyphs);
  return text;
}

inline std::string StatusRow(const ExpectedStatus& status) {
  std::string row(80, ' ');
  const auto put = [&row](int column, const std::string& text) {
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  };
  put(StatusColumns::line, "Line: " + std::to_string(status.line) + " ");
  put(StatusColumns::column, "Column: " + std::to_string(status.column) + " ");
  put(StatusColumns::cursor,
      std::string("Cursor: ") + (status.insert ? "Insert    " : "Overstrike"));
  put(StatusColumns::spacing, "Single");
  put(StatusColumns::date, "Today's Date: " + status.date);
  return "║" + row.substr(1, 78) + "║";
}

// Row 25: the notice, centred; an ASCII one for notices other than the usual.
inline std::string NoticeRow(std::string_view text = noticeText) {
  const int length = static_cast<int>(text.size());
  const int column = static_cast<int>(std::nearbyint(40 - length / 2.0));
  std::string notice = Repeat(" ", column - 1) + std::string(text);
  return notice + Repeat(" ", 80 - static_cast<int>(notice.size()));
}

// The whole screen with the window from `topLine` on over `lines`, the document's lines 1 to n.
inline std::vector<std::string> EditorScreen(const std::vector<std::string>& lines, int topLine,
                                             const ExpectedStatus& status) {
  std::vector<std::string> rows;
  rows.push_back("╓" + Repeat("─", 32) + " untitled.txt " + Repeat("─", 32) + "╖");
  rows.push_back(StatusRow(status));
  rows.push_back("╚" + Repeat("═", 78) + "╣");
  const int lineCount = static_cast<int>(lines.size());
  for (int line = topLine; line < topLine + windowRows; ++line) {
    std::string text;
    if (line == lineCount + 1) {
      text = Repeat(" ", 30) + "░▒▓█End of File█▓▒░" + Repeat(" ", 30);
    } else {
      const std::string stored =
          line <= lineCount ? lines[static_cast<std::size_t>(line - 1)] : std::string{};
      text = Glyphs(stored) + Repeat(" ", textColumns - static_cast<int>(stored.size()));
    }
    rows.push_back(text + "║");
  }
  rows.push_back("◄File─F1►─◄Print─F2►─◄Quick Save─F3►─◄Options─F4►─◄Quit─F12►" + Repeat("─", 19) +
                 "╜");
  rows.push_back(Repeat(" ", 80));
  rows.push_back(NoticeRow());
  return rows;
}

// The screen of an empty untitled document as the editor starts, on the day `date`.
inline std::vector<std::string> StartScreen(const std::string& date = ExpectedStatus{}.date) {
  return EditorScreen({""}, 1, {.date = date});
}

// Record `line` as the work file holds it: its text, or empty for a record that cannot be read.
inline std::string StoredRecord(const std::string& fileBytes, int line) {
  const std::size_t start = std::min<std::size_t>(RecordOffset(line), fileBytes.size());
  const BlockRecord record = RecordBlock(fileBytes.data() + start, fileBytes.size() - start, 1)[0];
  return record.Readable() ? std::string(record.Text()) : std::string{};
}

// The glyphs of a UTF-8 row, one string each.
inline std::vector<std::string> SplitGlyphs(std::string_view text) {
  std::vector<std::string> glyphs;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    while (at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    glyphs.emplace_back(text.substr(at, length));
    at += length;
  }
  return glyphs;
}

// Writes `text` (UTF-8) over screen row `row` from `column`, glyph for glyph, as a box drawn
// over the editor would.
inline void Overlay(std::vector<std::string>& rows, int row, int column, std::string_view text) {
  std::vector<std::string> glyphs = SplitGlyphs(rows[static_cast<std::size_t>(row - 1)]);
  const std::vector<std::string> over = SplitGlyphs(text);
  for (std::size_t at = 0; at < over.size(); ++at)
    glyphs[static_cast<std::size_t>(column - 1) + at] = over[at];
  std::string joined;
  for (const std::string& glyph : glyphs)
    joined += glyph;
  rows[static_cast<std::size_t>(row - 1)] = joined;
}
