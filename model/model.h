// The performance model: the queueing evaluation of one precinct-hour, the
// objective and response-time measures summed over the hours of a tour or period,
// and model preparation of a loaded day.
//
// Every measure evaluates each hour of its range with the queueing model; with
// smoothing on it also reads and rewrites the day's hourly all-busy companion
// words. Any evaluation with as many cars as the car limit (29) or more stops
// the run with the car-limit message on the evaluator's channel.
#pragma once

#include <array>
#include <memory>

#include "language/language.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace model {

inline constexpr int all_busy_mode = 1;
inline constexpr int delay_mode = 2;

// Fraction of priority-p calls that need c cars: rows[p-1][c-1].
using DispatchRows = std::array<std::array<float, 3>, 3>;

// Evaluations must stay below this many cars unless a run is started with a higher limit.
inline constexpr int default_car_limit = 29;

struct Chain;
class EvaluationCache;

// Evaluates precinct-hours; the car limit stops the run on its channel. It owns
// the working storage of an evaluation, sized once for its car limit, and the
// evaluations already made: an hour asked for again with the same inputs (its
// calls, service time, priority and dispatch fractions and cars) is served from
// them. The inputs are the key, so a command that changes a word the evaluation
// reads (SET, READ, the smoothing state) asks for another evaluation by itself.
class Evaluator {
 public:
  explicit Evaluator(textio::Channel& out, int car_limit = default_car_limit);
  ~Evaluator();
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  textio::Channel& out() const { return out_; }
  int car_limit() const { return car_limit_; }
  // Stops the run with the car-limit message when `cars` are more than the model
  // can evaluate (the car limit or more); a search that adds cars checks each
  // count with it.
  void check_car_limit(double cars) const;

  // For the queueing core.
  Chain& chain() { return *chain_; }
  EvaluationCache& cache() { return *cache_; }
  // Serving evaluations again is on; a benchmark turns it off to compare.
  void set_caching(bool on) { caching_ = on; }
  // The loaded data hold this many precinct-day hours: the evaluations kept may grow to suit them.
  void fit_cache_to_hours(long long hours);
  bool caching() const { return caching_; }

 private:
  textio::Channel& out_;
  int car_limit_;
  std::unique_ptr<Chain> chain_;
  std::unique_ptr<EvaluationCache> cache_;
  bool caching_ = true;
};

// The all-busy probability of one hour (model preparation stores HOUR-ALL-BUSY with it).
// call_rate is a copy, so no table word changes.
float all_busy_probability(Evaluator& evaluator, float call_rate, float service_time, float f1, float f2,
                           float cars, const DispatchRows& rows);

// An objective, read once from a command's list: function 1 the calls that find
// all cars busy, 2 the queueing delay of a priority class, 3 its response time;
// class 0 is all calls.
struct Objective {
  int function = 1;
  int priority_class = 0;
};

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

// The range a measure needs for some hours of a day record: the speeds and
// priority fractions of tour record `tour`, the dispatch rows given and `cars`
// effective cars.
MeasureRange measure_range(const workspace::CurrentData& data, workspace::Hours hours, int precinct, int day,
                           int tour, const DispatchRows& dispatch, float cars, int priority_class);

// Expected calls that find all cars busy.
float calls_delayed(Evaluator& evaluator, workspace::CurrentData& data, const MeasureRange& range);
// Queueing delay of the class in call-minutes; a sum reaching 1.0E8 becomes 1.0E8 / (cars + 1).
float class_delay_sum(Evaluator& evaluator, workspace::CurrentData& data, const MeasureRange& range);
// The class delay sum plus the call-weighted travel minutes of the same hours.
float response_sum(Evaluator& evaluator, workspace::CurrentData& data, const MeasureRange& range);
// The measure of an objective function: 2 the class delay sum, 3 the response
// sum, 1 (and any other number) the calls delayed.
float measure(Evaluator& evaluator, workspace::CurrentData& data, int function, const MeasureRange& range);
// Mean travel minutes per call over the hours of a day record (0 when the hours have no calls).
float mean_travel_time(const workspace::CurrentData& data, workspace::Hours hours, int precinct, int day,
                       float speed, float cars);
// OBJECTIVE-VALUE: the objective of some hours of a day with `cars` effective
// cars, the tour record's speeds, priority fractions and dispatch fractions.
float objective_value(Evaluator& evaluator, workspace::CurrentData& data, const Objective& objective,
                      workspace::Hours hours, int precinct, int day, int tour, float cars);

// A tour's (or a period's) nine dispatch companion words.
DispatchRows tour_dispatch(const workspace::CurrentData& data, int tour_record);
DispatchRows period_dispatch(const workspace::CurrentData& data, int period_record);

// Whether the figures the model and its tables make from these values stay finite
// numbers (each value is a number already): the travel geometry of a precinct,
// an hour's calls and service time with the precinct's B1, a tour's cars, extra
// officers and speeds.
bool travel_figures_finite(float area, float street_miles);
bool hour_figures_finite(float calls, float service_time, float b1);
bool tour_figures_finite(float cars, float extra, float response_speed, float patrol_speed);

// What model preparation reads and writes: the loaded data, the level words its
// raise messages name and the report channel they go to.
struct Preparation {
  Evaluator& evaluator;
  workspace::CurrentData& data;
  const workspace::Directory& directory;
  const language::KeywordTable& keywords;
  textio::Channel& out;
};

// Model preparation of one loaded day record of a precinct. Per period: calls,
// mean and peak load in busy cars, effective cars; cars raised (and the raise
// reported) where the whole effective cars do not exceed the load by the model's
// margin; with smoothing on, the hourly companion words, from the final cars.
// Per tour: its priority-3 fraction and its calls. report = 1 also prints the cars
// that were input and the total added. A load no count of cars can carry stops the run.
void prepare_day(const Preparation& preparation, int precinct, int day, int report);

}  // namespace model
