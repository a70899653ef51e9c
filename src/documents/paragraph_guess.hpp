// The paragraph ends of a loaded file, guessed from its lines: the file holds no marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How a file shows which of its line ends are soft.
enum class SoftEnds {
  // As other programs lay text out: by the room left on a line and the shape of the next one.
  ByLayout,
  // As this editor saves its text: a soft line ends with the blank the wrap broke it at, and
  // every other line ends a paragraph.
  ByTrailingBlank,
};

// Whether `line`, followed in the file by `next`, looks as this editor's wrap leaves a line: it
// ends in a blank, and the next line's first word, behind one blank in front of it if there is
// one, would not have fitted behind it. One such line makes a file read ByTrailingBlank; a file
// from elsewhere seldom has one.
bool LooksWrapped(std::string_view line, std::string_view next);

// Whether `line` and `next` look as lines that other programs never run a paragraph across: either
// holds no letter or digit, as a rule under a heading does, `line` is a heading or `next` starts
// a list item, a heading or a quote.
bool SetsBlocksApart(std::string_view line, std::string_view next);

// 1 when `line` ends a paragraph, followed in the file by `next`, 0 when it runs on. Either way an
// empty line ends one, a line in front of an empty one or of an indented one too, a line behind
// which the first word of `next` would fit (all of `next` when it has no blank), and lines that
// SetsBlocksApart: other programs leave stray blanks behind lines, so not even the wrap's blank
// may run a file's blocks together. Otherwise the line runs on ByTrailingBlank when it ends in a
// blank, where one blank in front of `next` is no indent but what deleting its first word left;
// and always ByLayout.
std::int16_t EndsParagraph(std::string_view line, std::string_view next,
                           SoftEnds softEnds = SoftEnds::ByLayout);

// How a document line that a load reads begins.
enum class LineStart {
  // As a text line of its own.
  Fresh,
  // Going on with the text line of the line before it, as the load broke it: that line's end is
  // soft.
  RunsOn,
};

// Finds how a file shows its soft line ends, from its lines one at a time, in order.
class SoftEndsFinder {
 public:
  void Add(std::string_view line, LineStart start);
  SoftEnds Found() const { return found_ ? SoftEnds::ByTrailingBlank : SoftEnds::ByLayout; }

 private:
  std::string previous_;
  bool started_ = false;
  bool found_ = false;
};
