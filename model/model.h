// The performance model: the queueing evaluation of one precinct-hour, the
// objective and response-time measures summed over the hours of a tour or period,
// and model preparation of a loaded day.
//
// Every measure evaluates each hour of its range with the queueing model; with
// smoothing on it also reads and rewrites the day's hourly all-busy companion
// words. Any evaluation with as many cars as the car limit (29) or more stops
// the run with the car-limit message on the evaluator's channel. Each measure,
// and each step of long work's progress, is a safe point where Ctrl-C at the
// keyboard ends the command (textio::abandon_if_interrupted).
#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The most cars, on duty or busy, that the model counts one car at a time: far
// below 2^24, where adding a car to a single-precision count no longer changes it.
inline constexpr float most_counted_cars = 1.0e6f;

struct Chain;
class EvaluationCache;

// The progress of long work on the screen, while commands are typed at the
// keyboard: once a piece of work has run for a second, a line that is rewritten in
// place says how much of it is done ("Working:  1200 of 10000 car hours placed").
// It goes to the console alone, never to the report. advance() is cheap: it looks
// at the (steady) clock only every 4th call.
class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Where the line goes; it is shown only while `keyboard_input` is 1.
  void show_on(textio::Console& console, const int& keyboard_input);
  // For tests: the clock read instead of the steady clock.
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  // A piece of work of `total` steps begins; `unit` names what is counted.
  void begin(std::string_view unit, long long total);
  void advance(long long done);
  // The work ended: a line that was shown is blanked.
  void end();

 private:
  std::chrono::steady_clock::time_point now() const;
  textio::Console* console_ = nullptr;
  const int* keyboard_input_ = nullptr;
  Clock clock_;
  std::chrono::steady_clock::time_point started_{}, shown_at_{};
  std::string unit_;
  long long total_ = 0;
  int calls_ = 0;
  bool working_ = false;
  bool shown_ = false;
};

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

  textio::Channel& out() const { return *out_; }
  // Where the car-limit stop is written from now on: a command that runs another
  // on a copy of the loaded data sends that one's stop where no one sees it.
  void set_out(textio::Channel& out) { out_ = &out; }
  int car_limit() const { return car_limit_; }
  // Stops the run with the car-limit message when `cars` are more than the model
  // can evaluate (the car limit or more); a search that adds cars checks each
  // count with it.
  void check_car_limit(double cars) const;
  // Whether an evaluation of `cars` effective cars stays below the car limit:
  // trunc(cars + 2) below the limit + 2, the test the evaluation makes.
  bool can_evaluate(double cars) const { return std::trunc(cars + 2) < car_limit_ + 2; }
  // The car-limit stop of an evaluation beyond the limit, for work that knows
  // before it evaluates that it would get there.
  void stop_at_car_limit() const { check_car_limit(car_limit_); }
  Progress& progress() { return progress_; }

  // For the queueing core.
  Chain& chain() { return *chain_; }
  EvaluationCache& cache() { return *cache_; }
  // Serving evaluations again is on; a benchmark turns it off to compare.
  void set_caching(bool on) { caching_ = on; }
  // The loaded data hold this many precinct-day hours: the evaluations kept may grow to suit them.
  void fit_cache_to_hours(long long hours);
  bool caching() const { return caching_; }
  // The evaluation on the 32 vector registers of a processor with AVX-512, where
  // it has them (the default); the words are the same either way. A test turns
  // them off to check the other path, a benchmark to compare.
  void set_wide_paths(bool on);
  bool wide_paths() const { return wide_paths_; }

 private:
  textio::Channel* out_;
  int car_limit_;
  std::unique_ptr<Chain> chain_;
  std::unique_ptr<EvaluationCache> cache_;
  bool caching_ = true;
  bool wide_paths_ = false;
  Progress progress_;
};

// The all-busy probability of one hour (model preparation stores HOUR-ALL-BUSY with it).
// call_rate is a copy, so no table word changes.
float all_busy_probability(Evaluator& evaluator, float call_rate, float service_time, float f1, float f2,
                           float cars, const DispatchRows& rows);

