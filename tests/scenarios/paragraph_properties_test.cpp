// Random editing sessions over typed and loaded paragraphs: whatever the keys, wrap and reflow keep
// each paragraph's words, its end and the blanks between its words as the keys left them.
//
// Each key is checked against a model of what the key itself does to the cursor's line, without
// any wrap or reflow: the text typed or deleted, the split of Enter, the end that Delete behind
// a paragraph's last line takes away and the empty line that the next Delete there takes out, and
// a paragraph's last line that a deletion leaves without a word going, the line above ending the
// paragraph in its place. A
// typed key replaces, in Overstrike, only the character the cursor stood on: typing that went on
// behind the text into the next line goes on in front of what that line held, and after End on a
// full line it goes behind the line's last blank. The editor's document after the key must then
// have
//   - the same paragraphs with the same words (a paragraph's text is its lines joined, with one
//     blank between two lines where neither has one there, none inside a broken word);
//   - no wider gap between two words, and no more leading blanks, than the model;
//   - no more lines that are empty or blanks only than the model;
//   - after a deletion, every paragraph but the one the key was in as the model has it, and no
//     more empty or blank lines in that one either;
//   - every line within 79 columns and the cursor on a line of the document.
// A blank typed into column 79 goes down with the cursor and so may widen one gap by one blank and
// stand alone on a line. A key the editor refuses must leave everything as it was.
//
// A failing session is shrunk to the fewest keys and lines that still fail, and printed with its
// seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "documents/load_file.hpp"
#include "support/document.hpp"

namespace {

struct Line {
  std::string text;
  int mark = 0;
  bool operator==(const Line&) const = default;
};
using Lines = std::vector<Line>;

// One step of a session: a key, or the cursor put somewhere directly.
struct Action {
  ConsoleKey key;  // empty for a placement
  int line = 0;
  int column = 0;
};

struct Session {
  std::uint32_t seed = 0;
  Lines lines;
  bool insert = false;
  std::vector<Action> actions;
};

struct Outcome {
  std::string failure;  // empty when every key kept the properties
  int keys = 0;
  int refused = 0;
};

bool IsBlank(char c) {
  return c == ' ';
}

bool BlanksOnly(const std::string& text) {
  return std::all_of(text.begin(), text.end(), IsBlank);
}

// A full line that ends in the blank it was broken at: typing after End goes behind it.
bool EndsInTheLastColumnsBlank(const std::string& text) {
  return text.size() == static_cast<std::size_t>(textColumns) && text.back() == ' ';
}

// Trailing empty lines are dropped below the cursor by the editor as it pleases.
Lines WithoutTrailingEmpty(Lines lines) {
  while (!lines.empty() && lines.back().text.empty())
    lines.pop_back();
  return lines;
}

// The text of each paragraph.
std::vector<std::string> Paragraphs(const Lines& lines) {
  std::vector<std::string> paragraphs;
  std::string text;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string& line = lines[at].text;
    const bool insideAWordAbove = at > 0 && lines[at - 1].mark == insideAWord;
    if (!text.empty() && !line.empty() && !IsBlank(text.back()) && !IsBlank(line.front()) &&
        !insideAWordAbove)
      text.push_back(' ');
    text += line;
    if (lines[at].mark == 1 || at + 1 == lines.size()) {
      paragraphs.push_back(text);
      text.clear();
    }
  }
  return paragraphs;
}

struct Shape {
  std::vector<std::string> words;
  // Blanks in front of the first word, then between each two words.
  std::vector<int> gaps;
};

Shape ShapeOf(const std::string& text) {
  Shape shape;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t word = text.find_first_not_of(' ', at);
    if (word == std::string::npos) break;
    shape.gaps.push_back(static_cast<int>(word - at));
    const std::size_t end = std::min(text.find(' ', word), text.size());
    shape.words.push_back(text.substr(word, end - word));
    at = end;
  }
  return shape;
}

