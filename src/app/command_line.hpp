// The command line: what the user asked for before the editor takes the terminal.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "documents/text_format.hpp"

enum class Launch {
  Edit,         // take the terminal and run the editor
  ShowHelp,     // print the help on standard output, exit 0
  ShowVersion,  // print the version on standard output, exit 0
  Refuse,       // print the complaint on standard error, exit usageStatus
};

struct CommandLine {
  Launch launch = Launch::Edit;
  // The file the editor starts with; none starts the untitled document.
  std::optional<std::string> startFile;
  // How text files are read and written: --unix, --line-ends and --encoding, the last of each
  // winning.
  TextFormat textFormat{};
  // For Refuse: one line, its line end included, that says what was wrong and how to call.
  std::string complaint;

  bool operator==(const CommandLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CommandLine& commandLine);

// Exit status of a command line that makes no sense.
constexpr int usageStatus = 2;

// Reads the arguments after the program's name. Options may stand anywhere before "--", which
// ends them; --help and --version stand alone, and an unknown option refuses the whole line
// before anything else is looked at.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

std::string HelpText();
std::string VersionText();