// The response-time targets of the three priorities, in minutes: TARGET sets
// them for the session, 10 minutes each until it does.
struct Targets {
  std::array<float, 3> minutes{10, 10, 10};
  float of(int priority) const { return minutes[static_cast<std::size_t>(priority - 1)]; }
  bool operator==(const Targets&) const = default;
};

// An objective, read once from a command's list: function 1 the calls that find
// all cars busy, 2 the queueing delay of a priority class, 3 its response time,
// 4 its calls not reached within their targets; class 0 is all calls.
struct Objective {
  Objective(int function_in = 1, int priority_class_in = 0, const Targets& targets_in = {})
      : function(function_in), priority_class(priority_class_in), targets(targets_in) {}
  int function;
  int priority_class;
  Targets targets;  // function 4's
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

// The percentile of the response times of calls that are never reached: those
// of a saturated hour, whose queue grows without bound.
inline constexpr float saturated_response = 9.0e35f;

// The response times (queueing delay plus the hour's travel time) of the calls
// of some hours: the service levels. Each hour is evaluated alone, with the
// delay laws of the queueing model's chain at the whole cars around the hour's
// cars, interpolated as the model interpolates its means, and the travel time
// of the model's mean response; with smoothing on as off, since the smoothing
// blends only the model's averages. A saturated hour reaches none of its calls.
// The car limit stops the run as any evaluation does; no word of the workspace
// is changed.
class ResponseTimes {
 public:
  ResponseTimes();
  ~ResponseTimes();
  ResponseTimes(ResponseTimes&&) noexcept;
  ResponseTimes& operator=(ResponseTimes&&) noexcept;

  // Adds every hour of a range, with its cars, priority fractions, speed and
  // dispatch rows (its class is not read).
  void add(Evaluator& evaluator, const workspace::CurrentData& data, const MeasureRange& range);
  // Adds the hours of another.
  void add(const ResponseTimes& other);
  void clear();
  // The calls of class c (0 all calls, 1..3 a priority) of the hours added.
  double calls(int priority_class) const;
  // Of those, the calls reached within their priority's target.
  double calls_within(int priority_class, const Targets& targets) const;
  // 100 x calls_within / calls: the per cent reached within target, 0 without calls.
  float per_cent_within(int priority_class, const Targets& targets) const;
  // The same of every class at once, by class (0 all calls, 1..3), each hour's
  // priorities evaluated once.
  std::array<double, 4> calls_within(const Targets& targets) const;
  std::array<float, 4> per_cent_within(const Targets& targets) const;
  // The least time within which at least `share` (0.9: the 90th percentile) of
  // the class's calls are reached, in minutes, to the last digit of a float
  // (rounded up, so that a target equal to it reaches the share);
  // saturated_response when the calls of saturated hours leave fewer to be
  // reached, 0 without calls.
  float percentile(int priority_class, double share) const;

 private:
  struct Hour;
  std::vector<Hour> hours_;
};

// Objective 4: the calls of the class not reached within their targets.
float calls_not_within_target(Evaluator& evaluator, const workspace::CurrentData& data, const MeasureRange& range,
                              const Targets& targets);

// Mean travel minutes per call over the hours of a day record (0 when the hours have no calls).
float mean_travel_time(const workspace::CurrentData& data, workspace::Hours hours, int precinct, int day,
                       float speed, float cars);
// OBJECTIVE-VALUE: the objective of some hours of a day with `cars` effective
// cars, the tour record's speeds, priority fractions and dispatch fractions;
// function 4 the calls not reached within the objective's targets.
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

// Whether model preparation can count the cars of a day record one car at a time:
// for every worked tour, the load in busy cars of each hour of its periods (with the
// cars its calls need on average), its cars and the cars on duty that would leave
// enough of them free for calls (the load plus one plus B1 x the load, over
// 1 - B2) all stay below most_counted_cars. Beyond it a raise or a search would add
// cars that change nothing. Returns 0 when they do, else the DATABASE number of the
// first tour that does not. READ refuses such a day before it prepares it; SET calls
// it on every day record it has changed, before preparing it again.
int uncountable_tour(const workspace::CurrentData& data, const workspace::Directory& dir, int precinct, int day);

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
