// The rules of the greedy allocation, on areas where every call takes one car and
// no car is unavailable, so that the objective of calls delayed is Erlang's C:
// the marginal values, the bridge move, the stop when the best move does not fit,
// the tie rule; and, on the example police area and a generated city, what every
// ALOC must leave behind.
#include "deployment/greedy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "deployment/test_support.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
namespace pd = workspace::pd;
namespace tr = workspace::tr;
using deployment_test::aloc_add;
using deployment_test::calls_delayed;
using deployment_test::Day;
using deployment_test::flat_area;
using deployment_test::one_car_area;
using deployment_test::overlay_area;
using truv_testing::Area;
using truv_testing::Workbench;

// Relative tolerance of a single-precision sum against the double-precision closed form.
void expect_close(double expected, float actual, const std::string& what) {
  EXPECT_NEAR(expected, actual, 2e-6 + 1e-5 * std::fabs(expected)) << what;
}

TEST(MarginalValues, AddZeroMeasuresEveryPeriodWithItsCarsAndOneMore) {
  Workbench w(flat_area().text(), "READ\n");
  Day day{w};
  EXPECT_EQ(-1, day.period_word(1, pd::constraint));
  ASSERT_EQ("", aloc_add(w, "ADD 0 F 1").screen);
  // Each tour is one 8-hour period with 4 cars: measure 8 a C(4, a), with one car more 8 a C(5, a).
  const double loads[] = {1.0, 2.0, 0.5};
  for (int q = 1; q <= 3; ++q) {
    const double a = loads[q - 1];
    const std::string tour = "tour " + std::to_string(q);
    EXPECT_EQ(4.0f, day.period_cars(q)) << tour;
    EXPECT_EQ(4.0f, day.period_word(q, pd::effective_cars)) << tour;
    EXPECT_EQ(0, day.period_word(q, pd::constraint)) << tour;
    expect_close(calls_delayed(8, a, 4), day.period_word(q, pd::measure), tour);
    expect_close(calls_delayed(8, a, 5), day.period_word(q, pd::measure_plus), tour);
    expect_close(calls_delayed(8, a, 4), day.tour_word(q, tr::measure), tour);
    expect_close(calls_delayed(8, a, 5), day.tour_word(q, tr::measure_plus), tour);
    expect_close(a * (deployment_test::erlang_c(4, a) - deployment_test::erlang_c(5, a)), day.tour_word(q, tr::gain),
                 tour);
    EXPECT_EQ(4.0f, day.cars(q));
  }
}

// DAY (8 hours: a1 4 hours, a2 4), EVE (16: b1 8, b2 8) and OVL (12: a2 and b1),
// every period a load of .5; DAY 1 car, OVL 3, EVE 1, so a1 and b2 hold 1 car, a2
// and b1 4. The bridge move adds a car to a1 and b2 for 8 + 16 - 12 = 12 car hours:
// (4 x .5 (C(1, .5) - C(2, .5)) + 8 x .5 (C(1, .5) - C(2, .5))) / 12
// = (4 x .5 x .4 + 8 x .5 x .4) / 12 = .2 per car hour.
Area bridge_area(float overlay_cars = 3.0f) {
  return one_car_area({4, 8, 16, 24}, {50, 50, 50, 50}, {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}},
                      {1, 1, overlay_cars}, 1);
}

TEST(MarginalValues, TheBridgeGainTakesTheBridgedToursOwnPeriodsAtTheBridgeCost) {
  Workbench w(bridge_area().text(), "READ\n");
  ASSERT_EQ("", aloc_add(w, "ADD 0 F 1").screen);
  Day day{w};
  expect_close((calls_delayed(4, 0.5, 1) - calls_delayed(4, 0.5, 2) + calls_delayed(8, 0.5, 1) -
                calls_delayed(8, 0.5, 2)) /
                   12,
               day.tour_word(3, tr::bridge_gain), "bridge gain");
  expect_close(0.2, day.tour_word(3, tr::bridge_gain), "bridge gain");
  // The overlay tour's own gain: a2 and b1 from 4 to 5 cars, over its 12 hours.
  expect_close((calls_delayed(4, 0.5, 4) - calls_delayed(4, 0.5, 5) + calls_delayed(8, 0.5, 4) -
                calls_delayed(8, 0.5, 5)) /
                   12,
               day.tour_word(3, tr::gain), "overlay gain");
  EXPECT_EQ(-1.0f, day.tour_word(1, tr::bridge_gain));
  EXPECT_EQ(-1.0f, day.tour_word(2, tr::bridge_gain));

  // Without an overlay car there is none to move.
  Workbench empty(bridge_area(0.0f).text(), "READ\n");
  ASSERT_EQ("", aloc_add(empty, "ADD 0 F 1").screen);
  EXPECT_EQ(-1.0f, Day{empty}.tour_word(3, tr::bridge_gain));
}

