// Times one queueing evaluation at about 5, 15 and 28 cars, with every call
// taking one car and with calls of mixed needs. The work per pass grows with
// the square of the number of states.
#include <benchmark/benchmark.h>

#include "model/queueing.h"

namespace {

constexpr model::DispatchRows one_car{{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
constexpr model::DispatchRows mixed{{{0.5f, 0.25f, 0.25f}, {0.75f, 0.25f, 0.0f}, {1, 0, 0}}};

void evaluate(benchmark::State& state, const model::DispatchRows& rows) {
  textio::Channel report{11};  // never written: no evaluation here reaches the car limit
  model::Evaluator evaluator{report};
  model::TravelContext travel{2.0f, 4.0f / 3.0f, 20.0f, 0.0f, 0.0f};
  // Cars 5.4, 15.4 or 28.4 at about 70 per cent of their car hours.
  const double cars = static_cast<double>(state.range(0)) + 0.4;
  const double service = 0.5;
  const double mean_cars = rows[0][0] == 1 ? 1.0 : 1.225;
  const model::QueueInput input{model::delay_mode, 0, 0.7 * cars / (service * mean_cars), service, 0.2, 0.3, cars,
                                rows};
  for (auto _ : state) benchmark::DoNotOptimize(model::evaluate_queue(evaluator, travel, input));
}

void one_car_per_call(benchmark::State& state) { evaluate(state, one_car); }
void mixed_needs(benchmark::State& state) { evaluate(state, mixed); }

BENCHMARK(one_car_per_call)->Arg(5)->Arg(15)->Arg(28);
BENCHMARK(mixed_needs)->Arg(5)->Arg(15)->Arg(28);

}  // namespace

BENCHMARK_MAIN();
