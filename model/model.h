// The performance model: the queueing evaluation of one precinct-hour and the
// objective and response-time measures summed over the hours of a tour or period.
//
// Every measure evaluates each hour of its range with the queueing model; with
// smoothing on it also reads and rewrites the day's hourly all-busy companion
// words. Any evaluation with 29 or more cars stops the run with the car-limit
// message on the report channel.
#pragma once

#include <array>

namespace shell {
struct Run;
}

namespace model {

inline constexpr int all_busy_mode = 1;
inline constexpr int delay_mode = 2;

// Fraction of priority-p calls that need c cars: rows[p-1][c-1].
using DispatchRows = std::array<std::array<float, 3>, 3>;

// The all-busy probability of one hour (model preparation stores HOUR-ALL-BUSY with it).
// call_rate is a copy, so no table word changes.
float all_busy_probability(shell::Run& run, float call_rate, float service_time, float f1, float f2, float cars,
                           const DispatchRows& rows);

// The common arguments of the three objective operations.
struct MeasureRange {
  int priority_class = 0;  // 0 = all calls, 1..3
  int first_hour = 1;      // 1..24
  int last_hour = 1;
  int precinct = 0;        // base word of the precinct record
  int calls_base = 0;      // base word of the day's DR-HOURLY-CALLS table (entry h at base + h - 1)
  int service_base = 0;    // base word of DR-HOURLY-SERVICE
  int fractions_base = 0;  // word of TR-P1-FRACTION of a tour record (then P2, P3)
  float speed = 0;         // response speed, miles per hour
  float cars = 0;          // effective cars
  DispatchRows dispatch{};
};

// Expected calls that find all cars busy.
float calls_delayed(shell::Run& run, const MeasureRange& range);
// Queueing delay of the class in call-minutes; a sum reaching 1.0E8 becomes 1.0E8 / (cars + 1).
float class_delay_sum(shell::Run& run, const MeasureRange& range);
// The class delay sum plus the call-weighted travel minutes of the same hours.
float response_sum(shell::Run& run, const MeasureRange& range);
// Mean travel minutes per call over the hours of a day record (0 when the hours have no calls).
float mean_travel_time(shell::Run& run, int first_hour, int last_hour, int precinct, int day, float speed, float cars);
// request: base word of the allocation request record (word 0 the objective 1..3, word 2 the class;
// any other objective counts as 1, whose class word is never read).
float objective_value(shell::Run& run, int request, int first_hour, int last_hour, int precinct, int day, int tour,
                      float cars);

// Model preparation of one loaded day record of a precinct. Per period: calls,
// mean and peak load in busy cars, effective cars; cars raised (and the raise
// reported) where the whole effective cars do not exceed the load by the model's
// margin; with smoothing on, the hourly companion words. Per tour: its priority-3
// fraction and its calls. report = 1 also prints the cars that were input and the
// total added. A load no count of cars can carry stops the run.
void prepare_day(shell::Run& run, int precinct, int day, int report);

// A tour's (or a period's) nine dispatch companion words.
DispatchRows tour_dispatch(const shell::Run& run, int tour_record);
DispatchRows period_dispatch(const shell::Run& run, int period_record);

}  // namespace model
