#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "model/model.h"
#include "model/test_support.h"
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

// Table 6 of priority-1 calls that need one car each, 3 an hour for half an
// hour: the load is 1.5 cars, every car free frees for travel, and a call is
// late beyond x minutes of response (x above its travel t) with the chance
// Z(c) exp(-(c / S - lambda) (x - t)), interpolated between the whole cars c
// around the effective cars. The precinct's area 4 and 16 street miles at 20
// miles an hour make the travel 9 r(free cars) minutes.
struct PriorityOne {
  HandArea area;
  explicit PriorityOne(const std::vector<std::string>& precincts = {"P1"}) : area(head(precincts)) {
    for (int i = 1; i <= static_cast<int>(precincts.size()); ++i) {
      area.set_precinct(i, 4, 16, 0, 0);
      area.set_hours(i, 1, 3, 0.5f);
      area.set_tour(i, 1, 1, {.cars = 4, .response_speed = 20, .p1 = 1, .p2 = 0, .p3 = 0});
    }
  }
  static AreaHead head(const std::vector<std::string>& precincts) {
    AreaHead h;
    h.tours = {{"DAY", 1, 2}};
    h.precincts = precincts;
    return h;
  }
  void period(int i, int q, float effective) {
    area.set_period(i, 1, q, {.effective_cars = effective, .actual_cars = 4, .busy_cars = 1.5f, .calls = 24});
  }
  // The chance that a call of a period with `e` effective cars is late beyond x minutes.
  static double late(double e, double x) {
    // The mean distance with a free cars: 0.678 below one, 0.598 / sqrt(a) + 0.08
    // from one to two, 0.711 / sqrt(a) beyond.
    const double free = e - 1.5;
    const double travel =
        9 * (free < 1 ? 0.678 : free < 2 ? 0.598 / std::sqrt(free) + 0.08 : 0.711 / std::sqrt(free));
    if (x < travel) return 1;
    const int nc = static_cast<int>(e);
    const double w = nc + 1 - e;
    const auto at = [&](int c) { return model_test::erlang_c(c, 1.5) * std::exp(-(c / 0.5 - 3) * (x - travel) / 60); };
    return w * at(nc) + (1 - w) * at(nc + 1);
  }
};

// The least x at which `late` falls to a tenth, by halving.
double ninetieth(const std::function<double(double)>& late) {
  double low = 0, high = 1000;
  for (int i = 0; i < 200; ++i) (late(0.5 * (low + high)) > 0.1 ? low : high) = 0.5 * (low + high);
  return high;
}

TEST(TableRow, ServiceLevelsOfPriorityOneFollowErlangsDelayLaw) {
  PriorityOne a;
  a.period(1, 1, 3);
  a.period(1, 2, 2.5f);
  const ColumnMatrices m = row(a.area, 6, 1, 1, 1);
  const auto& r = m.column_sums[4];
  EXPECT_EQ(4, r[1]);
  EXPECT_EQ(48, r[2]);  // the calls of both periods
  const double within = 100 * (1 - 0.5 * (PriorityOne::late(3, 10) + PriorityOne::late(2.5, 10)));
  EXPECT_NEAR(within, r[3], 1e-3);
  EXPECT_NEAR(within, r[6], 1e-3) << "every call is of priority 1";
  const double p90 = ninetieth([](double x) { return 0.5 * (PriorityOne::late(3, x) + PriorityOne::late(2.5, x)); });
  EXPECT_NEAR(p90, r[7], 1e-3);
  EXPECT_NEAR(p90, r[10], 1e-3);
  // Priorities without calls weigh nothing and show 0.
  for (const int col : {4, 5, 8, 9}) {
    EXPECT_EQ(0, r[static_cast<std::size_t>(col)]) << col;
    EXPECT_EQ(0, m.column_weights[3][static_cast<std::size_t>(col)]) << col;
  }
  EXPECT_FLOAT_EQ(48, m.column_weights[3][3]);
}

TEST(DispTable6, AnAveragesPercentileIsThatOfAllItsCalls) {
  // Two precincts' DAY tours, one with 3 and 2.5 effective cars, the other
  // with 2.2 and 2.1: the AVERAGE row's percentile is that of their calls
  // together, not the mean of the rows' percentiles.
  PriorityOne a({"P1", "P2"});
  a.period(1, 1, 3);
  a.period(1, 2, 2.5f);
  a.period(2, 1, 2.2f);
  a.period(2, 2, 2.1f);
  a.area.command("DISP T 6 TOUR (DAY)");
  const std::string report = a.area.report();
  EXPECT_NE(std::string::npos, report.find(R"(
             NO.         - PER CENT WITHIN TARGET -  -90TH PERCENTILE RESPONSE-
  PRECINCT  CARS  CALLS  PRTY1  PRTY2  PRTY3    ALL  PRTY1  PRTY2  PRTY3    ALL

  P1         4.0   48.0)")) << report;
  const double one = ninetieth([](double x) { return 0.5 * (PriorityOne::late(3, x) + PriorityOne::late(2.5, x)); });
  const double two = ninetieth([](double x) { return 0.5 * (PriorityOne::late(2.2, x) + PriorityOne::late(2.1, x)); });
  const double both = ninetieth([](double x) {
    return 0.25 * (PriorityOne::late(3, x) + PriorityOne::late(2.5, x) + PriorityOne::late(2.2, x) +
                   PriorityOne::late(2.1, x));
  });
  ASSERT_GT(std::fabs(both - 0.5 * (one + two)), 1.0) << "the two differ by more than a printed minute";
  const auto time = [](double minutes) { return reports::minutes_field(static_cast<float>(minutes)); };
  const double within = 100 * (1 - 0.25 * (PriorityOne::late(3, 10) + PriorityOne::late(2.5, 10) +
                                           PriorityOne::late(2.2, 10) + PriorityOne::late(2.1, 10)));
  char average[100];
  std::snprintf(average, sizeof average, "  AVERAGE    4.0   48.0  %5.1f     .0     .0  %5.1f %s   0:00   0:00 %s", within,
                within, time(both).c_str(), time(both).c_str());
  EXPECT_NE(std::string::npos, report.find(average)) << average << "\n" << report;
  EXPECT_NE(std::string::npos, report.find("\n  TOTAL      8.0   96.0\n")) << report;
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
