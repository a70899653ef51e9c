// The editor's variables for the whole run.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

inline constexpr std::string_view untitledName = "untitled.txt";
// Lines of the text window.
inline constexpr int windowRows = 19;
// Columns of the text window: no document line is longer.
inline constexpr int textColumns = 79;

// A line, column or count for one of the state's fields, which the editor keeps in range.
inline std::int16_t Narrow(int value) {
  return static_cast<std::int16_t>(value);
}

// Where the next typed key goes, as the key before it left the cursor.
enum class TypingPlace : std::int8_t {
  // At the cursor, as the mode says.
  AtTheCursor,
  // Typing behind a line's text went on into the next line in front of what that line held: the
  // key goes in front of the character at the cursor, in Overstrike too.
  BehindCarriedText,
  // End put the cursor on the blank in column 79 that ends a full line: the key goes behind it.
  BehindTheLine,
};

struct EditorState {
  std::string fileName{untitledName};
  std::int16_t lineCount = 1;
  std::int16_t cursorLine = 1;
  // 1-79 between keys; 80 only while a character typed into column 79 awaits its wrap.
  std::int16_t cursorColumn = 1;
  // 1-19 between keys; 0 and 20 only until the window is adjusted.
  std::int16_t windowRow = 1;
  std::int16_t topLine = 1;
  std::int16_t bottomLine = windowRows;
  // 1 Insert, 0 Overstrike.
  std::int16_t insertMode = 0;
  // 1 Single, 2 Double.
  std::int16_t lineSpacing = 1;
  // Holds for the key after the one that set it only.
  TypingPlace typingPlace = TypingPlace::AtTheCursor;

  bool operator==(const EditorState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EditorState& state);

// Scrolls the window by one line when the cursor has just left it by one row.
void AdjustWindow(std::int16_t& topLine, std::int16_t& bottomLine, std::int16_t& windowRow);
