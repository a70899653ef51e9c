// The program's invariant checks hold in every build, optimised ones included.
#include "platform/check.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CheckDeathTest, AbortsOnABrokenInvariantWhateverTheBuild) {
  Check(true, "never shown");
  EXPECT_DEATH(Check(1 + 1 == 3, "arithmetic holds"), "check failed: arithmetic holds");
}

}  // namespace
