#include <gtest/gtest.h>

#include <array>

#include "model/model.h"
#include "state/state.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
using truv_testing::Area;
using truv_testing::DayRow;
using truv_testing::TourRow;
using truv_testing::Workbench;

bool has(std::string_view text, std::string_view part) { return truv_testing::contains(text, part); }

std::string raise_lines(const std::string& tour, const std::string& day, const std::string& cars) {
  std::string t = tour, d = day;
  t.resize(8, ' ');
  d.resize(8, ' ');
  return "\n*** Number of cars in PRECINCT P1       for TOUR     " + t + " on DAY " + d + "\n*** Increased to " +
         cars + " for TRUV calculations.\n";
}

// One precinct with no unavailability (so E(n) = n), one day, service time one hour,
// three one-period tours of eight hours; each hour's calls are the pattern value / 100.
Area flat_area(std::vector<int> period_patterns, std::vector<float> cars) {
  Area area;
  area.days = {"MON"};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [period_patterns](int, int) {
    DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f;
    for (int h = 0; h < 24; ++h) row.call_pattern[static_cast<std::size_t>(h)] = period_patterns[static_cast<std::size_t>(h / 8)];
    return row;
  };
  area.tour = [cars](int, int, int t) {
    TourRow row;
    row.cars = cars[static_cast<std::size_t>(t)];
    return row;
  };
  return area;
}

struct Period {
  float effective, actual, busy, calls, peak;
};
Period period(Workbench& w, int q) {
  const int day = ws::day_record(w.run.directory, w.run.directory.precinct_base, 1);
  const int r = ws::period_record(w.run.data, w.run.directory, day, q);
  const ws::CurrentData& d = w.run.data;
  return {d.get(r, ws::pd::effective_cars), d.get(r, ws::pd::actual_cars), d.get(r, ws::pd::busy_cars),
          d.get(r, ws::pd::calls), d.get(r, ws::pd::peak_busy_cars)};
}
float tour_cars(Workbench& w, int slot, int day_position = 1) {
  const int day = ws::day_record(w.run.directory, w.run.directory.precinct_base, day_position);
  return w.run.data.get(ws::tour_record(w.run.directory, day, slot), ws::tr::actual_cars);
}

TEST(PrepareDay, CarRuleWithOneCarPerCall) {
  // Loads 3.2, 4.0 and 3.2 busy cars in every hour of the three tours.
  Workbench w(flat_area({320, 400, 320}, {3.5f, 4.0f, 4.0f}).text(), "READ\n");
  const std::string report = w.report();
  // 3.5 cars: 3 whole effective cars do not exceed 3.2001; rounded up to 4 first, which do.
  EXPECT_TRUE(has(report, raise_lines("DAY", "MON", "   4.") + "***  3.5 actual cars were input.\n")) << report;
  // A load equal to the whole cars fails (the comparison is strict): 4 becomes 5.
  EXPECT_TRUE(has(report, raise_lines("EVE", "MON", "   5.") + "***  4.0 actual cars were input.\n")) << report;
  // 4 cars exceed 3.2001: NIGHT is left alone.
  EXPECT_FALSE(has(report, "NIGHT"));
  EXPECT_TRUE(has(report, "***  1.5 TOTAL  CARS WERE ADDED IN PRECINCT P1       ON DAY MON     \n")) << report;
  EXPECT_EQ(4.0f, tour_cars(w, 1));
  EXPECT_EQ(5.0f, tour_cars(w, 2));
  const Period night = period(w, 3);
  EXPECT_EQ(4.0f, night.effective);
  EXPECT_EQ(4.0f, night.actual);
  EXPECT_FLOAT_EQ(3.2f, night.busy);
  EXPECT_FLOAT_EQ(8 * 3.2f, night.calls);
  EXPECT_FLOAT_EQ(3.2f, night.peak);
  EXPECT_EQ(5.0f, period(w, 2).effective);
  // Tours get their calls and priority-3 share: 1 - (0.2 + 0.3).
  const int day = ws::day_record(w.run.directory, w.run.directory.precinct_base, 1);
  EXPECT_FLOAT_EQ(8 * 4.0f, w.run.data.get(ws::tour_record(w.run.directory, day, 2), ws::tr::calls));
  EXPECT_FLOAT_EQ(0.5f, w.run.data.get(ws::tour_record(w.run.directory, day, 2), ws::tr::p3_fraction));
}

