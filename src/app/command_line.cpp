// The command line: options, the file to start with, and the texts printed instead of editing.
#include "app/command_line.hpp"

namespace {

constexpr std::string_view usage = "usage: quillnote [--help | --version | [--] FILE]";

// An argument as it may be echoed to a terminal: control bytes would be read as escape
// sequences there, so they become '?'.
std::string Printable(std::string_view argument) {
  std::string shown;
  for (const char byte : argument) {
    const auto code = static_cast<unsigned char>(byte);
    shown += code < 32 || code == 127 ? '?' : byte;
  }
  return shown;
}

CommandLine Answer(Launch launch) {
  CommandLine commandLine;
  commandLine.launch = launch;
  return commandLine;
}

CommandLine Refusal(std::string_view reason, std::string_view argument) {
  CommandLine commandLine = Answer(Launch::Refuse);
  commandLine.complaint = "quillnote: " + std::string(reason) + " '" + Printable(argument) + "'; " +
                          std::string(usage) + "\n";
  return commandLine;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const CommandLine& commandLine) {
  constexpr const char* launchNames[] = {"Edit", "ShowHelp", "ShowVersion", "Refuse"};
  out << "{" << launchNames[static_cast<int>(commandLine.launch)] << ", startFile ";
  if (commandLine.startFile)
    out << '"' << *commandLine.startFile << '"';
  else
    out << "none";
  return out << ", complaint \"" << commandLine.complaint << "\"}";
}

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  std::vector<std::string_view> files;
  bool optionsEnded = false;
  // The first of --help and --version, which must stand alone.
  std::optional<std::size_t> answer;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      // A lone "-" is a name like any other; the editor reads no standard input.
      files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "--version") {
      if (!answer) answer = at;
    } else {
      return Refusal("unknown option", argument);
    }
  }
  if (answer) {
    const std::string_view option = arguments[*answer];
    if (arguments.size() > 1) {
      const std::string_view stray = arguments[*answer == 0 ? 1 : 0];
      return Refusal(std::string(option) + " takes no other argument, not", stray);
    }
    return Answer(option == "--help" ? Launch::ShowHelp : Launch::ShowVersion);
  }
  if (files.size() > 1) return Refusal("one file at a time, not also", files[1]);
  CommandLine edit;
  if (!files.empty()) edit.startFile = std::string(files[0]);
  return edit;
}

std::string HelpText() {
  return std::string(usage) +
         "\n"
         "A full-screen word processor for plain text files, in an 80 x 25 terminal.\n"
         "\n"
         "  FILE       the text file to edit; a name that does not exist yet starts an\n"
         "             empty document under that name, which F3 then creates\n"
         "  --         ends the options, for a FILE whose name begins with '-'\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "Keys: F1 File menu, F2 Print, F3 Quick Save, F4 Options, F12 Quit.\n"
         "The document lives in the work file document.dat in the current directory.\n"
         "See quillnote(1).\n";
}

std::string VersionText() {
  return "quillnote " QUILLNOTE_VERSION "\n";
}
