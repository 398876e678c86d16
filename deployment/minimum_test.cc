#include "deployment/minimum.h"

#include <gtest/gtest.h>

#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
using truv_testing::Area;
using truv_testing::Workbench;

// DAY covers periods 1 and 2, EVE 3 and 4, the overlay OVL 2 and 3; the period
// map gives the tours' lengths.
Area overlay_area(std::vector<int> period_ends) {
  Area area;
  area.overlay = 1;
  area.days = {"MON"};
  area.period_ends = std::move(period_ends);
  area.tours = {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [](int, int) {
    truv_testing::DayRow row;
    row.overlay = 1;
    return row;
  };
  return area;
}

struct Day {
  Workbench& w;
  int record() const { return ws::day_record(w.run.directory, w.run.directory.precinct_base, 1); }
  int period(int q) const { return ws::period_record(w.run.data, w.run.directory, record(), q); }
  int tour(int slot) const { return ws::tour_record(w.run.directory, record(), slot); }
  void needs(std::initializer_list<float> cars) {
    int q = 0;
    for (float c : cars) w.run.data.set(period(++q), ws::pd::actual_cars, c);
  }
  float cars(int slot) const { return w.run.data.get(tour(slot), ws::tr::actual_cars); }
  float period_cars(int q) const { return w.run.data.get(period(q), ws::pd::actual_cars); }
};

TEST(MinimumPeriodCars, ThePeakDecidesOrWithSmoothingTheAverage) {
  struct Case {
    int smoothing;
    float peak, busy, b1, b2, cars, effective;
  };
  const Case cases[] = {
      {0, 2.5f, 2.0f, 0.0f, 0.0f, 3.0f, 3.0f},
      {0, 3.0f, 2.0f, 0.0f, 0.0f, 4.0f, 4.0f},
      // m = 3, CEILING((3 + 0.1 x 2) / 0.8) = 4, E(4) = 4 x (1 - (0.2 / 4 + 0.2)) = 3.0.
      {0, 2.5f, 2.0f, 0.1f, 0.2f, 4.0f, 3.0f},
      // With smoothing the average busy cars decide: m = 3, (3 + 0.2) / 0.8 = 4 again.
      {1, 3.5f, 2.0f, 0.1f, 0.2f, 4.0f, 3.0f},
      {2, 3.5f, 2.0f, 0.0f, 0.0f, 4.0f, 4.0f},  // only a digit of exactly 1 is smoothing here
  };
  for (const Case& c : cases) {
    Workbench w(overlay_area({6, 12, 18, 24}).text(), "READ\n");
    Day day{w};
    ws::CurrentData& data = w.run.data;
    data.set_smoothing_on(c.smoothing);
    const int precinct = w.run.directory.precinct_base;
    data.set(precinct, ws::pr::b1, c.b1);
    data.set(precinct, ws::pr::b2, c.b2);
    data.set(day.period(1), ws::pd::peak_busy_cars, c.peak);
    data.set(day.period(1), ws::pd::busy_cars, c.busy);
    EXPECT_EQ(c.cars, deployment::minimum_period_cars(data, precinct, day.period(1))) << c.peak;
    EXPECT_EQ(c.cars, day.period_cars(1));
    EXPECT_EQ(c.effective, data.get(day.period(1), ws::pd::effective_cars)) << c.peak;
  }
}

// Tour 1 (DAY, 8 hours) needs 2 and 5 cars in its periods, tour 2 (EVE, 16 hours)
// 4 and 3; the overlay tour (12 hours) bridges them. Tour 1 gets its own first
// period's 2, tour 2 its own last period's 3, and the overlay tour max(4 - 3,
// 5 - 2, 0) = 3: 8 x 2 + 16 x 3 + 12 x 3 = 100 car hours. Two overlay cars are
// surplus in EVE's first period; tour 1 is shorter, so they move into it:
// 100 - (12 - 8) x 2 = 92 car hours, DAY 4, OVL 1.
TEST(SetMinimumTourCars, TheOverlaySurplusMovesToTheShorterBridgedTour) {
  Workbench w(overlay_area({4, 8, 16, 24}).text(), "READ\n");
  Day day{w};
  day.needs({2, 5, 4, 3});
  EXPECT_EQ(92.0f, deployment::set_minimum_tour_cars(w.run.data, w.run.directory, day.record()));
  EXPECT_EQ(4.0f, day.cars(1));
  EXPECT_EQ(3.0f, day.cars(2));
  EXPECT_EQ(1.0f, day.cars(3));
  EXPECT_EQ(4.0f, day.period_cars(1)) << "tour 1's own period takes the two cars";
  EXPECT_EQ(2.0f, day.period_cars(3)) << "the overlay's far period gives them up";
}

// The mirror image: the overlay's cars are surplus in DAY's second period, and EVE
// (12 hours) is shorter than the overlay (14): DAY 3, EVE 2, OVL max(6 - 2, 3 - 3, 0)
// = 4, 12 x 3 + 12 x 2 + 14 x 4 = 116, then four cars to EVE: 116 - 2 x 4 = 108.
TEST(SetMinimumTourCars, OrToTourTwoWhenTheSurplusIsOnTheOtherSide) {
  Workbench w(overlay_area({2, 12, 16, 24}).text(), "READ\n");
  Day day{w};
  day.needs({3, 3, 6, 2});
  EXPECT_EQ(108.0f, deployment::set_minimum_tour_cars(w.run.data, w.run.directory, day.record()));
  EXPECT_EQ(3.0f, day.cars(1));
  EXPECT_EQ(6.0f, day.cars(2));
  EXPECT_EQ(0.0f, day.cars(3));
  EXPECT_EQ(6.0f, day.period_cars(4));
}

TEST(SetMinimumTourCars, NoMoveWhenTheBridgedTourIsNotShorter) {
  // Every tour 12 hours: the overlay keeps its 3 cars, 12 x (2 + 3 + 3) = 96.
  Workbench w(overlay_area({6, 12, 18, 24}).text(), "READ\n");
  Day day{w};
  day.needs({2, 5, 4, 3});
  EXPECT_EQ(96.0f, deployment::set_minimum_tour_cars(w.run.data, w.run.directory, day.record()));
  EXPECT_EQ(2.0f, day.cars(1));
  EXPECT_EQ(3.0f, day.cars(3));
}

TEST(SetMinimumTourCars, AnOrdinaryTourTakesTheLargerNeedOfItsPeriods) {
  Area area;
  area.days = {"MON"};
  area.period_ends = {6, 12, 24};
  area.tours = {{"DAY", 1, 2}, {"NIGHT", 3, 0}};
  area.precincts = {{"P1", "D1"}};
  Workbench w(area.text(), "READ\n");
  Day day{w};
  day.needs({2, 5, 3});
  // DAY 12 hours x 5, NIGHT 12 hours x 3.
  EXPECT_EQ(96.0f, deployment::set_minimum_tour_cars(w.run.data, w.run.directory, day.record()));
  EXPECT_EQ(5.0f, day.cars(1));
  EXPECT_EQ(3.0f, day.cars(2));
  // Only the selected tours are set.
  w.run.data.put(w.run.directory.loaded_tour, 1, 0);
  day.needs({7, 7, 4});
  EXPECT_EQ(48.0f, deployment::set_minimum_tour_cars(w.run.data, w.run.directory, day.record()));
  EXPECT_EQ(5.0f, day.cars(1));
}

}  // namespace
