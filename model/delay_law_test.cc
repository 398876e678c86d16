#include "model/delay_law.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "model/test_support.h"

namespace {

using model_test::erlang_c;
using model_test::one_car_per_call;

model::QueueInput hour_input(double lambda, double service, double cars, const model::DispatchRows& rows, double f1,
                             double f2) {
  return {model::delay_mode, 0, lambda, service, f1, f2, cars, rows};
}

// The mixes of needs of the tests: the example area's (priority 1 calls take two
// cars three times in ten and three cars once in ten) and a heavier one.
constexpr model::DispatchRows example_needs{{{0.6f, 0.3f, 0.1f}, {0.86f, 0.12f, 0.02f}, {0.95f, 0.05f, 0.0f}}};
constexpr model::DispatchRows heavy_needs{{{0.5f, 0.25f, 0.25f}, {0.75f, 0.25f, 0.0f}, {1, 0, 0}}};

double mean_cars_per_call(const model::DispatchRows& rows, double f1, double f2) {
  const double f[3] = {f1, f2, 1 - (f1 + f2)};
  double cars = 0;
  for (int p = 0; p < 3; ++p) cars += f[p] * (rows[p][0] + 2 * rows[p][1] + 3 * rows[p][2]);
  return cars;
}

TEST(ClearingTime, InvertedTransformIsTheExponentialWhenNoCallOvertakes) {
  // With overtaking calls all but absent the inversion must give the closed form
  // exp(-(1 - ahead) u) of none at all; 1e-8 is the inversion's own error.
  for (const double ahead : {0.1, 0.6, 0.95})
    for (const double u : {0.01, 0.5, 2.0, 10.0, 60.0})
      EXPECT_NEAR(std::exp(-(1 - ahead) * u), model::clearing_beyond(u, 1e-12, ahead), 1e-8)
          << "ahead " << ahead << " u " << u;
  EXPECT_EQ(1.0, model::clearing_beyond(0, 0.3, 0.6));
  EXPECT_EQ(1.0, model::clearing_beyond(-1, 0.3, 0.6));
}

TEST(DelayLaw, OnePriorityOfOneCarCallsWaitsAsErlangCSays) {
  // A single priority: P(W > x) = C(c, a) exp(-(c mu - lambda) x), at whole cars.
  model_test::Fixture f;
  struct Case {
    int cars;
    double lambda, service;
  };
  const Case cases[] = {{1, 1.2, 0.5}, {3, 4.0, 0.5}, {8, 13.0, 0.5}, {20, 70.0, 0.25}};
  for (const Case& c : cases) {
    const model::HourDelays hour =
        model::hour_delays(f.evaluator, hour_input(c.lambda, c.service, c.cars, one_car_per_call, 1.0, 0.0));
    const double wait = erlang_c(c.cars, c.lambda * c.service);
    for (const double x : {0.0, 0.02, 0.1, 0.5}) {
      EXPECT_NEAR(wait * std::exp(-(c.cars / c.service - c.lambda) * x), hour.beyond(1, x), 1e-9)
          << "cars " << c.cars << " x " << x;
    }
    // The empty priorities never wait.
    EXPECT_EQ(0.0, hour.beyond(2, 0.0));
    EXPECT_EQ(0.0, hour.beyond(3, 0.1));
  }
}

// The mean of the chance of waiting beyond x, integrated over x (Simpson's rule
// on steps of a fiftieth of a clearance, to where it is below 1e-12).
double integrated_mean(const model::DelayLaw& law) {
  const double step = law.clearance / 50;
  double sum = law.beyond(0);
  double x = 0;
  for (int i = 1;; ++i) {
    x = i * step;
    const double v = law.beyond(x);
    sum += (i % 2 == 1 ? 4 : 2) * v;
    if (i % 2 == 0 && v < 1e-12) break;
  }
  return sum * step / 3;
}

TEST(DelayLaw, ItsMeanIsTheModelsMeanDelayOfEachPriority) {
  // The law's own mean (its chance of waiting beyond x, integrated) is the
  // queueing model's mean delay of the class, at the whole cars of the pass, with
  // one car per call and with calls that need more: the laws and the tables'
  // averages tell one story. 1e-6 covers the inversion and the integration.
  struct Case {
    double cars;
    double load;  // share of the car hours the calls take
    const model::DispatchRows* rows;
  };
  const Case cases[] = {{4, 0.6, &one_car_per_call}, {9, 0.85, &one_car_per_call}, {5, 0.7, &example_needs},
                        {12, 0.8, &example_needs},    {7, 0.75, &heavy_needs}};
  for (const Case& c : cases) {
    model_test::Fixture f;
    const double lambda = c.load * c.cars / (0.5 * mean_cars_per_call(*c.rows, 0.15, 0.45));
    const model::QueueInput input = hour_input(lambda, 0.5, c.cars, *c.rows, 0.15, 0.45);
    const model::HourDelays hour = model::hour_delays(f.evaluator, input);
    for (int p = 1; p <= 3; ++p) {
      model::QueueInput one = input;
      one.priority_class = p;
      model::TravelContext travel{1, 1, 20, 0, 0};
      const double mean = model::evaluate_queue(f.evaluator, travel, one).result / 60;
      const model::DelayLaw& law = hour.lower[static_cast<std::size_t>(p)];
      const std::string where = "cars " + std::to_string(c.cars) + " priority " + std::to_string(p);
      EXPECT_NEAR(mean, law.mean(), 1e-12 * mean) << where;
      EXPECT_NEAR(mean, integrated_mean(law), 1e-6 * mean) << where;
      // With one car per call the law is the exact one: a clearance takes S / c.
      if (c.rows == &one_car_per_call) {
        EXPECT_NEAR(0.5 / c.cars, law.clearance, 1e-12) << where;
      }
    }
  }
}

TEST(QueuePhase, ItsAllBusyIsTheModels) {
  // The chain the laws are read from is the evaluation's: the all-busy
  // probability it gives at whole cars is the model's, to the double rounding.
  model_test::Fixture f;
  for (const model::DispatchRows* rows : {&one_car_per_call, &example_needs, &heavy_needs}) {
    for (const int cars : {3, 6, 14}) {
      const double lambda = 0.75 * cars / (0.5 * mean_cars_per_call(*rows, 0.2, 0.3));
      const model::QueueInput input{model::all_busy_mode, 0, lambda, 0.5, 0.2, 0.3, double(cars), *rows};
      model::TravelContext travel;
      const double all_busy = model::evaluate_queue(f.evaluator, travel, input).all_busy;
      const model::QueuePasses passes = model::evaluate_passes(f.evaluator, input);
      const model::QueuePhase phase = model::queue_phase(passes.mix, passes.call_rate, passes.service_rate, cars);
      EXPECT_NEAR(all_busy, phase.all_busy, 1e-12) << "cars " << cars;
      EXPECT_NEAR(all_busy, passes.lower.all_busy, 1e-15) << "cars " << cars;
    }
  }
}

TEST(DelayLaw, FractionalCarsWeighTheWholeCarsAroundThem) {
  // 6.25 cars: three quarters of the law at 6 cars, a quarter of that at 7.
  model_test::Fixture f;
  const model::HourDelays between =
      model::hour_delays(f.evaluator, hour_input(9.5, 0.5, 6.25, example_needs, 0.15, 0.45));
  const model::HourDelays six = model::hour_delays(f.evaluator, hour_input(9.5, 0.5, 6, example_needs, 0.15, 0.45));
  const model::HourDelays seven = model::hour_delays(f.evaluator, hour_input(9.5, 0.5, 7, example_needs, 0.15, 0.45));
  for (int p = 1; p <= 3; ++p)
    for (const double x : {0.0, 0.05, 0.3})
      EXPECT_NEAR(0.75 * six.beyond(p, x) + 0.25 * seven.beyond(p, x), between.beyond(p, x), 1e-12);
  // Too many calls for the cars: saturated, with no law at all.
  EXPECT_TRUE(model::hour_delays(f.evaluator, hour_input(20, 0.5, 6.25, example_needs, 0.15, 0.45)).saturated);
}

// A discrete-event simulation of one precinct-hour as the model describes it,
// written from that description alone: calls arrive at rate lambda, are of
// priority p with chance fp and need k cars with chance Kp(k); every busy car
// frees after an exponential time of mean S, independently of the others; a
// call that finds fewer free cars than it needs waits, and the waiting calls
// are started in priority order (first come first within a priority), the
// first in that order blocking those behind it until its cars are free.
struct Simulated {
  std::array<std::vector<double>, 4> delays;  // hours, by priority 1..3, in order of arrival
};

Simulated simulate(int cars, double lambda, double service, const model::DispatchRows& rows, double f1, double f2,
                   long long calls, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double fraction[4] = {0, f1, f2, 1 - (f1 + f2)};
  struct Waiting {
    double arrived;  // below 0 for a call of the warm-up, which is not counted
    int cars;
  };
  std::array<std::deque<Waiting>, 4> queue;
  Simulated out;
  int busy = 0;
  double now = 0;
  const long long warm_up = calls / 20;
  long long arrived = 0;
  const auto start_waiting = [&] {
    for (int p = 1; p <= 3; ++p) {
      auto& waiting = queue[static_cast<std::size_t>(p)];
      while (!waiting.empty()) {
        if (waiting.front().cars > cars - busy) return;
        busy += waiting.front().cars;
        if (waiting.front().arrived >= 0) out.delays[static_cast<std::size_t>(p)].push_back(now - waiting.front().arrived);
        waiting.pop_front();
      }
    }
  };
  while (arrived < calls + warm_up) {
    // The next event of all: a call at rate lambda, or one of the busy cars freeing.
    const double rate = lambda + busy / service;
    now += -std::log(1 - uniform(random)) / rate;
    if (uniform(random) * rate < lambda) {
      const double u = uniform(random);
      const int p = u < fraction[1] ? 1 : u < fraction[1] + fraction[2] ? 2 : 3;
      const auto& row = rows[static_cast<std::size_t>(p - 1)];
      const double v = uniform(random);
      const int k = v < row[0] ? 1 : v < row[0] + row[1] ? 2 : 3;
      queue[static_cast<std::size_t>(p)].push_back({++arrived > warm_up ? now : -1.0, k});
    } else {
      --busy;
    }
    start_waiting();
  }
  return out;
}

// The simulated share of delays within `hours`, with its 95 per cent interval
// from 20 batches of consecutive calls, long enough to be nearly independent.
struct Share {
  double value = 0;
  double half_width = 0;
};
Share share_within(const std::vector<double>& delays, double hours) {
  constexpr int batches = 20;
  const std::size_t per_batch = delays.size() / batches;
  double sum = 0, sum_squares = 0;
  for (int b = 0; b < batches; ++b) {
    std::size_t within = 0;
    for (std::size_t i = b * per_batch; i < (b + 1) * per_batch; ++i) within += delays[i] <= hours ? 1 : 0;
    const double share = static_cast<double>(within) / static_cast<double>(per_batch);
    sum += share;
    sum_squares += share * share;
  }
  const double mean = sum / batches;
  const double variance = (sum_squares - batches * mean * mean) / (batches - 1);
  return {mean, 2.093 * std::sqrt(variance / batches)};  // Student's t with 19 degrees of freedom
}

double mean_of(const std::vector<double>& values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

constexpr double delays_checked[] = {0.02, 0.05, 0.1, 0.2, 0.4};  // hours

TEST(DelayLaw, LowerPrioritiesOfOneCarCallsAgreeWithASimulation) {
  // Within the simulation's 95 per cent interval plus a point.
  struct Case {
    int cars;
    double load, f1, f2;
  };
  const Case cases[] = {{5, 0.8, 0.2, 0.3}, {10, 0.85, 0.15, 0.45}, {3, 0.7, 0.3, 0.3}};
  for (const Case& c : cases) {
    model_test::Fixture f;
    const double lambda = c.load * c.cars / 0.5;
    const model::HourDelays hour =
        model::hour_delays(f.evaluator, hour_input(lambda, 0.5, c.cars, one_car_per_call, c.f1, c.f2));
    const Simulated simulated = simulate(c.cars, lambda, 0.5, one_car_per_call, c.f1, c.f2, 1'500'000, 11);
    for (int p = 2; p <= 3; ++p) {
      for (const double x : delays_checked) {
        const Share share = share_within(simulated.delays[static_cast<std::size_t>(p)], x);
        EXPECT_NEAR(share.value, 1 - hour.beyond(p, x), share.half_width + 0.01)
            << "cars " << c.cars << " priority " << p << " within " << x << " hours";
      }
    }
  }
}

TEST(DelayLaw, CallsOfMixedNeedsStayAsCloseToASimulationAsTheModelsMeans) {
  // With calls that need two or three cars the model is an approximation: its
  // mean delays differ from a simulation's, most for priority 1, whose calls that
  // need several cars wait for them to free while the chain's queue phase counts
  // them as any call. The laws take their means from the model: per priority and
  // for all calls, the share within each delay is off from the simulation's by
  // no more points than the model's mean is off in per cent (plus the
  // simulation's interval and a point).
  struct Case {
    int cars;
    double load;
    const model::DispatchRows* rows;
    double f1, f2;
  };
  const Case cases[] = {{5, 0.7, &example_needs, 0.15, 0.45},
                        {8, 0.8, &example_needs, 0.15, 0.45},
                        {12, 0.6, &example_needs, 0.15, 0.45},
                        {16, 0.85, &example_needs, 0.15, 0.45},
                        {4, 0.7, &heavy_needs, 0.2, 0.3},
                        {10, 0.8, &heavy_needs, 0.2, 0.3}};
  for (const Case& c : cases) {
    model_test::Fixture f;
    const double lambda = c.load * c.cars / (0.5 * mean_cars_per_call(*c.rows, c.f1, c.f2));
    const model::HourDelays hour = model::hour_delays(f.evaluator, hour_input(lambda, 0.5, c.cars, *c.rows, c.f1, c.f2));
    const Simulated simulated = simulate(c.cars, lambda, 0.5, *c.rows, c.f1, c.f2, 1'000'000, 5);
    const double fraction[4] = {0, c.f1, c.f2, 1 - (c.f1 + c.f2)};
    double model_mean = 0, simulated_mean = 0;
    for (int p = 1; p <= 3; ++p) {
      const std::size_t i = static_cast<std::size_t>(p);
      const double mean = hour.lower[i].mean();
      model_mean += fraction[p] * mean;
      simulated_mean += fraction[p] * mean_of(simulated.delays[i]);
      const double off = 100 * std::fabs(mean / mean_of(simulated.delays[i]) - 1);
      for (const double x : delays_checked) {
        const Share share = share_within(simulated.delays[i], x);
        EXPECT_NEAR(share.value, 1 - hour.beyond(p, x), (off + 1) / 100 + share.half_width)
            << "cars " << c.cars << " priority " << p << " within " << x << " hours";
      }
    }
    const double off = 100 * std::fabs(model_mean / simulated_mean - 1);
    for (const double x : delays_checked) {
      double modelled = 0, simulated_share = 0, half_width = 0;
      for (int p = 1; p <= 3; ++p) {
        const Share share = share_within(simulated.delays[static_cast<std::size_t>(p)], x);
        modelled += fraction[p] * (1 - hour.beyond(p, x));
        simulated_share += fraction[p] * share.value;
        half_width += fraction[p] * share.half_width;
      }
      EXPECT_NEAR(simulated_share, modelled, (off + 1) / 100 + half_width) << "cars " << c.cars << " all calls within " << x;
    }
  }
}

}  // namespace