TEST(PrepareDay, CallsNeedingMoreCarsWantAMargin) {
  // Peak 3.9 busy cars. One car per call: 4 cars exceed 3.9001.
  Workbench single(flat_area({390, 390, 390}, {4.0f, 4.0f, 4.0f}).text(), "READ\n");
  EXPECT_FALSE(has(single.report(), "Number of cars")) << single.report();
  // With 56 % of every priority's calls needing two cars, 1.56 cars per call:
  // 2.5 calls an hour give 3.9 busy cars, and 4 cars do not exceed 3.9001 + 0.15.
  Area area = flat_area({250, 250, 250}, {4.0f, 4.0f, 4.0f});
  area.tour = [](int, int, int) {
    TourRow row;
    row.k12 = row.k22 = row.k32 = 0.56f;
    return row;
  };
  Workbench multi(area.text(), "READ\n");
  EXPECT_TRUE(has(multi.report(), raise_lines("DAY", "MON", "   5."))) << multi.report();
  EXPECT_NEAR(3.9f, period(multi, 1).busy, 1e-5f);
  EXPECT_EQ(5.0f, period(multi, 1).actual);
}

TEST(PrepareDay, ATourOfNoCarsIsRaisedLikeAnyOther) {
  Workbench w(flat_area({100, 100, 100}, {0.0f, 4.0f, 4.0f}).text(), "READ\n");
  // E(0) = 0; 1 car is not above 1.0001; 2 cars are.
  EXPECT_TRUE(has(w.report(), raise_lines("DAY", "MON", "   2.") + "***   .0 actual cars were input.\n")) << w.report();
  EXPECT_EQ(2.0f, tour_cars(w, 1));
}

// A load of some 1.7E10 busy cars (99999 calls an hour of 99999 minutes each, ten
// times over by the patterns) is beyond counting cars one by one: READ refuses it
// before model preparation, checks on or off, and the run stops after the checks.
TEST(PrepareDay, ALoadBeyondCountingIsRefusedBeforePreparation) {
  for (const int checks : {0, 1}) {
    Area area = flat_area({999, 999, 999}, {4.0f, 4.0f, 4.0f});
    area.error_checking = checks;
    area.day = [](int, int) {
      DayRow row;
      row.call_rate = 99999.0f;
      row.service_time = 99999.0f;
      row.call_pattern = std::vector<int>(24, 999);
      return row;
    };
    Workbench w(area.text(), "READ\n");
    EXPECT_EQ(1, w.status);
    EXPECT_TRUE(has(w.report(), "\n*** The calls, service times, dispatch fractions and cars of PRECINCT P1       "
                                "for TOUR     DAY      on DAY MON     \n"
                                "    need a million cars or more, more than the model can count.\n"
                                "    PROGRAM WILL STOP AFTER ERROR CHECKS.\n"))
        << w.report();
    EXPECT_FALSE(has(w.report(), "Increased to")) << "nothing is prepared";
  }
}

