/*
 * Prints the document records as braced text for gtest's messages; the printer of MarkedWork calls
 * the other two for its parts.
 */
#include "support/document_records.hpp"

#include <gtest/gtest.h>

void PrintTo(const TextFormat& format, std::ostream* out) {
  *out << "{" << (format.lineEnds == TextFormat::LineEnds::Lf ? "LF" : "CR") << " line ends, "
       << (format.encoding == TextFormat::Encoding::Utf8 ? "UTF-8" : "code page 437") << "}";
}

void PrintTo(const FlushedWork& flushed, std::ostream* out) {
  *out << "{lines " << flushed.lines << " bytes " << flushed.bytes << "}";
}

void PrintTo(const MarkedWork& work, std::ostream* out) {
  *out << "{documentName " << testing::PrintToString(work.documentName) << " format ";
  PrintTo(work.format, out);
  *out << " flushed ";
  // `flushed` may hold nothing and must be tested before it is dereferenced.
  if (work.flushed)
    PrintTo(*work.flushed, out);
  else
    *out << "never";
  *out << "}";
}
