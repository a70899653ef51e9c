// How gtest prints the records of documents that tests compare whole.
#pragma once

#include <ostream>

#include "documents/text_format.hpp"
#include "documents/work_markers.hpp"
#include "support/editor_records.hpp"

void PrintTo(const TextFormat& format, std::ostream* out);
void PrintTo(const FlushedWork& flushed, std::ostream* out);
void PrintTo(const MarkedWork& work, std::ostream* out);