// A tour of no cars whose load needs millions stops the raise at once, at the car
// limit, rather than adding one car at a time: ten such days read in no time.
TEST(PrepareDay, ALoadBeyondTheCarLimitStopsTheRaiseAtOnce) {
  Area area = flat_area({999, 999, 999}, {0.0f, 4.0f, 4.0f});
  area.days = {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10"};
  area.day = [](int, int) {
    DayRow row;
    row.call_rate = 999.0f;  // 9990 calls an hour, each an hour long: about 10000 busy cars
    row.service_time = 60.0f;
    row.call_pattern = std::vector<int>(24, 999);
    return row;
  };
  Workbench w(area.text(), "READ\n");
  EXPECT_EQ(1, w.status);
  EXPECT_TRUE(has(w.report(), "\n*** The load of PRECINCT P1       on DAY D1       in hours  1 to  8\n"
                              "    needs 29 cars or more"))
      << w.report();
  EXPECT_FALSE(has(w.report(), "Increased to")) << "nothing is raised before the stop";
}

// The car limit bounds the effective cars, as the evaluation does (it takes 28.9
// of them and not 29), not the cars on duty. With B2 = 0.15 (B1 = 0) n cars leave
// 0.85 n free for calls. A load of 25 busy cars needs 26 whole effective cars: 31
// on duty (26.35; 30 give 25.5), past 28 on duty. A load of 27.5 needs 28: 33 on
// duty (28.05). A load of 28 needs 29 whole effective cars, which no count the
// model can evaluate gives: the raise stops at once.
TEST(PrepareDay, TheRaiseGoesPast28CarsOnDutyUntilTheEffectiveCarsReachTheLimit) {
  const auto area_of = [](float load) {
    Area area = flat_area({100, 100, 100}, {10.0f, 40.0f, 40.0f});
    area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.15f}};
    area.day = [load](int, int) {
      DayRow row;
      row.call_rate = load;
      row.service_time = 60.0f;
      row.call_pattern = std::vector<int>(24, 100);
      return row;
    };
    return area;
  };
  struct Case {
    float load;
    float cars;
    float effective;
  };
  for (const Case c : {Case{25.0f, 31.0f, 26.35f}, Case{27.5f, 33.0f, 28.05f}}) {
    Workbench w(area_of(c.load).text(), "READ\n");
    EXPECT_TRUE(has(w.report(), raise_lines("DAY", "MON", c.cars == 31.0f ? "  31." : "  33.") +
                                    "*** 10.0 actual cars were input.\n"))
        << w.report();
    EXPECT_EQ(c.cars, tour_cars(w, 1));
    EXPECT_FLOAT_EQ(c.effective, period(w, 1).effective);
    EXPECT_FALSE(has(w.report(), "more than the model can evaluate")) << w.report();
  }
  Workbench w(area_of(28.0f).text(), "READ\n");
  EXPECT_TRUE(has(w.report(), "\n*** The load of PRECINCT P1       on DAY MON      in hours  1 to  8\n"
                              "    needs 29 cars or more, more than the model can evaluate - EXECUTION TERMINATED\n"))
      << w.report();
  EXPECT_FALSE(has(w.report(), "Increased to"));
}

TEST(PrepareDay, OtherReportValuesShowOnlyTheRaiseLinesAndNameTheDayFromItsPosition) {
  Area area = flat_area({320, 100, 100}, {4.0f, 4.0f, 4.0f});
  area.days = {"MON", "TUE"};
  Workbench w(area.text(), "READ\n");
  const std::size_t before = w.report().size();
  const int tue = ws::day_record(w.run.directory, w.run.directory.precinct_base, 2);
  w.run.data.set(ws::tour_record(w.run.directory, tue, 1), ws::tr::actual_cars, 3.0f);
  // A DAY qualifier of another command may have left no day number at this position.
  w.run.data.put(w.run.directory.loaded_day, 2, 0);
  model::prepare_day(w.run.preparation(), w.run.directory.precinct_base, tue, 0);
  EXPECT_EQ(raise_lines("DAY", "TUE", "   4."), w.report().substr(before));
}

// Periods of 3 and 21 hours; loads per hour from the patterns below, service one hour.
Area smoothing_area(std::vector<int> first_hours, int smoothing) {
  Area area;
  area.smoothing = smoothing;
  area.days = {"MON"};
  area.period_ends = {3, 24};
  area.tours = {{"A", 1, 0}, {"B", 2, 0}};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [first_hours](int, int) {
    DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f;
    for (int h = 0; h < 3; ++h) row.call_pattern[static_cast<std::size_t>(h)] = first_hours[static_cast<std::size_t>(h)];
    return row;
  };
  area.tour = [](int, int, int) {
    TourRow row;
    row.cars = 3.0f;
    return row;
  };
  return area;
}

TEST(PrepareDay, WithSmoothingTheThresholdIsTheLastHourOrTheMean) {
  // Loads 3, 1, 1: the threshold is max(5/3 + 0.0001, 1) with smoothing, 3.0001 without.
  Workbench smoothed(smoothing_area({300, 100, 100}, 1).text(), "READ\n");
  EXPECT_EQ(3.0f, tour_cars(smoothed, 1)) << smoothed.report();
  Workbench plain(smoothing_area({300, 100, 100}, 0).text(), "READ\n");
  EXPECT_EQ(4.0f, tour_cars(plain, 1));
  // Loads 1, 1, 3: with smoothing the last hour's 3.0 is the threshold, and 3 cars fail it.
  Workbench last(smoothing_area({100, 100, 300}, 1).text(), "READ\n");
  EXPECT_EQ(4.0f, tour_cars(last, 1));
}

