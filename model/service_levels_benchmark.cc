// Times the service levels of an hour and of a period of eight hours (their
// delay laws, the per cent within target of the three priorities and of all
// calls, and the four 90th percentiles, as table 6 and the hourly export take
// them) beside the plain evaluation of the same hours (the model's mean
// response, as table 3 takes it), with every call taking one car and with the
// example area's mixed needs, at about 5 and 9 cars. Evaluations are not
// served again, so that each side does all of its work each time: the ratio of
// the two is the price of the service levels. Last, the clearing time's law
// alone: the series of Bessel functions where the levels use it, one law and
// two side by side, beside the numerical inversion, at a clearing time near
// the middle of the percentile's searches and at one in their far tail.
#include <benchmark/benchmark.h>

#include <string>

#include "model/clearing_time.h"
#include "model/model.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace {

namespace pr = workspace::pr;
namespace dr = workspace::dr;
namespace tr = workspace::tr;

constexpr model::DispatchRows one_car{{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
constexpr model::DispatchRows example_needs{{{0.6f, 0.3f, 0.1f}, {0.86f, 0.12f, 0.02f}, {0.95f, 0.05f, 0.0f}}};

// One precinct, one day and one tour: eight hours whose calls rise and fall
// about a load of 70 per cent of the cars, 40-minute calls, priorities 15, 45
// and 40 per cent.
struct Period {
  textio::Channel report{11};  // never written: no evaluation here reaches the car limit
  workspace::CurrentData data{report};
  model::Evaluator evaluator{report};
  int precinct = data.allocate(pr::words);
  int day = data.allocate(dr::words);
  int tour = data.allocate(tr::words);
  model::MeasureRange range;

  Period(const model::DispatchRows& rows, float cars, int hours) {
    evaluator.set_caching(false);
    data.set(precinct, pr::area, 9.0f);
    data.set(precinct, pr::street_miles, 40.0f);
    data.set(tour, tr::response_speed, 25.0f);
    data.set(tour, tr::p1_fraction, 0.15f);
    data.set(tour, tr::p2_fraction, 0.45f);
    data.set(tour, tr::p3_fraction, 0.4f);
    for (int p = 1; p <= 3; ++p)
      for (int k = 1; k <= 3; ++k)
        data.set(tour, tr::dispatch(p, k), rows[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(k - 1)]);
    const float mean_cars = rows[0][0] == 1 ? 1.0f : 1.2f;
    constexpr float shape[8] = {0.8f, 0.9f, 1.0f, 1.1f, 1.15f, 1.05f, 0.95f, 0.85f};
    for (int h = 1; h <= hours; ++h) {
      const float service = 40.0f / 60;
      data.set(day, dr::hourly_calls(h), 0.7f * cars * shape[h - 1] / (service * mean_cars));
      data.set(day, dr::hourly_service(h), service);
    }
    range = model::measure_range(data, {1, hours}, precinct, day, tour, model::tour_dispatch(data, tour), cars, 0);
  }
};

void plain_evaluation(benchmark::State& state, const model::DispatchRows& rows, int hours) {
  Period period(rows, static_cast<float>(state.range(0)) + 0.7f, hours);
  for (auto _ : state) benchmark::DoNotOptimize(model::response_sum(period.evaluator, period.data, period.range));
}

void service_levels(benchmark::State& state, const model::DispatchRows& rows, int hours) {
  Period period(rows, static_cast<float>(state.range(0)) + 0.7f, hours);
  const model::Targets targets;
  for (auto _ : state) {
    model::ResponseTimes times;
    times.add(period.evaluator, period.data, period.range);
    float sum = 0;
    for (const int c : {1, 2, 3, 0}) sum += times.per_cent_within(c, targets) + times.percentile(c, 0.9);
    benchmark::DoNotOptimize(sum);
  }
}

void hour_plain(benchmark::State& state) { plain_evaluation(state, one_car, 1); }
void hour_levels(benchmark::State& state) { service_levels(state, one_car, 1); }
void period_plain(benchmark::State& state) { plain_evaluation(state, one_car, 8); }
void period_levels(benchmark::State& state) { service_levels(state, one_car, 8); }
void hour_plain_mixed(benchmark::State& state) { plain_evaluation(state, example_needs, 1); }
void hour_levels_mixed(benchmark::State& state) { service_levels(state, example_needs, 1); }
void period_plain_mixed(benchmark::State& state) { plain_evaluation(state, example_needs, 8); }
void period_levels_mixed(benchmark::State& state) { service_levels(state, example_needs, 8); }

BENCHMARK(hour_plain)->Arg(5)->Arg(9);
BENCHMARK(hour_levels)->Arg(5)->Arg(9);
BENCHMARK(period_plain)->Arg(5)->Arg(9);
BENCHMARK(period_levels)->Arg(5)->Arg(9);
BENCHMARK(hour_plain_mixed)->Arg(5)->Arg(9);
BENCHMARK(hour_levels_mixed)->Arg(5)->Arg(9);
BENCHMARK(period_plain_mixed)->Arg(5)->Arg(9);
BENCHMARK(period_levels_mixed)->Arg(5)->Arg(9);

// The law of a priority-3 call of a busy hour (overtaking 0.45, ahead 0.75)
// at 2 and at 40 clearances; in pairs, beside that of the hour's whole cars
// above (overtaking 0.4, ahead 0.7, a clearance 0.9 times as long).
void clearing_series(benchmark::State& state) {
  const double u = static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(model::clearing_tail(u, 0.45, 0.75));
}
void clearing_series_pairs(benchmark::State& state) {
  const double u = static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(model::clearing_tails({u, u / 0.9}, {0.45, 0.4}, {0.75, 0.7}));
}
void clearing_inversion(benchmark::State& state) {
  const double u = static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(model::inverted_clearing_tail(u, 0.45, 0.75));
}
BENCHMARK(clearing_series)->Arg(2)->Arg(40);
BENCHMARK(clearing_series_pairs)->Arg(2)->Arg(40);
BENCHMARK(clearing_inversion)->Arg(2)->Arg(40);

}  // namespace
