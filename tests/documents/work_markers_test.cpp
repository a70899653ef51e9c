// What the marker of unsaved work says.
#include "documents/work_markers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/records.hpp"

namespace {

TEST(UnsavedMarkerContents, NameTheDocumentAndItsFormatAndRefuseWhatIsNotWhole) {
  for (const MarkedWork& work :
       {MarkedWork{"notes.txt", {}}, MarkedWork{"two\nlines", unixTextFormat}, MarkedWork{"", {}},
        MarkedWork{"r\x82sum\x82.txt", {TextFormat::LineEnds::Lf, TextFormat::Encoding::Cp437}},
        MarkedWork{"x", {TextFormat::LineEnds::Cr, TextFormat::Encoding::Utf8}}}) {
    SCOPED_TRACE(work.documentName);
    EXPECT_EQ(ReadMarkerContents(MarkerContents(work)), work);
  }
  EXPECT_EQ(MarkerContents({"notes.txt", unixTextFormat}),
            "QuillNote unsaved work\nlf utf-8\nnotes.txt\n");
  for (const std::string& broken :
       {std::string(""), std::string("QuillNote unsaved work\n"),
        std::string("QuillNote unsaved work\ncr cp437\n"),
        std::string("QuillNote unsaved work\ncr cp437\nnotes.t"),
        std::string("QuillNote unsaved work\nnotes.txt\n"), std::string("notes.txt\n")}) {
    SCOPED_TRACE(broken);
    EXPECT_EQ(ReadMarkerContents(broken), std::nullopt);
  }
}

}  // namespace
