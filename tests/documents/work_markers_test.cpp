// What the marker of unsaved work says.
#include "documents/work_markers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/document_records.hpp"

namespace {

TEST(UnsavedMarkerContents, NameTheDocumentAndItsFormatAndRefuseWhatIsNotWhole) {
  // The name is all that stands between the "on disk" line and the last line end, so it may be
  // empty, hold line ends or look like an "on disk" line itself. The largest case is 29999 * 128 +
  // 2 = 3839874 bytes: full records, then the two length bytes of an empty last one.
  for (const MarkedWork& work :
       {MarkedWork{"notes.txt", {}}, MarkedWork{"two\nlines", unixTextFormat}, MarkedWork{"", {}},
        MarkedWork{"r\x82sum\x82.txt", {TextFormat::LineEnds::Lf, TextFormat::Encoding::Cp437}},
        MarkedWork{"x", {TextFormat::LineEnds::Cr, TextFormat::Encoding::Utf8}},
        MarkedWork{"notes.txt", {}, FlushedWork{.lines = 30000, .bytes = 3839874}},
        MarkedWork{"on disk: 1 lines, 2 bytes", {}, FlushedWork{.lines = 1, .bytes = 0}},
        MarkedWork{"on disk: 1 lines, 2 bytes\n", {}}}) {
    SCOPED_TRACE(work.documentName);
    EXPECT_EQ(ReadMarkerContents(MarkerContents(work)), work);
  }
  // Work not flushed still gets its "on disk" line, which keeps a name that looks like one from
  // being read as one.
  EXPECT_EQ(MarkerContents({"notes.txt", unixTextFormat}),
            "QuillNote unsaved work\nlf utf-8\non disk: not yet\nnotes.txt\n");
  // As an earlier version wrote it, before the work file was flushed.
  EXPECT_EQ(ReadMarkerContents("QuillNote unsaved work\nlf utf-8\nnotes.txt\n"),
            (MarkedWork{"notes.txt", unixTextFormat}));
  EXPECT_EQ(MarkerContents({"notes.txt", {}, FlushedWork{.lines = 2, .bytes = 136}}),
            "QuillNote unsaved work\ncr cp437\non disk: 2 lines, 136 bytes\nnotes.txt\n");
  // A missing last line end means the marker was cut short, as in "notes.t". A malformed "on disk"
  // line is refused, not taken for the start of a name. Of the numbers, 30000 lines pass above but
  // 30002 do not, and the twenty nines overflow 64 bits.
  for (const std::string& broken :
       {std::string(""), std::string("QuillNote unsaved work\n"),
        std::string("QuillNote unsaved work\ncr cp437\n"),
        std::string("QuillNote unsaved work\ncr cp437\nnotes.t"),
        std::string("QuillNote unsaved work\nnotes.txt\n"), std::string("notes.txt\n"),
        // What reached the disk, said in any other way.
        std::string("QuillNote unsaved work\ncr cp437\non disk: 2 lines\nnotes.txt\n"),
        std::string("QuillNote unsaved work\ncr cp437\non disk: 02 lines, 9 bytes\nnotes.txt\n"),
        std::string("QuillNote unsaved work\ncr cp437\non disk: 30002 lines, 9 bytes\nn\n"),
        std::string("QuillNote unsaved work\ncr cp437\non disk: -1 lines, 9 bytes\nn\n"),
        std::string("QuillNote unsaved work\ncr cp437\non disk: 2 lines, 99999999999999999999 "
                    "bytes\nn\n")}) {
    SCOPED_TRACE(broken);
    EXPECT_EQ(ReadMarkerContents(broken), std::nullopt);
  }
}

}  // namespace
