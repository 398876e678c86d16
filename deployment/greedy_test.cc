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
#include <cstdio>
#include <string>
#include <vector>

#include "allocation/allocation.h"
#include "deployment/test_support.h"
#include "model/model.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
namespace pd = workspace::pd;
namespace tr = workspace::tr;
using deployment_test::spend;
using deployment_test::calls_delayed;
using deployment_test::Day;
using deployment_test::flat_area;
using deployment_test::one_car_area;
using deployment_test::overlay_area;
using truv_testing::Area;
using truv_testing::Workbench;
namespace pr = workspace::pr;

// Relative tolerance of a single-precision sum against the double-precision closed form.
void expect_close(double expected, float actual, const std::string& what) {
  EXPECT_NEAR(expected, actual, 2e-6 + 1e-5 * std::fabs(expected)) << what;
}

TEST(MarginalValues, AddZeroMeasuresEveryPeriodWithItsCarsAndOneMore) {
  Workbench w(flat_area().text(), "READ\n");
  Day day{w};
  EXPECT_EQ(-1, day.period_word(1, pd::constraint));
  ASSERT_EQ("", spend(w, "ADD 0 F 1").screen);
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
  ASSERT_EQ("", spend(w, "ADD 0 F 1").screen);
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
  ASSERT_EQ("", spend(empty, "ADD 0 F 1").screen);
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
    ASSERT_EQ("", spend(w, c.add).screen);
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
  ASSERT_EQ("", spend(seven, "ALOC 47 F 1").screen);
  EXPECT_EQ(3.0f, Day{seven}.cars(1));
  EXPECT_EQ(1.0f, Day{seven}.cars(2));
  EXPECT_EQ(1.0f, Day{seven}.cars(3));
  Workbench eight(area.text(), "READ\n");
  ASSERT_EQ("", spend(eight, "ALOC 48 F 1").screen);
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
    ASSERT_EQ("", spend(w, "ALOC " + std::to_string(4 * 56 + 8 * c.cars_added) + " F 1").screen);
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
  ASSERT_EQ("", spend(w, "ALOC 72 F (2 1)").screen);
  Day day{w};
  EXPECT_EQ(0.0f, day.tour_word(2, tr::gain));
  EXPECT_EQ(5.0f, day.cars(1));
  EXPECT_EQ(3.0f, day.cars(2));
  EXPECT_EQ(1.0f, day.cars(3));
}