std::string Drawn(const Lines& lines) {
  std::ostringstream out;
  for (const Line& line : lines)
    out << "    \"" << line.text << (line.mark == 1 ? "¶" : "") << "\"\n";
  return out.str();
}

std::string Named(const ConsoleKey& key) {
  if (key == CharacterKey(keyBackspace)) return "<Backspace>";
  if (key == CharacterKey(keyEnter)) return "<Enter>";
  if (key == ExtendedKey(scanDelete)) return "<Del>";
  if (key == ExtendedKey(scanInsert)) return "<Ins>";
  if (key == ExtendedKey(scanUp)) return "<Up>";
  if (key == ExtendedKey(scanDown)) return "<Down>";
  if (key == ExtendedKey(scanLeft)) return "<Left>";
  if (key == ExtendedKey(scanRight)) return "<Right>";
  if (key == ExtendedKey(scanEnd)) return "<End>";
  if (key == ExtendedKey(scanHome)) return "<Home>";
  return key;
}

std::string Script(const std::vector<Action>& actions) {
  std::string script;
  for (const Action& action : actions) {
    script += action.key.empty() ? "<at line " + std::to_string(action.line) + " column " +
                                       std::to_string(action.column) + ">"
                                 : Named(action.key);
  }
  return script;
}

// The lines of each paragraph.
std::vector<Lines> ParagraphLines(const Lines& lines) {
  std::vector<Lines> paragraphs(1);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    paragraphs.back().push_back(lines[at]);
    if (lines[at].mark == 1 && at + 1 < lines.size()) paragraphs.emplace_back();
  }
  return paragraphs;
}

// Where the model types a key, as the keys before it left the cursor.
struct TypingAt {
  TypingPlace place = TypingPlace::AtTheCursor;
  int line = 0;
  int column = 0;
};

// What the key alone does to the document, before any wrap or reflow.
Lines KeyAlone(Lines lines, const EditorState& state, const ConsoleKey& key, TypingPlace place) {
  const auto at = static_cast<std::size_t>(state.cursorLine - 1);
  const int column = state.cursorColumn;
  std::string& text = lines[at].text;
  const int length = static_cast<int>(text.size());
  const auto removed = [&](std::size_t position) {
    const bool hadAWord = !BlanksOnly(text);
    text.erase(position, 1);
    // A paragraph's last line left without a word goes, and the line above ends the paragraph.
    const bool last = lines[at].mark == 1 || at + 1 == lines.size();
    if (hadAWord && BlanksOnly(text) && last && at > 0 && lines[at - 1].mark != 1) {
      lines[at - 1].mark = lines[at].mark;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    }
  };
  if (key == CharacterKey(keyBackspace)) {
    if (column > 1 && column - 1 <= length) removed(static_cast<std::size_t>(column - 2));
  } else if (key == ExtendedKey(scanDelete)) {
    if (column <= length) {
      removed(static_cast<std::size_t>(column - 1));
    } else if (state.cursorLine != state.lineCount && lines[at].mark == 1) {
      // Delete behind the text of a paragraph's last line joins it to the next paragraph.
      lines[at].mark = 0;
    } else if (state.cursorLine != state.lineCount && lines[at + 1].text.empty()) {
      // Behind a line that runs on, it takes out one empty line.
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
  } else if (key == CharacterKey(keyEnter)) {
    const std::string tail =
        column <= length ? text.substr(static_cast<std::size_t>(column - 1)) : "";
    if (column <= length) text.resize(static_cast<std::size_t>(column - 1));
    const int mark = lines[at].mark;
    lines[at].mark = 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at + 1), Line{tail, mark});
  } else if (key.size() == 1) {
    const int typedAt = place == TypingPlace::BehindTheLine ? textColumns + 1 : column;
    if (length < typedAt) text.append(static_cast<std::size_t>(typedAt - length), ' ');
    if (state.insertMode == 1 || place == TypingPlace::BehindCarriedText) {
      text.insert(static_cast<std::size_t>(typedAt - 1), key);
    } else {
      text[static_cast<std::size_t>(typedAt - 1)] = key[0];
    }
  }
  return lines;
}

