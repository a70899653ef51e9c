// Tests that need the superuser, to make device nodes, act as other users, mount file systems or
// give files away: run by an ordinary user, they skip with a line that says why, and everything
// else still runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

inline bool RunByTheSuperuser() {
  return geteuid() == 0;
}

// Ends the test as skipped unless the superuser runs it; `purpose` says what for, as in
// SKIP_UNLESS_ROOT("to mount a file system of its own").
#define SKIP_UNLESS_ROOT(purpose) \
  if (RunByTheSuperuser()) {      \
  } else                          \
    GTEST_SKIP() << "needs the superuser " << (purpose)

// The cases of a table that need the superuser. Run by an ordinary user, the test leaves them out
// and, once the others have run, ends as skipped naming them (SKIP_IF_CASES_LEFT_OUT).
class SuperuserCases {
 public:
  // True when the case `name`, which needs the superuser for `purpose`, is to be left out.
  bool LeaveOut(std::string_view name, std::string_view purpose) {
    if (RunByTheSuperuser()) return false;
    if (!leftOut_.empty()) leftOut_ += "; ";
    leftOut_.append("\"").append(name).append("\" ").append(purpose);
    return true;
  }
  bool Any() const { return !leftOut_.empty(); }
  const std::string& LeftOut() const { return leftOut_; }

 private:
  std::string leftOut_;
};

#define SKIP_IF_CASES_LEFT_OUT(cases) \
  if (!(cases).Any()) {               \
  } else                              \
    GTEST_SKIP() << "needs the superuser for the case " << (cases).LeftOut() << "; the others ran"