// A budget that must carry a period past the car limit is known before any car is
// placed: the minimum deployment of flat_area (DAY 2, EVE 3, NIGHT 1 cars, 48 car
// hours) stays as it is and the run stops at the car limit. With the gains all 0
// (no priority-1 calls, F (2 1)), every spare car goes to DAY, whose next car is
// evaluated with one more: 202 spare car hours give it 25 cars more, 27, evaluated
// with 28; 210 would give it 28, evaluated with 29, which the model cannot take.
// Any ALOC 100000 is more than all three tours can take below the limit.
TEST(Distribution, ABudgetBeyondTheCarLimitIsKnownBeforeACarIsPlaced) {
  struct Case {
    std::string line;
    float p1;
    bool stops;
    float day_cars;
  };
  const Case cases[] = {
      {"ALOC 250 F (2 1)", 0.0f, false, 27.0f},
      {"ALOC 258 F (2 1)", 0.0f, true, 2.0f},
      {"ALOC 400 F (2 1)", 0.0f, true, 2.0f},
      {"ALOC 100000 F 3", 0.2f, true, 2.0f},
      {"ADD 100000 F 1", 0.2f, true, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Workbench w(flat_area(c.p1).text(), "READ\n");
    const deployment_test::Outcome outcome = spend(w, c.line);
    EXPECT_EQ(c.stops ? 1 : -1, outcome.status) << outcome.screen;
    if (c.stops) {
      EXPECT_TRUE(truv_testing::contains(outcome.screen, "You have exceeded the limit")) << outcome.screen;
    }
    const Day day{w};
    EXPECT_EQ(c.day_cars, day.cars(1));
    const bool added = c.line.starts_with("ADD");
    EXPECT_EQ(added ? 4.0f : 3.0f, day.cars(2));
    EXPECT_EQ(added ? 4.0f : 1.0f, day.cars(3));
  }
}

// On the example police area with a car limit of 1000: ten million car hours for
// response time are more than all its tours can take below the limit; a million
// for calls delayed soon leave no call to delay, and with every gain 0 the rest
// would go to one tour, past the limit. Each stops at the car limit before its
// cars are added, as the report's last lines say.
TEST(Distribution, TheExampleAreaWithALimitOf1000CarsKnowsTheLimitBeforehand) {
  for (const std::string_view line : {"ALOC 10000000 F 3", "ALOC 1000000 F 1"}) {
    SCOPED_TRACE(line);
    const truv_testing::Session s = truv_testing::run_session(
        {truv_testing::source_file("example/area.db"), "READ\n" + std::string(line) + "\nEND\n", {},
         {"--car-limit", "1000"}});
    // The command is not carried out, and the session goes on to END.
    EXPECT_EQ(0, s.status);
    const std::string lines = truv_testing::command(line) + deployment_test::smoothing_car_limit_stop() +
                              " (This run has a limit of 1000 cars.)\n\n" +
                              std::string(truv_testing::not_carried_out);
    EXPECT_NE(std::string::npos, s.report.find(lines)) << s.report;
  }
}

TEST(Distribution, WithoutAWorkingTourNothingIsSpent) {
  Workbench w(flat_area().text(), "READ\n");
  Day day{w};
  for (int slot = 1; slot <= 3; ++slot) w.run.data.set(day.tour(slot), tr::status, tr::not_worked);
  EXPECT_EQ("\n*** No shifts selected - REENTER\n", spend(w, "ALOC 100 F 1").screen);
  EXPECT_EQ("\n*** No shifts selected - REENTER\n", spend(w, "ADD 8 F 1").screen);
  EXPECT_EQ(4.0f, day.cars(1));
  EXPECT_EQ(-1, day.period_word(1, pd::constraint));
}

// An overlay tour without cars whose words say its bridge gain is the better one
// (set here by hand: in a day its bridged tours come first, with values of -1.0
// or more, so its -1.0 alone never wins) must still get a car of its own: it has
// none to move into its bridged tours.
TEST(Distribution, AnOverlayTourWithoutCarsGetsACarOfItsOwn) {
  Workbench w(bridge_area(0.0f).text(), "READ\n");
  ASSERT_EQ("", spend(w, "ADD 0 F 1").screen);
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

// What every ALOC must leave behind, on the example police area and on a
// generated city.

// The car hours deployed in the selection's working tours.
int deployed_car_hours(const Workbench& w) {
  const ws::CurrentData& data = w.run.data;
  const ws::Directory& dir = w.run.directory;
  int hours = 0;
  for (const int precinct : ws::precincts(data, dir))
    for (const int day : ws::days(data, dir, precinct))
      for (const ws::TourStep step : ws::tours(data, dir, day))
        hours += static_cast<int>(data.get(step.record, tr::actual_cars)) * ws::tour_hours(data, dir, step.tour).count();
  return hours;
}

// Calls each period with `visit`(precinct, day, tour record of the ordinary tour
// that covers it, period number, period record): the overlay tour's periods
// belong to the tours it bridges, whose speeds and fractions apply there.
template <class Visit>
void each_period(const Workbench& w, Visit visit) {
  const ws::CurrentData& data = w.run.data;
  const ws::Directory& dir = w.run.directory;
  for (const int precinct : ws::precincts(data, dir))
    for (const int day : ws::days(data, dir, precinct))
      for (const ws::TourStep step : ws::tours(data, dir, day))
        if (data.get(step.record, tr::status) != tr::overlay)
          for (const int q : ws::tour_periods(data, dir, step.tour))
            visit(precinct, day, step.record, q, ws::period_record(data, dir, day, q));
}

// The objective over the whole selection: the sum of every period's objective
// value with the effective cars it has, in double precision.
double objective_total(Workbench& w, const model::Objective& objective) {
  double total = 0;
  each_period(w, [&](int precinct, int day, int tour, int q, int period) {
    total += model::objective_value(w.run.evaluator, w.run.data, objective, ws::period_hours(w.run.data, w.run.directory, q),
                                    precinct, day, tour, w.run.data.get(period, pd::effective_cars));
  });
  return total;
}

bool near(float expected, float actual) { return std::fabs(expected - actual) <= 1e-5f * (1 + std::fabs(expected)); }

// The words a distribution keeps up to date move by move agree with the same
// words worked out afresh: the periods' cars with their tours', the measures with
// the objective at the cars, the tours' sums and gains with their periods'.
void expect_words_agree(Workbench& w, const model::Objective& objective, const std::string& what) {
  ws::CurrentData& data = w.run.data;
  const ws::Directory& dir = w.run.directory;
  int disagreements = 0;
  auto check = [&](bool agree, const std::string& word) {
    if (!agree && ++disagreements <= 5) ADD_FAILURE() << what << ": " << word;
  };
  each_period(w, [&](int precinct, int day, int tour, int q, int period) {
    float cars = 0;
    for (int t = 1; t <= dir.tour_count; ++t) {
      const int covering = ws::worked_tour_record(data, dir, day, t);
      const ws::TourPeriods periods = ws::tour_periods(data, dir, t);
      if (covering != 0 && (periods.first() == q || periods.last() == q)) cars += data.get(covering, tr::actual_cars);
    }
    const std::string at = "period " + std::to_string(q) + " of day record " + std::to_string(day);
    check(cars == data.get(period, pd::actual_cars), at + ": cars");
    auto effective = [&](float n) {
      return allocation::effective_cars(n, data.get(precinct, pr::b1), data.get(precinct, pr::b2),
                                        data.get(period, pd::busy_cars));
    };
    auto value = [&](float e) {
      return model::objective_value(w.run.evaluator, data, objective, ws::period_hours(data, dir, q), precinct, day, tour, e);
    };
    check(effective(cars) == data.get(period, pd::effective_cars), at + ": effective cars");
    check(near(value(effective(cars)), data.get(period, pd::measure)), at + ": measure");
    check(near(value(effective(cars + 1)), data.get(period, pd::measure_plus)), at + ": measure plus");
  });
  for (const int precinct : ws::precincts(data, dir)) {
    for (const int day : ws::days(data, dir, precinct)) {
      for (const ws::TourStep step : ws::tours(data, dir, day)) {
        float measure = 0, plus = 0;
        for (const int q : ws::tour_periods(data, dir, step.tour)) {
          measure += data.get(ws::period_record(data, dir, day, q), pd::measure);
          plus += data.get(ws::period_record(data, dir, day, q), pd::measure_plus);
        }
        const std::string at = "tour " + std::to_string(step.tour) + " of day record " + std::to_string(day);
        check(near(measure, data.get(step.record, tr::measure)), at + ": measure");
        check(near(plus, data.get(step.record, tr::measure_plus)), at + ": measure plus");
        const float length = static_cast<float>(ws::tour_hours(data, dir, step.tour).count());
        check(near((measure - plus) / length, data.get(step.record, tr::gain)), at + ": gain");
      }
    }
  }
}

struct Budgeted {
  int minimum_total = 0;  // the car hours of the minimum deployment
  int longest_move = 0;   // the most car hours one move can cost: a tour's length, or a bridge move's
};

// For each objective, ALOC at budgets around the minimum total, from the smallest
// up: the car hours deployed lie less than one move below the budget and never
// above it, unless the minimum alone exceeds the budget (and M4 says so); a
// larger budget never gives a worse objective total, measured as the sum of the
// periods' objective values; and after the largest budget the words kept move by
// move agree.
void check_budgets(Workbench& w, const Budgeted& area, const std::vector<int>& extra) {
  const model::Objective objectives[] = {{1, 0}, {2, 2}, {3, 0}};
  for (const model::Objective& objective : objectives) {
    const std::string f = "F (" + std::to_string(objective.function) + " " + std::to_string(objective.priority_class) + ")";
    double previous = 0;
    for (std::size_t i = 0; i < extra.size(); ++i) {
      const int budget = area.minimum_total + extra[i];
      const std::string aloc = "ALOC " + std::to_string(budget) + " " + f;
      const deployment_test::Outcome outcome = spend(w, aloc);
      ASSERT_EQ(-1, outcome.status) << aloc;
      const int deployed = deployed_car_hours(w);
      if (budget < area.minimum_total) {
        char m4[64];
        std::snprintf(m4, sizeof m4, "\n*** %5d Car Hours allocated.\n", area.minimum_total);
        EXPECT_EQ(m4, outcome.screen) << aloc;
        EXPECT_EQ(area.minimum_total, deployed) << aloc;
      } else {
        EXPECT_EQ("", outcome.screen) << aloc;
        EXPECT_LE(deployed, budget) << aloc;
        EXPECT_GT(deployed, budget - area.longest_move) << aloc;
      }
      const double total = objective_total(w, objective);
      if (i > 0) {
        EXPECT_LE(total, previous) << aloc;
      }
      previous = total;
    }
    // The largest budget's ALOC made the most moves.
    expect_words_agree(w, objective, f);
  }
}

// The car hours of the minimum deployment, as ALOC 0 reports them in M4 and as
// they stand deployed after it.
int minimum_total(Workbench& w) {
  const deployment_test::Outcome minimum = spend(w, "ALOC 0 F 1");
  EXPECT_EQ(-1, minimum.status);
  const int total = deployed_car_hours(w);
  char m4[64];
  std::snprintf(m4, sizeof m4, "\n*** %5d Car Hours allocated.\n", total);
  EXPECT_EQ(m4, minimum.screen);
  return total;
}

// Ten precincts, a week, three tours of 8 hours and the 8-hour overlay tour, which
// works on some days: every move costs 8 car hours (a bridge move 16 - 8).
TEST(AlocProperties, TheExamplePoliceArea) {
  Workbench w(truv_testing::source_file("example/area.db"), "READ\n");
  check_budgets(w, {minimum_total(w), 8}, {-100, 0, 5, 100, 1000, 3000});
}

// Three precincts with their own B1 and B2, two days (the overlay tour works on
// the first), calls of mixed needs. Tours A (periods 1-2, 10 hours), B (3-4, 8),
// C (5, 6) and the overlay OVL (2-3, 8): a move costs at most 10 car hours (A, or
// a bridge move 10 + 8 - 8). Neither bridged tour is shorter than the overlay
// tour, so no car hours are saved beyond what the minimum total counts.
Area city() {
  Area area;
  area.overlay = 1;
  area.days = {"MON", "TUE"};
  area.period_ends = {6, 10, 14, 18, 24};
  area.tours = {{"A", 1, 2}, {"B", 3, 4}, {"C", 5, 0}, {"OVL", 2, 3}};
  area.precincts = {{"N1", "NORTH", 3.0f, 45.0f, 0.1f, 0.1f},
                    {"N2", "NORTH", 5.0f, 60.0f, 0.2f, 0.05f},
                    {"S1", "SOUTH", 2.5f, 30.0f, 0.0f, 0.15f}};
  area.day = [](int p, int d) {
    truv_testing::DayRow row;
    row.overlay = d == 0 ? 1 : 0;
    for (int h = 0; h < 24; ++h) {
      row.call_pattern[static_cast<std::size_t>(h)] = 50 + (h * 37 + p * 53 + d * 17) % 180;
      row.service_pattern[static_cast<std::size_t>(h)] = 80 + (h * 11 + p * 7) % 50;
    }
    return row;
  };
  area.tour = [](int p, int, int t) {
    truv_testing::TourRow row;
    row.cars = 5.0f;
    row.response_speed = 18.0f + 2.0f * static_cast<float>(t);
    row.p1 = 0.1f + 0.05f * static_cast<float>(p);
    row.p2 = 0.3f;
    row.k12 = 0.3f;
    row.k13 = 0.1f;
    row.k22 = 0.2f;
    row.k32 = 0.1f;
    return row;
  };
  return area;
}

TEST(AlocProperties, AGeneratedCity) {
  Workbench w(city().text(), "READ\n");
  check_budgets(w, {minimum_total(w), 10}, {-30, 0, 3, 9, 10, 41, 250, 700});
}

}  // namespace

namespace {

// Every tour's cars, in precinct, day and tour order.
std::vector<float> deployment_of(const Workbench& w) {
  std::vector<float> cars;
  const ws::CurrentData& data = w.run.data;
  const ws::Directory& dir = w.run.directory;
  for (const int precinct : ws::precincts(data, dir))
    for (const int day : ws::days(data, dir, precinct))
      for (const ws::TourStep step : ws::tours(data, dir, day)) cars.push_back(data.get(step.record, tr::actual_cars));
  return cars;
}

// The tournament over the candidates chooses as the plain scan does, ties
// included: the same deployments, move for move, on generated cities (one with an
// overlay tour and varied loads, one where every tour's gain is the same).
TEST(Distribution, TheCandidateQueueChoosesAsThePlainScan) {
  Area flat = city();
  flat.day = [](int, int d) {
    truv_testing::DayRow row;
    row.overlay = d == 0 ? 1 : 0;
    return row;
  };
  flat.precincts = {{"F1", "NORTH"}, {"F2", "NORTH"}, {"F3", "SOUTH"}, {"F4", "SOUTH"}};
  struct Case {
    std::string what;
    Area area;
  };
  const Case cities[] = {{"varied", city()}, {"flat", flat}};
  for (const Case& c : cities) {
    for (const int function : {1, 2, 3}) {
      for (const int budget : {0, 7, 40, 200, 600}) {
        const std::string what = c.what + " F " + std::to_string(function) + ", " + std::to_string(budget) + " hours";
        // The minimum deployment and its marginal values, then the budget distributed two ways.
        const std::string commands = "READ\nALOC 0 F " + std::to_string(function) + "\n";
        Workbench by_queue(c.area.text(), commands), by_scan(c.area.text(), commands);
        const model::Objective objective{function, 0};
        const deployment::Distribution queued = deployment::distribute_car_hours(
            {by_queue.run.evaluator, by_queue.run.data, by_queue.run.directory, objective}, budget, by_queue.run.output,
            deployment::Choice::queue);
        const deployment::Distribution scanned = deployment::distribute_car_hours(
            {by_scan.run.evaluator, by_scan.run.data, by_scan.run.directory, objective}, budget, by_scan.run.output,
            deployment::Choice::scan);
        EXPECT_EQ(scanned.passes, queued.passes) << what;
        EXPECT_EQ(scanned.remaining, queued.remaining) << what;
        EXPECT_EQ(deployment_of(by_scan), deployment_of(by_queue)) << what;
      }
    }
  }
}

}  // namespace
