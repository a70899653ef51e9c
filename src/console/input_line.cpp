// The one-line input field for file names.
#include "console/input_line.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "console/host.hpp"
#include "console/text.hpp"
#include "platform/program_end.hpp"

namespace {

// Reads one line from the keyboard into a field edited in place on the console. InputLine shows
// the cursor, waits for a key and gives it to HandleKey, which changes the Field; the Field holds
// the text and redraws the changed part through PrintText. On Enter, ReadItem takes the one item
// out of the text, and a refused line starts again with a new, empty Field. Positions count bytes
// from 0, and the Field works out the console cell from a position and its own start.
constexpr std::size_t maxFieldLength = 255;
constexpr int fieldInsertCursorStart = 4;

// Codes typed into the field as characters: the printable ones, and the control codes that have
// no editing meaning here and no control meaning when written.
bool IsFieldCharacter(const ConsoleKey& key) {
  if (key.size() != 1) return false;
  const auto code = static_cast<unsigned char>(key[0]);
  if (code >= 32) return true;
  constexpr std::string_view controls = "ADOPQSVWXYZ";
  return controls.find(static_cast<char>(code + '@')) != std::string_view::npos;
}

bool IsFunctionKey(const ConsoleKey& key) {
  if (key == ExtendedKey(scanF11) || key == ExtendedKey(scanF12)) return true;
  if (key.size() != 2 || key[0] != '\0') return false;
  // Unsigned again for the comparison: where char is signed, a code above 127 would be negative.
  const auto scanCode = static_cast<std::uint8_t>(key[1]);
  return scanCode >= scanF1 && scanCode <= scanF10;
}

// The field as the console shows it: where it starts, what it holds, where the cursor is.
class Field {
 public:
  // The field starts wherever the console's cursor is now, so the cursor must be in place before
  // this runs.
  Field(Console& console, int startCursorStart)
      : console_(console),
        startRow_(console.cursorRow),
        startColumn_(console.cursorColumn),
        overwriteShapeStart_(startCursorStart) {}

  const std::string& Text() const { return text_; }
  std::size_t Cursor() const { return cursor_; }
  bool InsertMode() const { return insertMode_; }

  void SetInsertMode(bool on) { insertMode_ = on; }
  // Keeps the cursor within 0 to the text's length, which Enter relies on when it indexes the
  // text.
  void MoveTo(std::size_t position) { cursor_ = std::min(position, text_.size()); }

  // False when the field is full.
  bool Enter(char character) {
    // Overwriting at the end of the text appends. Only growth meets the limit, so a full field can
    // still be overwritten.
    if (insertMode_ || cursor_ == text_.size()) {
      if (text_.size() >= maxFieldLength) return false;
      text_.insert(cursor_, 1, character);
    } else {
      text_[cursor_] = character;
    }
    // Redraws up to the end, since an insertion shifts everything behind it. It must come before
    // the cursor moves on, to include the new character.
    Echo(cursor_, text_.size());
    ++cursor_;
    return true;
  }

  // Leaves the cursor alone, so callers erase at or behind it; a count past the end takes what is
  // there.
  void Erase(std::size_t from, std::size_t count) {
    if (from >= text_.size() || count == 0) return;
    const std::size_t shownBefore = text_.size();
    text_.erase(from, count);
    Echo(from, shownBefore);
  }

  // Shows the cursor at its place, in the shape of the mode.
  void ShowCursor() {
    PlaceAt(cursor_);
    console_.cursorVisible = true;
    console_.cursorStart = insertMode_ ? fieldInsertCursorStart : overwriteShapeStart_;
  }

  void PlaceAt(std::size_t position) {
    // Counts cells from the top left of the console. A start at row 10, column 71 and position 15
    // give 720 + 70 + 15 = 805, which is row 11, column 6.
    const int linear =
        (startRow_ - 1) * consoleColumns + startColumn_ - 1 + static_cast<int>(position);
    int row = linear / consoleColumns + 1;
    int column = linear % consoleColumns + 1;
    // Just behind a character in the last column of the bottom scrolling row: the wrap is pending.
    if (row > scrollRows && column == 1) {
      row -= 1;
      column = consoleColumns + 1;
    }
    console_.cursorRow = row;
    console_.cursorColumn = column;
  }

