// Printing through a real print system: a scheduler of the test's own, in its temporary directory
// and reached only through its own socket, with printers that write PDF files; the pages that come
// out are read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_support.hpp"
#include "pty_session.hpp"
#include "support/editor_screen.hpp"

namespace {

namespace fs = std::filesystem;

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where the print system's programs are; the scheduler and the administration tools live in sbin.
const std::string toolPath = "/usr/sbin:/usr/bin:/sbin:/bin";

struct Ran {
  // The exit status; -1 when it did not end by itself in time.
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs `words`, the first found on the tool path, with `environment` on top of the test's and
// `input` on its standard input; killed when it takes longer than `timeout`.
Ran RunTool(const std::vector<std::string>& words, const Environment& environment,
            const std::string& input = {},
            std::chrono::steady_clock::duration timeout = std::chrono::seconds(30)) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    setenv("PATH", toolPath.c_str(), 1);
    for (const auto& [name, value] : environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::vector<char*> argv;
    for (const std::string& word : words)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Ran ran;
  // Small enough for the pipe: written whole before anything is read.
  if (!input.empty() &&
      write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    ran.errors = "the input could not be written\n";
  close(in[1]);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd watched[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[] = {&ran.output, &ran.errors};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (poll(watched, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int at = 0; at < 2; ++at) {
      if (watched[at].fd < 0 || watched[at].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = read(watched[at].fd, buffer, sizeof buffer);
      if (count > 0) {
        texts[at]->append(buffer, static_cast<std::size_t>(count));
      } else {
        close(watched[at].fd);
        watched[at].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& each : watched) {
    if (each.fd >= 0) close(each.fd);
  }
  int status = 0;
  if (open > 0) kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (open == 0 && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  return ran;
}

bool OnToolPath(const std::string& name) {
  std::stringstream path(toolPath);
  std::string directory;
  while (std::getline(path, directory, ':')) {
    if (access((directory + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A printer driver for a file: PDF out, with copies made by the filters, on A4 or Letter with
// the margins of common laser printers' drivers (a quarter inch at the sides, half an inch at top
// and bottom), inside which the text filter lays out its columns.
std::string DriverFor(const std::string& pageSize) {
  return "*PPD-Adobe: \"4.3\"\n"
         "*FormatVersion: \"4.3\"\n"
         "*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n"
         "*PCFileName: \"DESK.PPD\"\n"
         "*Manufacturer: \"Test\"\n"
         "*Product: \"(Desk)\"\n"
         "*ModelName: \"Desk\"\n"
         "*ShortNickName: \"Desk\"\n"
         "*NickName: \"Desk\"\n"
         "*PSVersion: \"(3010.000) 0\"\n"
         "*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n"
         "*DefaultColorSpace: Gray\n"
         "*FileSystem: False\n"
         "*Throughput: \"1\"\n"
         "*TTRasterizer: Type42\n"
         "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
         "*cupsManualCopies: True\n"
         "*OpenUI *PageSize/Media Size: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: " +
         pageSize +
         "\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
         "*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageRegion\n"
         "*DefaultPageRegion: " +
         pageSize +
         "\n"
         "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
         "*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: " +
         pageSize +
         "\n"
         "*ImageableArea A4/A4: \"18 36 577 806\"\n"
         "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
         "*DefaultPaperDimension: " +
         pageSize +
         "\n"
         "*PaperDimension A4/A4: \"595 842\"\n"
         "*PaperDimension Letter/US Letter: \"612 792\"\n";
}

// Lines of text a page of A4 holds between those margins at the text filter's 6 lines an inch.
constexpr int linesOnA4 = 64;

// A scheduler of the test's own: its configuration, spool, cache, state, logs, socket and output
// all in one temporary directory, which goes with it. It is stopped however the test ends, and
// dies with the test's process should that be killed.
class PrintSystem {
 public:
  PrintSystem() : directory_("print-system") {
    for (const char* tool :
         {"cupsd", "lp", "lpadmin", "lpstat", "cupsreject", "pdfinfo", "pdftotext"}) {
      if (!OnToolPath(tool)) {
        unavailable_ = std::string("the print system is not installed (no ") + tool +
                       "; tools/install-deps installs it)";
        return;
      }
    }
    root_ = directory_.Path();
    // The filters run as the print system's own user, who must reach the spool and the drivers.
    chmod(root_.c_str(), 0755);
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "out", "home"})
      fs::create_directories(root_ / sub);
    fs::permissions(root_ / "out", fs::perms::all);
    socket_ = (root_ / "socket").string();
    WriteFile(root_ / "conf/cupsd.conf", "Listen " + socket_ +
                                             "\n"
                                             "LogLevel info\n"
                                             "Browsing No\n"
                                             "WebInterface No\n"
                                             "DefaultAuthType None\n"
                                             "<Location />\n"
                                             "  Order allow,deny\n"
                                             "  Allow all\n"
                                             "</Location>\n"
                                             "<Policy default>\n"
                                             "  <Limit All>\n"
                                             "    Order deny,allow\n"
                                             "  </Limit>\n"
                                             "</Policy>\n");
    const std::string r = root_.string();
    WriteFile(root_ / "conf/cups-files.conf",
              "ServerRoot " + r + "/conf\n" + "RequestRoot " + r + "/spool\n" + "TempDir " + r +
                  "/spool/tmp\n" + "CacheDir " + r + "/cache\n" + "StateDir " + r + "/state\n" +
                  "ErrorLog " + r + "/log/error_log\n" + "AccessLog " + r + "/log/access_log\n" +
                  "PageLog " + r + "/log/page_log\n" +
                  "ServerBin /usr/lib/cups\n"
                  "DataDir /usr/share/cups\n"
                  // For the printers' file: devices.
                  "FileDevice Yes\n"
                  "Sandboxing Relaxed\n");
    // The clients read no configuration of the machine's and no user's: only this scheduler.
    environment_ = {{"CUPS_SERVER", socket_},
                    {"CUPS_SERVERROOT", (root_ / "conf").string()},
                    {"HOME", (root_ / "home").string()},
                    {"LPDEST", std::nullopt},
                    {"PRINTER", std::nullopt},
                    {"LANG", "C.UTF-8"},
                    {"LC_ALL", std::nullopt}};
    Start();
  }
  PrintSystem(const PrintSystem&) = delete;
  PrintSystem& operator=(const PrintSystem&) = delete;
  ~PrintSystem() { Stop(); }

  // Why the print system cannot be had here; empty when it runs.
  const std::string& Unavailable() const { return unavailable_; }
  const Environment& ClientEnvironment() const { return environment_; }

  // A printer writing the PDF files of its jobs to Output(name).
  void AddPrinter(const std::string& name, const std::string& pageSize) {
    const fs::path driver = root_ / (name + ".ppd");
    WriteFile(driver, DriverFor(pageSize));
    Admin({"lpadmin", "-p", name, "-E", "-v", "file://" + Output(name).string(), "-P",
           driver.string()});
  }
  void SetDefault(const std::string& name) { Admin({"lpadmin", "-d", name}); }
  void Reject(const std::string& name) { Admin({"cupsreject", name}); }
  fs::path Output(const std::string& name) const { return root_ / "out" / (name + ".pdf"); }
  std::string PageLog() const { return Contents(root_ / "log/page_log"); }

  // The PDF of the job printed on `name` since its output was last taken, once the printer has
  // done all its jobs; empty when it does not come in time.
  std::optional<std::string> TakeOutput(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const Ran pending = RunTool({"lpstat", "-o", name}, environment_);
      std::error_code ignored;
      if (pending.status == 0 && pending.output.empty() && fs::exists(Output(name), ignored)) {
        const std::string pdf = Contents(Output(name));
        if (pdf.find("%%EOF") != std::string::npos) {
          fs::remove(Output(name), ignored);
          return pdf;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }

  // Prints `text` with lp itself, as the editor prints; the first line lp complained with.
  std::string PrintWithLp(const std::vector<std::string>& options, const std::string& text) {
    std::vector<std::string> words = {"lp", "-o", "document-format=text/plain", "-o", "cpi=12"};
    words.insert(words.end(), options.begin(), options.end());
    const Ran ran = RunTool(words, environment_, text);
    return ran.errors.substr(0, ran.errors.find('\n'));
  }

  // The scheduler stops answering, as one that hangs.
  void Freeze() { kill(scheduler_, SIGSTOP); }

  void Stop() {
    if (scheduler_ <= 0) return;
    kill(scheduler_, SIGTERM);
    kill(scheduler_, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(scheduler_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(scheduler_, SIGKILL);
        waitpid(scheduler_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    scheduler_ = -1;
  }

 private:
  void Start() {
    const std::string conf = (root_ / "conf/cupsd.conf").string();
    const std::string files = (root_ / "conf/cups-files.conf").string();
    const pid_t parent = getpid();
    scheduler_ = fork();
    if (scheduler_ < 0) {
      unavailable_ = "the print system's scheduler could not be started (fork)";
      return;
    }
    if (scheduler_ == 0) {
      // Never left behind: the scheduler goes when the test's process goes.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      const int none = open("/dev/null", O_RDWR);
      dup2(none, STDIN_FILENO);
      dup2(none, STDOUT_FILENO);
      dup2(none, STDERR_FILENO);
      setsid();
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
            static_cast<char*>(nullptr));
      execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(scheduler_, &status, WNOHANG) == scheduler_) {
        scheduler_ = -1;
        break;
      }
      const Ran ran = RunTool({"lpstat", "-r"}, environment_, {}, std::chrono::seconds(5));
      if (ran.status == 0 && ran.output.find("is running") != std::string::npos &&
          ran.output.find("not") == std::string::npos)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    unavailable_ = "the print system's scheduler did not start: " +
                   Contents(root_ / "log/error_log").substr(0, 2000);
  }

  void Admin(const std::vector<std::string>& words) {
    const Ran ran = RunTool(words, environment_);
    ASSERT_EQ(ran.status, 0) << words[0] << ": " << ran.errors;
  }

  TempDirectory directory_;
  fs::path root_;
  std::string socket_;
  Environment environment_;
  std::string unavailable_;
  pid_t scheduler_ = -1;
};

// The lines of a printed page.
using Page = std::vector<std::string>;

// A field of what pdfinfo says of a PDF: "Pages", "Page size", ...
std::string PdfInfo(const PrintSystem& system, const std::string& pdf, const fs::path& scratch,
                    const std::string& field) {
  WriteFile(scratch, pdf);
  const Ran info = RunTool({"pdfinfo", scratch.string()}, system.ClientEnvironment());
  std::stringstream lines(info.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with(field + ":")) continue;
    const auto value = line.find_first_not_of(' ', field.size() + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "?";
}

int PageCount(const PrintSystem& system, const std::string& pdf, const fs::path& scratch) {
  const std::string pages = PdfInfo(system, pdf, scratch, "Pages");
  return pages.find_first_not_of("0123456789") == std::string::npos ? std::stoi(pages) : -1;
}

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    characters.emplace_back(text.substr(at, length));
    at += length;
  }
  return characters;
}

std::string TrimRight(std::string line) {
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

// The text filter embeds its font without a map back to the characters, so the extractor gives
// glyph numbers; `glyphs` maps them back, learnt from a page of known characters.
using Glyphs = std::map<std::string, std::string>;

// The pages of a PDF file as lines of text, each read through `glyphs` (as extracted when empty),
// right-trimmed, and without the empty lines at a page's end, which paper does not show.
std::vector<Page> PagesOf(const PrintSystem& system, const std::string& pdf,
                          const fs::path& scratch, const Glyphs& glyphs) {
  WriteFile(scratch, pdf);
  const Ran text =
      RunTool({"pdftotext", "-layout", scratch.string(), "-"}, system.ClientEnvironment());
  std::vector<Page> pages;
  std::stringstream all(text.output);
  std::string pageText;
  while (std::getline(all, pageText, '\f')) {
    Page page;
    std::stringstream lines(pageText);
    std::string line;
    while (std::getline(lines, line)) {
      std::string decoded;
      for (const std::string& glyph : Characters(line)) {
        const auto found = glyphs.find(glyph);
        if (glyphs.empty() || glyph == " ") {
          decoded += glyph;
        } else {
          decoded += found != glyphs.end() ? found->second : "?";
        }
      }
      page.push_back(TrimRight(decoded));
    }
    while (!page.empty() && page.back().empty())
      page.pop_back();
    pages.push_back(page);
  }
  // What follows the last page's form feed is no page.
  if (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

using namespace keys;

// The document: accented letters, box drawing, signs, a line of 79 characters, an indented line,
// and a first line that another format's detector would take for PostScript.
const std::vector<std::string> documentLines = {
    "%!PS is how this note begins, and it is text",
    "Café, über, Mañana: ½ kg at 20°C ± 2, x² ■",
    "╔══════╗ ┌──┬──┐",
    "║ Désk ║ │ä │ß │",
    "╚══════╝ └──┴──┘",
    "",
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789",
    "    indented ÅÉÑ ÿ £ ¥ end",
};

std::string Encoded(const std::vector<std::string>& lines, bool unix) {
  std::string bytes;
  for (const std::string& line : lines) {
    if (unix) {
      bytes += line + "\n";
      continue;
    }
    // Code page 437, as the default format reads it.
    for (const std::string& character : Characters(line)) {
      static const std::map<std::string, char> upper = {
          {"é", '\x82'}, {"ü", '\x81'}, {"ñ", '\xa4'}, {"½", '\xab'}, {"°", '\xf8'}, {"±", '\xf1'},
          {"²", '\xfd'}, {"■", '\xfe'}, {"╔", '\xc9'}, {"═", '\xcd'}, {"╗", '\xbb'}, {"┌", '\xda'},
          {"─", '\xc4'}, {"┬", '\xc2'}, {"┐", '\xbf'}, {"║", '\xba'}, {"│", '\xb3'}, {"ä", '\x84'},
          {"ß", '\xe1'}, {"╚", '\xc8'}, {"╝", '\xbc'}, {"└", '\xc0'}, {"┴", '\xc1'}, {"┘", '\xd9'},
          {"Å", '\x8f'}, {"É", '\x90'}, {"Ñ", '\xa5'}, {"ÿ", '\x98'}, {"£", '\x9c'}, {"¥", '\x9d'}};
      if (character.size() == 1) {
        bytes += character;
      } else {
        bytes += upper.at(character);
      }
    }
    bytes += "\r\n";
  }
  return bytes;
}

class PrintSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StartPrintSystem()) GTEST_SKIP() << system_->Unavailable();
  }

  // A scheduler of the test's own, afresh, with its printers; false when there can be none.
  bool StartPrintSystem() {
    system_.reset();
    system_.emplace();
    if (!system_->Unavailable().empty()) return false;
    system_->AddPrinter("DeskA4", "A4");
    system_->AddPrinter("DeskLetter", "Letter");
    return true;
  }
  void TearDown() override { system_.reset(); }

  // Learns how the extractor shows each character of `lines` in the printer's font, from a page
  // of them that lp prints itself.
  Glyphs LearnGlyphs(const std::string& printer, const std::vector<std::string>& lines) {
    std::vector<std::string> known;
    for (const std::string& line : lines) {
      for (const std::string& character : Characters(line)) {
        if (character != " " && std::find(known.begin(), known.end(), character) == known.end())
          known.push_back(character);
      }
    }
    std::string page;
    for (std::size_t at = 0; at < known.size(); at += 40) {
      for (std::size_t each = at; each < std::min(known.size(), at + 40); ++each)
        page += known[each];
      page += "\n";
    }
    // A blank between two letters, for the glyph of the blank.
    page += "x x\n";
    EXPECT_EQ(system_->PrintWithLp({"-d", printer}, page), "");
    const std::optional<std::string> pdf = system_->TakeOutput(printer);
    Glyphs glyphs;
    if (!pdf) {
      ADD_FAILURE() << "no page of known characters";
      return glyphs;
    }
    const std::vector<Page> pages = PagesOf(*system_, *pdf, Scratch(), {});
    EXPECT_EQ(pages.size(), 1u);
    if (pages.empty()) return glyphs;
    std::vector<std::string> shown;
    for (const std::string& line : pages[0]) {
      for (const std::string& glyph : Characters(line))
        shown.push_back(glyph);
    }
    // The letters as printed, then x, the blank and x.
    if (shown.size() != known.size() + 3) {
      ADD_FAILURE() << "the page of known characters shows " << shown.size() << " glyphs for "
                    << known.size() + 3;
      return glyphs;
    }
    for (std::size_t at = 0; at < known.size(); ++at)
      glyphs[shown[at]] = known[at];
    glyphs[shown[known.size() + 1]] = " ";
    return glyphs;
  }

  fs::path Scratch() const { return system_->Output("scratch").replace_extension(".read"); }

  SessionOptions EditorOptions() const {
    SessionOptions options;
    options.environment = system_->ClientEnvironment();
    // lp as the user finds it.
    options.environment.emplace_back("PATH", "/usr/bin:/bin");
    return options;
  }

  std::optional<PrintSystem> system_;
};

// Opens `file` in the editor as `arguments` say, prints `copies` copies in the spacing asked for
// and quits once the job was handed over.
void PrintInEditor(SessionOptions options, int copies, bool doubleSpacing) {
  PtySession session(program, std::move(options));
  WaitForStart(session);
  if (doubleSpacing) {
    // Options, Line Spacing, Double, then Exit from the top box.
    session.Send(std::string(f4) + std::string(down) + "\r\r" + std::string(down) + "\r");
    ASSERT_TRUE(
        session.WaitFor([&] { return session.Row(2).find("Double") != std::string::npos; }));
  }
  session.Send(std::string(f2) + Repeat("+", copies - 1));
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(8).find("Copies: " + std::to_string(copies)) != std::string::npos;
  })) << session.Row(8);
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.Row(6).find("║         Print        ║") == std::string::npos; },
      std::chrono::seconds(60)));
  session.WaitQuiet(std::chrono::milliseconds(100), std::chrono::seconds(2));
  EXPECT_TRUE(ShowsFrame(session)) << "no error: the editor is back";
  Quit(session);
}

TEST_F(PrintSystemTest, PagesShowTheDocumentAsTheScreenDoesInEveryFormatCopyAndSpacing) {
  const struct {
    const char* name;
    bool unix;
    int copies;
    bool doubleSpacing;
    const char* printer;
  } cases[] = {
      {"code page 437, one copy, A4", false, 1, false, "DeskA4"},
      {"code page 437, three copies, Double, Letter", false, 3, true, "DeskLetter"},
      {"unix, three copies, A4", true, 3, false, "DeskA4"},
      {"unix, one copy, Double, Letter", true, 1, true, "DeskLetter"},
  };
  std::map<std::string, Glyphs> glyphs;
  for (const char* printer : {"DeskA4", "DeskLetter"})
    glyphs[printer] = LearnGlyphs(printer, documentLines);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system_->SetDefault(c.printer);
    SessionOptions options = EditorOptions();
    options.files = {{"désk.txt", Encoded(documentLines, c.unix)}};
    options.arguments = {"désk.txt"};
    if (c.unix) options.arguments.insert(options.arguments.begin(), "--unix");
    PrintInEditor(options, c.copies, c.doubleSpacing);
    const std::optional<std::string> pdf = system_->TakeOutput(c.printer);
    ASSERT_TRUE(pdf) << "nothing came out";
    EXPECT_EQ(PageCount(*system_, *pdf, Scratch()), c.copies) << "one sheet a copy, no more";
    // The job carried the document's name as its title; the scheduler's log of pages names it.
    EXPECT_NE(system_->PageLog().find(" localhost désk.txt "), std::string::npos)
        << system_->PageLog();
    Page expected;
    for (const std::string& line : documentLines) {
      expected.push_back(TrimRight(line));
      if (c.doubleSpacing) expected.push_back("");
    }
    while (!expected.empty() && expected.back().empty())
      expected.pop_back();
    const std::vector<Page> pages = PagesOf(*system_, *pdf, Scratch(), glyphs[c.printer]);
    // Each copy from the top of its page, the line of 79 on one line.
    EXPECT_EQ(pages, std::vector<Page>(static_cast<std::size_t>(c.copies), expected));
  }
}

TEST_F(PrintSystemTest, APageFilledToItsLastLineIsFollowedByNoBlankSheet) {
  system_->SetDefault("DeskA4");
  std::string text;
  for (int line = 1; line <= linesOnA4; ++line)
    text += "line " + std::to_string(line) + "\r\n";
  SessionOptions options = EditorOptions();
  options.files = {{"full.txt", text}};
  options.arguments = {"full.txt"};
  PrintInEditor(options, 2, false);
  const std::optional<std::string> pdf = system_->TakeOutput("DeskA4");
  ASSERT_TRUE(pdf);
  EXPECT_EQ(PageCount(*system_, *pdf, Scratch()), 2);
}

TEST_F(PrintSystemTest, ARefusalShowsThePrintSystemsReasonAndEndsKeepingTheWork) {
  enum class Trouble { SchedulerStopped, QueueRejects, NoDefault };
  const struct {
    const char* name;
    Trouble trouble;
  } cases[] = {
      {"the scheduler stopped", Trouble::SchedulerStopped},
      {"a queue that rejects jobs", Trouble::QueueRejects},
      {"no default destination", Trouble::NoDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each on a scheduler of its own, with nothing set up but the printers.
    ASSERT_TRUE(StartPrintSystem()) << system_->Unavailable();
    if (c.trouble != Trouble::NoDefault) system_->SetDefault("DeskA4");
    if (c.trouble == Trouble::QueueRejects) system_->Reject("DeskA4");
    if (c.trouble == Trouble::SchedulerStopped) system_->Stop();
    // What lp itself says in the same place, which the editor must pass on.
    const std::string reason = system_->PrintWithLp({}, "x\n");
    ASSERT_FALSE(reason.empty());
    PtySession session(program, EditorOptions());
    WaitForStart(session);
    session.Send("unsaved words");
    session.Send(std::string(f2) + "\r");
    ASSERT_TRUE(session.WaitFor(
        [&] { return session.Row(8).find("Undefinened Error!") != std::string::npos; },
        std::chrono::seconds(60)))
        << session.Row(8);
    EXPECT_NE(session.Row(18).find("║          57          ║"), std::string::npos)
        << session.Row(18);
    EXPECT_NE(session.Row(25).find(reason), std::string::npos) << session.Row(25);
    session.Send("q");
    ASSERT_TRUE(session.WaitForExit(std::chrono::seconds(20)));
    EXPECT_NE(session.Transcript().find("Error 57 (device I/O error) printing: " + reason),
              std::string::npos)
        << session.Transcript().substr(
               session.Transcript().size() > 600 ? session.Transcript().size() - 600 : 0);
    EXPECT_EQ(session.FileBytes("untitled.txt.save"), "unsaved words\r\n");
  }
}

TEST_F(PrintSystemTest, AStuckSchedulerIsGivenUpAfterThirtySecondsAndTheBoxSaysSo) {
  system_->SetDefault("DeskA4");
  system_->Freeze();
  PtySession session(program, EditorOptions());
  WaitForStart(session);
  session.Send("unsaved words");
  session.Send(f2);
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.Row(6).find("║         Print        ║") != std::string::npos; }));
  session.Send("\r");
  // Typed while the editor waits for lp: none of it may answer the box that follows.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  session.Send("qy\r");
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.Row(8).find("Undefinened Error!") != std::string::npos; },
      std::chrono::seconds(60)))
      << session.Row(8);
  EXPECT_NE(session.Row(18).find("║          24          ║"), std::string::npos) << session.Row(18);
  const std::string reason = "lp did not end within 30 seconds";
  EXPECT_NE(session.Row(25).find(reason), std::string::npos) << session.Row(25);
  session.WaitQuiet(std::chrono::milliseconds(300), std::chrono::seconds(2));
  EXPECT_FALSE(session.Exited()) << "the box waits for a key typed after it came";
  session.Send("q");
  ASSERT_TRUE(session.WaitForExit(std::chrono::seconds(20)));
  EXPECT_NE(session.Transcript().find("Error 24 (device timeout) printing: " + reason),
            std::string::npos);
  EXPECT_EQ(session.FileBytes("untitled.txt.save"), "unsaved words\r\n");
}

}  // namespace