TEST(PrepareDay, SmoothingStoresThePrecedingHourOfEveryHour) {
  Workbench w(smoothing_area({100, 100, 100}, 1).text(), "READ\n");
  const int day = ws::day_record(w.run.directory, w.run.directory.precinct_base, 1);
  const ws::CurrentData& d = w.run.data;
  EXPECT_EQ(-1.0f, d.get(day, ws::dr::hour_prior_cars(1))) << "hour 1 has no preceding hour";
  EXPECT_EQ(0.0f, d.get(day, ws::dr::hour_all_busy(1)));
  EXPECT_EQ(3.0f, d.get(day, ws::dr::hour_prior_cars(2)));
  EXPECT_EQ(3.0f, d.get(day, ws::dr::hour_prior_cars(4))) << "hour 4 follows the first period's last hour";
  EXPECT_EQ(3.0f, d.get(day, ws::dr::hour_prior_cars(24)));
  // The next hour's demand (1 call an hour of one hour each) with 3 cars: Erlang's
  // C(3, 1) = B / (1 - (1/3)(1 - B)) with B(3, 1) = (1/6) / (1 + 1 + 1/2 + 1/6) = 1/16, so 1/11.
  EXPECT_NEAR(1.0 / 11.0, d.get(day, ws::dr::hour_all_busy(2)), 1e-6);
  EXPECT_NEAR(1.0 / 11.0, d.get(day, ws::dr::hour_all_busy(24)), 1e-6);
  EXPECT_EQ(1.0f, d.get(day, ws::dr::hourly_calls(2))) << "the call rate word keeps its value";
}

// One precinct on MON: DAY (periods 1 and 2) and EVE (3 and 4) with 2 cars, the
// overlay tour OVL (2 and 3) with 1; every call takes one car for one hour, and
// each period's busy cars are given in hundredths.
Area overlay_area(std::array<int, 4> loads) {
  Area area;
  area.overlay = 1;
  area.days = {"MON"};
  area.period_ends = {6, 12, 18, 24};
  area.tours = {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [loads](int, int) {
    DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f;
    row.overlay = 1;
    for (int h = 0; h < 24; ++h) row.call_pattern[static_cast<std::size_t>(h)] = loads[static_cast<std::size_t>(h / 6)];
    return row;
  };
  area.tour = [](int, int, int t) {
    TourRow row;
    row.cars = t == 2 ? 1.0f : 2.0f;
    return row;
  };
  return area;
}

TEST(PrepareDay, OverlayBridgedAndOverlayToursFollowTheirPeriods) {
  // Loads 1.5, 4.5, 1.5 and 2.5 busy cars in the four periods.
  Workbench w(overlay_area({150, 450, 150, 250}).text(), "READ\n");
  const std::string report = w.report();
  // Period 2 (DAY 2 + OVL 1) needs 5 cars; period 4 (EVE alone) needs 3.
  // DAY follows only its own first period, which is fine: no change.
  EXPECT_FALSE(has(report, "TOUR     DAY ")) << report;
  // EVE follows its own last period: 3.
  EXPECT_TRUE(has(report, raise_lines("EVE", "MON", "   3.") + "***  2.0 actual cars were input.\n")) << report;
  // OVL gets what its periods need beyond the bridged tours: max(1, 5 - 2, 3 - 3) = 3.
  EXPECT_TRUE(has(report, raise_lines("OVL", "MON", "   3.") + "***  1.0 actual cars were input.\n")) << report;
  EXPECT_TRUE(has(report, "***  3.0 TOTAL  CARS WERE ADDED IN PRECINCT P1       ON DAY MON     \n"));
  EXPECT_EQ(5.0f, period(w, 2).actual);
  EXPECT_EQ(6.0f, period(w, 3).actual) << "EVE 3 + OVL 3 after the rebuild";
  EXPECT_EQ(3.0f, period(w, 4).actual);
}

}  // namespace

