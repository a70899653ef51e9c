// Random documents through a save and a load, and random keys that are no characters:
//   - a document typed in either mode, with any edits, saved in the real text format and loaded
//     again comes back line for line, byte for byte, and with the paragraph ends it had where
//     its bytes tell them (the share restored is printed, with the kinds of those they do not);
//   - a file that other programs wrapped by hand (paragraphs between empty lines, lists,
//     headings, signatures, shopping lists) loads with an end behind each of its blocks, keeps
//     it there through any deletion, and no deletion puts words of two blocks on one line;
//   - keys that the dispatch table does not list, Ctrl+Left and Ctrl+Right, and control codes
//     mixed into the typing: only a key that types a character changes the text, by that
//     character, and a code that a save would not carry back is refused.
// A failing case is shrunk to the fewest keys that still fail, and printed with its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/dispatch.hpp"
#include "console/console.hpp"
#include "console/text.hpp"
#include "documents/load_file.hpp"
#include "documents/paragraph_guess.hpp"
#include "documents/save_file.hpp"
#include "documents/workspace.hpp"
#include "support/fake_platform.hpp"
#include "support/scenario.hpp"

namespace {

constexpr char fileName[] = "letter.txt";

struct Line {
  std::string text;
  int mark = 0;
  bool operator==(const Line&) const = default;
};
using Lines = std::vector<Line>;

// The editor's pieces on the fake platform, keys pressed as the main loop presses them.
struct Fixture : FakeWorkspace {
  bool Press(const ConsoleKey& key) {
    const bool done = PressEditingKey(state, workFile, marks, key);
    AdjustWindow(state.topLine, state.bottomLine, state.windowRow);
    return done;
  }

  Lines Snapshot() {
    Lines lines;
    for (int line = 1; line <= state.lineCount; ++line)
      lines.push_back({ReadRecord(workFile, line), marks[line]});
    return lines;
  }

  // Save File's writing, then Load File's reading of what it wrote.
  void SaveAndLoad(const TextFormat& format) {
    editor.documentFiles.format = format;
    WriteDocument(*fake.files.CreateTextFile(fileName), workFile, state.lineCount, format);
    LoadNamedFile(editor, fileName);
  }

  void LoadBytes(const std::string& bytes, const TextFormat& format) {
    editor.documentFiles.format = format;
    fake.files.contents[fileName] = std::make_shared<std::string>(bytes);
    LoadNamedFile(editor, fileName);
  }
};

// The empty lines at the end go with a save and a load.
Lines WithoutTrailingEmpty(Lines lines) {
  while (lines.size() > 1 && lines.back().text.empty())
    lines.pop_back();
  return lines;
}

std::string Drawn(const Lines& lines) {
  std::ostringstream out;
  for (const Line& line : lines) {
    out << "    \"";
    for (const char c : line.text) {
      const auto code = static_cast<unsigned char>(c);
      if (code < 32) {
        out << "<" << static_cast<int>(code) << ">";
      } else {
        out << c;
      }
    }
    // A line cut inside a word is shown with a broken bar.
    out << (line.mark == 1 ? "¶" : line.mark == insideAWord ? "¦" : "") << "\"\n";
  }
  return out.str();
}

std::string Named(const ConsoleKey& key) {
  if (key == CharacterKey(keyBackspace)) return "<Backspace>";
  if (key == CharacterKey(keyEnter)) return "<Enter>";
  if (key.size() == 2) return "<Scan " + std::to_string(static_cast<unsigned char>(key[1])) + ">";
  const auto code = static_cast<unsigned char>(key[0]);
  if (code < 32) return "<Code " + std::to_string(code) + ">";
  return key;
}

// A placement of the cursor, as a writer puts it with the mouse of a later age: not a key.
struct Action {
  ConsoleKey key;
  int line = 0;
  int column = 0;
};

std::string Script(const std::vector<Action>& actions) {
  std::string script;
  for (const Action& action : actions) {
    script += action.key.empty()
                  ? "<at " + std::to_string(action.line) + ":" + std::to_string(action.column) + ">"
                  : Named(action.key);
  }
  return script;
}

void Place(Fixture& fixture, const Action& action) {
  EditorState& state = fixture.state;
  const int line = std::clamp(action.line, 1, static_cast<int>(state.lineCount));
  state.cursorLine = Narrow(line);
  state.cursorColumn = Narrow(std::clamp(action.column, 1, textColumns));
  state.topLine = Narrow(std::max(1, line - 9));
  state.windowRow = Narrow(line - state.topLine + 1);
  state.bottomLine = Narrow(state.topLine + windowRows - 1);
}

// The shortest list of actions found that still fails, dropping one at a time.
std::vector<Action> Shrunk(std::vector<Action> actions,
                           const std::function<bool(const std::vector<Action>&)>& fails) {
  bool smaller = true;
  while (smaller) {
    smaller = false;
    for (std::size_t at = actions.size(); at-- > 0;) {
      std::vector<Action> trial = actions;
      trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(at));
      if (fails(trial)) {
        actions = std::move(trial);
        smaller = true;
      }
    }
  }
  return actions;
}

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool OneIn(int count) { return Pick(1, count) == 1; }

 private:
  std::mt19937 engine_;
};

