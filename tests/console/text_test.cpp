// Text operations and the rounding rule.
#include "console/text.hpp"

#include <gtest/gtest.h>

TEST(RoundToInteger, TiesGoToTheEvenInteger) {
  EXPECT_EQ(RoundToInteger(37.5), 38);
  EXPECT_EQ(RoundToInteger(36.5), 36);
  EXPECT_EQ(RoundToInteger(0.5), 0);
}
