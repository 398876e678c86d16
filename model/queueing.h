// The queueing model of one precinct-hour (QUEUE-MEASURES): calls of three
// priorities, each needing 1, 2 or 3 cars for an exponential service time, served
// in priority order by a possibly fractional number of cars. It gives the
// probability that all cars are busy, the mean queueing delay of a class, the mean
// busy cars and a travel time.
//
// The evaluation computes in double precision: in single precision the
// elimination of the embedded chain loses up to about 3e-4 of the all-busy
// probability in light traffic, by cancellation. Results are rounded to single
// precision only where they become words. An evaluation with as many cars as the
// car limit or more stops the run with the car-limit message.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/evaluation_cache.h"
#include "model/model.h"

namespace model {

// Cars must stay below the car limit: an evaluation of n cars uses the states
// 0..trunc(n) + 1 busy cars, so the working storage holds car limit + 1 states.
// A run may raise the limit up to this many cars.
inline constexpr int most_car_limit = 1000;

inline constexpr double saturated_delay = 9.0e35;  // minutes, the delay of an hour whose queue grows without bound

inline constexpr std::string_view car_limit_message =
    "/,' This program has a limit on the number of cars it can consider at once.',/,"
    "' You have exceeded the limit for the SMOOTHING calculation.',/,"
    "' You now have these choices:',/,"
    "'   1.  Edit your data file so you do not have smoothing.',/,"
    "'       Develop your allocation without smoothing and then try',/,"
    "'       smoothing again to get your final DISP tables.',/,"
    "'   2.  Order the \"50 car\" version of TRUV85 (it is s-l-o-w-e-r).',/,"
    "'   3.  Retry your Commands with a smaller number of cars.',/";
// After the message when a run was started with a limit of its own.
inline constexpr std::string_view car_limit_of_the_run = "' (This run has a limit of ',I0,' cars.)',/";

// The travel record the measures share with the evaluation. The measures create
// it, fill the precinct's geometry and the speed, and sum the travel minutes;
// each evaluation in delay mode leaves its travel time here.
struct TravelContext {
  float root_area = 0;         // square root of PR-AREA
  float street_factor = 0;     // (s - 1) / (s - 2), s = street miles per square mile
  float travel_speed = 0;      // response speed, miles per hour
  float last_travel_time = 0;  // minutes, from the last evaluation in delay mode
  float travel_sum = 0;        // call-weighted travel minutes over the hours of a range
};

// The travel record set up for the hours of a range: the precinct's geometry and
// the range's response speed, and no travel summed yet.
void set_up_travel(const workspace::CurrentData& data, TravelContext& travel, const MeasureRange& range);

// The model's one small-value threshold: fractions, moves and traffic below it are
// treated as absent, and a low-traffic indicator at or below it as no queueing.
inline constexpr double negligible = 0.0001;

// Indexed by priority p = 1..3 or cars per call k = 1..3, as planners number them.
using ByPriority = std::array<double, 4>;

// The calls as the chain sees them, after the reduction for fewer than three cars.
struct CallMix {
  int most_cars = 3;  // MAXK, the most cars one call needs
  double service_time = 0;
  ByPriority fraction{};               // f1, f2, f3
  std::array<ByPriority, 4> needs{};   // Kp(k): fraction of priority-p calls that need k cars
  ByPriority need{};                   // Q(k): fraction of all calls that need k cars
};

struct QueueInput {
  int mode = all_busy_mode;
  int priority_class = 0;  // 0 = all calls, 1..3
  double call_rate = 0;    // calls per hour
  double service_time = 0; // hours a car spends on a call
  double f1 = 0;           // fractions of priority-1 and priority-2 calls; f3 = 1 - (f1 + f2)
  double f2 = 0;
  double cars = 0;         // cars free for calls, possibly fractional
  DispatchRows dispatch{};
};

struct QueueOutcome {
  double result = 0;     // the all-busy probability in all-busy mode, the class delay (minutes) in delay mode
  double all_busy = 0;
  double busy_cars = 0;  // interpolated mean busy cars, from which the travel step takes the free cars
  double call_rate = 0;  // the call rate as the caller must use it afterwards: 0 when the traffic is negligible
  double travel_time = 0;  // minutes, delay mode only
};

// Mean travel distance to a call, in units of the square root of the area, with
// `free_cars` cars free: constant below one free car (or with no count at all),
// then two fitted pieces of the inverse-square-root law that meet at one car and
// nearly meet at two (0.50285 from below, 0.50275 from above).
template <class Real>
Real travel_distance(Real free_cars) {
  if (!(free_cars >= Real(1))) return Real(0.678);
  if (free_cars < Real(2)) return Real(0.598) / std::sqrt(free_cars) + Real(0.08);
  return Real(0.711) / std::sqrt(free_cars);
}

// QUEUE-MEASURES in double precision. Sets travel.last_travel_time in delay mode.
QueueOutcome evaluate_queue(Evaluator& evaluator, TravelContext& travel, const QueueInput& input);

struct QueueWords {
  float result = 0;
  float all_busy = 0;
};
// QUEUE-MEASURES on word values: call_rate is set to 0 when the traffic is negligible,
// so callers weight by the variable they passed, after the call.
QueueWords queue_measures(Evaluator& evaluator, TravelContext& travel, int mode, int priority_class, float& call_rate,
                          float service_time, float f1, float f2, float cars, const DispatchRows& dispatch);
// The key of one hour's evaluation, formed once by the hour loops of the
// measures, which fetch the kept evaluations of the hours ahead towards the
// processor's caches while they evaluate one, since a table of all a large
// city's hours lies beyond them. Not keyed when caching is off or the inputs
// have no key.
struct HourKey {
  bool keyed = false;
  KeptKey key;
  std::uint64_t hash = 0;
};
HourKey hour_key(Evaluator& evaluator, float call_rate, float service_time, float f1, float f2, float cars,
                 const DispatchRows& dispatch);
// A hint that changes no value: the kept evaluation of the hour, if there is
// one, is fetched towards the processor's caches.
void prefetch_queue_measures(Evaluator& evaluator, const HourKey& hour);
// Whether that pays: the kept evaluations have outgrown the processor's caches.
bool kept_beyond_caches(Evaluator& evaluator);
// queue_measures with the key of its inputs formed already (by hour_key with
// the same call mix); a key of other calls, service time or cars is formed anew.
QueueWords queue_measures(Evaluator& evaluator, TravelContext& travel, const HourKey& hour, int mode, int priority_class,
                          float& call_rate, float service_time, float f1, float f2, float cars,
                          const DispatchRows& dispatch);

// One of the two passes of an evaluation, at m whole cars, before the
// interpolation: how it ended, its all-busy probability Z(m) and its class
// delays D(class, m) in minutes (all calls, then classes 1..3; none unless it
// is complete).
struct PassFigures {
  enum class End { complete, low_traffic, saturated };
  End end = End::complete;
  double all_busy = 0;
  std::array<double, 4> delay{};
};
// The passes of an evaluation of input.cars at nc = trunc(n) and nc + 1 whole
// cars as the evaluation makes them, with the calls as its chain saw them, for
// measures that need more of the chain than its interpolated outcome (the
// service levels). Computed afresh each time, beside the evaluation: never kept
// or served. The car limit stops the run as the evaluation does; below one car
// both passes are saturated.
struct QueuePasses {
  int whole_cars = 0;       // nc
  double lower_weight = 1;  // w = nc + 1 - n, the weight of the pass at nc
  double call_rate = 0;     // 0 when the traffic is negligible (both passes then low-traffic)
  double service_rate = 0;  // mu = 1 / S, S as the chain sees it
  CallMix mix;
  PassFigures lower, upper;
};
QueuePasses evaluate_passes(Evaluator& evaluator, const QueueInput& input);

// The class-independent outcome of an evaluation, which the class and the
// travel context then read: the interpolated all-busy probability, busy cars and
// the delays of all calls and of each class (minutes), the call rate as the
// caller must use it afterwards, and whether the queue grows without bound.
struct QueueCore {
  double call_rate = 0;
  double all_busy = 0;
  double busy_cars = 0;
  std::array<double, 4> delay{};
  bool saturated = false;
  bool has_delays = false;  // an all-busy evaluation needs none
};

}  // namespace model