std::string Word(Random& random, char first = 'a', char last = 'z') {
  std::string word;
  const int length = random.OneIn(4) ? random.Pick(1, 14) : random.Pick(1, 7);
  for (int at = 0; at < length; ++at)
    word.push_back(static_cast<char>(random.Pick(first, last)));
  if (random.OneIn(8)) word.push_back(random.OneIn(2) ? ',' : '.');
  return word;
}

// How a session edits: anywhere, the cursor put at random and Backspace and Del pressed there,
// or as a writer mostly does, correcting what was just typed and moving with the keys alone.
enum class Editing { Anywhere, AsItIsTyped };

// Keys of a writer at work: words, paragraph ends and empty lines between paragraphs,
// corrections with Backspace and Del, moves, and switches between Insert and Overstrike.
void AddWritersKeys(Random& random, std::vector<Action>& actions, int lines,
                    Editing editing = Editing::Anywhere) {
  const auto key = [&](const ConsoleKey& k) { actions.push_back({.key = k}); };
  int choice = random.Pick(0, 19);
  if (editing == Editing::AsItIsTyped && choice >= 10 && choice <= 15) choice = 0;
  switch (choice) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
      for (int words = random.Pick(1, 14); words > 0; --words) {
        for (const char c : Word(random))
          key(CharacterKey(c));
        key(CharacterKey(' '));
        if (random.OneIn(12)) key(CharacterKey(' '));
      }
      break;
    }
    case 7:
      key(CharacterKey(keyEnter));
      if (random.OneIn(2)) key(CharacterKey(keyEnter));
      break;
    case 8:
    case 9:
      for (int count = random.Pick(1, 8); count > 0; --count)
        key(CharacterKey(keyBackspace));
      break;
    case 10:
    case 11:
      for (int count = random.Pick(1, 8); count > 0; --count)
        key(ExtendedKey(scanDelete));
      break;
    case 12:
      key(ExtendedKey(scanInsert));
      break;
    case 13:
    case 14:
      actions.push_back(
          {.key = {}, .line = random.Pick(1, lines + 2), .column = random.Pick(1, textColumns)});
      break;
    case 15:
      actions.push_back({.key = {}, .line = random.Pick(1, lines + 2), .column = 1});
      key(ExtendedKey(scanEnd));
      break;
    default: {
      static const std::uint8_t moves[] = {scanUp,   scanDown,     scanLeft,     scanRight,
                                           scanHome, scanCtrlLeft, scanCtrlRight};
      for (int count = random.Pick(1, 4); count > 0; --count)
        key(ExtendedKey(moves[random.Pick(0, 6)]));
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Typed documents through a save and a load.

// Why a mark can come back otherwise: the bytes of the line and the next do not tell.
enum class Untold {
  // A line that ends a paragraph, in a blank or not, reaches the margin but for less than the
  // next line's first word: it looks as a soft line does.
  HardAtTheMargin,
  // A soft line behind which the next line's first word would fit: that word was shortened or
  // split after the wrap carried it (a deletion, a blank typed into it), and nothing pulls it
  // back up into the line above.
  SoftWithRoomLeft,
  // A soft line in front of an empty line or one indented by two blanks or more, or empty
  // itself: what an empty line or an indent shows is a paragraph end.
  SoftBeforeABreak,
  // A soft line that lost the blank it was broken at (overstruck or deleted), in a file that
  // shows its soft lines by that blank.
  SoftWithoutItsBlank,
  // A soft line where other programs end a block, blank behind it or not: in front of a list
  // item, a heading or a quote, or next to a line without letters or digits (blanks only, or
  // the glyphs of control codes).
  SoftWhereBlocksEnd,
  // A line the wrap cut inside a word that took a blank since, or lost characters, or whose next
  // line lost the rest of the word: it looks as any other line.
  CutWordChanged,
};
constexpr int untoldKinds = 6;

// The first word of `next`, with the blanks in front of it, that would have to fit behind `line`
// within 78 columns.
bool FirstWordFits(const std::string& line, const std::string& next) {
  const std::size_t word = std::min(next.find_first_not_of(' '), next.size());
  const std::size_t end = std::min(next.find(' ', word), next.size());
  const std::size_t blank = line.empty() || line.back() == ' ' || word > 0 ? 0 : 1;
  return line.size() + blank + end + 1 <= static_cast<std::size_t>(textColumns) - 1;
}

// A line as the wrap leaves it when it cuts a word: 78 characters, no blank behind the first.
bool LooksCut(const std::string& line, const std::string& next) {
  return line.size() == static_cast<std::size_t>(textColumns - 1) &&
         line.find(' ', 1) == std::string::npos && !next.empty() && !next.starts_with(' ') &&
         !SetsBlocksApart(line, next);
}

Untold UntoldKind(const Line& line, const std::string& next) {
  if (line.mark == 1) return Untold::HardAtTheMargin;
  if (line.mark == insideAWord) return Untold::CutWordChanged;
  if (line.text.empty() || next.empty() || next.starts_with("  ")) return Untold::SoftBeforeABreak;
  if (FirstWordFits(line.text, next)) return Untold::SoftWithRoomLeft;
  if (SetsBlocksApart(line.text, next)) return Untold::SoftWhereBlocksEnd;
  return Untold::SoftWithoutItsBlank;
}

struct RoundTrip {
  std::string failure;
  int marks = 0;
  int restored = 0;
  // The marks not restored, by kind.
  std::array<int, untoldKinds> untold{};
  // The document before the save and after the load.
  std::string drawn{};
};

// Lines come back byte for byte and the marks of lines 1 to lineCount - 1 as they were (the last
// line ends a paragraph once loaded, whatever it was before), but for a mark the bytes cannot
// tell. Of those, a paragraph end may come back soft only where the next line's first word would
// not have fitted behind it, a line as the wrap leaves it, ending in the blank it was broken at,
// always comes back soft but where other programs end a block, and one the wrap cut inside a
// word, as it left it, always comes back running on inside that word.
RoundTrip SaveAndLoadAgain(Fixture& fixture, const TextFormat& format) {
  RoundTrip trip;
  const Lines before = WithoutTrailingEmpty(fixture.Snapshot());
  fixture.SaveAndLoad(format);
  const Lines after = fixture.Snapshot();
  if (after.size() != before.size()) trip.failure = "the load gave another number of lines";
  for (std::size_t at = 0; at < std::min(before.size(), after.size()); ++at) {
    if (after[at].text != before[at].text) {
      trip.failure = "line " + std::to_string(at + 1) + " came back otherwise";
      break;
    }
    if (at + 1 == before.size()) break;
    ++trip.marks;
    if (after[at].mark == before[at].mark) {
      ++trip.restored;
      continue;
    }
    const std::string& next = before[at + 1].text;
    const Untold kind = UntoldKind(before[at], next);
    ++trip.untold[static_cast<std::size_t>(kind)];
    const bool wrapped = before[at].mark == 0 && before[at].text.ends_with(' ') && !next.empty() &&
                         !next.starts_with(' ') && !FirstWordFits(before[at].text, next) &&
                         kind != Untold::SoftWhereBlocksEnd;
    const bool cut = before[at].mark == insideAWord && LooksCut(before[at].text, next);
    if ((kind == Untold::HardAtTheMargin && FirstWordFits(before[at].text, next)) || wrapped || cut)
      trip.failure = "the mark of line " + std::to_string(at + 1) + " came back otherwise";
  }
  trip.drawn = "before the save:\n" + Drawn(before) + "after the load:\n" + Drawn(after);
  return trip;
}

struct TypedCase {
  std::uint32_t seed = 0;
  bool insert = false;
  bool unixFormat = false;
  Editing editing = Editing::Anywhere;
  std::vector<Action> actions{};
};

TypedCase MakeTyped(std::uint32_t seed) {
  Random random(seed);
  TypedCase typed{.seed = seed,
                  .insert = random.OneIn(2),
                  .unixFormat = random.OneIn(2),
                  .editing = random.OneIn(2) ? Editing::Anywhere : Editing::AsItIsTyped};
  const int count = random.Pick(50, 400);
  while (static_cast<int>(typed.actions.size()) < count)
    AddWritersKeys(random, typed.actions, 10, typed.editing);
  // Now and then a word longer than a line, which the wrap cuts: drawn apart from the rest, so
  // that each seed keeps its other keys.
  Random cut(~seed);
  if (cut.OneIn(3)) {
    std::vector<Action> word;
    for (int letters = cut.Pick(textColumns, 200); letters > 0; --letters)
      word.push_back({.key = CharacterKey(static_cast<char>(cut.Pick('a', 'z')))});
    word.push_back({.key = CharacterKey(' ')});
    const auto at =
        static_cast<std::ptrdiff_t>(cut.Pick(0, static_cast<int>(typed.actions.size())));
    typed.actions.insert(typed.actions.begin() + at, word.begin(), word.end());
  }
  return typed;
}

// Types the case and takes it through a save and a load. Only a mark that only this editor can
// tell from the bytes may be lost; every line comes back as it was.
RoundTrip ReplayTyped(const TypedCase& typed, const std::vector<Action>& actions) {
  Fixture fixture;
  fixture.state.insertMode = typed.insert ? 1 : 0;
  for (const Action& action : actions) {
    if (action.key.empty()) {
      Place(fixture, action);
    } else {
      fixture.Press(action.key);
    }
  }
  return SaveAndLoadAgain(fixture, typed.unixFormat ? unixTextFormat : TextFormat{});
}

// ---------------------------------------------------------------------------------------------
// Files wrapped by hand.

// A file as other programs write it: blocks of lines, each block's words made of a letter of its
// own, so that a line holding two blocks' words shows by its letters.
struct HandFile {
  std::vector<std::string> lines;
  // The block of each line; -1 for an empty line.
  std::vector<int> blocks;
};

class HandFileMaker {
 public:
  // Programs that leave a blank behind a line now and then, or behind every line, are common
  // enough that the guess may not take such a blank for this editor's wrap.
  enum class StrayBlanks { None, Some, Everywhere };

  // The blanks are drawn apart from the rest, so that each seed keeps its file's shape and keys.
  HandFileMaker(Random& random, bool longLines, std::uint32_t seed)
      : random_(random),
        longLines_(longLines),
        blanks_(~seed),
        strayBlanks_(blanks_.OneIn(2)   ? StrayBlanks::None
                     : blanks_.OneIn(3) ? StrayBlanks::Everywhere
                                        : StrayBlanks::Some) {}

  HandFile Make() {
    for (int count = random_.Pick(2, 8); count > 0 && block_ < 20; --count) {
      const int kind = random_.Pick(0, 6);
      // Blocks are set apart by an empty line; a list or a signature may follow its text at once,
      // as a heading's text follows it.
      if (!file_.lines.empty() && ((kind != 2 && kind != 6) || random_.OneIn(2))) Add("", -1);
      switch (kind) {
        case 0:
        case 1:
          Paragraph();
          break;
        case 2:
          List();
          break;
        case 3:
          Heading();
          break;
        case 4:
          Closing();
          break;
        case 5:
          Shopping();
          break;
        default:
          Signature();
          break;
      }
    }
    return file_;
  }

 private:
  // No letter of a list's mark: "a)", "(iv)".
  char Tag() const { return "bcdefghjklmnopqrstuwxyz"[block_ % 23]; }
  std::string BlockWord() { return Word(random_, Tag(), Tag()); }

  void Add(std::string line, int block) {
    if (!line.empty() && !line.ends_with(' ') &&
        (strayBlanks_ == StrayBlanks::Everywhere ||
         (strayBlanks_ == StrayBlanks::Some && blanks_.OneIn(5))))
      line.push_back(' ');
    file_.lines.push_back(std::move(line));
    file_.blocks.push_back(block);
  }

  // Words after `lead`, wrapped at `width` without a trailing blank, continuation lines starting
  // with `hang`; as one line when the file keeps long lines.
  void Wrapped(const std::string& lead, const std::string& hang, int words, int width) {
    std::string line = lead;
    for (int count = 0; count < words; ++count) {
      const std::string word = BlockWord();
      const bool first = line.size() == lead.size();
      if (!first && !longLines_ && static_cast<int>(line.size() + 1 + word.size()) > width) {
        Add(line, block_);
        line = hang + word;
        continue;
      }
      line += (first ? "" : " ") + word;
    }
    Add(line, block_);
    ++block_;
  }

  int Width() { return random_.Pick(60, textColumns); }

  void Paragraph() {
    const std::string indent = random_.OneIn(4) ? "    " : "";
    Wrapped(indent, "", random_.Pick(3, 60), Width());
  }

  void List() {
    static const char* const marks[] = {"-", "*", "+", "1.", "2)", "a)", "(iv)", "\x07"};
    const std::string mark = marks[random_.Pick(0, 7)];
    const int width = Width();
    const std::string hang = random_.OneIn(2) ? std::string(mark.size() + 1, ' ') : std::string{};
    for (int items = random_.Pick(2, 6); items > 0; --items)
      Wrapped(mark + " ", hang, random_.Pick(1, 25), width);
  }

  void Heading() {
    if (random_.OneIn(2)) {
      const std::string marks(static_cast<std::size_t>(random_.Pick(1, 3)), '#');
      Wrapped(marks + " ", "", random_.Pick(1, 4), textColumns);
    } else {
      // Of one line, however the file keeps long lines.
      const std::size_t start = file_.lines.size();
      Wrapped("", "", random_.Pick(1, 4), textColumns);
      Add(std::string(file_.lines[start].size(), random_.OneIn(2) ? '=' : '-'), block_++);
    }
    if (random_.OneIn(2)) Paragraph();
  }

  // A letter's last lines: "See you in June.", "With love,", "Eleanor".
  void Closing() {
    Wrapped("", "", random_.Pick(1, 3), textColumns);
    if (random_.OneIn(2)) Add("", -1);
    Wrapped("", "", random_.Pick(1, 2), textColumns);
    Wrapped("", "", random_.Pick(1, 2), textColumns);
  }

  void Shopping() {
    Wrapped("", "", 1, textColumns);
    for (int items = random_.Pick(2, 7); items > 0; --items)
      Wrapped("", "", random_.OneIn(4) ? 2 : 1, textColumns);
  }

  void Signature() {
    Add("-- ", block_++);
    Wrapped("", "", 2, textColumns);
    Wrapped("", "", 1, textColumns);
  }

  Random& random_;
  bool longLines_;
  Random blanks_;
  StrayBlanks strayBlanks_;
  HandFile file_;
  int block_ = 0;
};

struct HandCase {
  std::uint32_t seed = 0;
  bool unixFormat = false;
  HandFile file{};
  std::vector<Action> actions{};
};

HandCase MakeHand(std::uint32_t seed) {
  Random random(seed);
  HandCase hand{.seed = seed, .unixFormat = random.OneIn(2)};
  hand.file = HandFileMaker(random, hand.unixFormat && random.OneIn(2), seed).Make();
  // Now and then the deletions start behind a line's last character, where a writer corrects:
  // drawn apart, so that each seed keeps its other keys.
  Random ends(~seed);
  for (int count = random.Pick(10, 40); count > 0; --count) {
    hand.actions.push_back({.key = {},
                            .line = random.Pick(1, static_cast<int>(hand.file.lines.size())),
                            .column = random.Pick(1, textColumns)});
    if (ends.OneIn(3)) hand.actions.push_back({.key = ExtendedKey(scanEnd)});
    const ConsoleKey key = random.OneIn(2) ? CharacterKey(keyBackspace) : ExtendedKey(scanDelete);
    for (int keys = random.Pick(1, 12); keys > 0; --keys)
      hand.actions.push_back({.key = key});
  }
  return hand;
}

// The blocks whose letters a line holds.
std::vector<char> LettersOf(const std::string& line) {
  std::vector<char> letters;
  for (const char c : line) {
    if (c >= 'b' && c <= 'z' && c != 'i' && c != 'v' &&
        std::find(letters.begin(), letters.end(), c) == letters.end())
      letters.push_back(c);
  }
  return letters;
}

std::string ReplayHand(const HandCase& hand, const std::vector<Action>& actions) {
  std::string bytes;
  const std::string lineEnd = hand.unixFormat ? "\n" : "\r\n";
  for (const std::string& line : hand.file.lines)
    bytes += line + lineEnd;
  Fixture fixture;
  fixture.LoadBytes(bytes, hand.unixFormat ? unixTextFormat : TextFormat{});
  // Each block's last line, as the load broke the file's lines, ends a paragraph, and goes on
  // ending it whatever the deletions: a line that runs on into another block is a merge that the
  // next deletion with room behind it makes. In the file as loaded, a line without letters is a
  // rule or a signature's mark, a block of its own; deletions leave such lines in any block.
  const auto runsOn = [](const Lines& lines, bool asLoaded) -> std::string {
    for (std::size_t at = 0; at + 1 < lines.size(); ++at) {
      const std::vector<char> here = LettersOf(lines[at].text);
      const std::vector<char> next = LettersOf(lines[at + 1].text);
      const bool apart = asLoaded ? here != next || (here.empty() && !lines[at].text.empty()) ||
                                        (next.empty() && !lines[at + 1].text.empty())
                                  : !here.empty() && !next.empty() && here != next;
      if (apart && !lines[at].text.empty() && !lines[at + 1].text.empty() && lines[at].mark != 1)
        return "line " + std::to_string(at + 1) + " runs on into another block";
    }
    return {};
  };
  if (const std::string failure = runsOn(fixture.Snapshot(), true); !failure.empty())
    return failure + ":\n" + Drawn(fixture.Snapshot());
  for (const Action& action : actions) {
    if (action.key.empty()) {
      Place(fixture, action);
      continue;
    }
    const EditorState& state = fixture.state;
    // Del at a paragraph's end, on its last character or behind it, is the key that joins
    // paragraphs; only the other deletions are tried here.
    if (action.key == ExtendedKey(scanDelete) && fixture.marks[state.cursorLine] == 1 &&
        Length(ReadRecord(fixture.workFile, state.cursorLine)) <= state.cursorColumn)
      continue;
    const Lines before = fixture.Snapshot();
    fixture.Press(action.key);
    for (const Line& line : fixture.Snapshot()) {
      if (LettersOf(line.text).size() > 1)
        return "a deletion put two blocks on one line\nbefore:\n" + Drawn(before) + "after:\n" +
               Drawn(fixture.Snapshot());
    }
    if (const std::string failure = runsOn(fixture.Snapshot(), false); !failure.empty())
      return "after a deletion " + failure + "\nbefore:\n" + Drawn(before) + "after:\n" +
             Drawn(fixture.Snapshot());
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Keys that are no characters, and control codes, mixed into the typing.

bool IsListedKey(const ConsoleKey& key) {
  return RowFor(key).key == key;
}

// A character count of the text, blanks left out: what typing changes by one character.
std::vector<int> Counts(const Lines& lines) {
  std::vector<int> counts(256, 0);
  for (const Line& line : lines) {
    for (const char c : line.text) {
      if (c != ' ') ++counts[static_cast<unsigned char>(c)];
    }
  }
  return counts;
}

bool AtAWordsStart(Fixture& fixture) {
  const EditorState& state = fixture.state;
  const std::string line = ReadRecord(fixture.workFile, state.cursorLine);
  const auto at = static_cast<std::size_t>(state.cursorColumn - 1);
  if (at < line.size() && IsWordCharacter(line[at]) && (at == 0 || !IsWordCharacter(line[at - 1])))
    return true;
  // Or at either end of the document.
  if (state.cursorLine == 1 && state.cursorColumn == 1) return true;
  return state.cursorLine == state.lineCount &&
         state.cursorColumn == std::min(Length(line) + 1, textColumns);
}

struct KeysCase {
  std::uint32_t seed = 0;
  bool insert = false;
  bool unixFormat = false;
  std::vector<Action> actions{};
};

KeysCase MakeKeys(std::uint32_t seed) {
  Random random(seed);
  KeysCase keys{.seed = seed, .insert = random.OneIn(2), .unixFormat = random.OneIn(2)};
  const int count = random.Pick(20, 100);
  while (static_cast<int>(keys.actions.size()) < count) {
    switch (random.Pick(0, 3)) {
      case 0: {
        // A two-character key of any scan code, Alt with a letter among them.
        ConsoleKey key = ExtendedKey(static_cast<std::uint8_t>(random.Pick(0, 255)));
        if (random.OneIn(2))
          key = ExtendedKey(*AltScanCode(static_cast<char>(random.Pick('a', 'z'))));
        if (!RowFor(key).command) keys.actions.push_back({.key = key});
        break;
      }
      case 1: {
        // A control code, the line-ending ones too, and the characters above them.
        int code = random.Pick(0, 31);
        if (random.OneIn(4)) code = random.Pick(127, 255);
        keys.actions.push_back({.key = CharacterKey(static_cast<char>(code))});
        break;
      }
      default:
        AddWritersKeys(random, keys.actions, 10);
        break;
    }
  }
  return keys;
}

std::string ReplayKeys(const KeysCase& keys, const std::vector<Action>& actions) {
  Fixture fixture;
  fixture.state.insertMode = keys.insert ? 1 : 0;
  for (const Action& action : actions) {
    if (action.key.empty()) {
      Place(fixture, action);
      continue;
    }
    const ConsoleKey& key = action.key;
    const Lines before = fixture.Snapshot();
    const EditorState stateBefore = fixture.state;
    const std::string lineBefore = ReadRecord(fixture.workFile, stateBefore.cursorLine);
    const bool done = fixture.Press(key);
    const Lines after = fixture.Snapshot();
    std::string failure;
    const bool typing = key.size() == 1 && !IsListedKey(key);
    const bool lost = typing && std::string_view("\0\n\f\x1a", 4).find(key[0]) != std::string::npos;
    if (key.size() == 2 && !IsListedKey(key)) {
      if (!done || after != before || fixture.state != stateBefore)
        failure = "a key that is no command changed something";
    } else if (lost) {
      if (done || after != before || fixture.state != stateBefore)
        failure = "a code a load would not give back was not refused";
    } else if (key == ExtendedKey(scanCtrlLeft) || key == ExtendedKey(scanCtrlRight)) {
      if (after != before) failure = "a word move changed the text";
      if (!AtAWordsStart(fixture)) failure = "a word move stopped inside or off a word";
    } else if (typing && done) {
      std::vector<int> want = Counts(before);
      const auto at = static_cast<std::size_t>(stateBefore.cursorColumn - 1);
      if (stateBefore.insertMode == 0 && at < lineBefore.size() && lineBefore[at] != ' ')
        --want[static_cast<unsigned char>(lineBefore[at])];
      const std::vector<int> unchanged = Counts(before);
      if (key[0] != ' ') ++want[static_cast<unsigned char>(key[0])];
      const std::vector<int> got = Counts(after);
      // A line without a blank to break at may take nothing in.
      if (got != want && got != unchanged) failure = "typing changed other characters";
    }
    if (!failure.empty()) {
      return failure + " at the key " + Named(key) + " in line " +
             std::to_string(stateBefore.cursorLine) + " column " +
             std::to_string(stateBefore.cursorColumn) + "\nbefore:\n" + Drawn(before) + "after:\n" +
             Drawn(after);
    }
  }
  // What was typed, control codes and all, comes back from the file.
  const RoundTrip trip = SaveAndLoadAgain(fixture, keys.unixFormat ? unixTextFormat : TextFormat{});
  return trip.failure.empty() ? std::string{} : trip.failure + "\n" + trip.drawn;
}

// ---------------------------------------------------------------------------------------------

constexpr std::uint32_t firstSeed = 20270105;
#ifdef QUILLNOTE_SANITIZED
constexpr int casesPerShard = 250;
#else
constexpr int casesPerShard = 600;
#endif
constexpr int shards = 8;

std::uint32_t SeedOf(int shard, int index) {
  return firstSeed + static_cast<std::uint32_t>(shard * casesPerShard + index);
}

class RoundTripProperties : public testing::TestWithParam<int> {};

TEST_P(RoundTripProperties, TypedDocumentsComeBackWithTheirParagraphEnds) {
  // For each way of editing.
  std::array<RoundTrip, 2> totals;
  for (int index = 0; index < casesPerShard; ++index) {
    const TypedCase typed = MakeTyped(SeedOf(GetParam(), index));
    const RoundTrip trip = ReplayTyped(typed, typed.actions);
    RoundTrip& total = totals[static_cast<std::size_t>(typed.editing)];
    total.marks += trip.marks;
    total.restored += trip.restored;
    for (std::size_t kind = 0; kind < total.untold.size(); ++kind)
      total.untold[kind] += trip.untold[kind];
    if (trip.failure.empty()) continue;
    const std::vector<Action> shortest = Shrunk(typed.actions, [&](const auto& actions) {
      return !ReplayTyped(typed, actions).failure.empty();
    });
    const RoundTrip again = ReplayTyped(typed, shortest);
    FAIL() << "seed " << typed.seed << ", in " << (typed.insert ? "Insert" : "Overstrike")
           << (typed.unixFormat ? " and --unix" : "") << ", keys " << Script(shortest) << "\n"
           << again.failure << "\n"
           << again.drawn;
  }
  for (const Editing editing : {Editing::Anywhere, Editing::AsItIsTyped}) {
    const RoundTrip& total = totals[static_cast<std::size_t>(editing)];
    const auto& untold = total.untold;
    std::cout << "shard " << GetParam() << ", edited "
              << (editing == Editing::Anywhere ? "anywhere" : "as typed") << ": " << total.restored
              << " of " << total.marks << " marks restored; not told: " << untold[0]
              << " paragraph ends at the margin, " << untold[1] << " soft lines with room left, "
              << untold[2] << " soft lines before an empty or indented line, " << untold[3]
              << " soft lines without their blank, " << untold[4]
              << " soft lines where other programs end a block, " << untold[5]
              << " cut words changed since\n";
  }
}

TEST_P(RoundTripProperties, HandWrappedFilesKeepTheirBlocksApart) {
  for (int index = 0; index < casesPerShard; ++index) {
    const HandCase hand = MakeHand(SeedOf(GetParam(), index));
    if (ReplayHand(hand, hand.actions).empty()) continue;
    const std::vector<Action> shortest = Shrunk(
        hand.actions, [&](const auto& actions) { return !ReplayHand(hand, actions).empty(); });
    std::ostringstream file;
    for (const std::string& line : hand.file.lines)
      file << "    \"" << line << "\"\n";
    FAIL() << "seed " << hand.seed << (hand.unixFormat ? ", --unix" : "") << ", the file:\n"
           << file.str() << "keys " << Script(shortest) << "\n"
           << ReplayHand(hand, shortest);
  }
}

TEST_P(RoundTripProperties, OnlyTheKeysThatTypeChangeTheText) {
  for (int index = 0; index < casesPerShard; ++index) {
    const KeysCase keys = MakeKeys(SeedOf(GetParam(), index));
    if (ReplayKeys(keys, keys.actions).empty()) continue;
    const std::vector<Action> shortest = Shrunk(
        keys.actions, [&](const auto& actions) { return !ReplayKeys(keys, actions).empty(); });
    FAIL() << "seed " << keys.seed << ", in " << (keys.insert ? "Insert" : "Overstrike")
           << (keys.unixFormat ? " and --unix" : "") << ", keys " << Script(shortest) << "\n"
           << ReplayKeys(keys, shortest);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RoundTripProperties, testing::Range(0, shards));

}  // namespace
