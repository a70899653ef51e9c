// How gtest prints the program's records that tests compare whole, so that a failed EXPECT_EQ
// shows both sides field by field instead of their bytes.
#pragma once

#include <ostream>

#include "console/console.hpp"
#include "console/utf8.hpp"
#include "documents/text_format.hpp"
#include "documents/work_markers.hpp"
#include "editor/paragraph_marks.hpp"
#include "platform/platform.hpp"

void PrintTo(const Cell& cell, std::ostream* out);
// Cursor, colours, palette and bells, then each row's glyphs and its attributes in runs.
void PrintTo(const Console& console, std::ostream* out);
// The lines whose marks are set; the thousands of zero marks would hide them.
void PrintTo(const ParagraphMarks& marks, std::ostream* out);
void PrintTo(const CalendarDate& date, std::ostream* out);
void PrintTo(const FileIdentity& identity, std::ostream* out);
void PrintTo(const CutShortSave& save, std::ostream* out);
void PrintTo(const TextFormat& format, std::ostream* out);
void PrintTo(const MarkedWork& work, std::ostream* out);
void PrintTo(const Utf8Decoded& decoded, std::ostream* out);
