// What the pseudo-terminal tests of the real program share: the program, a few keys, and looks
// at its screen, its terminal mode and its process.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pty_session.hpp"
#include "support/editor_screen.hpp"

inline const std::string program = QUILLNOTE_BINARY;

inline constexpr std::string_view f12 = "\x1b[24~";

// A fresh directory of the test's own, removed with what it holds however the test ends.
class TestDirectory {
 public:
  explicit TestDirectory(const char* purpose) {
    std::string pattern = std::string("/tmp/quillnote-") + purpose + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;
  ~TestDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  // The names in it, in order.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename());
    return names;
  }

 private:
  std::string path_;
};

inline bool ShowsNotice(const PtySession& session) {
  return session.Row(25).starts_with(NoticeRow());
}

// The editor's frame, whatever its notice line says.
inline bool ShowsFrame(const PtySession& session) {
  return session.Row(23).starts_with("◄File─F1►─◄Print─F2►") && session.Row(1).starts_with("╓");
}

inline bool ShowsText(const PtySession& session, std::string_view text) {
  for (const std::string& row : session.Screen()) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

inline bool ShowsQuitBox(const PtySession& session) {
  return session.Row(6).find("║     QUIT WARNING!    ║") != std::string::npos &&
         session.Row(10).find("║    CONTINUE (Y/N)?   ║") != std::string::npos;
}

// F12 and Y, then the end of the program.
inline void Quit(PtySession& session) {
  session.Send(f12);
  ASSERT_TRUE(session.WaitFor([&] { return ShowsQuitBox(session); }));
  session.Send("y");
  ASSERT_TRUE(session.WaitForExit());
}

// Everything `fd` gives until its end, which then closes it.
inline std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(count));
  close(fd);
  return text;
}

// Waits for the first frame, so that nothing typed is lost to the switch into raw mode.
inline void WaitForStart(PtySession& session) {
  ASSERT_TRUE(session.WaitFor([&] { return ShowsFrame(session); }))
      << "no editor screen; the screen shows:\n"
      << [&] {
           std::string all;
           for (const std::string& row : session.Screen())
             all += row + "\n";
           return all;
         }();
}

inline void ExpectSameMode(const termios& actual, const termios& expected) {
  EXPECT_EQ(actual.c_iflag, expected.c_iflag);
  EXPECT_EQ(actual.c_oflag, expected.c_oflag);
  EXPECT_EQ(actual.c_cflag, expected.c_cflag);
  EXPECT_EQ(actual.c_lflag, expected.c_lflag);
  EXPECT_EQ(cfgetispeed(&actual), cfgetispeed(&expected));
  EXPECT_EQ(cfgetospeed(&actual), cfgetospeed(&expected));
  for (std::size_t i = 0; i < NCCS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual.c_cc[i], expected.c_cc[i]);
  }
}

// 'T' when the process is stopped.
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}