Lines Snapshot(Document& doc) {
  Lines lines;
  const std::vector<std::string> texts = doc.Lines();
  for (std::size_t at = 0; at < texts.size(); ++at)
    lines.push_back({texts[at], doc.marks[static_cast<int>(at) + 1]});
  return lines;
}

// What is wrong with the editor's document `after` a key, against the key alone.
std::string Compare(const Lines& model, const Lines& after, const EditorState& state,
                    int keyLineNumber, bool typedKey, bool typedBlankAtTheMargin, bool deletion) {
  for (const Line& line : after) {
    if (line.text.size() > static_cast<std::size_t>(textColumns)) return "a line is too long";
  }
  if (state.cursorLine < 1 || state.cursorLine > state.lineCount || state.cursorColumn < 1 ||
      state.cursorColumn > textColumns)
    return "the cursor left the document";

  if (after == model) return {};
  const Lines want = WithoutTrailingEmpty(model);
  const Lines got = WithoutTrailingEmpty(after);
  const std::vector<std::string> wantParagraphs = Paragraphs(want);
  const std::vector<std::string> gotParagraphs = Paragraphs(got);
  if (wantParagraphs.size() != gotParagraphs.size()) return "the paragraph ends changed";
  int widened = 0;
  for (std::size_t at = 0; at < wantParagraphs.size(); ++at) {
    if (gotParagraphs[at] == wantParagraphs[at]) continue;
    const Shape wanted = ShapeOf(wantParagraphs[at]);
    const Shape shape = ShapeOf(gotParagraphs[at]);
    if (shape.words != wanted.words)
      return "the words of paragraph " + std::to_string(at + 1) + " changed";
    for (std::size_t gap = 0; gap < shape.gaps.size(); ++gap) {
      if (shape.gaps[gap] > wanted.gaps[gap]) widened += shape.gaps[gap] - wanted.gaps[gap];
    }
  }
  const int allowance = typedBlankAtTheMargin ? 1 : 0;
  if (widened > allowance) return "blanks were added between words";

  // The wrap breaks at the last blank, so blanks in front of a line's only word stay behind when
  // the word goes down: a paragraph's leading blanks, or those a word typed far to the right of
  // an empty line was put behind.
  const std::string& keyLine = model[static_cast<std::size_t>(keyLineNumber - 1)].text;
  const std::size_t word = keyLine.find_first_not_of(' ');
  const bool keyLineIndentsOneWord =
      typedKey && word != std::string::npos &&
      keyLine.find_first_not_of(' ', keyLine.find(' ', word)) == std::string::npos;
  const auto blankLines = [&](const Lines& lines, bool made) {
    int count = 0;
    bool leading = true;
    for (std::size_t at = 0; at < lines.size(); ++at) {
      const bool blank = BlanksOnly(lines[at].text);
      const bool excused =
          made && (leading || (keyLineIndentsOneWord && static_cast<int>(at) + 1 == keyLineNumber));
      if (blank && !excused) ++count;
      leading = lines[at].mark == 1 || (leading && blank);
    }
    return count;
  };
  if (blankLines(got, true) > blankLines(want, false) + allowance)
    return "an empty or blank line was made";

  if (deletion) {
    // The reflow stays in the paragraph the key was in, and leaves no line without a word there.
    std::size_t keyParagraph = 0;
    for (int line = 1; line < keyLineNumber && line <= static_cast<int>(want.size()); ++line)
      keyParagraph += want[static_cast<std::size_t>(line - 1)].mark == 1 ? 1 : 0;
    const std::vector<Lines> wantLines = ParagraphLines(want);
    const std::vector<Lines> gotLines = ParagraphLines(got);
    for (std::size_t at = 0; at < wantLines.size(); ++at) {
      if (at == keyParagraph) {
        const auto wordless = [](const Lines& lines) {
          return std::count_if(lines.begin(), lines.end(),
                               [](const Line& line) { return BlanksOnly(line.text); });
        };
        if (wordless(gotLines[at]) > wordless(wantLines[at]))
          return "a line without a word was left in the paragraph";
      } else if (gotLines[at] != wantLines[at]) {
        return "paragraph " + std::to_string(at + 1) + " changed outside the key's paragraph";
      }
    }
  }
  return {};
}

