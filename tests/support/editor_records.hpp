// How gtest prints the editor's records that tests compare whole.
#pragma once

#include <ostream>

#include "editor/paragraph_marks.hpp"
#include "support/records.hpp"

// The lines whose marks are set; the thousands of zero marks would hide them.
void PrintTo(const ParagraphMarks& marks, std::ostream* out);
