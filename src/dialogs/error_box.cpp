// Error boxes and the error handler.
#include "dialogs/error_box.hpp"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "console/cp437.hpp"
#include "console/host.hpp"
#include "console/text.hpp"
#include "console/utf8.hpp"
#include "dialogs/box_lines.hpp"
#include "editor/screen.hpp"
#include "platform/program_end.hpp"

namespace {

// Shows an error in a box over the screen, waits for a key and then, depending on the code,
// returns or ends the program. ErrorTrap words the error through ErrorWords and hands code, words
// and reason to ShowErrorBox. Whether ErrorMessageLines has lines for the code decides the path:
// with lines, control comes back after the key; without, the undefined-error box is drawn and
// EndProgram is called. The box texts hold one byte per cell, and Farewell strips their frames to
// reuse them as the parting message.
constexpr int codeRow = 18;

constexpr std::string_view boxHead[] = {
    "╔══════════════════════╗"_cp,
    "║        Error!!       ║"_cp,
    "╠══════════════════════╣"_cp,
};
constexpr std::string_view pressAnyKey = "║   Press any key...   ║"_cp;
constexpr std::string_view boxBottom = "╚══════════════════════╝"_cp;

// Eleven rows, drawn on rows 8 to 18 since the head takes 5 to 7. The last one is blank because
// the code is written over it at codeRow, 18; adding or removing a row here means moving codeRow
// as well.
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
    // A frame character is a single byte in code page 437, so cutting one byte at each end removes
    // exactly the border.
    line = line.substr(1, line.size() - 2);
    const auto first = line.find_first_not_of(' ');
    // An all-blank row adds nothing, and carrying on with npos would make the substr below throw.
    if (first == std::string_view::npos) continue;
    // "    File Not Found!   " has its first character at 4 and its last at 18, so 18 - 4 + 1 = 15
    // characters are kept.
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

struct CodeWords {
  ErrorCode code;
  // The code's meaning, as the table of codes names it.
  std::string_view meaning;
  // What it comes from in this program, for someone who has not read that table.
  std::string_view cause;
};

// ErrorWords takes the first entry that matches, so a code belongs here once. A code with no entry
// is worded by its number and whatever the error itself carries.
constexpr CodeWords codeWords[] = {
    {ErrorCode::IllegalFunctionCall, "illegal function call", "the console cannot set its colours"},
    {ErrorCode::OutOfMemory, "out of memory", "the file is too large or memory ran out"},
    {ErrorCode::SubscriptOutOfRange, "subscript out of range", "the document has too many lines"},
    {ErrorCode::DeviceTimeout, "device timeout", "the printer did not become ready"},
    {ErrorCode::DeviceFault, "device fault", "the printer reported a fault"},
    {ErrorCode::OutOfPaper, "out of paper", "the printer is out of paper"},
    {ErrorCode::BadFileNameOrNumber, "bad file name or number",
     "the name is empty or the file is not open"},
    {ErrorCode::FileNotFound, "file not found", "no file has that name"},
    {ErrorCode::FileAlreadyOpen, "file already open",
     "the file is open already, as the work file is"},
    {ErrorCode::DeviceIoError, "device I/O error", "the device failed while reading or writing"},
    {ErrorCode::BadRecordLength, "bad record length", "a line is longer than a record holds"},
    {ErrorCode::DiskFull, "disk full", "the disk or the file size limit is full"},
    {ErrorCode::BadRecordNumber, "bad record number", "a record number below 1"},
    {ErrorCode::BadFileName, "bad file name", "the name holds a character names may not hold"},
    {ErrorCode::TooManyFiles, "too many files", "no more files can be opened"},
    {ErrorCode::DeviceUnavailable, "device unavailable", "the device or printer is not there"},
    {ErrorCode::PermissionDenied, "permission denied",
     "another program holds the file, or the disk may not be written"},
    {ErrorCode::DiskNotReady, "disk not ready", "the drive is not ready"},
    {ErrorCode::DiskMediaError, "disk-media error", "the disk cannot be read"},
    {ErrorCode::PathFileAccessError, "path/file access error",
     "the file is read-only, a directory or no regular file"},
    {ErrorCode::PathNotFound, "path not found", "the directory part of the name does not exist"},
};

// The host's words in the console's codes: a character code page 437 has no glyph for becomes
// the stand-in, and so does a byte that is not UTF-8.
std::string ReasonCodes(std::string_view reason) {
  std::string codes;
  while (!reason.empty()) {
    // Each pass turns one character or one broken sequence into one code, so the result counts
    // cells, which the centring in ShowReason needs. "é" is two bytes in UTF-8 and becomes the
    // single code 130.
    const Utf8Decoded decoded = DecodeUtf8(reason);
    const int code = decoded.status == Utf8Status::Character && decoded.character >= 0x20
                         ? Cp437Code(decoded.character)
                         : -1;
    codes += code < 0 ? "■"_cp[0] : static_cast<char>(code);
    // A broken sequence is removed as a whole: for the bytes E2 82 41 the length is 2, giving one
    // mark, and 41 is then read as "A". The minimum of 1 guarantees that the loop moves on.
    reason.remove_prefix(decoded.length == 0 ? 1 : decoded.length);
  }
  return codes;
}

// Below the box, where the notice line is, so that the whole of it can be read.
void ShowReason(Console& console, std::string_view reason) {
  if (reason.empty()) return;
  // Kept so that the colour in use before the notice can be set again at the end.
  const int foreground = console.foreground;
  SetColors(console, {.foreground = noticeAttribute});
  // Centred as CenterText centres, but with no line end, which on the last row would scroll the
  // box up.
  const std::string text = FitNotice(ReasonCodes(reason));
  SetCursor(console, {.row = consoleRows, .column = 1});
  // Clears the full row first, since a shorter text would leave the ends of an earlier one
  // standing.
  PrintGlyphs(console, Blanks(consoleColumns), LineEnd::No);
  // Half a column is rounded to the even one: were the console 80 wide, 21 characters would give
  // 40 - 10.5 = 29.5 and so column 30.
  SetCursor(console, {.row = consoleRows,
                      .column = RoundToInteger(consoleColumns / 2 -
                                               static_cast<double>(text.size()) / 2.0)});
  PrintGlyphs(console, text, LineEnd::No);
  SetColors(console, {.foreground = foreground});
}

}  // namespace