// Runs the session; stops at the first key that breaks a property.
Outcome Replay(const Session& session) {
  Outcome outcome;
  Document doc;
  std::vector<std::string> texts;
  std::vector<int> marks;
  for (const Line& line : session.lines) {
    texts.push_back(line.text);
    marks.push_back(line.mark);
  }
  doc.Load(texts, marks);
  doc.Place(1, 1);
  doc.state.insertMode = session.insert ? 1 : 0;

  // The document as the last key left it; a placement changes no line.
  Lines before = Snapshot(doc);
  TypingAt typingAt;
  for (const Action& action : session.actions) {
    if (action.key.empty()) {
      const int line = std::clamp(action.line, 1, static_cast<int>(doc.state.lineCount));
      doc.Place(line, std::clamp(action.column, 1, textColumns), std::max(1, line - 9));
      doc.state.typingPlace = TypingPlace::AtTheCursor;
      typingAt = {};
      continue;
    }
    ++outcome.keys;
    const EditorState stateBefore = doc.state;
    const std::string bytesBefore = doc.Bytes();
    const std::vector<int> marksBefore = doc.Marks(doc.state.lineCount + 3);
    const Line& keyLine = before[static_cast<std::size_t>(stateBefore.cursorLine - 1)];
    const bool typed = action.key.size() == 1 && action.key != CharacterKey(keyBackspace) &&
                       action.key != CharacterKey(keyEnter);
    const TypingPlace place = typed && typingAt.line == stateBefore.cursorLine &&
                                      typingAt.column == stateBefore.cursorColumn
                                  ? typingAt.place
                                  : TypingPlace::AtTheCursor;
    const Lines model = KeyAlone(before, stateBefore, action.key, place);
    // Whether the model took the key's line out: a deletion of one of its characters left fewer
    // lines.
    const int keyLineLength = static_cast<int>(keyLine.text.size());
    const bool keyLineTakenOut =
        model.size() < before.size() &&
        ((action.key == CharacterKey(keyBackspace) && stateBefore.cursorColumn > 1 &&
          stateBefore.cursorColumn - 1 <= keyLineLength) ||
         (action.key == ExtendedKey(scanDelete) && stateBefore.cursorColumn <= keyLineLength));
    const bool typedBlankAtTheMargin =
        action.key == " " &&
        (stateBefore.cursorColumn == textColumns || place == TypingPlace::BehindTheLine);

    if (!doc.Press(action.key)) {
      ++outcome.refused;
      if (doc.state != stateBefore || doc.Bytes() != bytesBefore ||
          doc.Marks(stateBefore.lineCount + 3) != marksBefore)
        outcome.failure = "a refused key changed the document";
    } else {
      Lines after = Snapshot(doc);
      const bool deletion =
          action.key == CharacterKey(keyBackspace) || action.key == ExtendedKey(scanDelete);
      outcome.failure =
          Compare(model, after, doc.state, stateBefore.cursorLine - (keyLineTakenOut ? 1 : 0),
                  typed && action.key[0] >= ' ', typedBlankAtTheMargin, deletion);
      if (outcome.failure.empty()) {
        // Where the next key types. Typing behind the text that the wrap carries on into the next
        // line goes on in front of what that line held, as long as only typed keys follow.
        typingAt = {};
        const bool behindTheText = place != TypingPlace::AtTheCursor ||
                                   static_cast<int>(keyLine.text.size()) < stateBefore.cursorColumn;
        const bool cameDown = doc.state.cursorLine == stateBefore.cursorLine + 1;
        const std::string& held =
            keyLine.mark == 1 || stateBefore.cursorLine == stateBefore.lineCount
                ? std::string{}
                : before[static_cast<std::size_t>(stateBefore.cursorLine)].text;
        if (typed && ((cameDown && behindTheText && !held.empty()) ||
                      (!cameDown && place == TypingPlace::BehindCarriedText))) {
          typingAt = {TypingPlace::BehindCarriedText, doc.state.cursorLine, doc.state.cursorColumn};
        } else if (action.key == ExtendedKey(scanEnd) && EndsInTheLastColumnsBlank(keyLine.text)) {
          typingAt = {TypingPlace::BehindTheLine, doc.state.cursorLine, doc.state.cursorColumn};
        } else if (keyLineTakenOut &&
                   EndsInTheLastColumnsBlank(
                       model[static_cast<std::size_t>(stateBefore.cursorLine - 2)].text)) {
          // The key's line went and the cursor behind the text of the line above, as after End.
          typingAt = {TypingPlace::BehindTheLine, doc.state.cursorLine, doc.state.cursorColumn};
        }
        before = std::move(after);
      }
    }
    if (!outcome.failure.empty()) {
      std::ostringstream report;
      report << outcome.failure << " at the key " << Named(action.key) << " in line "
             << stateBefore.cursorLine << " column " << stateBefore.cursorColumn << " ("
             << (stateBefore.insertMode == 1 ? "Insert" : "Overstrike") << ")\nbefore:\n"
             << Drawn(before) << "the key alone:\n"
             << Drawn(model) << "after:\n"
             << Drawn(Snapshot(doc));
      outcome.failure = report.str();
      return outcome;
    }
  }
  return outcome;
}

