// Measures the program on a real pseudo-terminal and, of nano, vim and mg, those installed in the
// same run on the same files, and prints each figure beside theirs and the goal it is held to. A
// trivial program that echoes each byte gives the floor of what a pseudo-terminal allows. Run
// through tools/measure.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace {

using Clock = PtySession::Clock;

// Short of the editor's 30000 lines by the few that the measurements below add.
constexpr int documentLines = 29900;
constexpr int burstCharacters = 2000;
constexpr int enterRounds = 5;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "terminal_measure: %s\n", what);
    std::exit(1);
  }
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? NAN : values[values.size() / 2];
}

double Percentile99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return NAN;
  return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// The words of the document and of the typing: plain prose, no line longer than 79.
std::string ProseLine(int line) {
  std::string text = "line " + std::to_string(line) + " of the document with words";
  while (text.size() < 40 + static_cast<std::size_t>(line % 20))
    text += " and more";
  return text;
}

std::string ParagraphText() {
  std::string text;
  // Four lines of it, wrapped.
  while (text.size() < 280)
    text += "the quick brown fox jumps over the lazy dog ";
  return text;
}

// The paragraph as the editor wraps it: at the last blank up to column 79, the blank kept.
std::vector<std::string> ParagraphLines() {
  std::vector<std::string> lines;
  std::string rest = ParagraphText();
  while (rest.size() >= 79) {
    const std::size_t blank = rest.rfind(' ', 78);
    lines.push_back(rest.substr(0, blank + 1));
    rest.erase(0, blank + 1);
  }
  lines.push_back(rest);
  return lines;
}

// What the document holds, one text line for each of its lines: the paragraph, then lines that
// each end a paragraph of their own.
std::vector<std::string> DocumentLines() {
  std::vector<std::string> lines = ParagraphLines();
  for (int line = static_cast<int>(lines.size()) + 1; line <= documentLines; ++line)
    lines.push_back(ProseLine(line));
  return lines;
}

// Lines end with CR LF, as the editor's text files do; nano reads them as well.
std::string DocumentText() {
  std::string text;
  for (const std::string& line : DocumentLines())
    text += line + "\r\n";
  return text;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path ? path : "");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// How to drive one editor: its program, how it opens a file, and its keys.
struct Subject {
  std::string name;
  std::string program;
  std::function<SessionOptions(const std::optional<std::string>& file)> options;
  std::string insertMode{};  // switches typing to insert, or nothing
  // Makes a new document ready for typing, for an editor that starts with keys as commands.
  std::string startTyping{};
  // From typing in the paragraph back to the start of line 1, ready to type there again.
  std::string toTop = "\x1b[A\x1b[A\x1b[A\x1b[H";
  std::string up = "\x1b[A";
  std::string del = "\x1b[3~";
  std::string backspace = "\x7f";
  std::string save{};  // the keys that save the loaded file under its name
  // What the editor shows once it has saved; without it, the file's replacement tells.
  std::string savedMessage{};
};

const std::string documentName = "document.txt";

Subject QuillNote() {
  return {
      .name = "QuillNote",
      .program = QUILLNOTE_BINARY,
      .options =
          [](const std::optional<std::string>& file) {
            SessionOptions options;
            if (file) {
              options.arguments = {documentName};
              options.files = {{documentName, *file}};
            }
            return options;
          },
      .insertMode = "\x1b[2~",
      // Insert again puts the editor back in overwrite mode, where it starts.
      .toTop = "\x1b[2~\x1b[A\x1b[A\x1b[A\x1b[H",
      .save = "\x1b[13~",  // F3, Quick Save under the loaded file's name
  };
}

Subject Nano(const std::string& program) {
  return {
      .name = "nano",
      .program = program,
      .options =
          [](const std::optional<std::string>& file) {
            SessionOptions options;
            options.arguments = {"--ignorercfiles", file ? documentName : "new.txt"};
            if (file) options.files = {{documentName, *file}};
            return options;
          },
      .save = "\x0f\r",
      .savedMessage = "Wrote",
  };
}

