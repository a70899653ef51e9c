/*
 * Prints the nonzero marks by index, with values other than 1 spelled out: 0, 1, 0, 2 gives "4
 * entries, set at 1 3=2".
 */
#include "support/editor_records.hpp"

void PrintTo(const ParagraphMarks& marks, std::ostream* out) {
  *out << marks.entries.size() << " entries, set at";
  bool any = false;
  for (std::size_t line = 0; line < marks.entries.size(); ++line) {
    if (marks.entries[line] == 0) continue;
    *out << " " << line;
    if (marks.entries[line] != 1) *out << "=" << marks.entries[line];
    any = true;
  }
  if (!any) *out << " none";
}
