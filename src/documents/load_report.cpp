// The report of a load and its notice.
#include "documents/load_report.hpp"

#include <vector>

#include "editor/screen.hpp"

namespace {

// The wording is picked by the count: 1 gives "1 long line cut", 12 gives "12 long lines cut".
struct Cause {
  int count;
  std::string_view one;
  std::string_view many;
};

std::string Counted(const Cause& cause) {
  return std::to_string(cause.count) + " " + std::string(cause.count == 1 ? cause.one : cause.many);
}

// The phrases of the causes that apply, the weightiest first.
std::vector<std::string> Causes(const LoadReport& report) {
  // LoadNotice drops phrases from the end of this list when space is short, so a row's place
  // decides how long its phrase survives.
  const Cause counted[] = {
      {report.linesCut, "long line cut", "long lines cut"},
      {report.linesBroken, "long line broken", "long lines broken"},
      {report.wordsSplit, "long word split", "long words split"},
      {report.charactersReplaced, "character replaced", "characters replaced"},
      {report.plainForms, "character simplified", "characters simplified"},
      {report.tabsDropped, "TAB dropped", "TABs dropped"},
      {report.tabsExpanded, "TAB expanded", "TABs expanded"},
      {report.lineFeedsInLines, "LF inside a line", "LFs inside lines"},
      {report.controlsDropped, "control character dropped", "control characters dropped"},
      {report.nulsDropped, "NUL byte dropped", "NUL bytes dropped"},
      {report.lineEndsChanged, "line end changed", "line ends changed"},
  };
  std::vector<std::string> causes;
  for (const Cause& cause : counted) {
    if (cause.count > 0) causes.push_back(Counted(cause));
  }
  // One Ctrl+Z phrase at most: text lost behind the mark outweighs the mark itself, so it is
  // tested first.
  if (report.dataAfterCtrlZ) {
    causes.emplace_back("the text after a Ctrl+Z left out");
  } else if (report.endedAtCtrlZ) {
    causes.emplace_back("the closing Ctrl+Z dropped");
  }
  return causes;
}

// `count` must not exceed the number of causes; 0 gives an empty text.
std::string Joined(const std::vector<std::string>& causes, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) text += ", ";
    text += causes[index];
  }
  // Changes only a text that opens with a Ctrl+Z phrase, as the other causes begin with a digit.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

// Each field tested here needs its phrase in Causes, since LoadNotice takes a report that is not
// whole to have at least one.
bool LoadReport::Whole() const {
  return linesCut == 0 && linesBroken == 0 && wordsSplit == 0 && charactersReplaced == 0 &&
         plainForms == 0 && tabsDropped == 0 && tabsExpanded == 0 && lineFeedsInLines == 0 &&
         controlsDropped == 0 && nulsDropped == 0 && lineEndsChanged == 0 && !endedAtCtrlZ;
}

std::string LoadNotice(const LoadReport& report, const TextFormat& format,
                       std::string_view backupName) {
  if (report.Whole()) return {};
  const auto longest = static_cast<std::size_t>(longestCentredText);
  // More line feeds inside lines than line ends: a file of LF line ends, read in the format that
  // ends lines at CR.
  if (format.lineEnds == TextFormat::LineEnds::Cr &&
      report.lineFeedsInLines > report.lineEndsRead) {
    // An LF-only file of 40 lines has no CR to end a line, so it counts as one line read and gets
    // this hint instead of a list of causes.
    const std::string lines =
        report.linesRead == 1 ? "one line" : std::to_string(report.linesRead) + " lines";
    return FitNotice("LF line ends: read as " + lines + ". For Linux files start with --unix");
  }
  const std::vector<std::string> causes = Causes(report);
  // The backup's name with as many causes as fit, else the causes with no name.
  const std::string unnamed = ": the first save keeps a backup";
  for (const std::string& tail :
       {backupName.empty() ? unnamed : ": the first save keeps " + std::string(backupName),
        unnamed}) {
    // Tries all causes first, then one fewer each time, with ", ..." standing for those left out.
    // The backup's name is given up only when not even the first cause fits beside it.
    for (std::size_t count = causes.size(); count > 0; --count) {
      const std::string text =
          Joined(causes, count) + (count < causes.size() ? ", ..." : "") + tail;
      if (text.size() <= longest) return text;
    }
  }
  // Reached when the first cause is too long even with the unnamed tail.
  return FitNotice(Joined(causes, 1));
}