// In the bridge area the bridge move (.2) beats DAY and EVE (.1 each: a1 or b2
// from 1 to 2 cars, (4 x .5 x .4) / 8 and (8 x .5 x .4) / 16, and a2 or b1 from 4
// to 5, nearly nothing). After it, a1 and b2 hold 2 cars: the next bridge move
// gains 6 x .5 (C(2, .5) - C(3, .5)) / 12 = .0424, DAY and EVE .0212 each.
TEST(Distribution, ABridgeMoveCostsTheBridgedToursLengthsLessTheOverlayTours) {
  struct Case {
    std::string_view add;
    float day, eve, overlay;
  };
  const Case cases[] = {
      {"ADD 11 F 1", 1, 1, 3},  // the bridge move costs 12
      {"ADD 12 F 1", 2, 2, 2},
      {"ADD 20 F 1", 2, 2, 2},  // 8 left: DAY would fit, but the best is the bridge move again
      {"ADD 24 F 1", 3, 3, 1},
  };
  for (const Case& c : cases) {
    Workbench w(bridge_area().text(), "READ\n");
    ASSERT_EQ("", aloc_add(w, c.add).screen);
    Day day{w};
    EXPECT_EQ(c.day, day.cars(1)) << c.add;
    EXPECT_EQ(c.eve, day.cars(2)) << c.add;
    EXPECT_EQ(c.overlay, day.cars(3)) << c.add;
    // The shared periods a2 and b1 keep their cars; a1 and b2 follow their tours.
    EXPECT_EQ(c.day, day.period_cars(1)) << c.add;
    EXPECT_EQ(c.day + c.overlay, day.period_cars(2)) << c.add;
    EXPECT_EQ(c.overlay + c.eve, day.period_cars(3)) << c.add;
    EXPECT_EQ(c.eve, day.period_cars(4)) << c.add;
  }
}

// DAY 8 hours of load 2.0, EVE 6 hours and NIGHT 10 hours of load .5: the minimum
// is 3, 1 and 1 cars, 24 + 6 + 10 = 40 car hours. DAY's next car gains
// 2 (C(3, 2) - C(4, 2)) = .541 per car hour, EVE's and NIGHT's .5 (C(1, .5) - C(2, .5)) = .2.
TEST(Distribution, TheBestMoveThatDoesNotFitEndsTheDistribution) {
  const Area area = one_car_area({8, 14, 24}, {200, 50, 50}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, {4, 4, 4});
  // 7 car hours spare: DAY costs 8; EVE would cost 6 and is not looked at.
  Workbench seven(area.text(), "READ\n");
  ASSERT_EQ("", aloc_add(seven, "ALOC 47 F 1").screen);
  EXPECT_EQ(3.0f, Day{seven}.cars(1));
  EXPECT_EQ(1.0f, Day{seven}.cars(2));
  EXPECT_EQ(1.0f, Day{seven}.cars(3));
  Workbench eight(area.text(), "READ\n");
  ASSERT_EQ("", aloc_add(eight, "ALOC 48 F 1").screen);
  EXPECT_EQ(4.0f, Day{eight}.cars(1));
  EXPECT_EQ(1.0f, Day{eight}.cars(2));
}