TEST(PrepareDay, AfterARaiseTheSmoothingStateFollowsTheFinalCars) {
  // Smoothing on; DAY covers periods 1 (hours 1-8, 1 call an hour) and 2 (hours
  // 9-16, 3 calls an hour) with 2 cars, every call one car for one hour. Period 2
  // needs 4 cars, so DAY is raised to 4 and period 1 ends with 4 cars as well.
  Area area = smoothing_area({100, 100, 100}, 1);
  area.period_ends = {8, 16, 24};
  area.tours = {{"DAY", 1, 2}, {"NIGHT", 3, 0}};
  area.day = [](int, int) {
    DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f;
    for (int h = 0; h < 24; ++h) row.call_pattern[static_cast<std::size_t>(h)] = h >= 8 && h < 16 ? 300 : 100;
    return row;
  };
  area.tour = [](int, int, int) {
    TourRow row;
    row.cars = 2.0f;
    return row;
  };
  Workbench w(area.text(), "READ\n");
  ASSERT_EQ(4.0f, tour_cars(w, 1)) << w.report();
  ASSERT_EQ(4.0f, period(w, 1).actual);
  const int day = ws::day_record(w.run.directory, w.run.directory.precinct_base, 1);
  const ws::CurrentData& d = w.run.data;
  // Hours 2-8 follow period 1: their demand, 1 call an hour, on the final 4 cars:
  // Erlang's C(4, 1) = B / (1 - (1/4)(1 - B)) with B(4, 1) = (1/24) / (65/24) = 1/65, so 1/49
  // (with the 2 cars period 1 had before the raise it would be C(2, 1) = 1/3).
  EXPECT_EQ(4.0f, d.get(day, ws::dr::hour_prior_cars(2)));
  EXPECT_NEAR(1.0 / 49.0, d.get(day, ws::dr::hour_all_busy(2)), 1e-6);
  EXPECT_NEAR(1.0 / 49.0, d.get(day, ws::dr::hour_all_busy(8)), 1e-6);
  // Hour 9, the first of period 2, with 3 calls on period 1's 4 cars: B(4, 3) = 27/131,
  // C(4, 3) = (27/131) / (1 - (3/4)(104/131)) = 27/53 (2 cars would be saturated).
  EXPECT_EQ(4.0f, d.get(day, ws::dr::hour_prior_cars(9)));
  EXPECT_NEAR(27.0 / 53.0, d.get(day, ws::dr::hour_all_busy(9)), 1e-6);
}

namespace {

// The margin is 0.15 whole cars, no more and no less: with 1.5 cars per call, 4 cars
// carry 2.55 calls an hour (3.825 busy cars: 4 > 3.8251 + 0.15) but not 2.58 calls
// (3.87 busy cars: 4 < 3.8701 + 0.15). A margin of 0.1 would pass both, 0.2 neither.
TEST(PrepareDay, TheMarginForCallsNeedingMoreCarsIsFifteenHundredths) {
  Area area = flat_area({255, 258, 100}, {4.0f, 4.0f, 4.0f});
  area.tour = [](int, int, int) {
    TourRow row;
    row.k12 = row.k22 = row.k32 = 0.5f;
    return row;
  };
  Workbench w(area.text(), "READ\n");
  EXPECT_FLOAT_EQ(3.825f, period(w, 1).peak);
  EXPECT_FLOAT_EQ(3.87f, period(w, 2).peak);
  EXPECT_FALSE(has(w.report(), "TOUR     DAY ")) << w.report();
  EXPECT_TRUE(has(w.report(), raise_lines("EVE", "MON", "   5."))) << w.report();
}

// The overlay tour's need can come from its second period: DAY (periods 1 and 2)
// and EVE (3 and 4) have 2 cars, OVL (2 and 3) 1. Period 3 carries 4.5 busy cars
// and needs 5 cars; EVE only follows its own last period, so OVL takes
// max(1, 3 - 2, 5 - 2) = 3, what period 3 needs beyond EVE's cars.
TEST(PrepareDay, AnOverlayToursNeedMaySetItsSecondPeriod) {
  Workbench w(overlay_area({150, 150, 450, 150}).text(), "READ\n");
  const std::string report = w.report();
  EXPECT_TRUE(has(report, raise_lines("OVL", "MON", "   3.") + "***  1.0 actual cars were input.\n")) << report;
  EXPECT_FALSE(has(report, "TOUR     EVE ")) << report;
  EXPECT_EQ(5.0f, period(w, 3).actual);
  EXPECT_EQ(5.0f, period(w, 2).actual) << "DAY 2 + OVL 3";
}

}  // namespace
