#include "model/queueing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/test_support.h"

namespace {

using model::QueueInput;
using model::QueueOutcome;
using model_test::cobham_wait;
using model_test::erlang_c;
using model_test::mmc_wait;
using model_test::one_car_per_call;

// The double evaluation, for one precinct of area 4 (root 2), 16 street miles
// (s = 4, street factor 3/2), at 20 miles per hour.
struct Queue {
  model_test::Fixture f;
  model::TravelContext travel{2.0f, 1.5f, 20.0f, 0.0f, 0.0f};

  QueueOutcome evaluate(int mode, int priority_class, double lambda, double service, double cars,
                        const model::DispatchRows& rows = one_car_per_call, double f1 = 0.2, double f2 = 0.3) {
    return model::evaluate_queue(f.evaluator, travel, QueueInput{mode, priority_class, lambda, service, f1, f2, cars, rows});
  }
  // Minutes of travel with the given mean distance (in units of the root of the area).
  double travel_minutes(double distance) const { return 1.5 * 2.0 * distance / 20.0 * 60.0; }
};

// Relative agreement with a closed form; 1e-9 is what the double elimination of
// up to 30 states keeps, far inside the single precision of the words.
void expect_relative(double expected, double actual, double tolerance, const std::string& what) {
  EXPECT_NEAR(expected, actual, std::fabs(expected) * tolerance) << what;
}

// A word holds the closed form rounded to single precision: within half a unit in
// the last place of the float, plus what the double evaluation itself may miss.
void expect_word(double expected, float actual, const std::string& what) {
  EXPECT_NEAR(expected, actual, std::fabs(expected) * (0x1p-24 + 1e-9)) << what;
}

constexpr double f1 = 0.2;
constexpr double f2 = 0.3;
constexpr double f3 = 1 - (f1 + f2);

TEST(QueueMeasures, OneCarPerCallGivesErlangCAndCobhamOverAGridOfCarsAndLoads) {
  Queue q;
  const double service = 0.4;
  for (int c = 1; c <= 20; ++c) {
    for (double rho : {0.3, 0.45, 0.6, 0.75, 0.9, 0.95}) {
      const double lambda = rho * c / service;
      const double a = lambda * service;
      const double wait_c = erlang_c(c, a);
      const std::string where = "c=" + std::to_string(c) + " rho=" + std::to_string(rho);
      const QueueOutcome busy = q.evaluate(model::all_busy_mode, 0, lambda, service, c);
      // Mean busy cars equal the offered load, also where queueing is cut off.
      expect_relative(a, busy.busy_cars, 1e-9, "busy cars " + where);
      const double delay[4] = {q.evaluate(model::delay_mode, 0, lambda, service, c).result,
                               q.evaluate(model::delay_mode, 1, lambda, service, c).result,
                               q.evaluate(model::delay_mode, 2, lambda, service, c).result,
                               q.evaluate(model::delay_mode, 3, lambda, service, c).result};
      if (wait_c > 0.001) {
        expect_relative(wait_c, busy.result, 1e-9, "all-busy " + where);
        expect_relative(60 * mmc_wait(c, lambda, service), delay[0], 1e-9, "all calls " + where);
        expect_relative(60 * cobham_wait(c, lambda, service, 0, f1), delay[1], 1e-9, "class 1 " + where);
        expect_relative(60 * cobham_wait(c, lambda, service, f1, f1 + f2), delay[2], 1e-9, "class 2 " + where);
        expect_relative(60 * cobham_wait(c, lambda, service, f1 + f2, f1 + f2 + f3), delay[3], 1e-9,
                        "class 3 " + where);
      } else if (wait_c < 0.00009) {
        // Below the low-traffic cut-off (Erlang's C at or below 0.0001) nothing queues.
        EXPECT_EQ(0.0, busy.result) << where;
        for (double d : delay) EXPECT_EQ(0.0, d) << where;
      }
    }
  }
}

TEST(QueueMeasures, WordResultsAreTheClosedFormsRoundedToSinglePrecision) {
  struct Case {
    float cars, lambda, service;
  };
  // C(1, 0.5) = 0.5 and C(2, 1) = 1/3 by hand; the others by Erlang's formula.
  const Case cases[] = {{1, 1, 0.5f}, {2, 2, 0.5f}, {5, 8, 0.5f}, {12, 40.8f, 0.25f}, {20, 70.3f, 0.25f}};
  for (const Case& c : cases) {
    Queue q;
    const int n = static_cast<int>(c.cars);
    const double lambda = c.lambda;
    const double a = lambda * c.service;
    const std::string where = "cars " + std::to_string(n);
    expect_word(erlang_c(n, a),
                model::all_busy_probability(q.f.evaluator, c.lambda, c.service, 0.2f, 0.3f, c.cars, one_car_per_call),
                where);
    float rate = c.lambda;
    const model::QueueWords words = model::queue_measures(q.f.evaluator, q.travel, model::delay_mode, 2, rate, c.service,
                                                          0.2f, 0.3f, c.cars, one_car_per_call);
    const double p1 = 0.2f;
    const double p2 = 0.3f;
    expect_word(60 * cobham_wait(n, lambda, c.service, p1, p1 + p2), words.result, "class 2 " + where);
    expect_word(erlang_c(n, a), words.all_busy, "all-busy out " + where);
    EXPECT_EQ(c.lambda, rate) << where;
  }
  Queue q;
  EXPECT_EQ(0.5f, model::all_busy_probability(q.f.evaluator, 1, 0.5f, 0.2f, 0.3f, 1, one_car_per_call));
  EXPECT_EQ(1.0f / 3, model::all_busy_probability(q.f.evaluator, 2, 0.5f, 0.2f, 0.3f, 2, one_car_per_call));
}

// Calls of mixed needs (fractions exact in single precision); their mean cars per
// call is E3 = 0.2 (0.5 + 0.5 + 0.75) + 0.3 (0.75 + 0.5) + 0.5 (1) = 1.225.
constexpr model::DispatchRows mixed{{{0.5f, 0.25f, 0.25f}, {0.75f, 0.25f, 0.0f}, {1, 0, 0}}};

double mean_cars_per_call(const model::DispatchRows& rows) {
  const double f[3] = {f1, f2, f3};
  double e = 0;
  for (int p = 0; p < 3; ++p) e += f[p] * (double(rows[p][0]) + 2.0 * rows[p][1] + 3.0 * rows[p][2]);
  return e;
}

TEST(QueueMeasures, OneCarServesEveryCallAloneForTheServiceTimeTimesMeanCarsPerCall) {
  Queue q;
  const double e3 = mean_cars_per_call(mixed);
  ASSERT_DOUBLE_EQ(1.225, e3);
  const double lambda = 2;
  const double service = 0.25 * e3;  // the stretched service time: rho = 0.6125
  const double rho = lambda * service;
  // M/M/1: all-busy rho, mean wait rho S / (1 - rho), class k by Cobham with c = 1.
  const double w[4] = {rho * service / (1 - rho), cobham_wait(1, lambda, service, 0, f1),
                       cobham_wait(1, lambda, service, f1, f1 + f2), cobham_wait(1, lambda, service, f1 + f2, 1)};
  const double w2[4] = {mmc_wait(2, lambda, service), cobham_wait(2, lambda, service, 0, f1),
                        cobham_wait(2, lambda, service, f1, f1 + f2), cobham_wait(2, lambda, service, f1 + f2, 1)};
  expect_relative(rho, q.evaluate(model::all_busy_mode, 0, lambda, 0.25, 1.0, mixed).result, 1e-9, "all-busy");
  for (int c = 0; c <= 3; ++c) {
    const QueueOutcome one = q.evaluate(model::delay_mode, c, lambda, 0.25, 1.0, mixed);
    expect_relative(60 * w[c], one.result, 1e-9, "class " + std::to_string(c));
    expect_relative(rho, one.busy_cars, 1e-9, "busy cars");
    // Between one and two cars the upper point is M/M/2 with the same stretched time.
    const QueueOutcome half = q.evaluate(model::delay_mode, c, lambda, 0.25, 1.5, mixed);
    expect_relative(60 * (0.5 * w[c] + 0.5 * w2[c]), half.result, 1e-9, "1.5 cars, class " + std::to_string(c));
  }
  expect_relative(0.5 * rho + 0.5 * erlang_c(2, rho), q.evaluate(model::all_busy_mode, 0, lambda, 0.25, 1.5, mixed).result,
                  1e-9, "1.5 cars all-busy");
}

TEST(QueueMeasures, TwoCarsServeThreeCarCallsWithTwoForTheSameCarHours) {
  Queue q;
  // Three-car calls become two-car calls, the service time scaled by E3 / E2:
  // E2 = 0.2 (0.5 + 0.5 + 0.5) + 0.3 (0.75 + 0.5) + 0.5 (1) = 1.175.
  model::DispatchRows reduced = mixed;
  for (auto& row : reduced) {
    row[1] += row[2];
    row[2] = 0;
  }
  const double scale = mean_cars_per_call(mixed) / mean_cars_per_call(reduced);
  ASSERT_DOUBLE_EQ(1.225 / 1.175, scale);
  for (double cars : {2.0, 2.5}) {
    for (int c = 0; c <= 3; ++c) {
      const QueueOutcome given = q.evaluate(model::delay_mode, c, 3, 0.25, cars, mixed);
      const QueueOutcome two = q.evaluate(model::delay_mode, c, 3, 0.25 * scale, cars, reduced);
      const std::string where = std::to_string(cars) + " cars, class " + std::to_string(c);
      ASSERT_GT(given.result, 0) << where;
      expect_relative(two.result, given.result, 1e-12, "delay " + where);
      expect_relative(two.all_busy, given.all_busy, 1e-12, "all-busy " + where);
      expect_relative(two.busy_cars, given.busy_cars, 1e-12, "busy cars " + where);
    }
  }
  // In light traffic the busy cars are the car hours of the calls, lambda S E3:
  // the stretched service time keeps them. (The queue phase adds a share of the
  // order of the load, here below 1e-4; 1e-3 still tells E3 / E2 from E3 alone.)
  const double lambda = 0.002;
  expect_relative(lambda * 0.25 * mean_cars_per_call(mixed),
                  q.evaluate(model::delay_mode, 0, lambda, 0.25, 2, mixed).busy_cars, 1e-3, "light traffic");
}

TEST(QueueMeasures, TwoCarCallsOnTwoCarsFollowAWorkedExample) {
  // 2 cars, every call needs both, lambda = 1, S = 1/2 (mu = 2). By hand:
  // sojourns R = (1, 1/3, 1/5); down moves P(1,0) = 2/3, P(2,1) = 4/5, P(0,2) = 1;
  // visits per queue phase V = (8/15, 4/5, 1) / (1 - 8/15) = (8/7, 12/7, 15/7);
  // T = 8/7 + 4/7 + 3/7 = 15/7, Lambda = 15/7; pi = (8/15, 4/15, 1/5).
  // H(1,1) = 1/2, H(2,2) = 3/4. Every arrival with a car busy waits: PD = 7/15,
  // WD = (4/15 * 1/2 + 1/5 * 3/4) / (7/15) = 17/28, U = 17/28; EH = 3/4, so
  // Qt = (17/28) / (1/4) = 17/7 and PQ = 17/32.
  model::DispatchRows two_cars{{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
  Queue q;
  const QueueOutcome busy = q.evaluate(model::delay_mode, 1, 1, 0.5, 2, two_cars);
  EXPECT_NEAR(0.625, busy.all_busy, 1e-12);   // 1/5 * 15/32 + 17/32
  EXPECT_NEAR(1.375, busy.busy_cars, 1e-12);  // 4/15 * 15/32 + 2 (3/32 + 17/32)
  // Queue phase: g(1) = (17/7 + 1) / (2 * 17/7) = 12/17, g(2) = (17/7 + 3/7) / (4 * 17/7) = 5/17;
  // WQ = 12/17 * 1/2 + 5/17 * 3/4 = 39/68, Gamma = 12/17; tau = 1/4.
  const double wq = 39.0 / 68;
  const double gamma = 12.0 / 17;
  const double eh = 0.75;
  const double l1 = 0.2;
  const double l2 = 0.3;
  const double l3 = 0.5;
  const double r_per_call = 17.0 / 32;      // (1 - PQ) PD WD + PQ EH = 17/128 + 51/128
  const double own_delayed = 17.0 / 128;    // (1 - PQ) PD WD
  const double correction = 3.0 / 8;        // (17/60 - 1/20) 15/32 + (3/4 - 1/4) 17/32
  const double r1 = r_per_call * l1;
  const double r2 = r_per_call * l2;
  const double r3 = r_per_call * l3;
  const double d1 = ((wq * gamma + eh) * r2 + (wq * gamma + eh) * r3 + own_delayed + wq * r1) / (1 - l1 * eh);
  const double d2 = (l1 * d1 * eh + (wq + eh - eh) * r1 + (wq * gamma + eh) * r3 + own_delayed + wq * r2 -
                     correction * l1 * eh) /
                    (1 - (l2 * eh + l1 * eh));
  expect_relative(60 * (d1 - correction), busy.result, 1e-12, "class 1");
  expect_relative(60 * (d2 - correction), q.evaluate(model::delay_mode, 2, 1, 0.5, 2, two_cars).result, 1e-12,
                  "class 2");
}

TEST(QueueMeasures, FractionalCarsInterpolateBetweenTheWholeNumbersAround) {
  Queue q;
  // One car per call: 5.25 cars are 0.75 of M/M/5 and 0.25 of M/M/6.
  const double lambda = 9;
  const double service = 0.4;
  expect_relative(0.75 * erlang_c(5, 3.6) + 0.25 * erlang_c(6, 3.6),
                  q.evaluate(model::all_busy_mode, 0, lambda, service, 5.25).result, 1e-9, "all-busy");
  expect_relative(60 * (0.75 * mmc_wait(5, lambda, service) + 0.25 * mmc_wait(6, lambda, service)),
                  q.evaluate(model::delay_mode, 0, lambda, service, 5.25).result, 1e-9, "delay");
  // Mixed needs, where busy cars change with the cars too: the same weights.
  for (int c = 0; c <= 3; ++c) {
    const QueueOutcome at6 = q.evaluate(model::delay_mode, c, 9, 0.4, 6, mixed);
    const QueueOutcome at7 = q.evaluate(model::delay_mode, c, 9, 0.4, 7, mixed);
    const QueueOutcome between = q.evaluate(model::delay_mode, c, 9, 0.4, 6.25, mixed);
    const std::string where = "class " + std::to_string(c);
    ASSERT_NE(at6.busy_cars, at7.busy_cars);
    expect_relative(0.75 * at6.result + 0.25 * at7.result, between.result, 1e-12, "delay " + where);
    expect_relative(0.75 * at6.all_busy + 0.25 * at7.all_busy, between.all_busy, 1e-12, "all-busy " + where);
    expect_relative(0.75 * at6.busy_cars + 0.25 * at7.busy_cars, between.busy_cars, 1e-12, "busy " + where);
  }
}

TEST(QueueMeasures, WithoutQueueingAtTheUpperPointBusyCarsStillFollowTheLoad) {
  Queue q;
  // A load of 1.0: Erlang's C is above the 0.0001 cut-off with 6 cars, below it with 7.
  const double lambda = 2.5;
  const double service = 0.4;
  ASSERT_GT(erlang_c(6, 1.0), 0.0001);
  ASSERT_LE(erlang_c(7, 1.0), 0.0001);
  for (double cars : {6.5, 6.99}) {
    const double w = 7 - cars;
    const QueueOutcome out = q.evaluate(model::delay_mode, 0, lambda, service, cars);
    const std::string where = std::to_string(cars) + " cars";
    // Delay and all-busy fall linearly to 0 at 7 cars ...
    expect_relative(60 * mmc_wait(6, lambda, service) * w, out.result, 1e-9, "delay " + where);
    expect_relative(erlang_c(6, 1.0) * w, out.all_busy, 1e-9, "all-busy " + where);
    // ... while the busy cars stay at the load, so the free cars grow smoothly.
    expect_relative(1.0, out.busy_cars, 1e-9, "busy cars " + where);
    expect_relative(q.travel_minutes(0.711 / std::sqrt(cars - 1.0)), out.travel_time, 1e-9, "travel " + where);
    EXPECT_FLOAT_EQ(static_cast<float>(out.travel_time), q.travel.last_travel_time) << where;
  }
}

TEST(QueueMeasures, CarLimitAllowsBelowTwentyNineCarsAndStopsTheRunAt29) {
  Queue q;
  // 28.9 cars: the states reach 29 busy cars, the most the storage holds.
  const double lambda = 62.5;
  const double service = 0.4;  // load 25
  const double w = 29 - 28.9;
  expect_relative(erlang_c(29, 25) + (erlang_c(28, 25) - erlang_c(29, 25)) * w,
                  q.evaluate(model::all_busy_mode, 0, lambda, service, 28.9).result, 1e-9, "28.9 cars");

  const std::string message =
      "\n"
      "This program has a limit on the number of cars it can consider at once.\n"
      "You have exceeded the limit for the SMOOTHING calculation.\n"
      "You now have these choices:\n"
      "  1.  Edit your data file so you do not have smoothing.\n"
      "      Develop your allocation without smoothing and then try\n"
      "      smoothing again to get your final DISP tables.\n"
      "  2.  Order the \"50 car\" version of TRUV85 (it is s-l-o-w-e-r).\n"
      "  3.  Retry your Commands with a smaller number of cars.\n"
      "\n";  // the layout ends with a line break: an empty line follows
  for (int mode : {model::all_busy_mode, model::delay_mode}) {
    Queue stopped;
    EXPECT_EQ(1, model_test::stop_status([&] { stopped.evaluate(mode, 0, lambda, service, 29.0); }));
    EXPECT_EQ(message, stopped.f.screen());
  }
  // Even a light hour stops: the limit is on the cars, whatever the traffic.
  Queue light;
  EXPECT_EQ(1, model_test::stop_status([&] {
              model::all_busy_probability(light.f.evaluator, 0, 0.4f, 0.2f, 0.3f, 29.5f, one_car_per_call);
            }));
  EXPECT_EQ(message, light.f.screen());
}

TEST(QueueMeasures, NegligibleTrafficReturnsZeroAndResetsTheCallerCallRate) {
  // With 4 cars and S = 0.5 hours, lambda / (n mu) < 0.0001 below 0.0008 calls an hour.
  struct Case {
    float lambda, service, rate_after;
  };
  const Case cases[] = {
      {0.00079f, 0.5f, 0.0f},       // negligible: reset
      {0.00081f, 0.5f, 0.00081f},   // kept, though Erlang's C is far below the cut-off
      {3.0f, 0.0f, 0.0f},           // no service time: no load at all
      {3.0f, -0.25f, 0.0f},
  };
  for (const Case& c : cases) {
    Queue q;
    float rate = c.lambda;
    const model::QueueWords words =
        model::queue_measures(q.f.evaluator, q.travel, model::delay_mode, 0, rate, c.service, 0.2f, 0.3f, 4, mixed);
    EXPECT_EQ(0.0f, words.result) << c.lambda << " " << c.service;
    EXPECT_EQ(0.0f, words.all_busy) << c.lambda << " " << c.service;
    EXPECT_EQ(c.rate_after, rate) << c.lambda << " " << c.service;
    EXPECT_TRUE(std::isfinite(q.travel.last_travel_time));
  }
  // An hour without calls (or whose calls were dropped) has all 4 cars free.
  Queue q;
  EXPECT_DOUBLE_EQ(q.travel_minutes(0.711 / 2), q.evaluate(model::delay_mode, 0, 0, 0.5, 4).travel_time);
}

TEST(QueueMeasures, AClassWithoutCallsHasNoDelayButAllCallsNeverTakeThatExit) {
  Queue q;
  const double lambda = 18;  // 5 cars at 0.9
  const double service = 0.25;
  struct Case {
    int priority_class;
    double f1, f2;
  };
  const Case empty[] = {{1, 0.00009, 0.3}, {2, 0.3, 0.00009}, {3, 0.5, 0.49995}};
  for (const Case& c : empty) {
    const QueueOutcome out = q.evaluate(model::delay_mode, c.priority_class, lambda, service, 5, one_car_per_call,
                                        c.f1, c.f2);
    EXPECT_EQ(0.0, out.result) << "class " << c.priority_class;
    EXPECT_EQ(0.0, out.all_busy) << "class " << c.priority_class;
  }
  expect_relative(60 * mmc_wait(5, lambda, service),
                  q.evaluate(model::delay_mode, 0, lambda, service, 5, one_car_per_call, 0, 0).result, 1e-9,
                  "all calls, no priority 1 or 2");
}

TEST(QueueMeasures, SaturationAndFewerThanOneCarGiveAllBusyOneAndTheLongestDelay) {
  struct Case {
    double cars, lambda;
  };
  const Case cases[] = {
      {4, 11.25},  // a load of 4.5 on 4 cars
      {4.5, 10.5},  // 4.2 saturates the 4 cars of the lower point, though 5 would cope
      {0.5, 1},    // fewer than one car
      {0, 1},
      {-2, 1},
      {std::numeric_limits<double>::quiet_NaN(), 1},
  };
  for (const Case& c : cases) {
    Queue q;
    EXPECT_EQ(1.0, q.evaluate(model::all_busy_mode, 0, c.lambda, 0.4, c.cars, mixed).result) << c.cars;
    const QueueOutcome out = q.evaluate(model::delay_mode, 2, c.lambda, 0.4, c.cars, mixed);
    EXPECT_EQ(9.0e35, out.result) << c.cars;
    EXPECT_EQ(1.0, out.all_busy) << c.cars;
    EXPECT_EQ(c.lambda, out.call_rate) << c.cars;
    // No car is free to travel: the distance for fewer than one free car.
    EXPECT_DOUBLE_EQ(q.travel_minutes(0.678), out.travel_time) << c.cars;
  }
}

TEST(TravelDistance, PiecesMeetAtOneFreeCarAndStepDownSlightlyAtTwo) {
  struct Case {
    double free_cars, distance;
  };
  const Case cases[] = {
      {-1, 0.678},
      {0.999, 0.678},
      {1, 0.678},                                      // 0.598 + 0.08: continuous
      {1.44, 0.598 / 1.2 + 0.08},
      {2 - 1e-12, 0.598 / std::sqrt(2.0) + 0.08},      // 0.50285 from below
      {2, 0.711 / std::sqrt(2.0)},                     // 0.50275 from above
      {6.25, 0.711 / 2.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.distance, model::travel_distance(c.free_cars), 1e-12) << c.free_cars;
  EXPECT_NEAR(0.50285, model::travel_distance(2 - 1e-12), 5e-6);
  EXPECT_NEAR(0.50275, model::travel_distance(2.0), 5e-6);
  EXPECT_EQ(0.678f, model::travel_distance(std::numeric_limits<float>::quiet_NaN()));

  // The evaluation travels with the free cars: 5 cars with a load of 2 leave 3.
  Queue q;
  const QueueOutcome out = q.evaluate(model::delay_mode, 0, 5, 0.4, 5);
  EXPECT_NEAR(q.travel_minutes(0.711 / std::sqrt(3.0)), out.travel_time, 1e-9);
}

}  // namespace

namespace {

// A run started with a higher car limit evaluates more cars, by the same chain:
// with one car per call, 45 cars at a load of 38 give Erlang's C and Cobham's waits.
TEST(QueueMeasures, AHigherCarLimitEvaluatesMoreCars) {
  model_test::Fixture f;
  model::Evaluator evaluator{f.report, 60};
  model::TravelContext travel{2.0f, 1.5f, 20.0f, 0.0f, 0.0f};
  const double lambda = 95, service = 0.4;  // load 38
  const model::DispatchRows one_car{{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
  const model::QueueOutcome all =
      model::evaluate_queue(evaluator, travel, {model::all_busy_mode, 0, lambda, service, 0.2, 0.3, 45, one_car});
  EXPECT_NEAR(model_test::erlang_c(45, 38), all.result, 1e-9 * model_test::erlang_c(45, 38));
  const model::QueueOutcome third =
      model::evaluate_queue(evaluator, travel, {model::delay_mode, 3, lambda, service, 0.2, 0.3, 45, one_car});
  const double cobham = 60 * model_test::cobham_wait(45, lambda, service, 0.5, 1.0);
  EXPECT_NEAR(cobham, third.result, 1e-9 * cobham);
  EXPECT_NEAR(38.0, third.busy_cars, 1e-9);

  // 60 cars are too many for it, and the message names the run's limit.
  EXPECT_EQ(1, model_test::stop_status([&] {
              model::evaluate_queue(evaluator, travel, {model::all_busy_mode, 0, lambda, service, 0.2, 0.3, 60, one_car});
            }));
  const std::string screen = f.screen();
  EXPECT_NE(std::string::npos, screen.find("This program has a limit on the number of cars it can consider at once.\n"))
      << screen;
  EXPECT_NE(std::string::npos, screen.find("\n(This run has a limit of 60 cars.)\n")) << screen;
}

}  // namespace

namespace {

// An hour asked for again is served from the evaluations already made. What is
// served must be what a new evaluation gives, to the bit: after the same hour in
// all-busy mode (which leaves the delays out), for another class, with another
// travel context, and for an input that differs in one word only.
TEST(QueueMeasures, AnHourServedAgainIsTheHourEvaluatedAnew) {
  model_test::Fixture f;
  model::Evaluator kept{f.report};
  model::Evaluator anew{f.report};
  anew.set_caching(false);
  const model::DispatchRows mixed{{{0.5f, 0.25f, 0.25f}, {0.75f, 0.25f, 0.0f}, {1, 0, 0}}};
  struct Ask {
    QueueInput input;
    float street_factor;
  };
  // The words of the workspace are single-precision values.
  const QueueInput hour{model::all_busy_mode, 0, 9.0, 0.5, 0.2f, 0.3f, 6.4f, mixed};
  QueueInput delays = hour;
  delays.mode = model::delay_mode;
  QueueInput third = delays;
  third.priority_class = 3;
  QueueInput busier = delays;
  busier.call_rate = std::nextafter(9.0, 10.0);
  QueueInput one_car = delays;
  one_car.dispatch = one_car_per_call;
  // Cars that are no word have no key: evaluated each time.
  QueueInput no_word = delays;
  no_word.cars = 6.4;
  const Ask asks[] = {{hour, 1.5f},   {delays, 1.5f}, {third, 1.5f}, {delays, 1.2f},  {busier, 1.5f},
                      {one_car, 1.5f}, {hour, 1.5f},   {delays, 1.5f}, {no_word, 1.5f}, {no_word, 1.5f}};
  for (const Ask& ask : asks) {
    model::TravelContext kept_travel{2.0f, ask.street_factor, 20.0f, 0.0f, 0.0f};
    model::TravelContext anew_travel = kept_travel;
    const QueueOutcome served = model::evaluate_queue(kept, kept_travel, ask.input);
    const QueueOutcome made = model::evaluate_queue(anew, anew_travel, ask.input);
    const std::string what = "mode " + std::to_string(ask.input.mode) + " class " +
                             std::to_string(ask.input.priority_class) + " street factor " +
                             std::to_string(ask.street_factor);
    EXPECT_EQ(made.result, served.result) << what;
    EXPECT_EQ(made.all_busy, served.all_busy) << what;
    EXPECT_EQ(made.busy_cars, served.busy_cars) << what;
    EXPECT_EQ(made.travel_time, served.travel_time) << what;
    EXPECT_EQ(anew_travel.last_travel_time, kept_travel.last_travel_time) << what;
  }
  // Served: the third class and the other travel context of the hour with its
  // delays, then the hour in both modes again; the rest are evaluated.
  EXPECT_EQ(4, kept.cache().served);
}

}  // namespace

namespace {

// The words of many hours, to the bit. The evaluation takes shortcuts (paths
// of fixed size for few cars, terms it knows to be +0 skipped, passes kept and
// served again); none may change a bit of what it returns. A pseudo-random
// spread of 400,000 inputs, asked as an hour at n cars and then at n + 1 the way
// the allocation asks them, covers light and saturated traffic, one car per
// call and mixed needs, whole and fractional cars from below one to the car
// limit, classes without calls, signed zeros, and calls or service times that
// are no number at all. The outcomes are hashed word by word.
class Words {
 public:
  explicit Words(std::uint64_t seed) : state_(seed) {}

  QueueInput next() {
    QueueInput in;
    in.mode = below(2) == 0 ? model::all_busy_mode : model::delay_mode;
    in.priority_class = static_cast<int>(below(4));
    const int shape = static_cast<int>(below(8));
    if (shape < 3) in.cars = static_cast<float>(1 + below(28));  // whole cars
    else if (shape < 7) in.cars = static_cast<float>(1 + 27.9 * unit());
    else in.cars = static_cast<float>(3.5 * unit());  // few cars, and below one
    in.service_time = static_cast<float>(0.05 + 1.5 * unit());
    in.f1 = fraction();
    in.f2 = fraction();
    in.dispatch = rows();
    // Offered load against the cars, from light to beyond saturation.
    const double load = below(10) == 0 ? 0.0005 * unit() : 1.2 * unit();
    const float rate = static_cast<float>(load * std::max(1.0, in.cars) / in.service_time);
    in.call_rate = rate;
    // Carried calls make a call rate that is no word.
    if (below(10) == 0) in.call_rate = rate + unit() / 3;
    switch (below(400)) {
      case 0: in.call_rate = 0; break;
      case 1: in.call_rate = std::numeric_limits<double>::quiet_NaN(); break;
      case 2: in.service_time = std::numeric_limits<double>::infinity(); break;
      case 3: in.service_time = 0; break;
      case 4: in.call_rate = std::numeric_limits<float>::max(); break;
      case 5: in.f1 = -0.0f; in.f2 = -0.0f; break;
      default: break;
    }
    return in;
  }

 private:
  std::uint64_t bits() {  // SplitMix64
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return bits() % n; }
  double unit() { return static_cast<double>(bits() >> 11) * 0x1p-53; }
  float fraction() {
    switch (below(6)) {
      case 0: return 0.0f;
      case 1: return 0.00005f;
      default: return static_cast<float>(0.5 * unit());
    }
  }
  model::DispatchRows rows() {
    const float zero = below(4) == 0 ? -0.0f : 0.0f;
    switch (below(4)) {
      case 0:
      case 1: return {{{1, zero, zero}, {1, zero, zero}, {1, zero, zero}}};
      case 2: return {{{0.6f, 0.3f, 0.1f}, {0.86f, 0.12f, 0.02f}, {0.95f, 0.05f, zero}}};
      default: {
        model::DispatchRows r{};
        for (auto& row : r) {
          const float two = below(3) == 0 ? zero : static_cast<float>(0.5 * unit());
          const float three = below(3) == 0 ? zero : static_cast<float>(0.3 * unit());
          row = {1 - (two + three), two, three};
        }
        return r;
      }
    }
  }
  std::uint64_t state_;
};

struct WordHash {
  std::uint64_t value = 0xcbf29ce484222325ULL;  // FNV-1a
  void add(std::uint64_t word) {
    for (int b = 0; b < 8; ++b) {
      value ^= (word >> (8 * b)) & 0xff;
      value *= 0x100000001b3ULL;
    }
  }
  void add(double x) { add(std::bit_cast<std::uint64_t>(x)); }
  void add(float x) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(x))); }
};

// The hash of `count` pairs of hours (n cars, then n + 1 where it stays below
// the car limit) from the seed, evaluated by one evaluator.
std::uint64_t hash_of_hours(model::Evaluator& evaluator, std::uint64_t seed, int count) {
  Words words(seed);
  WordHash hash;
  model::TravelContext travel{1.7f, 1.25f, 22.0f, 0.0f, 0.0f};
  for (int i = 0; i < count; ++i) {
    QueueInput in = words.next();
    for (int step = 0; step < 2; ++step) {
      const QueueOutcome out = model::evaluate_queue(evaluator, travel, in);
      hash.add(out.result);
      hash.add(out.all_busy);
      hash.add(out.busy_cars);
      hash.add(out.call_rate);
      hash.add(out.travel_time);
      hash.add(travel.last_travel_time);
      in.cars += 1;
      if (in.cars >= 28.9) break;
    }
  }
  return hash.value;
}

// Pinned to the words as the evaluation gave them before it took any shortcut
// (one plain chain and two passes for every hour): 200,000 pairs of hours.
constexpr std::uint64_t words_before_shortcuts = 0x32eacf4b62e08f74ULL;

// On both paths: the 16 vector registers every processor of the kind has, and
// the 32 of AVX-512 where this one has them (elsewhere the wide setting keeps
// the baseline, and the check is made twice on it).
TEST(QueueMeasures, WordsStayThoseOfThePlainEvaluationToTheBit) {
  model_test::Fixture f;
  for (const bool wide : {false, true}) {
    model::Evaluator anew{f.report};
    anew.set_caching(false);
    anew.set_wide_paths(wide);
    EXPECT_EQ(words_before_shortcuts, hash_of_hours(anew, 22, 200000)) << (anew.wide_paths() ? "wide" : "baseline");
  }
}

// The same words when hours are served again: every hour of a pair asked twice.
TEST(QueueMeasures, WordsServedAgainAreTheWordsEvaluated) {
  model_test::Fixture f;
  model::Evaluator anew{f.report};
  anew.set_caching(false);
  model::Evaluator kept{f.report};
  EXPECT_EQ(hash_of_hours(anew, 7, 20000), hash_of_hours(kept, 7, 20000));
  // The pass at n + 1 cars of a first hour served the second (from 3 cars on,
  // for inputs that are words).
  EXPECT_GT(kept.cache().passes_served, 4000);
  EXPECT_EQ(hash_of_hours(anew, 7, 20000), hash_of_hours(kept, 7, 20000));
  EXPECT_GT(kept.cache().served, 5000);
}

// The table of kept hours is made small at its first store, grows as it fills
// up to the size the loaded hours allow (never below a table's own size), and
// serves what it holds; the value stored is the value served, to the bit.
TEST(KeptTable, GrowsWithWhatItHoldsUpToTheLoadedHours) {
  const auto key = [](std::uint32_t i) { return model::KeptKey{i, 2 * i + 1, 7, 1}; };
  const auto values = [](std::uint32_t i) {
    return std::array<double, 6>{i + 0.5, -static_cast<double>(i), 1e300, -0.0, 3, static_cast<double>(i) / 3};
  };
  struct Case {
    long long loaded_hours;  // 0: none told
    std::size_t first, last;
  };
  // The sets the loaded hours need, not rounded to a power of two; a table
  // whose doubling would pass the most it may have grows to that most.
  const Case cases[] = {{0, 256, 32768}, {10000, 50000, 80000}, {168, 840, 32768}};
  for (const Case& c : cases) {
    model::EvaluationCache cache;
    if (c.loaded_hours > 0) cache.fit_to_hours(c.loaded_hours);
    model::KeptTable& table = cache.hours;
    EXPECT_EQ(0u, table.slots());  // nothing made before the first store
    table.store(key(0), 2, values(0));
    EXPECT_EQ(c.first, table.slots());
    for (std::uint32_t i = 1; i < 200000; ++i) table.store(key(i), 2, values(i));
    EXPECT_EQ(c.last, table.slots());  // grown to the most allowed, no further
    int found = 0;
    for (std::uint32_t i = 200000 - 4096; i < 200000; ++i) {
      const model::KeptTable::Found kept = table.find(key(i));
      if (kept.slot == nullptr) continue;
      ++found;
      EXPECT_EQ(2u, kept.state);
      for (std::size_t v = 0; v < 6; ++v)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(values(i)[v]), std::bit_cast<std::uint64_t>(kept.slot->values[v]));
    }
    EXPECT_GT(found, 3500);  // the latest stored are nearly all still there
    EXPECT_EQ(nullptr, table.find(model::KeptKey{5, 11, 8, 1}).slot);  // other cars: another key
  }
}

// Growing moves every entry it holds to the doubled table: in place, within
// the room the table was made with, and into a new table when the loaded
// hours allow it more sets than it was made with room for.
TEST(KeptTable, GrowingKeepsEveryEntry) {
  const auto key = [](std::uint32_t i) { return model::KeptKey{3 * i + 1, i, 9, 2}; };
  const auto values = [](std::uint32_t i) {
    return std::array<double, 6>{-0.0, i / 7.0, static_cast<double>(i), 1e-300, 2.5, -static_cast<double>(i)};
  };
  struct Case {
    const char* name;
    std::size_t most_sets;      // the room it is made with
    std::size_t allowed_later;  // sets allowed after it was made; 0: none
  };
  const Case cases[] = {{"in place", 1024, 0}, {"into a new table", 64, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::KeptTable table(c.most_sets);
    const std::uint32_t full = model::KeptTable::first_sets * model::KeptTable::ways;
    for (std::uint32_t i = 0; i < full; ++i) table.store(key(i), 4, values(i));
    ASSERT_EQ(full, table.slots());
    std::vector<std::uint32_t> held;
    for (std::uint32_t i = 0; i < full; ++i)
      if (table.find(key(i)).slot != nullptr) held.push_back(i);
    if (c.allowed_later > 0) table.limit_sets(c.allowed_later, model::KeptTable::first_sets);
    table.store(key(full), 4, values(full));  // grows first
    ASSERT_EQ(2 * full, table.slots());
    // The new entry may take the place of one in a set that stayed full.
    std::size_t kept = 0;
    for (const std::uint32_t i : held) {
      const model::KeptTable::Found found = table.find(key(i));
      if (found.slot == nullptr) continue;
      ++kept;
      EXPECT_EQ(4u, found.state);
      for (std::size_t v = 0; v < 6; ++v)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(values(i)[v]), std::bit_cast<std::uint64_t>(found.slot->values[v]));
    }
    EXPECT_GE(kept + 1, held.size());
    EXPECT_NE(nullptr, table.find(key(full)).slot);
  }
}

// A full set gives way to its oldest entry, in turn: the turn, kept with the
// set's first tag, survives that tag's own replacement, and no entry's state
// takes on the bits of the turn.
TEST(KeptTable, AFullSetGivesWayToItsOldestEntryInTurn) {
  constexpr std::size_t sets = model::KeptTable::first_sets;
  model::KeptTable table(sets);  // never grows
  std::vector<model::KeptKey> same_set;
  const model::KeptKey first{1, 1, 7, 3};
  for (std::uint32_t i = 1; same_set.size() < 11; ++i) {
    const model::KeptKey key{i, 1, 7, 3};
    if (model::KeptTable::set_of(model::KeptTable::hash_of(key), sets) ==
        model::KeptTable::set_of(model::KeptTable::hash_of(first), sets))
      same_set.push_back(key);
  }
  const auto state = [](std::size_t i) { return static_cast<std::uint32_t>(2 * (1 + i % 15)); };  // every state of 5 bits
  for (std::size_t n = 0; n < same_set.size(); ++n) {
    table.store(same_set[n], state(n), {static_cast<double>(n), 0, 0, 0, 0, 0});
    const std::size_t oldest_kept = n < 4 ? 0 : n - 3;
    for (std::size_t i = 0; i <= n; ++i) {
      const model::KeptTable::Found found = table.find(same_set[i]);
      EXPECT_EQ(i >= oldest_kept, found.slot != nullptr) << "entry " << i << " after " << n;
      if (found.slot == nullptr) continue;
      EXPECT_EQ(state(i), found.state) << "entry " << i << " after " << n;
      EXPECT_EQ(static_cast<double>(i), found.slot->values[0]);
    }
  }
}

}  // namespace