Subject Vim(const std::string& program) {
  return {
      .name = "vim",
      .program = program,
      .options =
          [](const std::optional<std::string>& file) {
            SessionOptions options;
            // No settings, swap or history files of the user's; a Backspace that joins lines.
            options.arguments = {"-u",
                                 "NONE",
                                 "-i",
                                 "NONE",
                                 "-n",
                                 "-N",
                                 "-c",
                                 "set backspace=indent,eol,start ttimeoutlen=10",
                                 file ? documentName : "new.txt"};
            if (file) options.files = {{documentName, *file}};
            return options;
          },
      .insertMode = "i",
      .startTyping = "i",
      // Out of insert mode to the start of the first line, and in again.
      .toTop = "\x1bgg0i",
      .save = "\x1b:w\r",
      .savedMessage = "written",
  };
}

Subject Mg(const std::string& program) {
  return {
      .name = "mg",
      .program = program,
      .options =
          [](const std::optional<std::string>& file) {
            SessionOptions options;
            options.arguments = {"-n", file ? documentName : "new.txt"};
            if (file) options.files = {{documentName, *file}};
            return options;
          },
      // Ctrl+A: the start of the line.
      .toTop = "\x1b[A\x1b[A\x1b[A\x01",
      .save = "\x18\x13",
      .savedMessage = "Wrote",
  };
}

// The time from `from` to the last byte of the answer: until nothing more came for `quiet`.
double AnswerMilliseconds(PtySession& session, Clock::time_point from, std::uint64_t before,
                          Clock::duration quiet = 30ms) {
  Require(session.WaitFor([&] { return session.BytesReceived() > before; }, 60s), "no answer");
  session.WaitQuiet(quiet, 120s);
  return Milliseconds(session.LastByteTime() - from);
}

double SendAndTime(PtySession& session, const std::string& keys, Clock::duration quiet = 30ms) {
  const std::uint64_t before = session.BytesReceived();
  const Clock::time_point sent = Clock::now();
  session.Send(keys);
  return AnswerMilliseconds(session, sent, before, quiet);
}

// The time from the keys that save to the end of the save: the editor's message, or the file's
// replacement on disk, which shows as a new modification time, for a save that changes nothing
// on the screen.
double SaveMilliseconds(PtySession& session, const Subject& subject) {
  const Clock::time_point sent = Clock::now();
  if (!subject.savedMessage.empty()) {
    // Written in place, the file changes at its first write; the editor says when it is done.
    session.Send(subject.save);
    Require(session.WaitFor(
                [&] {
                  for (const std::string& row : session.Screen()) {
                    if (row.find(subject.savedMessage) != std::string::npos) return true;
                  }
                  return false;
                },
                60s),
            "the editor did not say it saved");
    const Clock::time_point saved = session.LastByteTime();
    session.WaitQuiet(200ms);
    return Milliseconds(saved - sent);
  }
  const std::filesystem::path path = session.Directory() + "/" + documentName;
  const auto before = std::filesystem::last_write_time(path);
  session.Send(subject.save);
  const Clock::time_point deadline = sent + 60s;
  std::error_code error;
  while (std::filesystem::last_write_time(path, error) == before || error) {
    Require(Clock::now() < deadline, "the file was not saved");
  }
  const Clock::time_point saved = Clock::now();
  session.WaitQuiet(200ms);
  return Milliseconds(saved - sent);
}

// Started and showing its first frame; the time to the last byte of that frame.
double Start(PtySession& session) {
  return AnswerMilliseconds(session, session.StartTime(), 0, 150ms);
}

// Started, and ready for typing into its empty document.
void StartTyping(PtySession& session, const Subject& subject) {
  Start(session);
  if (subject.startTyping.empty()) return;
  session.Send(subject.startTyping);
  session.WaitQuiet(100ms);
}

