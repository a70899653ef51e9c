/*
 * Formats each record as one piece of text on the stream that gtest hands over, finding these
 * overloads by argument type when an assertion on such values fails. The simple records stream
 * their fields straight out, while the console's printer walks its rows and relies on two helpers,
 * one for padded hex and one that folds equal neighbouring attributes. Nothing here changes the
 * value printed or keeps state between calls.
 */
#include "support/records.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <iomanip>
#include <sstream>
#include <string>

#include "console/cp437.hpp"

namespace {

// The local stream keeps the hex base and zero fill off the caller's stream, whose later numbers
// stay decimal. `digits` is a minimum: 0x7 with 2 gives "07", while 0x1f600 with 4 keeps all five
// digits.
std::string Hex(unsigned value, int digits) {
  std::ostringstream text;
  text << std::hex << std::setw(digits) << std::setfill('0') << value;
  return text.str();
}

// A row's attributes as runs, "17x80" for a row of one colour.
std::string AttributeRuns(const Console& console, int row) {
  std::string runs;
  int column = 1;
  while (column <= consoleColumns) {
    const std::uint8_t attribute = console.At(row, column).attribute;
    int end = column;
    // The column bound is tested first, so no cell past the row's end is read. With attribute 1f
    // in columns 1 to 3 and 17 in column 4, `end` stops at 3, "1fx3" is added and the next run
    // starts at 4.
    while (end + 1 <= consoleColumns && console.At(row, end + 1).attribute == attribute)
      ++end;
    if (!runs.empty()) runs += " ";
    runs += Hex(attribute, 2) + "x" + std::to_string(end - column + 1);
    column = end + 1;
  }
  return runs;
}

}  // namespace

void PrintTo(const Cell& cell, std::ostream* out) {
  *out << "{code " << static_cast<int>(cell.code) << " attribute " << Hex(cell.attribute, 2) << "}";
}

void PrintTo(const Console& console, std::ostream* out) {
  *out << "cursor " << console.cursorRow << "," << console.cursorColumn
       << (console.cursorVisible ? " shown" : " hidden") << " lines " << console.cursorStart << "-"
       << console.cursorStop << ", colours " << console.foreground << "/" << console.background
       << ", bells " << console.bells << ", palette";
  // Without the cast a uint8_t would be streamed as a character, not as a number.
  for (const std::uint8_t colour : console.palette)
    *out << " " << static_cast<int>(colour);
  if (!console.paletteChangeable) *out << " (fixed)";
  for (int row = 1; row <= consoleRows; ++row) {
    std::string codes;
    for (int column = 1; column <= consoleColumns; ++column)
      codes += static_cast<char>(console.At(row, column).code);
    std::string glyphs;
    AppendCp437AsUtf8(glyphs, codes, Cp437Controls::AsGlyphs);
    *out << "\n  " << std::setw(2) << row << " |" << glyphs << "| " << AttributeRuns(console, row);
  }
  *out << "\n";
}

void PrintTo(const CalendarDate& date, std::ostream* out) {
  *out << date.year << "-" << date.month << "-" << date.day;
}

void PrintTo(const FileIdentity& identity, std::ostream* out) {
  *out << "{device " << identity.device << " inode " << identity.inode << "}";
}

void PrintTo(const FileSeen& seen, std::ostream* out) {
  *out << "{identity ";
  PrintTo(seen.identity, out);
  *out << " size " << seen.size << " changed " << seen.changed
       << (seen.othersOwn ? " another user's" : "") << "}";
}

void PrintTo(const CutShortSave& save, std::ostream* out) {
  *out << "{file " << testing::PrintToString(save.file) << " backup "
       << testing::PrintToString(save.backup) << "}";
}

// Only a decoded character has its code point printed; the length follows for every status.
void PrintTo(const Utf8Decoded& decoded, std::ostream* out) {
  switch (decoded.status) {
    case Utf8Status::Character:
      *out << "{character U+" << Hex(static_cast<unsigned>(decoded.character), 4);
      break;
    case Utf8Status::Invalid:
      *out << "{invalid";
      break;
    case Utf8Status::Incomplete:
      *out << "{incomplete";
      break;
  }
  *out << ", length " << decoded.length << "}";
}

void PrintTo(const PrintJobSettings& settings, std::ostream* out) {
  *out << "{title " << testing::PrintToString(settings.title) << " copies " << settings.copies
       << "}";
}
