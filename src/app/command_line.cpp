// The command line: options, the file to start with, and the texts printed instead of editing.
#include "app/command_line.hpp"

namespace {

// Every option that edits, so that a mistyped one is answered with the right spelling; --help,
// --version and -- are in the help, to which a refusal points, as the line has no room left.
constexpr std::string_view usage =
    "usage: quillnote [--unix] [--line-ends=lf|crlf] [--encoding=utf-8|cp437] [FILE]";

// An argument as it may be echoed to a terminal: control bytes would be read as escape
// sequences there, so they become '?'.
std::string Printable(std::string_view argument) {
  std::string shown;
  for (const char byte : argument) {
    const auto code = static_cast<unsigned char>(byte);
    // The unsigned copy matters where char is signed: byte 0xC3 of a UTF-8 name would compare as
    // -61 and turn into '?', while as 195 it passes unchanged. ESC (27) and DEL (127) are
    // replaced.
    shown += code < 32 || code == 127 ? '?' : byte;
  }
  return shown;
}

// Sets the launch alone, so a file or format read before the answer was decided does not reach the
// caller.
CommandLine Answer(Launch launch) {
  CommandLine commandLine;
  commandLine.launch = launch;
  return commandLine;
}

// Only `argument` goes through Printable; `reason` must be text of the program's own. An unknown
// "--foo" gives "quillnote: unknown option '--foo'; usage: ...; see --help" on one line.
CommandLine Refusal(std::string_view reason, std::string_view argument) {
  CommandLine commandLine = Answer(Launch::Refuse);
  commandLine.complaint = "quillnote: " + std::string(reason) + " '" + Printable(argument) + "'; " +
                          std::string(usage) + "; see --help\n";
  return commandLine;
}

// The value of "--name=value" when `argument` is that option, else nothing.
std::optional<std::string_view> OptionValue(std::string_view argument, std::string_view name) {
  // The length test must come before the index, which would otherwise read past a bare
  // "--line-ends". That one, like "--line-endsx=lf", yields nothing and ends up as an unknown
  // option.
  if (!argument.starts_with(name) || argument.size() == name.size() ||
      argument[name.size()] != '=') {
    return std::nullopt;
  }
  // "--line-ends=" gives an empty value, not nothing, so the caller refuses it by its value. The
  // view points into the argument's own characters.
  return argument.substr(name.size() + 1);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const CommandLine& commandLine) {
  // Indexed by the enum's value, so the names must stay in the order of Launch.
  constexpr const char* launchNames[] = {"Edit", "ShowHelp", "ShowVersion", "Refuse"};
  out << "{" << launchNames[static_cast<int>(commandLine.launch)] << ", startFile ";
  // The quotes keep an empty file name apart from no file at all.
  if (commandLine.startFile)
    out << '"' << *commandLine.startFile << '"';
  else
    out << "none";
  const TextFormat& format = commandLine.textFormat;
  out << ", line ends " << (format.lineEnds == TextFormat::LineEnds::Lf ? "lf" : "crlf")
      << ", encoding " << (format.encoding == TextFormat::Encoding::Utf8 ? "utf-8" : "cp437");
  return out << ", complaint \"" << commandLine.complaint << "\"}";
}

// One pass from left to right, which returns at the first bad option or value; the rules that need
// the whole line, help standing alone and a single file, are checked after it.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  std::vector<std::string_view> files;
  TextFormat format;
  bool optionsEnded = false;
  // The first of --help and --version, which must stand alone.
  std::optional<std::size_t> answer;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    // The size test guards argument[0] and makes an empty argument a file name. As optionsEnded is
    // tested first, a second "--" or a "--unix" after the first "--" is a file name too.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      // A lone "-" is a name like any other; the editor reads no standard input.
      files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h" || argument == "--version") {
      // The position is kept, not the text, so that a stray argument beside it can be found later.
      if (!answer) answer = at;
    } else if (argument == "--unix") {
      // Replaces both settings at once, so order counts: "--unix --encoding=cp437" keeps code page
      // 437, the reverse order loses it.
      format = unixTextFormat;
    } else if (const auto ends = OptionValue(argument, "--line-ends")) {
      if (*ends == "lf") {
        format.lineEnds = TextFormat::LineEnds::Lf;
      } else if (*ends == "crlf") {
        format.lineEnds = TextFormat::LineEnds::Cr;
      } else {
        return Refusal("line ends are lf or crlf, not", *ends);
      }
    } else if (const auto encoding = OptionValue(argument, "--encoding")) {
      if (*encoding == "utf-8") {
        format.encoding = TextFormat::Encoding::Utf8;
      } else if (*encoding == "cp437") {
        format.encoding = TextFormat::Encoding::Cp437;
      } else {
        return Refusal("the encoding is utf-8 or cp437, not", *encoding);
      }
    } else {
      return Refusal("unknown option", argument);
    }
  }
  if (answer) {
    const std::string_view option = arguments[*answer];
    // Counts every argument, so "--help --help" and "--help --" are refused as well.
    if (arguments.size() > 1) {
      // The first argument that is not the answer: for "--unix --help" the answer is at 1 and
      // "--unix" is named. Index 1 exists, as there are at least two.
      const std::string_view stray = arguments[*answer == 0 ? 1 : 0];
      return Refusal(std::string(option) + " takes no other argument, not", stray);
    }
    return Answer(option == "--version" ? Launch::ShowVersion : Launch::ShowHelp);
  }
  if (files.size() > 1) return Refusal("one file at a time, not also", files[1]);
  CommandLine edit;
  // Copied into a string, so the result does not depend on the arguments' storage.
  if (!files.empty()) edit.startFile = std::string(files[0]);
  edit.textFormat = format;
  return edit;
}