// Two precincts with two days each, all alike: loads DAY 1.0, EVE 2.0, NIGHT 1.0,
// minimum 2, 3 and 2 cars, 56 car hours a day. EVE's car gains .541 per car hour
// in every day, then .2284; DAY's and NIGHT's .2424 each.
TEST(Distribution, EqualValuesGoToTheFirstInPrecinctDayAndTourOrder) {
  Area area = one_car_area({8, 16, 24}, {100, 200, 100}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, {4, 4, 4});
  area.days = {"MON", "TUE"};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}, {"P2", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  using Cars = std::array<float, 3>;
  struct Case {
    int cars_added;
    std::array<Cars, 4> expected;  // P1 MON, P1 TUE, P2 MON, P2 TUE
  };
  const Case cases[] = {
      {1, {{{2, 4, 2}, {2, 3, 2}, {2, 3, 2}, {2, 3, 2}}}},  // MON before TUE
      {3, {{{2, 4, 2}, {2, 4, 2}, {2, 4, 2}, {2, 3, 2}}}},  // P1 before P2
      {5, {{{3, 4, 2}, {2, 4, 2}, {2, 4, 2}, {2, 4, 2}}}},  // DAY before NIGHT
      {7, {{{3, 4, 3}, {3, 4, 2}, {2, 4, 2}, {2, 4, 2}}}},
  };
  for (const Case& c : cases) {
    Workbench w(area.text(), "READ\n");
    ASSERT_EQ("", aloc_add(w, "ALOC " + std::to_string(4 * 56 + 8 * c.cars_added) + " F 1").screen);
    for (int i = 0; i < 4; ++i) {
      const Day day{w, i / 2 + 1, i % 2 + 1};
      for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(c.expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(slot - 1)], day.cars(slot))
            << c.cars_added << " cars added; precinct " << i / 2 + 1 << ", day " << i % 2 + 1 << ", tour " << slot;
    }
  }
}

// Without priority-1 calls their delay is 0 with any cars: every gain is 0, and
// there is no threshold, so all 24 spare car hours go to the first tour.
TEST(Distribution, ZeroGainsStillSpendTheBudgetOnTheFirstTour) {
  Workbench w(flat_area(0.0f).text(), "READ\n");
  ASSERT_EQ("", aloc_add(w, "ALOC 72 F (2 1)").screen);
  Day day{w};
  EXPECT_EQ(0.0f, day.tour_word(2, tr::gain));
  EXPECT_EQ(5.0f, day.cars(1));
  EXPECT_EQ(3.0f, day.cars(2));
  EXPECT_EQ(1.0f, day.cars(3));
}

TEST(Distribution, WithoutAWorkingTourNothingIsSpent) {
  Workbench w(flat_area().text(), "READ\n");
  Day day{w};
  for (int slot = 1; slot <= 3; ++slot) w.run.data.set(day.tour(slot), tr::status, tr::not_worked);
  EXPECT_EQ("\n*** No shifts selected - REENTER\n", aloc_add(w, "ALOC 100 F 1").screen);
  EXPECT_EQ("\n*** No shifts selected - REENTER\n", aloc_add(w, "ADD 8 F 1").screen);
  EXPECT_EQ(4.0f, day.cars(1));
  EXPECT_EQ(-1, day.period_word(1, pd::constraint));
}

// The cap rule of the delay measures can put a tour's gain far below the -1.0
// that stands for "no bridge move". An overlay tour without cars whose words say
// its bridge gain is the better one must still get a car of its own: it has none
// to move into its bridged tours.
TEST(Distribution, AnOverlayTourWithoutCarsGetsACarOfItsOwn) {
  Workbench w(bridge_area(0.0f).text(), "READ\n");
  ASSERT_EQ("", aloc_add(w, "ADD 0 F 1").screen);
  Day day{w};
  w.run.data.set(day.tour(3), tr::gain, 0.5f);
  w.run.data.set(day.tour(3), tr::bridge_gain, 5.0f);
  const deployment::Evaluation evaluation{w.run.evaluator, w.run.data, w.run.directory, {1, 0}};
  // The overlay tour's own 12 hours; a bridge move would have cost 8 + 16 - 12 = 12 as well.
  const deployment::Distribution spent = deployment::distribute_car_hours(evaluation, 12, w.run.output);
  EXPECT_EQ(1, spent.passes);
  EXPECT_EQ(0, spent.remaining);
  EXPECT_EQ(1.0f, day.cars(3));
  EXPECT_EQ(1.0f, day.cars(1));
  EXPECT_EQ(1.0f, day.cars(2));
  EXPECT_EQ(2.0f, day.period_cars(2));
  EXPECT_EQ(2.0f, day.period_cars(3));
}

}  // namespace
