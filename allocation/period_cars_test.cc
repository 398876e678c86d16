#include <gtest/gtest.h>

#include <cmath>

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

// Computed as written, E(2) with B1 0.02, B2 0.48 and a load of 2.0 is
// 2 x (1 - (0.04 / 2 + 0.48)) = 2 x 0.5 = 1.0 exactly. The equal form
// n (1 - B2) - B1 x L = 1.04 - 0.04 gives 0.99999994 in single precision, whose
// whole part is 0: the car rule would then see no whole car free.
TEST(EffectiveCars, TheOrderOfTheOperationsDecidesAWholeCar) {
  EXPECT_EQ(1.0f, allocation::effective_cars(2.0f, 0.02f, 0.48f, 2.0f));
  EXPECT_LT(2.0f * (1.0f - 0.48f) - 0.02f * 2.0f, 1.0f);
}

TEST(MinimumCars, TheWholeLoadPlusOneFreeForCalls) {
  struct Case {
    float load, b1, b2, busy, cars;
  };
  const Case cases[] = {
      {2.5f, 0.0f, 0.0f, 2.5f, 3.0f},      // m = 3
      {3.0f, 0.0f, 0.0f, 3.0f, 4.0f},      // a whole load needs one car more
      {2.99995f, 0.0f, 0.0f, 2.9f, 4.0f},  // within 0.0001 below 3 counts as 3
      {2.9998f, 0.0f, 0.0f, 2.9f, 3.0f},
      // m = 3, (3 + 0.1 x 2) / 0.8 = 4 exactly in single precision: E(4) = 3.0.
      {2.5f, 0.1f, 0.2f, 2.0f, 4.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.cars, allocation::minimum_cars(c.load, c.b1, c.b2, c.busy)) << c.load << " " << c.b1 << " " << c.b2;
  EXPECT_EQ(3.0f, allocation::effective_cars(4.0f, 0.1f, 0.2f, 2.0f));
}

// (3 + 0.16 x 2.85) / (1 - 0.136) = 3.456 / 0.864 = 4 exactly in decimals, and 4.0
// in single precision, operation by operation. A fused multiply-add keeps the low
// bits of 0.16 x 2.85 and gives 4.00000048, which CEILING takes to 5 cars: the
// build must not contract the car rules (-ffp-contract=off).
TEST(MinimumCars, NoFusedMultiplyAddInTheCarRules) {
  EXPECT_EQ(4.0f, allocation::minimum_cars(2.85f, 0.16f, 0.136f, 2.85f));
  EXPECT_EQ(5.0f, allocation::ceiling(std::fma(0.16f, 2.85f, 3.0f) / (1.0f - 0.136f)));
}

}  // namespace