std::string HelpText() {
  return std::string(usage) +
         "\n"
         "A full-screen word processor for plain text files, in a terminal of at\n"
         "least 80 x 24 (80 x 25 shows the notice line on its own row).\n"
         "\n"
         "  quillnote notes.txt          edit notes.txt (CR LF line ends, code page 437)\n"
         "  quillnote --unix notes.txt   edit an ordinary Linux text file (LF, UTF-8)\n"
         "\n"
         "  FILE       the text file to edit; a name that does not exist yet starts an\n"
         "             empty document under that name, which F3 then creates\n"
         "  --unix     read and write text files as Linux keeps them: the same as\n"
         "             --line-ends=lf --encoding=utf-8\n"
         "  --line-ends=lf|crlf\n"
         "             lf: LF, CR LF and CR end a line, LF is written, Ctrl+Z is text;\n"
         "             crlf (the default): CR ends a line, CR LF is written, Ctrl+Z\n"
         "             ends the text\n"
         "  --encoding=utf-8|cp437\n"
         "             utf-8: text in UTF-8, a character outside code page 437 in its\n"
         "             plain form (\u201c as \", \u2014 as -) or else as \u25a0; cp437 (the\n"
         "             default): the bytes as they are\n"
         "  --         ends the options, for a FILE whose name begins with '-'\n"
         "  -h, --help print this help and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "With --unix or either of the finer options, a line longer than 79 characters\n"
         "loads as several lines and each TAB as blanks to the next multiple of 8;\n"
         "without, the line is cut at 79 and its first TAB taken out.\n"
         "\n"
         "Keys: F1 File menu, F2 Print, F3 Quick Save, F4 Options, F12 Quit.\n"
         "The document lives in the work file document.dat in the current directory.\n"
         "The first save over a file that did not load whole keeps it as FILE~.\n"
         "See quillnote(1).\n";
}

std::string VersionText() {
  // QUILLNOTE_VERSION must be defined as a quoted string, since it is joined to the literals
  // beside it at compile time.
  return "quillnote " QUILLNOTE_VERSION "\n";
}
