#include <gtest/gtest.h>

#include <cmath>

#include "reports/hand_area.h"
#include "reports/tables.h"

namespace {

using reports::ColumnMatrices;
using reports_test::AreaHead;
using reports_test::HandArea;
using reports_test::PeriodValues;
using reports_test::TourValues;

// One row of table t with a fresh inner group, as DISP computes it.
ColumnMatrices row(HandArea& area, int t, int i, int d, int tour, int roll = 1) {
  ColumnMatrices m;
  reports::table_row(area.run, m, t, area.precinct(i), area.day(i, d), area.tour(i, d, tour), tour, roll);
  return m;
}

// A tour of two periods of 8 hours each and a tour of one period.
AreaHead day_and_night() {
  AreaHead head;
  head.tours = {{"DAY", 1, 2}, {"NIGHT", 3, 0}};
  return head;
}

TEST(TableRow, ActivityIsWeightedPeriodByPeriod) {
  HandArea area(day_and_night());
  area.set_tour(1, 1, 1, {.cars = 5});
  area.set_period(1, 1, 1, {.effective_cars = 3, .actual_cars = 4, .busy_cars = 1, .calls = 16});
  area.set_period(1, 1, 2, {.effective_cars = 5, .actual_cars = 6, .busy_cars = 2, .calls = 24});
  const ColumnMatrices m = row(area, 1, 1, 1, 1);
  struct Column { int m; float value; };
  const Column columns[] = {
      {1, 5}, {2, 5 * 16},                  // cars, car hours over hours 1-16
      {3, (16 + 24) / 16.0f},               // calls per hour
      {4, (1 * 8 * 60 + 2 * 8 * 60) / 40.0f},  // busy car minutes per call, one car per call
      {5, (0.25f * 32 + (2 / 6.0f) * 48) * 100 / 80},  // busy cars over cars, weighted by car hours
      {6, (0.25f * 32 + (1 / 6.0f) * 48) * 100 / 80},  // cars not effective
      {7, 50},
      {8, (2 * 8 + 3 * 8) / 16.0f},         // effective cars less busy cars
  };
  for (const Column& c : columns) EXPECT_FLOAT_EQ(c.value, m.sums[4][c.m]) << "column " << c.m;
}

TEST(TableRow, SinglePeriodTourTakesThatPeriodAlone) {
  HandArea area(day_and_night());
  area.set_tour(1, 1, 2, {.cars = 4, .extra = 50});
  area.set_period(1, 1, 3, {.effective_cars = 3.5f, .actual_cars = 4, .busy_cars = 1.5f, .calls = 12});
  const ColumnMatrices t1 = row(area, 1, 1, 1, 2);
  EXPECT_FLOAT_EQ(32, t1.sums[4][2]);
  EXPECT_FLOAT_EQ(1.5f, t1.sums[4][3]);
  EXPECT_FLOAT_EQ(60, t1.sums[4][4]);
  EXPECT_FLOAT_EQ(37.5f, t1.sums[4][5]);
  EXPECT_FLOAT_EQ(12.5f, t1.sums[4][6]);
  EXPECT_FLOAT_EQ(2, t1.sums[4][8]);
  const ColumnMatrices t2 = row(area, 2, 1, 1, 2);
  EXPECT_FLOAT_EQ(1.5f * 32, t2.sums[4][3]);        // officer hours: half an officer more per car
  EXPECT_FLOAT_EQ(2 * 8 / 4.0f, t2.sums[4][4]);     // uncommitted hours per car
  EXPECT_FLOAT_EQ(2 / 4.0f * 100, t2.sums[4][5]);   // per cent of the time uncommitted
}

TEST(TableRow, CarsAvailableStopAtZeroButUncommittedTimeGoesNegative) {
  HandArea area(day_and_night());
  area.set_tour(1, 1, 2, {.cars = 4});
  area.set_period(1, 1, 3, {.effective_cars = 2, .actual_cars = 4, .busy_cars = 2.5f, .calls = 12});
  EXPECT_FLOAT_EQ(0, row(area, 1, 1, 1, 2).sums[4][8]);
  const ColumnMatrices t2 = row(area, 2, 1, 1, 2);
  EXPECT_FLOAT_EQ(-0.5f * 8 / 4, t2.sums[4][4]);
  EXPECT_FLOAT_EQ(-0.5f / 4 * 100, t2.sums[4][5]);
}

// Overlay OVL covers the end of DAY (period 2) and the start of NIGHT (period 3).
AreaHead with_overlay() {
  AreaHead head;
  head.tours = {{"DAY", 1, 2}, {"NIGHT", 3, 0}, {"OVL", 2, 3}};
  head.overlay = 1;
  return head;
}

TEST(TableRow, OverlayTakesFractionsAndSpeedsFromTheToursItBridges) {
  HandArea area(with_overlay());
  area.set_precinct(1, 4, 40, 0, 0);
  area.set_hours(1, 1, 2, 0.5f);
  area.set_tour(1, 1, 1, {.cars = 4, .patrol_speed = 10, .p1 = 0.5f, .p2 = 0.25f, .p3 = 0.25f, .extra = 0});
  area.set_tour(1, 1, 2, {.cars = 4, .patrol_speed = 20, .p1 = 0.5f, .p2 = 0.5f, .p3 = 0});
  // Its own fractions and speed would give one car per call and other intervals.
  area.set_tour(1, 1, 3, {.cars = 2, .patrol_speed = 5, .p1 = 0, .p2 = 0, .p3 = 1, .extra = 50});
  // Priority-1 calls take two cars in period 2 and three in period 3.
  area.set_period(1, 1, 2, {5, 6, 3, 24, {{{0, 1, 0}, {1, 0, 0}, {1, 0, 0}}}});
  area.set_period(1, 1, 3, {6, 6, 4, 16, {{{0, 0, 1}, {1, 0, 0}, {1, 0, 0}}}});
  // Mean cars per call: 0.5 x 2 + 0.25 + 0.25 = 1.5 in period 2, 0.5 x 3 + 0.5 = 2 in period 3.
  const ColumnMatrices t1 = row(area, 1, 1, 1, 3);
  EXPECT_FLOAT_EQ(2, t1.sums[4][1]);
  EXPECT_FLOAT_EQ(2 * 16, t1.sums[4][2]);  // its own cars over hours 9-24
  EXPECT_FLOAT_EQ((3 * 8 * 60 / 1.5f + 4 * 8 * 60 / 2.0f) / 40, t1.sums[4][4]);
  // Patrol interval: 40 street miles over (5 - 3) cars at 10 mph, then (6 - 4) cars at 20 mph.
  const ColumnMatrices t4 = row(area, 4, 1, 1, 3);
  EXPECT_FLOAT_EQ((40 / 20.0f * 8 + 40 / 40.0f * 8) / 16, t4.sums[4][7]);
  // Table 5's mix of cars per call uses the bridged tours' first two fractions.
  const ColumnMatrices t5 = row(area, 5, 1, 1, 3);
  EXPECT_FLOAT_EQ((1.5f * 8 + 2.0f * 8) / 16, t5.sums[4][6]);
  EXPECT_FLOAT_EQ((2.0f * 8 + 3.0f * 8) / 16, t5.sums[4][3]);
  // The extra officers are the overlay tour's own.
  EXPECT_FLOAT_EQ(1.5f * 2 * 16, row(area, 2, 1, 1, 3).sums[4][3]);
}

TEST(TableRow, RollZeroPassesOnlyCarsAndCarHoursExceptInTable2) {
  HandArea area(day_and_night());
  area.set_tour(1, 1, 2, {.cars = 4});
  area.set_period(1, 1, 3, {.effective_cars = 3.5f, .actual_cars = 4, .busy_cars = 1.5f, .calls = 12});
  for (int t : {1, 2}) {
    ColumnMatrices m;
    for (int roll : {0, 1}) {
      reports::clear_level(m, 4);
      reports::table_row(area.run, m, t, area.precinct(1), area.day(1, 1), area.tour(1, 1, 2), 2, roll);
    }
    EXPECT_FLOAT_EQ(8, m.sums[3][1]) << t;   // two rows of 4 cars, weight 1 each
    EXPECT_FLOAT_EQ(2, m.weights[3][1]) << t;
    EXPECT_FLOAT_EQ(64, m.sums[3][2]) << t;
    if (t == 1) {
      EXPECT_FLOAT_EQ(12, m.sums[3][3]);  // calls of the second row only
      EXPECT_FLOAT_EQ(8, m.weights[3][3]);
    } else {
      EXPECT_FLOAT_EQ(2 * 8 * 32, m.sums[3][3]);  // officer hours x hours, both rows
      EXPECT_FLOAT_EQ(16, m.weights[3][3]);
    }
  }
}

TEST(TableRow, ZeroDivisorsShowZeroAndAddNothing) {
  HandArea area(day_and_night());
  area.set_precinct(1, 4, 40, 0, 0);
  area.set_hours(1, 1, 2, 0.5f);
  area.set_tour(1, 1, 1, {.cars = 4, .patrol_speed = 0});
  // No cars on duty in period 1; no dispatch fractions at all in period 2.
  area.set_period(1, 1, 1, {.effective_cars = 3, .actual_cars = 0, .busy_cars = 1, .calls = 16});
  area.set_period(1, 1, 2, {3, 4, 1, 16, {}});
  ColumnMatrices m = row(area, 1, 1, 1, 1);
  EXPECT_FLOAT_EQ(1 * 8 * 60 / 16.0f, m.sums[4][4]);  // from period 1 alone
  EXPECT_FLOAT_EQ(16, m.weights[4][4]);
  EXPECT_FLOAT_EQ(25, m.sums[4][5]);                   // from period 2 alone
  EXPECT_FLOAT_EQ(25, m.sums[4][6]);
  EXPECT_FLOAT_EQ(32, m.weights[4][5]);
  EXPECT_FLOAT_EQ(32, m.weights[3][5]);

  area.set_period(1, 1, 2, {.effective_cars = 3, .actual_cars = 0, .busy_cars = 1, .calls = 16});
  m = row(area, 2, 1, 1, 1);
  for (int col : {4, 5}) {
    EXPECT_EQ(0, m.sums[4][col]) << col;
    EXPECT_EQ(0, m.sums[3][col]) << col;
    EXPECT_EQ(0, m.weights[3][col]) << col;
  }
  area.set_period(1, 1, 1, {.effective_cars = 3, .actual_cars = 3, .busy_cars = 1, .calls = 16});
  area.set_period(1, 1, 2, {.effective_cars = 3, .actual_cars = 3, .busy_cars = 1, .calls = 16});
  m = row(area, 4, 1, 1, 1);  // patrol speed 0
  EXPECT_EQ(0, m.sums[4][7]);
  EXPECT_EQ(0, m.weights[3][7]);
}

// Erlang's C formula: the probability that a call waits in the M/M/c queue with load a.
double erlang_c(int c, double a) {
  double term = 1, below = 0;
  for (int k = 0; k < c; ++k) {
    below += term;
    term *= a / (k + 1);
  }
  const double waiting = term * c / (c - a);
  return waiting / (below + waiting);
}

// With one car per call and the same demand every hour a tour is an M/M/c queue:
// its calls delayed follow Erlang's C formula, its delays the M/M/c wait, and the
// priority classes Cobham's formula for non-preemptive priorities.
TEST(TableRow, OneCarPerCallAndFlatDemandGiveTheMmcQueue) {
  struct Case { int cars; float calls; float service; };
  const Case cases[] = {{4, 3.84f, 0.5f}, {2, 1.0f, 0.75f}, {7, 9.0f, 0.5f}};
  for (const Case& c : cases) {
    HandArea area(day_and_night());
    const float area_size = 4, street_miles = 40, speed = 20;
    area.set_precinct(1, area_size, street_miles, 0, 0);
    area.set_hours(1, 1, c.calls, c.service);
    const float f1 = 0.2f, f2 = 0.3f, f3 = 0.5f;
    area.set_tour(1, 1, 1, {.cars = float(c.cars), .response_speed = speed, .p1 = f1, .p2 = f2, .p3 = f3});
    const float load = c.calls * c.service;
    for (int q : {1, 2}) area.set_period(1, 1, q, {float(c.cars), float(c.cars), load, 8 * c.calls});

    const double erlang = erlang_c(c.cars, load);
    const double capacity = c.cars / c.service;  // calls per hour the cars can serve
    auto cobham_minutes = [&](double ahead, double through) {
      return 60 * erlang / capacity / ((1 - c.calls * ahead / capacity) * (1 - c.calls * through / capacity));
    };
    const double all_calls_minutes = 60 * erlang / (capacity - c.calls);
    // Travel: the street factor (s - 1) / (s - 2), the root of the area, the distance
    // 0.711 / sqrt(free cars) for two or more free cars, at the response speed.
    const double s = street_miles / area_size;
    const double free_cars = c.cars - load;
    const double distance = free_cars >= 2 ? 0.711 / std::sqrt(free_cars) : 0.598 / std::sqrt(free_cars) + 0.08;
    const double travel_minutes = (s - 1) / (s - 2) * std::sqrt(area_size) * distance / speed * 60;
    const std::string what = "cars " + std::to_string(c.cars);

    const ColumnMatrices t4 = row(area, 4, 1, 1, 1);
    for (int col = 3; col <= 6; ++col) EXPECT_NEAR(100 * erlang, t4.sums[4][col], 2e-3) << what;
    const ColumnMatrices t3 = row(area, 3, 1, 1, 1);
    EXPECT_NEAR(cobham_minutes(f1, f1 + f2), t3.sums[4][3], 1e-3) << what;
    EXPECT_NEAR(cobham_minutes(f1 + f2, 1), t3.sums[4][5], 1e-3) << what;
    EXPECT_NEAR(all_calls_minutes, t3.sums[4][7], 1e-3) << what;
    for (int col : {4, 6, 8})
      EXPECT_NEAR(travel_minutes, t3.sums[4][col] - t3.sums[4][col - 1], 1e-3) << what << " column " << col;
    const ColumnMatrices t5 = row(area, 5, 1, 1, 1);
    EXPECT_NEAR(cobham_minutes(0, f1), t5.sums[4][7], 1e-3) << what;
    EXPECT_NEAR(travel_minutes, t5.sums[4][8] - t5.sums[4][7], 1e-3) << what;
  }
}

TEST(TimeFields, RoundToTheMinuteOrSecondAndCapAt60000) {
  struct Case { std::string (*field)(float); float value; std::string_view text; };
  const Case cases[] = {
      {reports::minutes_field, 59.5f, "  1:00"},    {reports::minutes_field, 0.49f, "  0:00"},
      {reports::minutes_field, 754.0f, " 12:34"},   {reports::minutes_field, 59999.4f, "999:59"},
      {reports::minutes_field, 60000.0f, " 99:99"}, {reports::minutes_field, 9.0e35f, " 99:99"},
      {reports::seconds_field, 2.5f, "  0:02:30"},  {reports::seconds_field, 61.0f / 60, "  0:01:01"},
      {reports::seconds_field, 125.25f, "  2:05:15"}, {reports::seconds_field, 60000.0f, " 99:99:99"},
      {reports::hours_field, 1.5f, "  1:30"},       {reports::hours_field, 0.9999f, "  1:00"},
      {reports::hours_field, 1000.0f, "***:00"},    {reports::hours_field, 60000.0f, " 99:99"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.field(c.value)) << c.value;
}

}  // namespace
