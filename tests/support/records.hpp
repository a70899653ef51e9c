// How gtest prints the records of the platform and the console that tests compare whole, so that a
// failed EXPECT_EQ shows both sides field by field instead of their bytes.
#pragma once

#include <ostream>

#include "console/console.hpp"
#include "console/utf8.hpp"
#include "platform/platform.hpp"

void PrintTo(const Cell& cell, std::ostream* out);
// Cursor, colours, palette and bells, then each row's glyphs and its attributes in runs.
void PrintTo(const Console& console, std::ostream* out);
void PrintTo(const CalendarDate& date, std::ostream* out);
void PrintTo(const FileIdentity& identity, std::ostream* out);
void PrintTo(const FileSeen& seen, std::ostream* out);
void PrintTo(const CutShortSave& save, std::ostream* out);
void PrintTo(const Utf8Decoded& decoded, std::ostream* out);
void PrintTo(const PrintJobSettings& settings, std::ostream* out);
