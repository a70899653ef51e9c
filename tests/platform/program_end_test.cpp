// The end of the program with its last words.
#include "platform/program_end.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ProgramEnd, EndProgramUnwindsWithTheFarewellAndKeepsTheWork) {
  try {
    EndProgram("bye");
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.farewell, "bye");
    EXPECT_FALSE(end.chosen);
  }
}

}  // namespace
