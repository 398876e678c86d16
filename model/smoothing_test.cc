#include "model/smoothing.h"

#include <gtest/gtest.h>

#include "model/test_support.h"

namespace {

namespace dr = workspace::dr;
using model_test::cobham_wait;
using model_test::erlang_c;
using model_test::one_car_per_call;

// One day record; every call takes one car, 25, 25 and 50 per cent of the calls
// are of priority 1, 2 and 3.
struct Day {
  model_test::Fixture f;
  model::TravelContext travel{2.0f, 1.5f, 20.0f, 0.0f, 0.0f};
  int day = f.data.allocate(dr::words);
  int calls_base = day + dr::hourly_calls_offset;
  int service_base = day + dr::hourly_service_offset;

  void hour(int h, float calls, float service) {
    f.data.set(day, dr::hourly_calls(h), calls);
    f.data.set(day, dr::hourly_service(h), service);
  }
  float all_busy(int h) const { return f.data.get(day, dr::hour_all_busy(h)); }
  void set_all_busy(int h, float z) { f.data.set(day, dr::hour_all_busy(h), z); }
};

TEST(CarriedCalls, TakesTheFewerOfTheWaitingAndTheBusyCallsAndHalfAnyExcessOverTheCars) {
  // Hour h-1 with 4 cars, 6 calls of half an hour: its mean delay is the M/M/4
  // wait t = C(4, 3) / (8 - 6) hours, and u = 6 t calls are waiting.
  const double t = erlang_c(4, 3) / 2;
  struct Case {
    float calls, service, all_busy, cars;
    double carried;
  };
  const Case cases[] = {
      // t / (1 - 0.375) < 1: v = 0.375 * 6 t / 0.625 = 3.6 t, fewer than u.
      {6, 0.5f, 0.375f, 4, 3.6 * t},
      // t / (1 - 0.875) >= 1: v = 0.875 * 6 = 5.25, more than u.
      {6, 0.5f, 0.875f, 4, 6 * t},
      // Saturated (a load of 5 on 4 cars): v = 0.875 * 10 = 8.75 exceeds the
      // 4 - 0.5 cars by e = 5.25, so (8.75 + 5.25) / 2 = 7.
      {10, 0.5f, 0.875f, 4, 7.0},
      // One car, M/M/1 at 0.75: t = 0.75 * 0.5 / 0.25 = 1.5 hours, u = 2.25;
      // v = 0.5 * 1.5 = 0.75; e = 0.75 - (1 - 0.5) = 0.25, so (0.75 + 0.25) / 2 = 0.5.
      {1.5f, 0.5f, 0.5f, 1, 0.5},
      // A negligible hour carries nothing: its call rate counts as 0.
      {0.00001f, 0.5f, 0.375f, 4, 0.0},
  };
  for (const Case& c : cases) {
    Day d;
    EXPECT_NEAR(c.carried,
                model::carried_calls(d.f.evaluator, d.travel, c.calls, c.service, c.all_busy, c.cars, 0.25f, 0.25f,
                                     one_car_per_call),
                1e-9 * (1 + c.carried))
        << c.calls << " calls, all-busy " << c.all_busy;
  }
}

TEST(SmoothedAllBusy, AveragesWithThePrecedingHourAndBoundsByTheCarriedCallsWhenCarsChange) {
  // Hour 9: 9 calls of 0.4 hours on 5 cars; hour 8 stored 0.9.
  const double plain = erlang_c(5, 3.6);
  const double average = 0.5 * plain + 0.5 * 0.9f;
  const double boosted_low = erlang_c(5, 4.0);   // 10 calls with the carried ones
  const double boosted_high = erlang_c(5, 4.8);  // 12 calls
  ASSERT_LT(boosted_low, average);
  ASSERT_GT(boosted_high, average);
  struct Case {
    bool check;
    float prior_cars;
    double boosted_calls, expected;
  };
  const Case cases[] = {
      {false, 4, 12, average},      // no check: the average only, whatever the carried calls
      {true, 5, 12, average},       // the cars did not change: no bound
      {true, 6, 12, boosted_high},  // cars fell: at least the boosted value
      {true, 6, 10, average},
      {true, 4, 10, boosted_low},   // cars rose: at most the boosted value
      {true, 4, 12, average},
  };
  for (const Case& c : cases) {
    Day d;
    d.hour(9, 9, 0.4f);
    d.set_all_busy(8, 0.9f);
    float rate = 9;
    const float z = model::smoothed_all_busy(d.f.evaluator, d.f.data, d.travel, c.check, d.calls_base, 9, rate, c.boosted_calls, 0.4f,
                                             0.25f, 0.25f, 5, c.prior_cars, one_car_per_call);
    const std::string where = std::to_string(c.check) + " " + std::to_string(c.prior_cars) + " " +
                              std::to_string(c.boosted_calls);
    EXPECT_NEAR(c.expected, z, 1e-6) << where;
    EXPECT_EQ(z, d.all_busy(9)) << where;
    EXPECT_EQ(0.9f, d.all_busy(8)) << where;
    EXPECT_EQ(9.0f, rate) << where;
  }
  // A negligible hour blends 0 with the preceding hour and drops its calls.
  Day d;
  d.set_all_busy(8, 0.5f);
  float rate = 0.00001f;
  EXPECT_EQ(0.25f, model::smoothed_all_busy(d.f.evaluator, d.f.data, d.travel, false, d.calls_base, 9, rate, 0, 0.4f, 0.25f, 0.25f, 5,
                                            4, one_car_per_call));
  EXPECT_EQ(0.0f, rate);
}

TEST(FirstHourDelay, EvaluatesTheHourWithTheCarriedCallsAndUpdatesItsAllBusy) {
  Day d;
  // Hour 7, before the tour: 6 calls of half an hour on 4 cars, stored all-busy 0.375,
  // which carries 3.6 t calls (see CarriedCalls). Hour 8: 5 calls on 5 cars.
  d.hour(7, 6, 0.5f);
  d.set_all_busy(7, 0.375f);
  d.hour(8, 5, 0.5f);
  const double boosted = 5 + 3.6 * erlang_c(4, 3) / 2;
  const model::FirstHour first = model::first_hour_delay(d.f.evaluator, d.f.data, d.travel, 2, 0.25f, 0.25f, 5, 4, one_car_per_call,
                                                         d.calls_base, d.service_base, d.calls_base, 8);
  // Class 2 waits behind class 1 (Cobham), at the boosted call rate.
  EXPECT_NEAR(60 * cobham_wait(5, boosted, 0.5, 0.25, 0.5), first.delay, 1e-6 * first.delay);
  EXPECT_EQ(5.0f, first.call_rate);
  EXPECT_EQ(0.5f, first.service_time);
  // Cars rose from 4 to 5: the smaller of the average with hour 7 and the
  // all-busy with the carried calls, here the latter.
  const double average = 0.5 * erlang_c(5, 2.5) + 0.5 * 0.375;
  ASSERT_LT(erlang_c(5, 0.5 * boosted), average);
  EXPECT_NEAR(erlang_c(5, 0.5 * boosted), d.all_busy(8), 1e-7);
  EXPECT_EQ(5.0f, d.f.data.get(d.day, dr::hourly_calls(8)));
  // The hour's travel: 5 cars less the boosted load leave the free cars.
  EXPECT_NEAR(1.5 * 2 * model::travel_distance(5 - 0.5 * boosted) / 20 * 60, d.travel.last_travel_time, 1e-5);
}

}  // namespace