 private:
  // Rewrites the field from `from` on, blanking cells up to `shownBefore` that a shorter text
  // freed. Writing past the bottom scrolls the console, and the field's start moves up with it.
  void Echo(std::size_t from, std::size_t shownBefore) {
    PlaceAt(from);
    const std::size_t end = std::max(shownBefore, text_.size());
    for (std::size_t at = from; at < end; ++at) {
      const char code = at < text_.size() ? text_[at] : ' ';
      const int rowBefore = console_.cursorRow;
      const bool wrapping = console_.cursorColumn > consoleColumns;
      // One character a call, so that a scroll is noticed at the character that causes it.
      PrintText(console_, std::string_view(&code, 1), LineEnd::No);
      // A wrap normally moves the cursor down a row; if the row stays the same, the console
      // scrolled. A field begun at row 24, column 71 scrolls at its 11th character, and its start
      // becomes row 23.
      if (wrapping && console_.cursorRow == rowBefore) --startRow_;
    }
  }

  Console& console_;
  int startRow_;
  int startColumn_;
  int overwriteShapeStart_;
  std::string text_;
  std::size_t cursor_ = 0;
  bool insertMode_ = false;
};

// Skips back over separators, then over the word before them: in "ab cd" position 5 gives 3, and 3
// gives 0.
std::size_t PreviousWordStart(const std::string& text, std::size_t cursor) {
  std::size_t at = cursor;
  while (at > 0 && !IsWordCharacter(text[at - 1]))
    --at;
  while (at > 0 && IsWordCharacter(text[at - 1]))
    --at;
  return at;
}

// Leaves the word under the cursor, then the separators: in "ab  cd" position 1 gives 4. With no
// further word it gives the end of the text.
std::size_t NextWordStart(const std::string& text, std::size_t cursor) {
  std::size_t at = cursor;
  while (at < text.size() && IsWordCharacter(text[at]))
    ++at;
  while (at < text.size() && !IsWordCharacter(text[at]))
    ++at;
  return at;
}

// The line read as one item, or nothing when more than blanks follow the item.
std::optional<std::string> ReadItem(std::string_view line) {
  std::size_t at = line.find_first_not_of(' ');
  // A blank line is a valid, empty item, so Enter alone is accepted.
  if (at == std::string_view::npos) return std::string{};
  std::string item;
  if (line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    // Without a closing quote the rest of the line is the item, trailing blanks included.
    if (close == std::string_view::npos) return std::string(line.substr(at + 1));
    item = line.substr(at + 1, close - at - 1);
    at = close + 1;
  } else {
    const std::size_t comma = line.find(',', at);
    item = line.substr(at, comma == std::string_view::npos ? line.npos : comma - at);
    item.erase(item.find_last_not_of(' ') + 1);
    // Stays on the comma, so the test below refuses "a,b" and "a," alike. A comma within quotes
    // never gets here.
    at = comma == std::string_view::npos ? line.size() : comma;
  }
  if (line.find_first_not_of(' ', at) != std::string_view::npos) return std::nullopt;
  return item;
}

// Ctrl+C: what is typed ahead goes, and the program ends where the user sees it.
[[noreturn]] void Break(Console& console, Platform& platform) {
  while (!ReadKey(platform).empty()) {
  }
  constexpr std::string_view breakText = "*Break*";
  PrintText(console, breakText, LineEnd::Yes);
  EndProgram(std::string(breakText));
}

enum class KeyOutcome { Editing, Accepted };

// Where a key that only moves the cursor takes it; empty for every other key.
std::optional<std::size_t> MoveTarget(const Field& field, const ConsoleKey& key) {
  const std::string& text = field.Text();
  const std::size_t cursor = field.Cursor();
  if (key == ExtendedKey(scanLeft) || key == CharacterKey(29)) return cursor == 0 ? 0 : cursor - 1;
  if (key == ExtendedKey(scanHome) || key == ControlKey('K')) return 0;
  if (key == ExtendedKey(scanEnd) || key == ControlKey('N')) return text.size();
  if (key == ExtendedKey(scanCtrlLeft) || key == ControlKey('B')) {
    return PreviousWordStart(text, cursor);
  }
  if (key == ExtendedKey(scanCtrlRight) || key == ControlKey('F')) {
    return NextWordStart(text, cursor);
  }
  return std::nullopt;
}

KeyOutcome HandleKey(Field& field, Console& console, Platform& platform, const ConsoleKey& key) {
  const std::string& text = field.Text();
  const std::size_t cursor = field.Cursor();
  if (IsFieldCharacter(key)) {
    if (!field.Enter(key[0])) Beep(console);
  } else if (const std::optional<std::size_t> target = MoveTarget(field, key)) {
    field.SetInsertMode(false);
    field.MoveTo(*target);
  } else if (key == CharacterKey(keyEnter)) {
    field.SetInsertMode(false);
    return KeyOutcome::Accepted;
  } else if (key == CharacterKey(keyBackspace)) {
    if (cursor == 0) {
      field.Erase(0, 1);
    } else {
      field.MoveTo(cursor - 1);
      field.Erase(cursor - 1, 1);
    }
  } else if (key == ExtendedKey(scanDelete)) {
    field.Erase(cursor, 1);
  } else if (key == ExtendedKey(scanRight) || key == CharacterKey(28)) {
    field.SetInsertMode(false);
    if (cursor < text.size()) {
      field.MoveTo(cursor + 1);
    } else if (!field.Enter(' ')) {
      Beep(console);
    }
  } else if (key == ExtendedKey(scanCtrlEnd) || key == ControlKey('E')) {
    field.SetInsertMode(false);
    field.Erase(cursor, text.size() - cursor);
  } else if (key == CharacterKey(keyEscape) || key == ControlKey('U')) {
    field.SetInsertMode(false);
    field.MoveTo(0);
    field.Erase(0, text.size());
  } else if (key == ExtendedKey(scanInsert) || key == ControlKey('R')) {
    field.SetInsertMode(!field.InsertMode());
  } else if (key == CharacterKey(keyTab)) {
    for (std::size_t blanks = 8 - cursor % 8; blanks > 0; --blanks) {
      if (!field.Enter(' ')) {
        Beep(console);
        break;
      }
    }
  } else if (key == ControlKey('J')) {
    field.SetInsertMode(false);
  } else if (key == ControlKey('C')) {
    Break(console, platform);
  } else if (key == ControlKey('T') || IsFunctionKey(key)) {
    // Nothing: these keys have no meaning in the field.
  } else {
    Beep(console);
  }
  return KeyOutcome::Editing;
}

}  // namespace

std::string InputLine(Console& console, Platform& platform) {
  // Kept before the loop, because ShowCursor changes the visibility and shape.
  const bool wasVisible = console.cursorVisible;
  const int shapeStart = console.cursorStart;
  const int shapeStop = console.cursorStop;
  for (;;) {
    Field field(console, shapeStart);
    for (;;) {
      field.ShowCursor();
      const ConsoleKey key = WaitForKey(platform, console);
      if (HandleKey(field, console, platform, key) == KeyOutcome::Accepted) break;
    }
    // Enter may come with the cursor inside the text; the line end must follow the last character,
    // or later output would cover the rest.
    field.PlaceAt(field.Text().size());
    PrintText(console, "", LineEnd::Yes);
    if (std::optional<std::string> item = ReadItem(field.Text())) {
      // Put back only on acceptance; after a refusal the next field shows its own cursor.
      console.cursorVisible = wasVisible;
      console.cursorStart = shapeStart;
      console.cursorStop = shapeStop;
      return std::move(*item);
    }
    // The cursor is already at column 1, so this leaves an empty row above the message.
    PrintText(console, "", LineEnd::Yes);
    PrintText(console, "Redo from start", LineEnd::Yes);
  }
}
