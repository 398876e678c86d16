#include <gtest/gtest.h>

#include "allocation/allocation.h"

namespace {

TEST(EffectiveCars, SinglePrecisionInTheOrderWritten) {
  // 4 x (1 - (0.1 x 2 / 4 + 0.2)) = 4 x 0.75 = 3.0 exactly.
  EXPECT_EQ(3.0f, allocation::effective_cars(4.0f, 0.1f, 0.2f, 2.0f));
  EXPECT_FLOAT_EQ(5.0f * 0.9f - 0.05f * 1.5f, allocation::effective_cars(5.0f, 0.05f, 0.1f, 1.5f));
  // No cars: the equal form n (1 - B2) - B1 x L, that is -B1 x L, instead of dividing by 0.
  EXPECT_EQ(-0.2f, allocation::effective_cars(0.0f, 0.1f, 0.2f, 2.0f));
  EXPECT_EQ(0.0f, allocation::effective_cars(0.0f, 0.1f, 0.2f, 0.0f));
}

TEST(Ceiling, SmallestWholeNumberNotBelow) {
  struct Case {
    float x, ceiling;
  };
  const Case cases[] = {{3.0f, 3.0f}, {3.2f, 4.0f}, {-0.5f, 0.0f}, {0.0f, 0.0f}, {-2.0f, -2.0f}, {7.0001f, 8.0f}};
  for (const Case& c : cases) EXPECT_EQ(c.ceiling, allocation::ceiling(c.x)) << c.x;
  // (3 + 0.1 x 2) / (1 - 0.2) in single precision rounds to 4 exactly: 4 cars, not 5.
  EXPECT_EQ(4.0f, allocation::ceiling((3.0f + 0.1f * 2.0f) / (1.0f - 0.2f)));
}

}  // namespace
