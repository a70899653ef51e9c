// Fuzz target: the whole editor on keys made from the input, checked after every key.
#include <cstdint>
#include <string>

#include "app/main_loop.hpp"
#include "console/console.hpp"
#include "documents/unsaved_work_marker.hpp"
#include "documents/workspace.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/fuzz_targets.hpp"
#include "platform/keys.hpp"
#include "support/fake_platform.hpp"

namespace {

// Codes that only a fault in the program raises.
constexpr int faultCodes[] = {5, 9, 59, 63};

struct FuzzEditor {
  FakeClock clock;
  FakeFiles files;
  FakePrinter printer;
  Console console;
  EditorState state;
  ParagraphMarks marks;
  WorkFile workFile{files};
  UnsavedWorkMarker unsavedWork{workFile};
};

// Empty when the editor between two keys keeps its document and window whole.
std::string Broken(const FuzzEditor& editor) {
  const EditorState& state = editor.state;
  if (state.cursorLine < 1 || state.cursorLine > state.lineCount) return "cursor line";
  if (state.cursorLine != state.topLine + state.windowRow - 1) return "window row";
  if (state.bottomLine != state.topLine + windowRows - 1) return "bottom line";
  if (state.cursorColumn < 1 || state.cursorColumn > textColumns) return "cursor column";
  const auto file = editor.files.contents.find(editor.workFile.name);
  const std::string empty;
  const std::string& bytes = file == editor.files.contents.end() ? empty : *file->second;
  const int records = static_cast<int>((bytes.size() + recordSize - 1) / recordSize);
  for (int line = 1; line <= records; ++line) {
    const DecodedRecord decoded =
        DecodeRecord(bytes.data() + RecordOffset(line), PresentBytes(bytes.size(), line));
    if (!decoded.Readable()) return "record " + std::to_string(line) + " unreadable";
    const int length = decoded.Length();
    if (line <= state.lineCount && length > textColumns)
      return "line " + std::to_string(line) + " long";
    if (line > state.lineCount && length != 0) return "record " + std::to_string(line) + " kept";
  }
  if (!editor.marks.entries.empty()) {
    if (editor.marks.entries.size() != static_cast<std::size_t>(maxLines) + 1) return "marks size";
    const int last = std::min(std::max(records, static_cast<int>(state.lineCount)) + 1, maxLines);
    for (int line = 0; line <= last; ++line) {
      const int mark = editor.marks.entries[static_cast<std::size_t>(line)];
      if (mark != 0 && mark != 1 && mark != insideAWord) return "mark " + std::to_string(line);
    }
  }
  return {};
}

// Keys from bytes: below 0x80 the character itself, then scan codes 0 to 111; 0xF0 and 0xF1 take
// the next byte as a character or scan code, and 0xF2 lets the idle screen's time pass.
class FuzzTerminal : public Terminal {
 public:
  FuzzTerminal(std::string_view data, FuzzEditor& editor) : data_(data), editor_(editor) {}

  ConsoleKey ReadKey() override {
    if (idle_ || data_.empty()) return {};
    const auto byte = Next();
    ConsoleKey key;
    if (byte < 0x80) {
      key = CharacterKey(static_cast<char>(byte));
    } else if (byte < 0xF0) {
      key = ExtendedKey(static_cast<std::uint8_t>(byte - 0x80));
    } else if (byte == 0xF0 && !data_.empty()) {
      key = CharacterKey(static_cast<char>(Next()));
    } else if (byte == 0xF1 && !data_.empty()) {
      key = ExtendedKey(Next());
    } else {
      idle_ = true;
      return {};
    }
    const std::string problem = Broken(editor_);
    FuzzCheck(problem.empty(), problem);
    return key;
  }

  void Wait(const Console&, std::optional<double> seconds) override {
    if (idle_) {
      editor_.clock.Advance(seconds.value_or(121));
      idle_ = false;
      return;
    }
    if (data_.empty()) throw ScriptEnd{};
  }

  // Keys wait for the next read meanwhile, as typed bytes wait in a terminal; a pause in the
  // input is over once time passes.
  void Sleep(const Console&, double seconds) override {
    idle_ = false;
    if (data_.empty()) throw ScriptEnd{};
    editor_.clock.Advance(seconds);
  }

 private:
  std::uint8_t Next() {
    const auto byte = static_cast<std::uint8_t>(data_.front());
    data_.remove_prefix(1);
    return byte;
  }

  std::string_view data_;
  FuzzEditor& editor_;
  bool idle_ = false;
};

}  // namespace

void FuzzEditorKeys(std::string_view data) {
  FuzzEditor fuzz;
  FuzzTerminal terminal(data, fuzz);
  Platform platform{terminal, fuzz.clock, fuzz.files, fuzz.printer};
  Workspace editor{platform, fuzz.console, fuzz.state, fuzz.marks, fuzz.workFile, fuzz.unsavedWork};
  try {
    RunEditor(editor);
  } catch (const ScriptEnd&) {
    const std::string problem = Broken(fuzz);
    FuzzCheck(problem.empty(), problem + " at the end");
  } catch (const ProgramEnd& end) {
    const std::size_t at = end.farewell.find("Error Code:");
    if (at == std::string::npos) return;
    const int code = std::atoi(end.farewell.c_str() + at + 11);
    for (const int fault : faultCodes)
      FuzzCheck(code != fault, "ended by a fault: " + end.farewell);
  }
}