// The shortest session found that still fails, dropping one key or one line at a time.
Session Shrunk(Session session) {
  bool smaller = true;
  while (smaller) {
    smaller = false;
    for (std::size_t at = session.actions.size(); at-- > 0;) {
      Session trial = session;
      trial.actions.erase(trial.actions.begin() + static_cast<std::ptrdiff_t>(at));
      if (!Replay(trial).failure.empty()) {
        session = trial;
        smaller = true;
      }
    }
    for (std::size_t at = session.lines.size(); at-- > 0 && session.lines.size() > 1;) {
      Session trial = session;
      trial.lines.erase(trial.lines.begin() + static_cast<std::ptrdiff_t>(at));
      for (Action& action : trial.actions) {
        if (action.key.empty() && action.line > static_cast<int>(at) + 1) --action.line;
      }
      if (!Replay(trial).failure.empty()) {
        session = trial;
        smaller = true;
      }
    }
  }
  return session;
}

enum class Origin { Typed, Loaded };

class SessionMaker {
 public:
  explicit SessionMaker(std::uint32_t seed) : random_(seed) {}

  Session Make(std::uint32_t seed, Origin origin) {
    Session session{.seed = seed, .lines = {}, .actions = {}};
    const int paragraphs = Pick(1, 3);
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph) {
      if (origin == Origin::Typed) {
        Typed(session.lines);
        // A letter's paragraphs often have an empty line between them.
        if (Pick(0, 1) == 1) session.lines.push_back({"", 1});
      } else {
        Loaded(session.lines);
        session.lines.push_back({"", 0});
      }
    }
    if (origin == Origin::Loaded) MarkAsLoaded(session.lines);
    session.insert = Pick(0, 1) == 1;
    const int actions = Pick(10, 50);
    while (static_cast<int>(session.actions.size()) < actions)
      AddActions(session);
    return session;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string Word() {
    std::string word;
    const int length = Pick(0, 3) == 0 ? Pick(1, 15) : Pick(1, 7);
    for (int at = 0; at < length; ++at)
      word.push_back(static_cast<char>('a' + Pick(0, 25)));
    if (Pick(0, 9) == 0) word.push_back(Pick(0, 1) == 0 ? ',' : '.');
    return word;
  }

  // A run of deletions: a few letters, now and then enough to bring a long word's rest back up.
  int Deletions() { return Pick(0, 4) == 0 ? Pick(9, 40) : Pick(1, 8); }

