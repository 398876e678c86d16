#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/queueing.h"
#include "model/test_support.h"

namespace {

namespace pr = workspace::pr;
namespace dr = workspace::dr;
namespace tr = workspace::tr;
using model_test::cobham_wait;
using model_test::erlang_c;
using model_test::mmc_wait;

// One precinct of area 4 (root 2) with 16 street miles (s = 4, street factor 1.5),
// one day record and one tour record: response speed 20, priorities 25, 25 and
// 50 per cent, every call one car. A travel distance r is then 1.5 * 2 * r / 20 * 60
// = 9 r minutes.
struct Area {
  model_test::Fixture f;
  workspace::CurrentData& data = f.data;
  int precinct = data.allocate(pr::words);
  int day = data.allocate(dr::words);
  int tour = data.allocate(tr::words);

  Area() {
    data.set(precinct, pr::area, 4.0f);
    data.set(precinct, pr::street_miles, 16.0f);
    data.set(tour, tr::response_speed, 20.0f);
    data.set(tour, tr::p1_fraction, 0.25f);
    data.set(tour, tr::p2_fraction, 0.25f);
    data.set(tour, tr::p3_fraction, 0.5f);
    for (int p = 1; p <= 3; ++p) data.set(tour, tr::dispatch(p, 1), 1.0f);
  }
  void hour(int h, float calls, float service = 0.4f) {
    data.set(day, dr::hourly_calls(h), calls);
    data.set(day, dr::hourly_service(h), service);
  }
  model::MeasureRange range(int priority_class, int first, int last, float cars) {
    return {priority_class,
            first,
            last,
            precinct,
            day + dr::hourly_calls_offset,
            day + dr::hourly_service_offset,
            tour + tr::fractions_offset,
            20.0f,
            cars,
            model::tour_dispatch(f.data, tour)};
  }
  float all_busy(int h) const { return data.get(day, dr::hour_all_busy(h)); }
};

double travel_minutes(double free_cars) { return 9 * model::travel_distance(free_cars); }

// The measures sum a few single-precision terms, each within about 6e-8 of its
// closed form: 1e-6 relative covers them.
void expect_sum(double expected, float actual, const std::string& what = "") {
  EXPECT_NEAR(expected, actual, 1e-6 * std::fabs(expected)) << what;
}

// Hours 8, 9 and 10 with 8, 9.5 and 12 calls of 0.4 hours: loads 3.2, 3.8 and 4.8 on
// 6 cars. (No load leaves exactly 2 cars free, where the travel distance steps.)
struct ThreeHours : Area {
  ThreeHours() {
    hour(8, 8);
    hour(9, 9.5f);
    hour(10, 12);
  }
};
constexpr double three_calls[] = {8, 9.5, 12};

TEST(CallsDelayed, SumsTheCallsThatFindAllCarsBusy) {
  ThreeHours a;
  double expected = 0;
  for (double lambda : three_calls) expected += lambda * erlang_c(6, 0.4 * lambda);
  expect_sum(expected, model::calls_delayed(a.f.evaluator, a.f.data, a.range(2, 8, 10, 6)));  // the class plays no part
  expect_sum(8 * erlang_c(6, 3.2), model::calls_delayed(a.f.evaluator, a.f.data, a.range(0, 8, 8, 6)));
}

TEST(ClassDelaySum, WeightsTheClassDelayByItsCallsAndResponseAddsTheTravel) {
  struct Case {
    int priority_class;
    double weight, ahead, through;  // the class's fraction, and those of the classes before it and through it
  };
  const Case cases[] = {{1, 0.25, 0, 0.25}, {2, 0.25, 0.25, 0.5}, {3, 0.5, 0.5, 1}};
  for (const Case& c : cases) {
    ThreeHours a;
    double delays = 0;
    double travel = 0;
    for (double lambda : three_calls) {
      delays += lambda * c.weight * 60 * cobham_wait(6, lambda, 0.4, c.ahead, c.through);
      travel += lambda * c.weight * travel_minutes(6 - 0.4 * lambda);  // 2.8, 2.2 and 1.2 cars free
    }
    const std::string where = "class " + std::to_string(c.priority_class);
    expect_sum(delays, model::class_delay_sum(a.f.evaluator, a.f.data, a.range(c.priority_class, 8, 10, 6)), where);
    expect_sum(delays + travel, model::response_sum(a.f.evaluator, a.f.data, a.range(c.priority_class, 8, 10, 6)), where);
  }
  ThreeHours a;
  double delays = 0;
  double travel = 0;
  for (double lambda : three_calls) {
    delays += lambda * 60 * mmc_wait(6, lambda, 0.4);
    travel += lambda * travel_minutes(6 - 0.4 * lambda);
  }
  expect_sum(delays, model::class_delay_sum(a.f.evaluator, a.f.data, a.range(0, 8, 10, 6)), "all calls");
  expect_sum(delays + travel, model::response_sum(a.f.evaluator, a.f.data, a.range(0, 8, 10, 6)), "all calls");
}

TEST(ClassDelaySum, ASaturatedHourCapsTheSumAtAPenaltyThatFallsWithTheCars) {
  Area a;
  a.hour(8, 15);  // a load of 6 on 5 cars
  a.hour(9, 5);   // 2 on 5
  // 1.0E8 / (5 + 1), then hour 9 adds its delay as usual.
  EXPECT_FLOAT_EQ(1.0e8f / 6, model::class_delay_sum(a.f.evaluator, a.f.data, a.range(0, 8, 8, 5)));
  const double hour9 = 5 * 60 * mmc_wait(5, 5, 0.4);
  expect_sum(1.0e8 / 6 + hour9, model::class_delay_sum(a.f.evaluator, a.f.data, a.range(0, 8, 9, 5)));
  // Response: the saturated hour travels as with fewer than one free car.
  expect_sum(1.0e8 / 6 + hour9 + 15 * travel_minutes(0) + 5 * travel_minutes(3),
             model::response_sum(a.f.evaluator, a.f.data, a.range(0, 8, 9, 5)));
  // Objective 1 counts every call of the saturated hour.
  expect_sum(15 + 5 * erlang_c(5, 2), model::calls_delayed(a.f.evaluator, a.f.data, a.range(0, 8, 9, 5)));
}

TEST(ObjectiveValue, PicksTheMeasureOfTheRequestAndReadsTheTourAndDayWords) {
  ThreeHours a;
  double delayed = 0;
  double class2 = 0;
  double class3_response = 0;
  for (double lambda : three_calls) {
    delayed += lambda * erlang_c(6, 0.4 * lambda);
    class2 += lambda * 0.25 * 60 * cobham_wait(6, lambda, 0.4, 0.25, 0.5);
    class3_response += lambda * 0.5 * (60 * cobham_wait(6, lambda, 0.4, 0.5, 1) + travel_minutes(6 - 0.4 * lambda));
  }
  struct Case {
    int objective, priority_class;
    double expected;
  };
  const Case cases[] = {{1, 3, delayed}, {2, 2, class2}, {3, 3, class3_response}, {7, 3, delayed}};
  for (const Case& c : cases) {
    expect_sum(c.expected,
               model::objective_value(a.f.evaluator, a.f.data, {c.objective, c.priority_class}, {8, 10}, a.precinct,
                                      a.day, a.tour, 6),
               "objective " + std::to_string(c.objective));
  }
}

// The service levels of an Area's hours with `cars` effective cars.
model::ResponseTimes response_times(Area& a, int first, int last, float cars) {
  model::ResponseTimes times;
  times.add(a.f.evaluator, a.f.data, a.range(0, first, last, cars));
  return times;
}

model::Targets all_within(float minutes) { return {{minutes, minutes, minutes}}; }

TEST(ServiceLevels, PriorityOneIsReachedAsErlangCAndItsExponentialTailSay) {
  // One car per call: a priority-1 call waits beyond x hours with the chance
  // Z exp(-(c / S - lambda1) x), interpolated between the whole cars around the
  // hour's, and is reached within target T when its delay is within T less the
  // travel time, 9 r(free cars) minutes (the busy cars are the load).
  struct Case {
    float cars, calls, target;
  };
  const Case cases[] = {{6, 12, 10}, {6.25f, 12, 8}, {5.5f, 9.5f, 6}, {7.75f, 14, 12}, {6, 12, 2}};
  for (const Case& c : cases) {
    Area a;
    a.hour(8, c.calls);
    const int nc = static_cast<int>(c.cars);
    const double w = nc + 1 - c.cars;
    const double load = 0.4 * c.calls;
    const double x = (c.target - travel_minutes(c.cars - load)) / 60;
    const auto beyond = [&](int cars) {
      return x < 0 ? 1.0 : erlang_c(cars, load) * std::exp(-(cars / 0.4 - 0.25 * c.calls) * x);
    };
    const double expected = 100 * (1 - (w * beyond(nc) + (1 - w) * beyond(nc + 1)));
    model::Targets targets = all_within(99);
    targets.minutes[0] = c.target;
    const model::ResponseTimes times = response_times(a, 8, 8, c.cars);
    EXPECT_NEAR(expected, times.per_cent_within(1, targets), 1e-4) << "cars " << c.cars << " target " << c.target;
    EXPECT_NEAR(0.25 * c.calls, times.calls(1), 1e-6);
  }
}

TEST(ServiceLevels, ARangeWeighsItsHoursByTheirCallsAndAllCallsByTheirPriorities) {
  ThreeHours a;
  const model::Targets targets{{8, 12, 20}};
  const model::ResponseTimes range = response_times(a, 8, 10, 6);
  double all = 0;
  for (int p = 1; p <= 3; ++p) {
    double within = 0;
    for (int h = 8; h <= 10; ++h) {
      const model::ResponseTimes hour = response_times(a, h, h, 6);
      within += hour.calls(p) * hour.per_cent_within(p, targets);
      EXPECT_NEAR(three_calls[h - 8] * (p == 3 ? 0.5 : 0.25), hour.calls(p), 1e-6);
    }
    EXPECT_NEAR(within / range.calls(p), range.per_cent_within(p, targets), 1e-4) << "priority " << p;
    all += range.calls(p) * range.per_cent_within(p, targets);
  }
  EXPECT_NEAR(29.5, range.calls(0), 1e-6);
  EXPECT_NEAR(all / 29.5, range.per_cent_within(0, targets), 1e-4);
}

TEST(ServiceLevels, AtTheNinetiethPercentileNinetyPerCentAreReached) {
  // Targets at the percentile reach 90 per cent of the calls, and a hundredth of
  // a minute less fewer: with one car per call and with calls of mixed needs,
  // over an hour and over hours of different travel times.
  for (const bool mixed : {false, true}) {
    Area a;
    for (int h = 8; h <= 10; ++h) a.hour(h, static_cast<float>(h + 4));  // loads 4.8, 5.2 and 5.6 cars
    if (mixed)
      for (int k = 1; k <= 3; ++k) {
        a.data.set(a.tour, tr::dispatch(k, 1), 0.7f);
        a.data.set(a.tour, tr::dispatch(k, 2), 0.2f);
        a.data.set(a.tour, tr::dispatch(k, 3), 0.1f);
      }
    for (const int last : {8, 10}) {
      const model::ResponseTimes times = response_times(a, 8, last, mixed ? 10.5f : 7.5f);
      for (int c = 0; c <= 3; ++c) {
        const std::string where = std::string(mixed ? "mixed" : "one car") + " hours 8-" + std::to_string(last) +
                                  " class " + std::to_string(c);
        const float p90 = times.percentile(c, 0.9);
        ASSERT_LT(p90, 1000) << where;
        EXPECT_NEAR(90, times.per_cent_within(c, all_within(p90)), 1e-3) << where;
        EXPECT_LT(times.per_cent_within(c, all_within(p90 - 0.01f)), 90) << where;
      }
    }
  }
  // When fewer than a tenth wait, the percentile is the travel time itself, at
  // which more than 90 per cent are reached: the least time that reaches 90.
  Area quiet;
  quiet.hour(8, 3);
  const model::ResponseTimes times = response_times(quiet, 8, 8, 6);
  const float p90 = times.percentile(1, 0.9);
  EXPECT_NEAR(travel_minutes(6 - 1.2), p90, 1e-4);
  EXPECT_GT(times.per_cent_within(1, all_within(p90)), 90);
  EXPECT_LT(times.per_cent_within(1, all_within(p90 - 0.001f)), 1e-9);
}

TEST(ServiceLevels, ThePercentileIsTheLeastTimeThatReachesItsShare) {
  // The percentile as stored reaches its share of the calls, and the float just
  // below it does not: it is the answer to the last digit of a float, wherever
  // it lies among the hours' travel times. A busy hour (beyond its travel time);
  // busy hours of one service time (beyond the longest); a few long calls whose
  // travel is the longest beside many short ones that rarely wait (at the short
  // calls' travel time) or often (between the two travel times); whole cars and
  // cars between, every class, the 90th percentile and the median.
  struct Hour {
    int h;
    float calls, service;
  };
  struct Case {
    std::vector<Hour> hours;
    float cars;
  };
  const Case cases[] = {{{{8, 12, 0.4f}}, 6},
                        {{{8, 8, 0.4f}, {9, 9.5f, 0.4f}, {10, 12, 0.4f}}, 6.5f},
                        {{{8, 2, 3.5f}, {9, 40, 0.05f}}, 8},
                        {{{8, 5, 1.4f}, {9, 100, 0.05f}}, 8},
                        {{{8, 5, 1.4f}, {9, 100, 0.05f}}, 8.5f}};
  for (const Case& c : cases) {
    Area a;
    for (const Hour& hour : c.hours) a.hour(hour.h, hour.calls, hour.service);
    const model::ResponseTimes times = response_times(a, c.hours.front().h, c.hours.back().h, c.cars);
    for (int k = 0; k <= 3; ++k) {
      for (const double share : {0.9, 0.5}) {
        const std::string where = "hours " + std::to_string(c.hours.size()) + " from " + std::to_string(c.hours.front().h) +
                                  " cars " + std::to_string(c.cars) + " class " + std::to_string(k) + " share " +
                                  std::to_string(share);
        const float p = times.percentile(k, share);
        ASSERT_LT(p, 1000) << where;
        const double all = times.calls(k);
        EXPECT_GE(times.calls_within(k, all_within(p)), share * all * (1 - 1e-12)) << where;
        EXPECT_LT(times.calls_within(k, all_within(std::nextafter(p, 0.0f))), share * all) << where;
      }
    }
  }
}

TEST(ServiceLevels, MoreCarsNeverReachFewerCallsAndALongTargetReachesThemAll) {
  ThreeHours a;
  a.data.set(a.tour, tr::dispatch(1, 1), 0.6f);
  a.data.set(a.tour, tr::dispatch(1, 2), 0.4f);
  std::array<float, 4> share{}, p90{};
  for (int c = 0; c <= 3; ++c) p90[static_cast<std::size_t>(c)] = 1e30f;
  // From 7 cars: fewer leave hour 10 saturated.
  for (float cars = 7; cars <= 14; cars += 0.25f) {
    const model::ResponseTimes times = response_times(a, 8, 10, cars);
    for (int c = 0; c <= 3; ++c) {
      const std::size_t i = static_cast<std::size_t>(c);
      const std::string where = "cars " + std::to_string(cars) + " class " + std::to_string(c);
      const float now = times.per_cent_within(c, all_within(8));
      EXPECT_GE(now, share[i] - 1e-4f) << where;
      share[i] = now;
      const float percentile = times.percentile(c, 0.9);
      EXPECT_LE(percentile, p90[i] + 1e-4f) << where;
      p90[i] = percentile;
      EXPECT_NEAR(100, times.per_cent_within(c, all_within(10000)), 1e-4) << where;
    }
  }
}

TEST(ServiceLevels, ASaturatedHourReachesNoneOfItsCallsAndTheObjectiveCountsThem) {
  Area a;
  a.hour(8, 15);  // a load of 6 on 5 cars
  a.hour(9, 5);   // 2 on 5
  const model::Targets targets = all_within(30);
  const model::ResponseTimes saturated = response_times(a, 8, 8, 5);
  EXPECT_EQ(0, saturated.per_cent_within(0, targets));
  EXPECT_EQ(model::saturated_response, saturated.percentile(2, 0.9));
  // Three calls in four are never reached: no 90th percentile, and a fifth of
  // the calls is reached when four fifths of hour 9's are.
  const model::ResponseTimes both = response_times(a, 8, 9, 5);
  const model::ResponseTimes hour9 = response_times(a, 9, 9, 5);
  EXPECT_EQ(model::saturated_response, both.percentile(0, 0.9));
  EXPECT_NEAR(hour9.percentile(0, 0.8), both.percentile(0, 0.2), 1e-4);
  EXPECT_NEAR(5 * hour9.per_cent_within(0, targets) / 20, both.per_cent_within(0, targets), 1e-4);
  // Objective 4: the calls not reached, of all priorities or of one.
  for (const int c : {0, 1}) {
    const double not_reached = 15 * (c == 0 ? 1 : 0.25) + hour9.calls(c) * (1 - hour9.per_cent_within(c, targets) / 100);
    expect_sum(not_reached, model::objective_value(a.f.evaluator, a.f.data, {4, c, targets}, {8, 9}, a.precinct, a.day,
                                                   a.tour, 5),
               "class " + std::to_string(c));
  }
}

TEST(MeanTravelTime, AveragesTheTravelOfTheCallsWithTheFreeCarsOfEachHour) {
  ThreeHours a;
  // Free cars 2.8, 2.2 and 1.2: 1.5 * 2 * sum(lambda r) * 60 / (20 * 29.5 calls).
  double distance = 0;
  for (double lambda : three_calls) distance += lambda * model::travel_distance(6 - 0.4 * lambda);
  expect_sum(1.5 * 2 * distance * 60 / (20 * 29.5), model::mean_travel_time(a.f.data, {8, 10}, a.precinct, a.day, 20, 6));
  // Fewer than one free car: the constant 0.678.
  expect_sum(9 * 0.678, model::mean_travel_time(a.f.data, {10, 10}, a.precinct, a.day, 20, 5));
  // Hours without calls have no travel to average.
  EXPECT_EQ(0.0f, model::mean_travel_time(a.f.data, {1, 3}, a.precinct, a.day, 20, 6));
}

// Smoothing on, and hour 8 the first hour of the day (no preceding hour).
struct Smoothed : ThreeHours {
  Smoothed() {
    data.set_smoothing_on(1);
    data.set(day, dr::hour_prior_cars(8), -1.0f);
  }
};

TEST(SmoothingOn, AFirstHourWithoutAPrecedingHourIsEvaluatedPlainlyAndStartsTheBlend) {
  Smoothed a;
  const double z8 = erlang_c(6, 3.2);
  const double z9 = 0.5 * erlang_c(6, 3.8) + 0.5 * z8;
  const double z10 = 0.5 * erlang_c(6, 4.8) + 0.5 * z9;
  expect_sum(8 * z8 + 9.5 * z9 + 12 * z10, model::calls_delayed(a.f.evaluator, a.f.data, a.range(0, 8, 10, 6)));
  EXPECT_NEAR(z8, a.all_busy(8), 1e-7);
  EXPECT_NEAR(z9, a.all_busy(9), 1e-7);
  EXPECT_NEAR(z10, a.all_busy(10), 1e-7);

  // One hour: the plain delay, and its all-busy stored for the next.
  Smoothed b;
  expect_sum(8 * 60 * mmc_wait(6, 8, 0.4), model::class_delay_sum(b.f.evaluator, b.f.data, b.range(0, 8, 8, 6)));
  EXPECT_NEAR(z8, b.all_busy(8), 1e-7);
}

TEST(SmoothingOn, AFirstHourAfterAnotherTakesTheCallsCarriedFromIt) {
  // Hour 8 ran with 4 cars and stored all-busy 0.375; the range is hour 9 alone, on 6 cars.
  // Carried: with t = C(4, 3.2) / (10 - 8), v = 0.375 * 8 t / 0.625 = 4.8 t is below
  // u = 8 t, and 4.8 t < 4 - 0.4 leaves no excess.
  const double t = erlang_c(4, 3.2) / 2;
  ASSERT_LT(t / 0.625, 1);
  const double boosted = 9.5 + 4.8 * t;
  auto set_up = [](Smoothed& a) {
    a.data.set(a.day, dr::hour_prior_cars(9), 4.0f);
    a.data.set(a.day, dr::hour_all_busy(8), 0.375f);
  };
  Smoothed a;
  set_up(a);
  // Cars rose: the smaller of the average with hour 8 and the boosted all-busy.
  const double average = 0.5 * erlang_c(6, 3.8) + 0.5 * 0.375;
  ASSERT_LT(average, erlang_c(6, 0.4 * boosted));
  expect_sum(9.5 * average, model::calls_delayed(a.f.evaluator, a.f.data, a.range(0, 9, 9, 6)));
  EXPECT_NEAR(average, a.all_busy(9), 1e-7);
  // The delay at the boosted rate, weighted by the hour's own calls.
  Smoothed b;
  set_up(b);
  expect_sum(9.5 * 60 * mmc_wait(6, boosted, 0.4), model::class_delay_sum(b.f.evaluator, b.f.data, b.range(0, 9, 9, 6)));
}

TEST(SmoothingOn, LaterHoursBlendTheirDelayWithThePrecedingHoursCongestion) {
  const double z8 = erlang_c(6, 3.2);
  const double z9 = erlang_c(6, 3.8);
  {
    // All calls: x = d zp z.
    Smoothed a;
    const double d8 = 60 * mmc_wait(6, 8, 0.4);
    const double d9 = 60 * mmc_wait(6, 9.5, 0.4);
    const double blended = 0.5 * d9 + 0.5 * d9 * z8 * z9;
    expect_sum(8 * d8 + 9.5 * blended, model::class_delay_sum(a.f.evaluator, a.f.data, a.range(0, 8, 9, 6)));
    EXPECT_NEAR(0.5 * z9 + 0.5 * z8, a.all_busy(9), 1e-7);
  }
  {
    // Class 2 (own 0.25, 0.25 before it): x = (d zp / z) own / ((1 - lambda 0.5 / k)
    // (1 - lambda 0.25 / k) k), with the capacity k = 6 / 0.4 = 15 calls an hour.
    Smoothed a;
    const double d8 = 60 * cobham_wait(6, 8, 0.4, 0.25, 0.5);
    const double d9 = 60 * cobham_wait(6, 9.5, 0.4, 0.25, 0.5);
    const double x = (d9 * z8 / z9) * 0.25 / ((1 - 9.5 * 0.5 / 15) * (1 - 9.5 * 0.25 / 15) * 15);
    expect_sum(0.25 * (8 * d8 + 9.5 * (0.5 * d9 + 0.5 * x)), model::class_delay_sum(a.f.evaluator, a.f.data, a.range(2, 8, 9, 6)));
  }
}

TEST(SmoothingOn, ASaturatedHourCountsAnHourPerCallAndCarriesItsCallsIntoTheNext) {
  // 5 cars; hour 9 has a load of 6, hours 8 and 10 a load of 2.
  Smoothed a;
  a.hour(9, 15);
  a.hour(10, 5);
  a.hour(8, 5);
  const double d = 60 * mmc_wait(5, 5, 0.4);  // hours 8 and 10
  const double z = erlang_c(5, 2);
  const double z9 = 0.5 * 1 + 0.5 * z;  // hour 9's smoothed all-busy
  const double hour10 = 0.5 * d + 0.5 * d * z9 * z;
  expect_sum(5 * d + 15 * 60 + (5 + 15) * hour10, model::class_delay_sum(a.f.evaluator, a.f.data, a.range(0, 8, 10, 5)));

  // A first hour whose carried calls saturate it counts 60 minutes and carries
  // its own calls on. Hour 8 (15 calls on 5 cars, stored all-busy 0.875) was
  // saturated, so it carries v = 0.875 * 15 = 13.125 calls, e = 8.525 more than
  // its 5 - 0.4: (13.125 + 8.525) / 2 = 10.825.
  Smoothed b;
  b.hour(8, 15);
  b.hour(9, 11);  // a load of 4.4 of its own
  b.hour(10, 5);
  b.data.set(b.day, dr::hour_prior_cars(9), 5.0f);
  b.data.set(b.day, dr::hour_all_busy(8), 0.875f);
  ASSERT_GE(0.4 * (11 + (13.125 + 8.525) / 2), 5);
  const double first_z = 0.5 * erlang_c(5, 4.4) + 0.5 * 0.875;  // cars unchanged: no bound
  const double later = 0.5 * d + 0.5 * d * first_z * z;
  expect_sum(11 * 60 + (5 + 11) * later, model::class_delay_sum(b.f.evaluator, b.f.data, b.range(0, 9, 10, 5)));
  EXPECT_NEAR(first_z, b.all_busy(9), 1e-7);
}

TEST(ServiceLevels, AreEachHoursOwnWithSmoothingOnAndChangeNoWord) {
  // The smoothing blends the averages only: the shares and percentiles are
  // those of the hours alone, and its hourly words stay as they were.
  ThreeHours plain;
  Smoothed smoothed;
  smoothed.data.set(smoothed.day, dr::hour_all_busy(9), 0.75f);
  const model::ResponseTimes a = response_times(plain, 8, 10, 6.5f);
  const model::ResponseTimes b = response_times(smoothed, 8, 10, 6.5f);
  for (int c = 0; c <= 3; ++c) {
    EXPECT_EQ(a.per_cent_within(c, all_within(9)), b.per_cent_within(c, all_within(9))) << c;
    EXPECT_EQ(a.percentile(c, 0.9), b.percentile(c, 0.9)) << c;
  }
  EXPECT_EQ(0.75f, smoothed.all_busy(9));
  EXPECT_EQ(-1.0f, smoothed.data.get(smoothed.day, dr::hour_prior_cars(8)));
}

TEST(Measures, NeverChangeTheStoredHourlyCalls) {
  // Negligible hours, whose call rate the evaluation drops, with and without
  // smoothing, and with calls carried from a negligible hour before the range.
  for (int smoothing : {0, 1}) {
    Area a;
    a.data.set_smoothing_on(smoothing);
    for (int h = 7; h <= 9; ++h) a.hour(h, 0.00001f);
    a.data.set(a.day, dr::hour_prior_cars(8), 6.0f);
    const model::MeasureRange range = a.range(1, 8, 9, 6);
    EXPECT_EQ(0.0f, model::calls_delayed(a.f.evaluator, a.f.data, range));
    EXPECT_EQ(0.0f, model::class_delay_sum(a.f.evaluator, a.f.data, range));
    EXPECT_EQ(0.0f, model::response_sum(a.f.evaluator, a.f.data, range));
    for (int h = 7; h <= 9; ++h) EXPECT_EQ(0.00001f, a.data.get(a.day, dr::hourly_calls(h))) << smoothing << " " << h;
  }
}

// A table of kept evaluations beyond the processor's caches has the hours of a
// range fetched ahead of their lookups. The sums stay those of evaluating every
// hour anew, to the bit, over ranges longer and shorter than the hours fetched
// at once, with and without smoothing; calls delayed stay Erlang's C.
TEST(Measures, HoursFetchedAheadGiveTheWordsOfTheHoursEvaluatedAnew) {
  struct Range {
    int first, last;
  };
  const Range ranges[] = {{1, 24}, {5, 12}, {7, 8}, {9, 9}};
  for (int smoothing : {0, 1}) {
    Area kept;
    Area anew;
    kept.f.evaluator.fit_cache_to_hours(1 << 17);
    anew.f.evaluator.set_caching(false);
    for (Area* a : {&kept, &anew}) {
      a->data.set_smoothing_on(smoothing);
      for (int h = 1; h <= 24; ++h) a->hour(h, 8.0f + 0.5f * static_cast<float>(h % 9), 0.38f + 0.01f * static_cast<float>(h % 4));
    }
    // The first pass makes the table; the later ones fetch what it holds.
    for (int pass = 1; pass <= 3; ++pass) {
      for (const Range& r : ranges) {
        for (const float cars : {7.0f, 8.5f}) {
          const std::string what = "smoothing " + std::to_string(smoothing) + " pass " + std::to_string(pass) + " hours " +
                                   std::to_string(r.first) + "-" + std::to_string(r.last) + " cars " + std::to_string(cars);
          const auto words = [&](Area& a) {
            return std::array<float, 3>{model::calls_delayed(a.f.evaluator, a.f.data, a.range(0, r.first, r.last, cars)),
                                        model::class_delay_sum(a.f.evaluator, a.f.data, a.range(1, r.first, r.last, cars)),
                                        model::response_sum(a.f.evaluator, a.f.data, a.range(0, r.first, r.last, cars))};
          };
          const std::array<float, 3> fetched = words(kept);
          const std::array<float, 3> evaluated = words(anew);
          for (std::size_t m = 0; m < 3; ++m)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(evaluated[m]), std::bit_cast<std::uint32_t>(fetched[m])) << what << " measure " << m;
          if (smoothing == 0 && cars == 7.0f) {
            double delayed = 0;
            for (int h = r.first; h <= r.last; ++h) {
              const double lambda = kept.data.get(kept.day, dr::hourly_calls(h));
              delayed += lambda * erlang_c(7, lambda * kept.data.get(kept.day, dr::hourly_service(h)));
            }
            expect_sum(delayed, fetched[0], what);
          }
        }
      }
      EXPECT_TRUE(model::kept_beyond_caches(kept.f.evaluator));
    }
    EXPECT_GT(kept.f.evaluator.cache().served, 0);
  }
}

}  // namespace
