// A document drawn as text, and a document held by a fake work file that can be laid out from such
// a drawing, edited by keys the way the main loop edits, and drawn again.
//
// The drawing, one string a line:
//   "ab|cd¶"    `|` stands in front of the column of the cursor, here column 3 on "c";
//               `¶` ends a line that ends a paragraph. Neither is part of the text.
//   "ab··|"     `·` fills the columns between the end of the text and a cursor past it (column 5).
//   endOfDocument, "¶"
//               entries after `endOfDocument` are not lines of the document but marks the array
//               still holds past its end.
// The window starts at line 1 and the cursor is in Overstrike unless Top() or Inserting() say
// otherwise. A document's text may hold any byte but `|` and the two marks' UTF-8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_state.hpp"
#include "editor/paragraph_marks.hpp"
#include "editor/work_file.hpp"
#include "platform/keys.hpp"
#include "support/editor_records.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_text.hpp"

inline constexpr std::string_view cursorMark = "|";
inline constexpr std::string_view pastEndMark = "·";
inline constexpr std::string_view paragraphEndMark = "¶";
inline const std::string endOfDocument = "<end of document>";

struct Picture {
  // The marked lines, as above.
  std::vector<std::string> lines;
  // The document line in the window's first row.
  int top = 1;
  bool insert = false;
  // Set only on the drawing of a state whose window row or bottom line does not follow from its
  // top line and cursor, so that such a state never equals a drawing.
  std::string unevenWindow{};

  Picture() = default;
  Picture(std::initializer_list<std::string> marked) : lines(marked) {}
  explicit Picture(std::vector<std::string> marked) : lines(std::move(marked)) {}

  Picture Top(int line) const {
    Picture picture = *this;
    picture.top = line;
    return picture;
  }
  Picture Inserting() const {
    Picture picture = *this;
    picture.insert = true;
    return picture;
  }
  // The same document running on in empty lines up to `lineCount`.
  Picture EmptyLinesTo(int lineCount) const {
    Picture picture = *this;
    picture.lines.resize(static_cast<std::size_t>(lineCount));
    return picture;
  }

  bool operator==(const Picture&) const = default;
};

void PrintTo(const Picture& picture, std::ostream* out);

// `text` with the cursor drawn in `column`, past its end if need be.
std::string CursorAt(std::string_view text, int column);
// `count` lines of `text`, line `line` drawn as `marked` instead.
Picture Repeated(int count, std::string_view text, int line, std::string marked);

struct Document {
  FakeFiles files;
  WorkFile workFile{files};
  EditorState state;
  ParagraphMarks marks;

  // The empty document of a new file.
  Document();
  explicit Document(const Picture& picture);

  // Stores `lines` from line `first` on, the document ending with the last of them; `lineMarks`
  // may run past its end. The cursor is left where it was.
  void Load(const std::vector<std::string>& lines, const std::vector<int>& lineMarks = {},
            int first = 1);
  // Puts the cursor on `line` and `column` with the window from line `top`.
  void Place(int line, int column, int top = 1);

  // The key's handler as the dispatch table picks it, then AdjustWindow. False when the key was
  // refused (the main loop beeps).
  bool Press(const ConsoleKey& key);
  // Presses every key of a script ("ab<Enter><Left>"); false when any was refused.
  bool PressKeys(std::string_view script);

  // The document, its marks, the cursor, the window and the mode as drawn above.
  Picture Shown();

  std::vector<std::string> Lines(int first = 1);
  std::vector<int> Marks(int count, int first = 1) const;
  std::string Bytes() const { return files.Bytes(std::string(workFileName)); }
  void SetBytes(const std::string& bytes) { *files.contents.at(std::string(workFileName)) = bytes; }
};

// The drawing of a document held as `lines` with `marks`, shown with `state`'s cursor and window.
Picture Draw(const std::vector<std::string>& lines, const ParagraphMarks& marks,
             const EditorState& state);
struct Scenario;
// The document of the whole editor as a scenario left it.
Picture Shown(Scenario& scenario);
