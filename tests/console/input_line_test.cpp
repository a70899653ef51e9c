// The file-name field: its keys, its echo across rows, the reading of one item and Ctrl+C.
#include "console/input_line.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"
#include "support/screen_text.hpp"

namespace {

// Feeds scripted keys to InputLine on a bare console and checks both the string it returns and
// what it leaves on the screen. Field joins the fake platform to a console whose cursor marks
// where the input begins. A script that ends in Enter lets the call return; one that runs out
// earlier throws ScriptEnd, which some tests use to look at a field still being edited. Ctrl+C
// leaves by a third way, the ProgramEnd exception.
struct Field {
  FakePlatform fake;
  Console console;

  explicit Field(int row = 7, int column = 2) {
    console.cursorRow = row;
    console.cursorColumn = column;
  }

  std::string Type(std::string_view script) {
    fake.terminal.Script(script);
    return InputLine(console, fake.platform);
  }

  // The field's row from column 2 to 40, as UTF-8, without trailing blanks.
  std::string Shown(int row, int from = 2, int to = 40) const {
    std::string text = ScreenText(console, row, from, to);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the result is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

}  // namespace

TEST(InputLine, EditingKeysShapeTheLine) {
  struct Case {
    std::string_view name;
    std::string_view script;
    std::string returned;
  };
  // In the row where a moving key ends insert mode, X is inserted to give Xabc with the cursor on
  // a; Right moves it to b and switches back to overwriting, so Y replaces b: XaYc. The word keys
  // stop after a dot as well as after a blank, which is why Ctrl+Left from the end of "ab cd.ef"
  // lands on e.
  const Case cases[] = {
      {"typed text", "NAME.TXT<Enter>", "NAME.TXT"},
      {"empty field", "<Enter>", ""},
      {"overwrite is the start mode", "abc<Home>X<Enter>", "Xbc"},
      {"insert moves the rest right", "abc<Home><Ins>XY<Enter>", "XYabc"},
      {"Ctrl+R switches insert too", "abc<Home><Ctrl+R>X<Enter>", "Xabc"},
      {"a moving key ends insert mode", "abc<Home><Ins>X<Right>Y<Enter>", "XaYc"},
      {"Backspace deletes left", "abcd<Left><Backspace><Enter>", "abd"},
      {"Backspace at the start deletes under", "abc<Home><Backspace><Enter>", "bc"},
      {"Backspace keeps insert mode", "abc<Ins><Backspace>X<Enter>", "abX"},
      {"Del deletes under the cursor", "abc<Home><Del><Enter>", "bc"},
      {"Del at the end does nothing", "abc<Del><Enter>", "abc"},
      {"Left at the start stays", "ab<Home><Left>X<Enter>", "Xb"},
      {"Ctrl+] is Left", "abc<Code 29>X<Enter>", "abX"},
      {"Right at the end enters a blank", "ab<Right>c<Enter>", "ab c"},
      {"Ctrl+\\ is Right", "ab<Home><Code 28>X<Enter>", "aX"},
      {"Ctrl+K home and Ctrl+N end", "abc<Ctrl+K>X<Ctrl+N>Y<Enter>", "XbcY"},
      {"End goes behind the last", "abc<Home><End>d<Enter>", "abcd"},
      {"Ctrl+Left to the previous word", "ab cd.ef<Ctrl+Left>X<Enter>", "ab cd.Xf"},
      {"Ctrl+B twice", "ab cd.ef<Ctrl+B><Ctrl+B>X<Enter>", "ab Xd.ef"},
      {"Ctrl+Right to the next word", "ab cd<Home><Ctrl+Right>X<Enter>", "ab Xd"},
      {"Ctrl+F at the last word goes to the end", "ab cd<Left><Ctrl+F>X<Enter>", "ab cdX"},
      {"Ctrl+End deletes to the end", "abcdef<Home><Right><Right><Ctrl+End><Enter>", "ab"},
      {"Ctrl+E is Ctrl+End", "abcdef<Left><Left><Ctrl+E><Enter>", "abcd"},
      {"Esc empties the field", "abc<Esc>xy<Enter>", "xy"},
      {"Ctrl+U empties the field", "abc<Ctrl+U><Enter>", ""},
      {"Tab fills to the next multiple of 8", "ab<Tab>c<Enter>", "ab      c"},
      {"Tab at a multiple of 8 enters 8", "12345678<Tab>x<Enter>", "12345678        x"},
      {"control keys that are characters", "a<Ctrl+A><Ctrl+Z><Enter>", "a\x01\x1a"},
      {"code 255 is a character", "a<Code 255><Enter>", "a\xff"},
      {"keys without meaning", "a<Ctrl+J><Ctrl+T><F1><F10><F12>b<Enter>", "ab"},
      {"beeping keys change nothing", "a<Up><PgDn><Alt+Q><Ctrl+G><Ctrl+L>b<Enter>", "ab"},
      {"Ctrl+M is Enter", "ab<Ctrl+M>", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Field for each case keeps text, cursor and unread keys of one case out of the next.
    Field field;
    EXPECT_EQ(field.Type(c.script), c.returned);
  }
}

TEST(InputLine, ReadsTheLineAsOneItem) {
  struct Case {
    std::string_view script;
    std::string returned;
  };
  // Blanks around an item are dropped, but those inside quotes belong to it. A missing closing
  // quote is accepted, and the item then runs to the end of the line.
  const Case cases[] = {
      {"  NAME.TXT  <Enter>", "NAME.TXT"},
      {"  \"a,b\"<Enter>", "a,b"},
      {"\" padded \"  <Enter>", " padded "},
      {"\"open to the end<Enter>", "open to the end"},
      {"     <Enter>", ""},
      {"\"\"<Enter>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Field field;
    EXPECT_EQ(field.Type(c.script), c.returned);
  }
}

TEST(InputLine, RefusesMoreThanOneItemWithRedoFromStartBelowTheField) {
  // A comma outside quotes starts a second item, even with nothing behind it. After a closing
  // quote blanks may follow, but a letter or a comma is refused.
  for (const std::string_view refused : {"a,b", "a,", "\"a\"b", "\"a\" ,"}) {
    SCOPED_TRACE(refused);
    Field field;
    const std::string script = std::string(refused) + "<Enter>ok<Enter>";
    EXPECT_EQ(field.Type(script), "ok");
    // The refused text stays on row 7, row 8 is left blank, the message stands on row 9 and the
    // new field starts on row 10. It starts in column 1, not 2, hence the reading from column 1
    // below.
    EXPECT_EQ(field.Shown(7), refused);
    EXPECT_EQ(field.Shown(8, 1), "");
    EXPECT_EQ(field.Shown(9, 1), "Redo from start");
    EXPECT_EQ(field.Shown(10, 1), "ok");
    // The accepted line ends with a line end of its own.
    EXPECT_EQ(field.console.cursorRow, 11);
    EXPECT_EQ(field.console.cursorColumn, 1);
  }
}

TEST(InputLine, EchoesAtTheCursorAndBlanksWhatAShorterTextFreed) {
  Field field;
  field.console.At(7, 30) = Cell{'#', 0x07};
  field.fake.terminal.Script("abcdef<Home><Del><Del>");
  EXPECT_THROW(InputLine(field.console, field.fake.platform), ScriptEnd);
  // The four letters left stand in columns 2 to 5. Columns 6 and 7, which held e and f, must be
  // blank again, and the mark in column 30 shows that the blanking stops short of it.
  EXPECT_EQ(field.Shown(7, 1), " cdef" + Repeat(" ", 24) + "#");
  // The cursor is shown at the field's first position, in the shape the caller left.
  EXPECT_TRUE(field.console.cursorVisible);
  EXPECT_EQ(field.console.cursorRow, 7);
  EXPECT_EQ(field.console.cursorColumn, 2);
  EXPECT_EQ(field.console.cursorStart, 7);
}

TEST(InputLine, ShowsInsertModeWithCursorStartLineFour) {
  Field field;
  field.console.cursorStart = 6;
  field.console.cursorStop = 7;
  field.fake.terminal.Script("ab<Ins>");
  EXPECT_THROW(InputLine(field.console, field.fake.platform), ScriptEnd);
  // Only the start line moves, from 6 to 4; the stop line is the caller's. Column 4 is the field's
  // column 2 plus the two letters typed.
  EXPECT_EQ(field.console.cursorStart, 4);
  EXPECT_EQ(field.console.cursorStop, 7);
  EXPECT_EQ(field.console.cursorColumn, 4);
}

TEST(InputLine, RestoresTheCursorVisibilityAndShapeItFound) {
  Field field;
  field.console.cursorVisible = false;
  field.console.cursorStart = 6;
  // Ins changes the cursor's shape and editing makes it visible, so both settings have something
  // to restore when Enter ends the field.
  EXPECT_EQ(field.Type("<Ins>x<Enter>"), "x");
  EXPECT_FALSE(field.console.cursorVisible);
  EXPECT_EQ(field.console.cursorStart, 6);
}

TEST(InputLine, RunsOnOverTheRowEndAndScrollsAtTheBottom) {
  // 100 characters from row 23, column 70 fill its last 11 columns, all of row 24 and scroll
  // once for the last 9.
  Field field(23, 70);
  field.console.At(2, 1) = Cell{'T', 0x07};
  const std::string text = Repeat("0123456789", 10);
  field.fake.terminal.Script(text + "<Home><Del>");
  EXPECT_THROW(InputLine(field.console, field.fake.platform), ScriptEnd);
  EXPECT_EQ(field.Shown(1, 1, 1), "T");
  // Del leaves 99 characters, from text[1] on: 11 in row 22, 80 in row 23 and the last 8 in row
  // 24. The deletion thus has to pull characters back across both row ends.
  EXPECT_EQ(field.Shown(22, 70, 80), "12345678901");
  EXPECT_EQ(field.Shown(23, 1, 80), text.substr(12, 80));
  EXPECT_EQ(field.Shown(24, 1, 80), text.substr(92));
  // The cursor follows the field's start up the screen.
  EXPECT_EQ(field.console.cursorRow, 22);
  EXPECT_EQ(field.console.cursorColumn, 70);
}

TEST(InputLine, RefusesThe256thCharacterWithABeep) {
  Field field(2, 1);
  const std::string full = Repeat("x", 255);
  EXPECT_EQ(field.Type(full + "y<Right><Tab><Home>z<Enter>"), "z" + full.substr(1));
  // With 255 characters in the field y, Right and Tab would each make it longer, so each beeps
  // once. The z replaces the first character and is accepted.
  EXPECT_EQ(field.console.bells, 3U);
}

TEST(InputLine, CtrlCWritesBreakEmptiesTheQueueAndEnds) {
  Field field;
  field.fake.terminal.Script("ab<Ctrl+C>typed ahead");
  try {
    InputLine(field.console, field.fake.platform);
    FAIL() << "Ctrl+C must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.farewell, "*Break*");
  }
  // The farewell is written where the cursor stood, and the keys typed ahead are thrown away with
  // the queue.
  EXPECT_EQ(field.Shown(7), "ab*Break*");
  EXPECT_TRUE(field.fake.terminal.events.empty());
}
