// The real program in a terminal multiplexer, whose alternate screen keeps its own rules on a
// resize: what the user's screen shows after the end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_directory.hpp"

namespace {

using namespace std::chrono_literals;

const std::string program = QUILLNOTE_BINARY;

// A server of its own, its socket in a directory of its own, without the user's configuration.
class Multiplexer {
 public:
  Multiplexer() = default;
  Multiplexer(const Multiplexer&) = delete;
  Multiplexer& operator=(const Multiplexer&) = delete;
  ~Multiplexer() {
    Run({"kill-server"});
    // The server and what runs in its window end a moment later, removing or writing files there
    // meanwhile, which stops a removal half-way.
    for (int attempt = 0; attempt < 200 && !directory_.Remove(); ++attempt)
      std::this_thread::sleep_for(10ms);
  }

  const std::string& Directory() const { return directory_.Path(); }

  // What the command printed; no value when it failed.
  std::optional<std::string> Run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all = {TMUX_PROGRAM, "-f", "/dev/null", "-L", "quillnote"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(output[1], STDOUT_FILENO);
      close(output[0]);
      close(output[1]);
      setenv("TMUX_TMPDIR", directory_.Path().c_str(), 1);
      unsetenv("TMUX");
      // A UTF-8 locale for the server and the editor, as the terminal is.
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(output[1]);
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(output[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(count));
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
  }

  // The visible rows of the window, trailing blanks dropped.
  std::string Screen() const { return Run({"capture-pane", "-p", "-t", "t"}).value_or(""); }

  bool WaitFor(const std::function<bool(const std::string&)>& condition) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition(Screen())) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  bool WaitForText(const std::string& text) const {
    return WaitFor(
        [&](const std::string& screen) { return screen.find(text) != std::string::npos; });
  }

 private:
  TempDirectory directory_{"tmux"};
};

TEST(Multiplexer, TheNormalScreenAfterTheEndIsAsBeforeWhateverResizesHappened) {
  struct Case {
    std::pair<int, int> start;
    std::vector<std::pair<int, int>> resizes;
  };
  const Case cases[] = {
      {{70, 20}, {{80, 25}}},
      {{80, 25}, {{70, 20}, {100, 30}, {80, 25}}},
      {{70, 20}, {{120, 40}, {80, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.first << " x " << c.start.second << ", "
                                    << c.resizes.size() << " resizes");
    Multiplexer tmux;
    // The shell's lines before, and one after, the program.
    const std::string shell = "printf 'one\\ntwo\\n'; '" + program + "'; echo done; exec sleep 60";
    ASSERT_TRUE(tmux.Run({"new-session", "-d", "-s", "t", "-c", tmux.Directory(), "-x",
                          std::to_string(c.start.first), "-y", std::to_string(c.start.second), "sh",
                          "-c", shell}))
        << "tmux did not start";
    ASSERT_TRUE(tmux.WaitFor([](const std::string& screen) {
      return screen.find("untitled.txt") != std::string::npos ||
             screen.find("at least 80 x 24") != std::string::npos;
    })) << tmux.Screen();
    for (const auto& [columns, rows] : c.resizes) {
      ASSERT_TRUE(tmux.Run(
          {"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)}));
      ASSERT_TRUE(
          tmux.WaitForText(columns >= 80 && rows >= 24 ? "untitled.txt" : "at least 80 x 24"))
          << tmux.Screen();
    }
    tmux.Run({"send-keys", "-t", "t", "F12"});
    ASSERT_TRUE(tmux.WaitForText("QUIT WARNING!")) << tmux.Screen();
    tmux.Run({"send-keys", "-t", "t", "y"});
    ASSERT_TRUE(tmux.WaitForText("done")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen(), "one\ntwo\ndone\n" + std::string(22, '\n'));
  }
}

// A detached session has the multiplexer's default size, 80 x 24: the editor runs there, with the
// notice line in place of the blank row 24.
TEST(Multiplexer, TheDefaultWindowOf80x24RunsTheEditor) {
  Multiplexer tmux;
  ASSERT_TRUE(tmux.Run({"new-session", "-d", "-s", "t", "-c", tmux.Directory(), "sh", "-c",
                        "'" + program + "'; echo done; exec sleep 60"}))
      << "tmux did not start";
  ASSERT_TRUE(tmux.WaitForText("untitled.txt")) << tmux.Screen();
  tmux.Run({"send-keys", "-t", "t", "abc"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& screen) {
    std::vector<std::string> rows;
    std::string row;
    for (const char byte : screen) {
      if (byte != '\n') {
        row += byte;
        continue;
      }
      rows.push_back(row);
      row.clear();
    }
    return rows.size() == 24 && rows[3].starts_with("abc ") && rows[22].starts_with("◄File─F1►") &&
           rows[23].find("QuillNote") != std::string::npos;
  })) << tmux.Screen();
  tmux.Run({"send-keys", "-t", "t", "F12"});
  ASSERT_TRUE(tmux.WaitForText("QUIT WARNING!")) << tmux.Screen();
  tmux.Run({"send-keys", "-t", "t", "y"});
  ASSERT_TRUE(tmux.WaitForText("done")) << tmux.Screen();
}

}  // namespace