  // About as many words as fill `lines` lines of `width` columns.
  std::vector<std::string> Words(int lines, int width) {
    std::vector<std::string> words;
    int length = 0;
    while (length < lines * width - width / 2) {
      words.push_back(Word());
      length += static_cast<int>(words.back().size()) + 1;
    }
    return words;
  }

  // Laid out as typing lays it out: soft lines end in the blank they were broken at.
  void Typed(Lines& lines) {
    const std::vector<std::string> words = Words(Pick(1, 30), textColumns);
    std::string line;
    for (const std::string& word : words) {
      if (line.size() + word.size() + 1 > static_cast<std::size_t>(textColumns)) {
        lines.push_back({line, 0});
        line.clear();
      }
      line += word + " ";
    }
    // Overstrike leaves no blank behind the last word, Insert one.
    if (Pick(0, 1) == 0) line.pop_back();
    lines.push_back({line, 1});
  }

  // As another editor wrote it: lines of some width without a trailing blank, now and then an
  // indented first line or two blanks after a full stop.
  void Loaded(Lines& lines) {
    const int width = Pick(0, 2) == 0 ? textColumns : Pick(30, textColumns);
    const std::vector<std::string> words = Words(Pick(1, 30), width);
    std::string line =
        Pick(0, 3) == 0 ? std::string(static_cast<std::size_t>(Pick(1, 4)), ' ') : "";
    for (const std::string& word : words) {
      const std::string blank = line.empty() || BlanksOnly(line)        ? ""
                                : line.back() == '.' && Pick(0, 2) == 0 ? "  "
                                                                        : " ";
      if (line.size() + blank.size() + word.size() > static_cast<std::size_t>(width) &&
          !BlanksOnly(line)) {
        lines.push_back({line, 0});
        line.clear();
        line += word;
        continue;
      }
      line += blank + word;
    }
    lines.push_back({line, 0});
  }

  static void MarkAsLoaded(Lines& lines) {
    while (lines.size() > 1 && lines.back().text.empty())
      lines.pop_back();
    for (std::size_t at = 0; at + 1 < lines.size(); ++at)
      lines[at].mark = EndsParagraph(lines[at].text, lines[at + 1].text);
    lines.back().mark = 1;
  }