// Highest resident memory of the program so far, in KiB.
long PeakKibibytes(const PtySession& session) {
  std::ifstream status("/proc/" + std::to_string(session.Pid()) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Nanoseconds the process has run on a CPU, from the scheduler's statistics.
long long CpuNanoseconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  long long running = -1;
  stat >> running;
  return running;
}

struct Figures {
  std::optional<double> start, load, save, enter, join, typingMedian, burst, paste50, paste100,
      echoMedian, echoP99, bytesPerCharacter, peakEmpty, peakDocument, idleCpu;
};

// The document loaded from its file, with the cursor at the start of its first line.
std::unique_ptr<PtySession> OpenDocument(const Subject& subject, Figures& figures) {
  auto session = std::make_unique<PtySession>(subject.program, subject.options(DocumentText()));
  figures.load = Start(*session);
  return session;
}

void MeasureDocument(const Subject& subject, Figures& figures) {
  std::unique_ptr<PtySession> session = OpenDocument(subject, figures);
  PtySession& s = *session;
  s.WaitQuiet(200ms);
  const bool quillNote = subject.name == "QuillNote";

  // Typing into the paragraph at the top: words pushed down through its lines.
  s.Send(subject.insertMode);
  for (int column = 1; column < 10; ++column)
    s.Send("\x1b[C");
  s.WaitQuiet(100ms);
  std::vector<double> typing;
  const std::string words = "a few more words typed into the paragraph ";
  for (int typed = 0; typed < 120; ++typed)
    typing.push_back(SendAndTime(s, std::string(1, words[typed % words.size()]), 15ms));
  figures.typingMedian = Median(typing);
  // Back to the start of line 1, which the typing may have carried the cursor away from.
  s.Send(subject.toTop);
  s.WaitQuiet(100ms);

  // Enter at the start of line 1, then a join there.
  std::vector<double> enters;
  std::vector<double> joins;
  for (int round = 0; round < enterRounds; ++round) {
    enters.push_back(SendAndTime(s, "\r"));
    if (quillNote) {
      // A line of one word below an empty soft line: the second Del joins the word up and
      // moves every line below one record up. Each round leaves that word as a line of its
      // own at the top, which ends a paragraph, so the reflow stops right there.
      s.Send(subject.up + "bb\x1b[H\r" + subject.up + subject.del);
      s.WaitQuiet(50ms);
      joins.push_back(SendAndTime(s, subject.del));
    } else {
      // The line end taken out again from the start of the line below it.
      joins.push_back(SendAndTime(s, subject.backspace));
    }
  }
  figures.enter = Median(enters);
  figures.join = Median(joins);

  figures.save = SaveMilliseconds(s, subject);
  // The highest of the whole session: load, typing, the moves of Enter and the join, and the save.
  figures.peakDocument = PeakKibibytes(s);
}

void MeasureEmpty(const Subject& subject, Figures& figures, int idleSeconds) {
  std::vector<double> starts;
  for (int run = 0; run < 9; ++run) {
    PtySession session(subject.program, subject.options(std::nullopt));
    starts.push_back(Start(session));
  }
  figures.start = Median(starts);

  {
    PtySession session(subject.program, subject.options(std::nullopt));
    StartTyping(session, subject);
    std::string burst;
    const std::string words = "pasted words arrive all at once ";
    while (burst.size() < burstCharacters)
      burst += words;
    burst.resize(burstCharacters);
    figures.burst = SendAndTime(session, burst, 100ms);
  }
  // Pastes of lines: twice the size should cost twice the time.
  for (const int kilobytes : {50, 100}) {
    PtySession session(subject.program, subject.options(std::nullopt));
    StartTyping(session, subject);
    std::string paste;
    for (int line = 1; paste.size() < static_cast<std::size_t>(kilobytes) * 1000; ++line)
      paste += ProseLine(line) + "\r";
    (kilobytes == 50 ? figures.paste50 : figures.paste100) = SendAndTime(session, paste, 300ms);
  }

  PtySession session(subject.program, subject.options(std::nullopt));
  StartTyping(session, subject);
  std::vector<double> echoes;
  std::uint64_t bytes = 0;
  for (int line = 0; line < 8; ++line) {
    for (int typed = 0; typed < 60; ++typed) {
      const std::uint64_t before = session.BytesReceived();
      echoes.push_back(SendAndTime(session, "x", 10ms));
      bytes += session.BytesReceived() - before;
    }
    session.Send("\r");
    session.WaitQuiet(30ms);
  }
  figures.echoMedian = Median(echoes);
  figures.echoP99 = Percentile99(echoes);
  figures.bytesPerCharacter = static_cast<double>(bytes) / static_cast<double>(echoes.size());
  figures.peakEmpty = PeakKibibytes(session);

  const long long before = CpuNanoseconds(session.Pid());
  session.WaitFor([] { return false; }, std::chrono::seconds(idleSeconds));
  const long long after = CpuNanoseconds(session.Pid());
  if (before >= 0 && after >= 0) figures.idleCpu = static_cast<double>(after - before) / 1e6;
}

// Each byte echoed by a program that does nothing else: what the terminal itself costs.
Figures PtyFloor() {
  Figures figures;
  SessionOptions options;
  options.arguments = {"-c", "stty raw -echo; echo ready; exec cat"};
  PtySession session("/bin/sh", options);
  Require(session.WaitFor([&] { return session.Row(1).find("ready") != std::string::npos; }),
          "the echoing program did not start");
  session.WaitQuiet(50ms);
  std::vector<double> echoes;
  for (int typed = 0; typed < 480; ++typed)
    echoes.push_back(SendAndTime(session, "x", 10ms));
  figures.echoMedian = Median(echoes);
  figures.echoP99 = Percentile99(echoes);
  figures.bytesPerCharacter = 1;
  return figures;
}

std::string Shown(const std::optional<double>& value, const char* unit, const char* format) {
  if (!value) return "not built yet";
  char text[64];
  std::snprintf(text, sizeof text, format, *value);
  return std::string(text) + unit;
}

// What the other editors measured in the same run, by name; an editor not installed is missing.
struct Peers {
  std::vector<std::pair<std::string, Figures>> measured;

  const Figures* Find(const std::string& name) const {
    for (const auto& [peer, figures] : measured) {
      if (peer == name) return &figures;
    }
    return nullptr;
  }
  // The lowest of the peers' figures, or empty when none has it.
  std::optional<double> Lowest(std::optional<double> Figures::*field) const {
    std::optional<double> lowest;
    for (const auto& [peer, figures] : measured) {
      const std::optional<double>& value = figures.*field;
      if (value && (!lowest || *value < *lowest)) lowest = value;
    }
    return lowest;
  }
};

struct Row {
  const char* what;
  std::optional<double> Figures::*field;
  const char* unit;
  const char* format;
  // The goal, and whether it holds; empty when it cannot be told.
  const char* goal;
  std::function<std::optional<bool>(const Figures&, const Peers&, const Figures&)> met;
};

std::optional<bool> AtMost(const std::optional<double>& value, const std::optional<double>& bound,
                           double factor = 1) {
  if (!value || !bound) return std::nullopt;
  return *value <= *bound * factor;
}

// Held to nano's figure times `factor`.
auto NanoBound(std::optional<double> Figures::*field, double factor = 1) {
  return [field, factor](const Figures& o, const Peers& p, const Figures&) -> std::optional<bool> {
    const Figures* nano = p.Find("nano");
    if (!nano) return std::nullopt;
    return AtMost(o.*field, (*nano).*field, factor);
  };
}

// Held to the lowest figure of every peer measured.
auto FastestBound(std::optional<double> Figures::*field) {
  return [field](const Figures& o, const Peers& p, const Figures&) {
    return AtMost(o.*field, p.Lowest(field));
  };
}

auto FixedBound(std::optional<double> Figures::*field, double bound) {
  return [field, bound](const Figures& o, const Peers&, const Figures&) {
    return AtMost(o.*field, bound);
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::printf("program: %s\n", QUILLNOTE_BINARY);
  // NANO, VIM and MG name other programs of each.
  const std::vector<std::pair<std::string, std::function<Subject(const std::string&)>>> peers = {
      {"nano", Nano}, {"vim", Vim}, {"mg", Mg}};
  std::vector<Subject> subjects;
  for (const auto& [name, make] : peers) {
    std::string variable = name;
    for (char& c : variable)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* chosen = std::getenv(variable.c_str());
    const std::string program = chosen ? chosen : FindOnPath(name);
    std::printf("%s: %s\n", name.c_str(),
                program.empty() ? "not installed, its column stays empty" : program.c_str());
    if (!program.empty()) subjects.push_back(make(program));
  }
  std::fflush(stdout);

  Figures ours;
  MeasureEmpty(QuillNote(), ours, idleSeconds);
  MeasureDocument(QuillNote(), ours);
  Peers measured;
  for (const Subject& subject : subjects) {
    std::fprintf(stderr, "measuring %s\n", subject.name.c_str());
    Figures figures;
    MeasureEmpty(subject, figures, idleSeconds);
    MeasureDocument(subject, figures);
    measured.measured.emplace_back(subject.name, figures);
  }
  const Figures floor = PtyFloor();

  using F = Figures;
  const std::vector<Row> rows = {
      {"start to first full frame", &F::start, " ms", "%.2f", "<= nano", NanoBound(&F::start)},
      {"load of 29900 lines", &F::load, " ms", "%.2f", "<= nano", NanoBound(&F::load)},
      {"save of 29900 lines", &F::save, " ms", "%.2f", "<= nano", NanoBound(&F::save)},
      {"Enter at line 1 of 29900 lines, key to frame", &F::enter, " ms", "%.3f", "<= fastest",
       FastestBound(&F::enter)},
      {"join at line 1 of 29900 lines, key to frame", &F::join, " ms", "%.3f", "<= fastest",
       FastestBound(&F::join)},
      {"typing into the top paragraph, median", &F::typingMedian, " ms", "%.3f", "<= 1 ms",
       FixedBound(&F::typingMedian, 1)},
      {"2000-character burst, to the last frame", &F::burst, " ms", "%.2f", "<= fastest",
       FastestBound(&F::burst)},
      {"50 kB paste of lines, to the last frame", &F::paste50, " ms", "%.1f", "",
       [](const F&, const Peers&, const F&) { return std::optional<bool>{}; }},
      {"100 kB paste of lines, to the last frame", &F::paste100, " ms", "%.1f",
       "<= 2.2 x the 50 kB paste",
       [](const F& o, const Peers&, const F&) { return AtMost(o.paste100, o.paste50, 2.2); }},
      {"echo of a typed character, median", &F::echoMedian, " ms", "%.3f", "<= floor + 0.05 ms",
       [](const F& o, const Peers&, const F& f) -> std::optional<bool> {
         if (!o.echoMedian || !f.echoMedian) return std::nullopt;
         return *o.echoMedian - *f.echoMedian <= 0.05;
       }},
      {"echo of a typed character, p99", &F::echoP99, " ms", "%.3f", "<= every peer",
       FastestBound(&F::echoP99)},
      {"bytes for a typed character", &F::bytesPerCharacter, "", "%.1f", "<= 20",
       FixedBound(&F::bytesPerCharacter, 20)},
      {"peak memory, empty document", &F::peakEmpty, " KiB", "%.0f", "<= 0.5 x nano",
       NanoBound(&F::peakEmpty, 0.5)},
      {"peak memory, 29900-line document", &F::peakDocument, " KiB", "%.0f",
       "<= 0.5 x nano, <= empty + 256 KiB",
       [](const F& o, const Peers& p, const F& f) -> std::optional<bool> {
         const auto ratio = NanoBound(&F::peakDocument, 0.5)(o, p, f);
         const auto growth = o.peakDocument && o.peakEmpty
                                 ? std::optional<bool>(*o.peakDocument - *o.peakEmpty <= 256)
                                 : std::nullopt;
         if (!ratio || !growth) return growth;
         return *ratio && *growth;
       }},
      {"CPU while idle", &F::idleCpu, " ms", "%.3f", "0", FixedBound(&F::idleCpu, 0.05)},
  };

  std::printf("\n| what | QuillNote |");
  for (const auto& [name, figures] : measured.measured)
    std::printf(" %s |", name.c_str());
  std::printf(" pty floor | goal | met |\n| --- | --- |");
  for (std::size_t peer = 0; peer < measured.measured.size(); ++peer)
    std::printf(" --- |");
  std::printf(" --- | --- | --- |\n");
  for (const Row& row : rows) {
    const std::optional<double>& lowest = floor.*row.field;
    const std::optional<bool> met = row.met(ours, measured, floor);
    std::printf("| %s | %s |", row.what, Shown(ours.*row.field, row.unit, row.format).c_str());
    for (const auto& [name, figures] : measured.measured)
      std::printf(" %s |", Shown(figures.*row.field, row.unit, row.format).c_str());
    std::printf(" %s | %s | %s |\n", lowest ? Shown(lowest, row.unit, row.format).c_str() : "",
                row.goal, met ? (*met ? "yes" : "no") : "");
  }
  std::printf("\nidle CPU over %d s; every editor loads the same file of %d lines.\n", idleSeconds,
              documentLines);
  return 0;
}
