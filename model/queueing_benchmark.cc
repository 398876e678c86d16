// Times one queueing evaluation at about 5, 15 and 28 cars, with every call
// taking one car and with calls of mixed needs, and beside it the closed forms
// that give the same outputs when every call takes one car: Erlang's C for the
// all-busy probability, Cobham's priority waits for the class delays, the load
// for the busy cars, the travel step, each at the whole cars below and above and
// interpolated. The ratio of the two is the price of the general chain. The
// evaluation runs on the wide paths where the processor has them (AVX-512), and
// on the baseline's for comparison. Last, an hour asked for again, served from
// the evaluations already made.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/queueing.h"

namespace {

constexpr model::DispatchRows one_car{{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
constexpr model::DispatchRows mixed{{{0.5f, 0.25f, 0.25f}, {0.75f, 0.25f, 0.0f}, {1, 0, 0}}};

// Cars 5.4, 15.4 or 28.4 at about 70 per cent of their car hours, as words.
model::QueueInput input_for(const benchmark::State& state, const model::DispatchRows& rows) {
  const float cars = static_cast<float>(state.range(0)) + 0.4f;
  const float service = 0.5f;
  const float mean_cars = rows[0][0] == 1 ? 1.0f : 1.225f;
  return {model::delay_mode, 0, 0.7f * cars / (service * mean_cars), service, 0.2f, 0.3f, cars, rows};
}

void evaluate(benchmark::State& state, const model::DispatchRows& rows, bool caching = false, bool wide = true) {
  textio::Channel report{11};  // never written: no evaluation here reaches the car limit
  model::Evaluator evaluator{report};
  // The evaluation itself, each time; with caching, an hour asked for again is served.
  evaluator.set_caching(caching);
  evaluator.set_wide_paths(wide);
  state.SetLabel(evaluator.wide_paths() ? "wide paths" : "baseline paths");
  model::TravelContext travel{2.0f, 4.0f / 3.0f, 20.0f, 0.0f, 0.0f};
  const model::QueueInput input = input_for(state, rows);
  for (auto _ : state) benchmark::DoNotOptimize(model::evaluate_queue(evaluator, travel, input));
}

struct ClosedForm {
  double all_busy;
  double delay[4];  // all calls, then classes 1..3, hours
  double busy_cars;
};

// M/M/c with non-preemptive priorities: C = Erlang's C, W_k = C / (c mu) /
// ((1 - sigma_(k-1)) (1 - sigma_k)).
ClosedForm closed_form(int c, double lambda, double service, const double (&f)[4]) {
  const double a = lambda * service;
  double b = 1;  // Erlang's B, by the recursion B(k) = a B(k-1) / (k + a B(k-1))
  for (int k = 1; k <= c; ++k) b = a * b / (k + a * b);
  const double erlang_c = b / (1 - (a / c) * (1 - b));
  ClosedForm out{erlang_c, {0, 0, 0, 0}, a};
  const double capacity = c / service;
  double ahead = 0;
  for (int p = 1; p <= 3; ++p) {
    const double through = ahead + f[p];
    out.delay[p] = erlang_c / capacity / ((1 - lambda * ahead / capacity) * (1 - lambda * through / capacity));
    out.delay[0] += f[p] * out.delay[p];
    ahead = through;
  }
  return out;
}

void closed_forms(benchmark::State& state) {
  const model::QueueInput input = input_for(state, one_car);
  const double f[4] = {0, input.f1, input.f2, 1 - (input.f1 + input.f2)};
  for (auto _ : state) {
    const int nc = static_cast<int>(input.cars);
    const double w = nc + 1 - input.cars;
    const ClosedForm lower = closed_form(nc, input.call_rate, input.service_time, f);
    const ClosedForm upper = closed_form(nc + 1, input.call_rate, input.service_time, f);
    const double all_busy = upper.all_busy + (lower.all_busy - upper.all_busy) * w;
    const double delay = 60 * (upper.delay[0] + (lower.delay[0] - upper.delay[0]) * w);
    const double busy = upper.busy_cars + (lower.busy_cars - upper.busy_cars) * w;
    const double travel = 4.0 / 3.0 * 2.0 * model::travel_distance(input.cars - busy) / 20.0 * 60;
    benchmark::DoNotOptimize(all_busy + delay + travel);
  }
}

void one_car_per_call(benchmark::State& state) { evaluate(state, one_car); }
void mixed_needs(benchmark::State& state) { evaluate(state, mixed); }
void served_again(benchmark::State& state) { evaluate(state, mixed, true); }
void one_car_per_call_baseline(benchmark::State& state) { evaluate(state, one_car, false, false); }
void mixed_needs_baseline(benchmark::State& state) { evaluate(state, mixed, false, false); }

BENCHMARK(one_car_per_call)->Arg(5)->Arg(15)->Arg(28);
BENCHMARK(closed_forms)->Arg(5)->Arg(15)->Arg(28);
BENCHMARK(mixed_needs)->Arg(5)->Arg(15)->Arg(28);
BENCHMARK(one_car_per_call_baseline)->Arg(5)->Arg(15)->Arg(28);
BENCHMARK(mixed_needs_baseline)->Arg(5)->Arg(15)->Arg(28);
BENCHMARK(served_again)->Arg(15);

}  // namespace

BENCHMARK_MAIN();
