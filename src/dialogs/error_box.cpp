// Error boxes and the error handler.
#include "dialogs/error_box.hpp"

#include <span>

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "console/text.hpp"
#include "dialogs/box_lines.hpp"
#include "editor/screen.hpp"
#include "platform/program_end.hpp"

namespace {

// Reports an error in a framed box and picks what follows. ErrorTrap calls ShowErrorBox, which
// takes its message from ErrorMessageLines. A code with a message returns after the key press, and
// ErrorTrap then ends the program if asked; an empty message leads to the undefined-error box,
// which ends the program itself. Farewell turns the same framed lines into the closing text.
constexpr int codeRow = 18;

constexpr std::string_view boxHead[] = {
    "╔══════════════════════╗"_cp,
    "║        Error!!       ║"_cp,
    "╠══════════════════════╣"_cp,
};
constexpr std::string_view pressAnyKey = "║   Press any key...   ║"_cp;
constexpr std::string_view boxBottom = "╚══════════════════════╝"_cp;

// These eleven lines follow the three head lines, so they fill rows 8 to 18. The last is blank and
// lies on codeRow, where the number is drawn over it; adding or removing a line means moving
// codeRow too.
constexpr std::string_view undefinedError[] = {
    "║  Undefinened Error!  ║"_cp, "║  The Quillnote can't ║"_cp, "║ handle this type of  ║"_cp,
    "║ error. Write down the║"_cp, "║error code shown below║"_cp, "║ and what caused the  ║"_cp,
    "║error. Contact us with║"_cp, "║This information ASAP!║"_cp, "║                      ║"_cp,
    "║      Error Code:     ║"_cp, "║                      ║"_cp,
};

// The box's message without its frame, for the normal screen once the console is gone.
std::string Farewell(std::span<const std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    // Drops the frame character at each end; this relies on each being a single byte in code page
    // 437.
    line = line.substr(1, line.size() - 2);
    const auto first = line.find_first_not_of(' ');
    // A blank row adds nothing, not even a separating space.
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    // Joins rows with one space: the OutOfMemory lines become "Out of Memory! File is too large."
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

}  // namespace

std::vector<std::string_view> ErrorMessageLines(ErrorCode code) {
  switch (code) {
    case ErrorCode::OutOfMemory:
      return {"║    Out of Memory!    ║"_cp, "║  File is too large.  ║"_cp};
    case ErrorCode::BadFileNameOrNumber:
    case ErrorCode::BadFileName:
      return {"║    Bad File Name!    ║"_cp, "║Check Spelling and try║"_cp,
              "║        again.        ║"_cp};
    case ErrorCode::FileNotFound:
      return {"║    File Not Found!   ║"_cp, "║  Make sure filename  ║"_cp,
              "║ is spelled properly  ║"_cp};
    case ErrorCode::DiskFull:
      return {"║     Disk if Full!    ║"_cp, "║Try a different disk. ║"_cp};
    case ErrorCode::DiskNotReady:
      return {"║    Disk not Ready!   ║"_cp, "║ Make sure disk is in ║"_cp,
              "║drive and try again.  ║"_cp};
    case ErrorCode::OutOfPaper:
      return {"║Printer Out of Paper! ║"_cp, "║Put paper in printer. ║"_cp,
              "║                      ║"_cp};
    case ErrorCode::PathNotFound:
      return {"║    Path Not Found    ║"_cp, "║ Check path name and  ║"_cp,
              "║      try again.      ║"_cp};
    // The empty result is what tells ShowErrorBox to use the undefined-error box.
    default:
      return {};
  }
}

void ShowErrorBox(Console& console, Platform& platform, ErrorCode code) {
  Beep(console);
  Beep(console);
  int row = DrawBoxLines(console, boxTopRow, boxHead);
  const std::vector<std::string_view> message = ErrorMessageLines(code);
  if (!message.empty()) {
    row = DrawBoxLines(console, row, message);
    CenterText(console, row++, pressAnyKey);
    CenterText(console, row++, boxBottom);
    WaitForKey(platform, console);
    return;
  }
  row = DrawBoxLines(console, row, undefinedError);
  CenterText(console, row++, boxBottom);
  const std::string codeText = NumberText(static_cast<int>(code));
  CenterText(console, codeRow, codeText);
  WaitForKey(platform, console);
  EndProgram(Farewell(std::span(undefinedError).first(1)) + " Error Code:" + codeText);
}

void ErrorTrap(Console& console, Platform& platform, ErrorCode code, bool endAfterBox) {
  ShowErrorBox(console, platform, code);
  // Reached only for codes that have a message, since ShowErrorBox ends the program for the
  // others.
  if (endAfterBox) EndProgram(Farewell(ErrorMessageLines(code)));
}