  void AddActions(Session& session) {
    const int lineCount = static_cast<int>(session.lines.size()) + 5;
    switch (Pick(0, 23)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        session.actions.push_back(
            {.key = {}, .line = Pick(1, lineCount), .column = Pick(1, textColumns)});
        break;
      case 5:
      case 6:
        // Behind the last character, where a writer corrects or goes on.
        session.actions.push_back({.key = {}, .line = Pick(1, lineCount), .column = 1});
        session.actions.push_back({.key = ExtendedKey(scanEnd)});
        break;
      case 7:
      case 8:
      case 9:
      case 10:
      case 11: {
        // A run of words and blanks.
        std::string run;
        const int length = Pick(1, 25);
        while (static_cast<int>(run.size()) < length)
          run += Word() + (Pick(0, 5) == 0 ? "  " : " ");
        run.resize(static_cast<std::size_t>(length));
        for (const char c : run)
          session.actions.push_back({.key = ConsoleKey(1, c)});
        break;
      }
      case 12:
      case 13:
      case 14:
        for (int count = Deletions(); count > 0; --count)
          session.actions.push_back({.key = CharacterKey(keyBackspace)});
        break;
      case 15:
      case 16:
        for (int count = Deletions(); count > 0; --count)
          session.actions.push_back({.key = ExtendedKey(scanDelete)});
        break;
      case 17:
        session.actions.push_back({.key = CharacterKey(keyEnter)});
        break;
      case 18:
        session.actions.push_back({.key = ExtendedKey(scanInsert)});
        break;
      case 20:
      case 21: {
        // Typing on behind a line's last word, across the margin: End, or Up and End to the line
        // the last run wrapped from, then words.
        if (Pick(0, 1) == 0) {
          session.actions.push_back(
              {.key = {}, .line = Pick(1, lineCount), .column = Pick(1, textColumns)});
        } else {
          session.actions.push_back({.key = ExtendedKey(scanUp)});
        }
        session.actions.push_back({.key = ExtendedKey(scanEnd)});
        for (int words = Pick(1, 4); words > 0; --words) {
          for (const char c : Word())
            session.actions.push_back({.key = ConsoleKey(1, c)});
          if (words > 1) session.actions.push_back({.key = " "});
        }
        // Now and then the paragraph ends there, behind blanks typed after its last word.
        if (Pick(0, 2) == 0) {
          for (int blanks = Pick(1, 3); blanks > 0; --blanks)
            session.actions.push_back({.key = " "});
          session.actions.push_back({.key = CharacterKey(keyEnter)});
          // and a correction at the start of the line above pulls its last line up.
          if (Pick(0, 1) == 0) {
            session.actions.push_back({.key = ExtendedKey(scanUp)});
            session.actions.push_back({.key = ExtendedKey(scanUp)});
            session.actions.push_back({.key = ExtendedKey(scanHome)});
            for (int count = Pick(1, 10); count > 0; --count)
              session.actions.push_back({.key = ExtendedKey(scanDelete)});
          }
        }
        break;
      }
      case 22: {
        // A word of up to 200 letters, longer than a line, typed at a random column.
        session.actions.push_back(
            {.key = {}, .line = Pick(1, lineCount), .column = Pick(1, textColumns)});
        for (int letters = Pick(1, 200); letters > 0; --letters)
          session.actions.push_back({.key = ConsoleKey(1, static_cast<char>('a' + Pick(0, 25)))});
        // Then letters out of the piece before the last, which brings the word's rest back up.
        if (Pick(0, 1) == 0) {
          session.actions.push_back({.key = ExtendedKey(scanUp)});
          session.actions.push_back({.key = ExtendedKey(scanHome)});
          for (int count = Pick(9, 60); count > 0; --count)
            session.actions.push_back({.key = ExtendedKey(scanDelete)});
        }
        break;
      }
      default: {
        static const std::uint8_t moves[] = {scanUp, scanDown, scanLeft, scanRight};
        session.actions.push_back({.key = ExtendedKey(moves[Pick(0, 3)])});
        break;
      }
    }
  }

  std::mt19937 random_;
};

constexpr std::uint32_t firstSeed = 20270102;
#ifdef QUILLNOTE_SANITIZED
constexpr int sessionsPerShard = 1000;
#else
constexpr int sessionsPerShard = 2500;
#endif
constexpr int shards = 8;

class ParagraphProperties : public testing::TestWithParam<int> {};

TEST_P(ParagraphProperties, HoldOverRandomSessions) {
  const int shard = GetParam();
  int keys = 0;
  int refused = 0;
  for (int index = 0; index < sessionsPerShard; ++index) {
    const std::uint32_t seed =
        firstSeed + static_cast<std::uint32_t>(shard * sessionsPerShard + index);
    SessionMaker maker(seed);
    const Session session = maker.Make(seed, index % 2 == 0 ? Origin::Typed : Origin::Loaded);
    const Outcome outcome = Replay(session);
    keys += outcome.keys;
    refused += outcome.refused;
    if (!outcome.failure.empty()) {
      const Session shortest = Shrunk(session);
      FAIL() << "seed " << seed << ", shortest failing session:\n"
             << Drawn(shortest.lines) << "starting in "
             << (shortest.insert ? "Insert" : "Overstrike")
             << " with the cursor at line 1 column 1, keys " << Script(shortest.actions) << "\n"
             << Replay(shortest).failure;
    }
  }
  RecordProperty("keys", keys);
  RecordProperty("refused", refused);
  std::cout << "shard " << shard << ": " << sessionsPerShard << " sessions, " << keys << " keys, "
            << refused << " refused\n";
  EXPECT_GT(keys, sessionsPerShard * 20);
}

INSTANTIATE_TEST_SUITE_P(Shards, ParagraphProperties, testing::Range(0, shards));

}  // namespace
