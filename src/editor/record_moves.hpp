// Blocks of records moved one record down or up the work file, as inserting or taking out a line
// moves every line below it.
#pragma once

#include "editor/work_file.hpp"

// Records moved by MoveRecords go through a buffer of this size, a few reads and writes for a
// whole document instead of two for every line: large enough that the calls cost little beside
// the copying, small enough to keep the editor's memory flat.
inline constexpr int moveBufferBytes = 128 * 1024;
enum class MoveDirection { Down, Up };
// Copies records `first` to `last` each one record down or up, leaving the file byte for byte as
// copying them one at a time with ReadRecord and WriteRecord would: down from the last, up from
// the first, only 2 + length bytes of each written, the file's length included. A bad record
// raises as ReadRecord would, after the records before it in that order were moved.
void MoveRecords(WorkFile& workFile, int first, int last, MoveDirection direction);
