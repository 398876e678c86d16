#include <gtest/gtest.h>

#include "reports/hand_area.h"
#include "reports/tables.h"

namespace {

using reports::ColumnMatrices;
using reports_test::AreaHead;
using reports_test::HandArea;
using reports_test::PeriodValues;
using reports_test::TourValues;

// One row of table t with a fresh inner group, as DISP computes it.
ColumnMatrices row(HandArea& area, int t, int i, int d, int tour) {
  ColumnMatrices m;
  reports::table_row(area.run, m, t, area.precinct(i), area.day(i, d), area.tour(i, d, tour), tour, 1);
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
  for (const Column& c : columns) EXPECT_FLOAT_EQ(c.value, m.column_sums[4][c.m]) << "column " << c.m;
}

TEST(TableRow, CarsAvailableStopAtZeroButUncommittedTimeGoesNegative) {
  HandArea area(day_and_night());
  area.set_tour(1, 1, 2, {.cars = 4});
  area.set_period(1, 1, 3, {.effective_cars = 2, .actual_cars = 4, .busy_cars = 2.5f, .calls = 12});
  EXPECT_FLOAT_EQ(0, row(area, 1, 1, 1, 2).column_sums[4][8]);
  const ColumnMatrices t2 = row(area, 2, 1, 1, 2);
  EXPECT_FLOAT_EQ(-0.5f * 8 / 4, t2.column_sums[4][4]);
  EXPECT_FLOAT_EQ(-0.5f / 4 * 100, t2.column_sums[4][5]);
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
  EXPECT_FLOAT_EQ(2, t1.column_sums[4][1]);
  EXPECT_FLOAT_EQ(2 * 16, t1.column_sums[4][2]);  // its own cars over hours 9-24
  EXPECT_FLOAT_EQ((3 * 8 * 60 / 1.5f + 4 * 8 * 60 / 2.0f) / 40, t1.column_sums[4][4]);
  // Patrol interval: 40 street miles over (5 - 3) cars at 10 mph, then (6 - 4) cars at 20 mph.
  const ColumnMatrices t4 = row(area, 4, 1, 1, 3);
  EXPECT_FLOAT_EQ((40 / 20.0f * 8 + 40 / 40.0f * 8) / 16, t4.column_sums[4][7]);
  // Table 5's mix of cars per call uses the bridged tours' first two fractions.
  const ColumnMatrices t5 = row(area, 5, 1, 1, 3);
  EXPECT_FLOAT_EQ((1.5f * 8 + 2.0f * 8) / 16, t5.column_sums[4][6]);
  EXPECT_FLOAT_EQ((2.0f * 8 + 3.0f * 8) / 16, t5.column_sums[4][3]);
  // The extra officers are the overlay tour's own.
  EXPECT_FLOAT_EQ(1.5f * 2 * 16, row(area, 2, 1, 1, 3).column_sums[4][3]);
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
  EXPECT_FLOAT_EQ(1 * 8 * 60 / 16.0f, m.column_sums[4][4]);  // from period 1 alone
  EXPECT_FLOAT_EQ(16, m.column_weights[4][4]);
  EXPECT_FLOAT_EQ(25, m.column_sums[4][5]);                   // from period 2 alone
  EXPECT_FLOAT_EQ(25, m.column_sums[4][6]);
  EXPECT_FLOAT_EQ(32, m.column_weights[4][5]);
  EXPECT_FLOAT_EQ(32, m.column_weights[3][5]);

  area.set_period(1, 1, 2, {.effective_cars = 3, .actual_cars = 0, .busy_cars = 1, .calls = 16});
  m = row(area, 2, 1, 1, 1);
  for (int col : {4, 5}) {
    EXPECT_EQ(0, m.column_sums[4][col]) << col;
    EXPECT_EQ(0, m.column_sums[3][col]) << col;
    EXPECT_EQ(0, m.column_weights[3][col]) << col;
  }
  area.set_period(1, 1, 1, {.effective_cars = 3, .actual_cars = 3, .busy_cars = 1, .calls = 16});
  area.set_period(1, 1, 2, {.effective_cars = 3, .actual_cars = 3, .busy_cars = 1, .calls = 16});
  m = row(area, 4, 1, 1, 1);  // patrol speed 0
  EXPECT_EQ(0, m.column_sums[4][7]);
  EXPECT_EQ(0, m.column_weights[3][7]);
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
