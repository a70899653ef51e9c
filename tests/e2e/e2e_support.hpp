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
#include "support/disk_files.hpp"
#include "support/editor_screen.hpp"
#include "support/temp_directory.hpp"

inline const std::string program = QUILLNOTE_BINARY;

// The keys as the terminal sends them.
inline constexpr std::string_view f12 = "\x1b[24~";
namespace keys {
inline constexpr std::string_view f1 = "\x1bOP";
inline constexpr std::string_view f2 = "\x1bOQ";
inline constexpr std::string_view f3 = "\x1bOR";
inline constexpr std::string_view f4 = "\x1bOS";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H";
inline constexpr std::string_view end = "\x1b[F";
inline constexpr std::string_view ins = "\x1b[2~";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view ctrlLeft = "\x1b[1;5D";
inline constexpr std::string_view ctrlRight = "\x1b[1;5C";
inline constexpr std::string_view ctrlHome = "\x1b[1;5H";
inline constexpr std::string_view ctrlEnd = "\x1b[1;5F";
inline constexpr std::string_view altQ = "\x1bq";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view enter = "\r";
}  // namespace keys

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
