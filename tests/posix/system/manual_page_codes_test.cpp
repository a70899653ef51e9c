// The manual page's list of error codes against the program: each code under the heading that
// says what follows its box, with the box's own heading, and every code a host failure can give.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "dialogs/error_box.hpp"
#include "posix/system/errno_codes.hpp"

namespace {

struct ListedCode {
  std::string subsection;
  // What the entry gives as the heading of the code's box; empty when it gives none.
  std::string heading;
};

// The codes of the DIAGNOSTICS section, from the tag line after each .TP: ".B 61 Disk if Full!"
// or ".B 75", or several codes at once as ".BR 5 ", " 9".
std::map<int, ListedCode> ListedCodes() {
  std::ifstream page(MANUAL_PAGE);
  EXPECT_TRUE(page) << MANUAL_PAGE;
  std::map<int, ListedCode> listed;
  bool inSection = false;
  bool tagNext = false;
  std::string subsection;
  const std::regex single(R"(^\.B ([0-9]+) ?(.*)$)");
  const std::regex number("[0-9]+");
  std::string line;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH ")) inSection = line == ".SH DIAGNOSTICS";
    if (!inSection) continue;
    if (line.starts_with(".SS ")) subsection = line.substr(4);
    const bool isTag = tagNext;
    tagNext = line.starts_with(".TP");
    if (!isTag) continue;
    std::smatch match;
    if (std::regex_match(line, match, single)) {
      const int code = std::stoi(match[1]);
      EXPECT_FALSE(listed.contains(code)) << "listed twice: " << code;
      listed[code] = {subsection, match[2]};
      continue;
    }
    EXPECT_TRUE(line.starts_with(".BR ")) << "not a tag of codes: " << line;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number);
         it != std::sregex_iterator(); ++it) {
      const int code = std::stoi(it->str());
      EXPECT_FALSE(listed.contains(code)) << "listed twice: " << code;
      listed[code] = {subsection, ""};
    }
  }
  return listed;
}

// The first message line of the code's box without its frame and blanks: "Disk if Full!".
std::string BoxHeading(ErrorCode code) {
  const std::vector<std::string_view> lines = ErrorMessageLines(code);
  if (lines.empty()) return "";
  std::string_view text = lines.front().substr(1, lines.front().size() - 2);
  text.remove_prefix(text.find_first_not_of(' '));
  text.remove_suffix(text.size() - 1 - text.find_last_not_of(' '));
  return std::string(text);
}

const std::string goesOn = "\"Boxes after which editing goes on\"";
const std::string ends = "\"Codes that end the editor\"";

}  // namespace

TEST(ManualPageCodes, ListEachCodeWhereItsBoxLeavesTheEditor) {
  const std::map<int, ListedCode> listed = ListedCodes();
  ASSERT_FALSE(listed.empty());
  for (const auto& [code, entry] : listed) {
    SCOPED_TRACE(code);
    const std::string heading = BoxHeading(static_cast<ErrorCode>(code));
    if (heading.empty()) {
      EXPECT_EQ(entry.subsection, ends);
      EXPECT_EQ(entry.heading, "");
    } else {
      EXPECT_EQ(entry.subsection, goesOn);
      EXPECT_EQ(entry.heading, heading);
    }
  }
}

TEST(ManualPageCodes, ListEveryCodeAHostFailureGives) {
  const std::map<int, ListedCode> listed = ListedCodes();
  std::set<int> given;
  for (int error = 1; error < 256; ++error) {
    for (int context = 0; context < 8; ++context) {
      const ErrorCode code = ErrorCodeForErrno(error, {.device = (context & 1) != 0,
                                                       .directoryMissing = (context & 2) != 0,
                                                       .regularFileOnly = (context & 4) != 0});
      given.insert(static_cast<int>(code));
    }
  }
  for (const int code : given)
    EXPECT_TRUE(listed.contains(code)) << "not in the manual page: " << code;
}
