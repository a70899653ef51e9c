// The one owner of a descriptor: it closes once, on every way out, and through the seam when
// given one.
#include "posix/system/file_descriptor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "posix/system/posix_system_calls.hpp"
#include "support/faulty_system_calls.hpp"

namespace {

// F_GETFD only reads the descriptor's flags, so asking changes nothing. The kernel reuses freed
// numbers, so the answer means "closed" only while nothing else has been opened since.
bool IsOpenDescriptor(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

// Holds plain numbers and has no destructor: each test must hand both ends to an owner or close
// them itself.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read = fds[0];
    write = fds[1];
  }
};

TEST(FileDescriptor, ClosesWhatItOwnsOnceAndNothingElse) {
  const Pipe pipe;
  {
    const FileDescriptor owned{pipe.read};
    EXPECT_TRUE(owned.IsOpen());
  }
  EXPECT_FALSE(IsOpenDescriptor(pipe.read));

  FileDescriptor released{pipe.write};
  // Release gives up the number without closing it, so the test has to close the write end itself
  // below.
  EXPECT_EQ(released.Release(), pipe.write);
  EXPECT_FALSE(released.IsOpen());
  EXPECT_EQ(released.Close(), 0) << "closing nothing succeeds and touches no descriptor";
  EXPECT_TRUE(IsOpenDescriptor(pipe.write));
  close(pipe.write);
}

TEST(FileDescriptor, AMoveHandsOverAndAnAssignmentClosesWhatWasHeld) {
  const Pipe first;
  const Pipe second;
  FileDescriptor a{first.read};
  FileDescriptor b{std::move(a)};
  EXPECT_FALSE(a.IsOpen());
  EXPECT_EQ(b.get(), first.read);

  FileDescriptor c{second.read};
  // The order matters here: second.read must be closed before its number is overwritten, or it
  // would leak.
  c = std::move(b);
  EXPECT_FALSE(IsOpenDescriptor(second.read)) << "the descriptor replaced by the assignment";
  EXPECT_TRUE(IsOpenDescriptor(first.read));
  EXPECT_EQ(c.get(), first.read);
  FileDescriptor& same = c;
  // An assignment that closed its old descriptor before looking at the source would close
  // first.read here and keep a dead number.
  c = std::move(same);
  EXPECT_TRUE(IsOpenDescriptor(first.read)) << "an assignment to itself keeps the descriptor";
  close(first.write);
  close(second.write);
}

TEST(FileDescriptor, ClosesThroughTheSeamAndReportsItsFailure) {
  PosixSystemCalls real;
  FaultySystemCalls calls{real};
  const Pipe pipe;
  { const FileDescriptor quiet{calls, pipe.write}; }
  // The destructor of the owner in the block above made this close, so the implicit way out uses
  // the seam too.
  EXPECT_EQ(calls.Count(CallKind::Close), 1);

  FileDescriptor failing{calls, pipe.read};
  // The 1 counts from here, not from the start: one close has already gone through, and the next
  // one is to fail.
  calls.FailAt(CallKind::Close, 1, EIO);
  EXPECT_EQ(failing.Close(), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(failing.IsOpen()) << "a failed close releases the descriptor all the same";
  EXPECT_EQ(calls.Count(CallKind::Close), 2);
  EXPECT_FALSE(IsOpenDescriptor(pipe.read));
}

}  // namespace