// Builds "Error", the number, the meaning in parentheses, what was being done, then a colon and
// the explanation; parts that are absent are left out.
std::string ErrorWords(const Error& error) {
  const int number = static_cast<int>(error.code);
  std::string words = "Error " + std::to_string(number);
  const auto found = std::find_if(std::begin(codeWords), std::end(codeWords),
                                  [&](const CodeWords& each) { return each.code == error.code; });
  if (found != std::end(codeWords)) words += " (" + std::string(found->meaning) + ")";
  if (!error.doing.empty()) words += " " + error.doing;
  if (!error.reason.empty()) {
    // The reason carried by the error is more exact than the general cause in the table, so the
    // cause is used only when there is no reason.
    words += ": " + error.reason;
  } else if (found != std::end(codeWords)) {
    words += ": " + std::string(found->cause);
  }
  return words;
}

// The returned views point at literals with static storage, so they stay valid after the vector is
// gone.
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
    // An empty list is a signal, not just a lack of text: ShowErrorBox then ends the program.
    // Giving a code its own case above therefore also makes it an error that the program can
    // survive.
    default:
      return {};
  }
}

void ShowErrorBox(Console& console, Platform& platform, ErrorCode code, std::string_view why,
                  std::string_view reason) {
  Beep(console);
  Beep(console);
  // DrawBoxLines returns the row below the last line drawn, so the parts of the box join up
  // whatever the number of message lines.
  int row = DrawBoxLines(console, boxTopRow, boxHead);
  const std::vector<std::string_view> message = ErrorMessageLines(code);
  if (!message.empty()) {
    row = DrawBoxLines(console, row, message);
    CenterText(console, row++, pressAnyKey);
    CenterText(console, row++, boxBottom);
    // Drawn before the wait, so that the reason is on the screen while the box is.
    ShowReason(console, reason);
    WaitForKey(platform, console);
    return;
  }
  row = DrawBoxLines(console, row, undefinedError);
  CenterText(console, row++, boxBottom);
  const std::string codeText = NumberText(static_cast<int>(code));
  CenterText(console, codeRow, codeText);
  ShowReason(console, reason);
  WaitForKey(platform, console);
  // Only the first row, the title, goes into the farewell. NumberText puts a blank before a
  // positive number, which separates it from the colon.
  std::string farewell = Farewell(std::span(undefinedError).first(1)) + " Error Code:" + codeText;
  // The caller's words follow on a line of their own, and without them the farewell is the title
  // and code alone.
  if (!why.empty()) {
    farewell += '\n';
    farewell += why;
  }
  EndProgram(std::move(farewell));
}

void ErrorTrap(Console& console, Platform& platform, const Error& error, AfterErrorBox after) {
  // Worded before the box is shown, because for a code without message lines ShowErrorBox does not
  // return and needs the words for its own farewell.
  const std::string words = OnOneFarewellLine(ErrorWords(error));
  ShowErrorBox(console, platform, error.code, words, error.reason);
  // Reached only for codes that have message lines, so the Farewell text here is never empty. With
  // any other value of `after`, the caller goes on once the key is pressed.
  if (after == AfterErrorBox::End)
    EndProgram(Farewell(ErrorMessageLines(error.code)) + "\n" + words);
}
