// The service levels of some hours: the calls reached within their targets and
// the percentiles of the response time, from each hour's delay laws and travel
// time. A range's share is the calls-weighted mean of its hours' shares; its
// percentile is that of the calls-weighted mixture of its hours' response
// times, so that a target equal to it reaches the share asked for.
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/delay_law.h"
#include "model/model.h"
#include "model/queueing.h"

namespace model {

struct ResponseTimes::Hour {
  double calls = 0;
  ByPriority fraction{};  // f1, f2, f3 = 1 - (f1 + f2), as the model takes them
  double travel = 0;      // minutes
  HourDelays delays;      // saturated: no call is reached

  // The chance that a priority-p call's response takes longer than `minutes`.
  double beyond(int p, double minutes) const {
    if (delays.saturated) return 1;
    return delays.beyond(p, (minutes - travel) / 60);
  }
};

ResponseTimes::ResponseTimes() = default;
ResponseTimes::~ResponseTimes() = default;
ResponseTimes::ResponseTimes(ResponseTimes&&) noexcept = default;
ResponseTimes& ResponseTimes::operator=(ResponseTimes&&) noexcept = default;

namespace {

// The priorities class c stands for: one, or all three for class 0.
int first_priority(int priority_class) { return priority_class >= 1 ? priority_class : 1; }
int last_priority(int priority_class) { return priority_class >= 1 ? priority_class : 3; }

// The percentile's search: the least time whose share of late calls is at most
// the level, to a millionth of its minutes.
constexpr int search_steps = 200;
constexpr double search_precision = 1e-6;
// Beyond this many minutes (a week) no percentile is sought: the calls count as never reached.
constexpr double longest_percentile = 7 * 24 * 60;

}  // namespace

void ResponseTimes::add(Evaluator& evaluator, const workspace::CurrentData& data, const MeasureRange& range) {
  TravelContext travel;
  set_up_travel(data, travel, range);
  const float f1 = data.real(range.fractions_base);
  const float f2 = data.real(range.fractions_base + 1);
  for (int h = range.first_hour; h <= range.last_hour; ++h) {
    Hour hour;
    const float calls = data.real(range.calls_base + h - 1);
    const float service = data.real(range.service_base + h - 1);
    hour.calls = calls;
    hour.fraction = {0, f1, f2, std::max(0.0, 1 - (double(f1) + double(f2)))};
    // The model's mean response gives the travel time and tells a saturated hour
    // and one without queueing (its negligible traffic sets the rate to 0).
    float rate = calls;
    const QueueWords mean =
        queue_measures(evaluator, travel, delay_mode, 0, rate, service, f1, f2, range.cars, range.dispatch);
    hour.travel = travel.last_travel_time;
    if (mean.result >= static_cast<float>(saturated_delay)) {
      hour.delays.saturated = true;
    } else if (rate != 0) {
      hour.delays = hour_delays(evaluator, {delay_mode, 0, calls, service, f1, f2, range.cars, range.dispatch});
    }
    hours_.push_back(hour);
  }
}

void ResponseTimes::add(const ResponseTimes& other) {
  hours_.insert(hours_.end(), other.hours_.begin(), other.hours_.end());
}

void ResponseTimes::clear() { hours_.clear(); }

double ResponseTimes::calls(int priority_class) const {
  double sum = 0;
  for (const Hour& hour : hours_)
    sum += hour.calls * (priority_class >= 1 ? hour.fraction[static_cast<std::size_t>(priority_class)] : 1.0);
  return sum;
}

double ResponseTimes::calls_within(int priority_class, const Targets& targets) const {
  double sum = 0;
  for (const Hour& hour : hours_)
    for (int p = first_priority(priority_class); p <= last_priority(priority_class); ++p)
      sum += hour.calls * hour.fraction[static_cast<std::size_t>(p)] * (1 - hour.beyond(p, targets.of(p)));
  return sum;
}

float ResponseTimes::per_cent_within(int priority_class, const Targets& targets) const {
  const double all = calls(priority_class);
  if (!(all > 0)) return 0;
  return static_cast<float>(100 * calls_within(priority_class, targets) / all);
}

float ResponseTimes::percentile(int priority_class, double share) const {
  const double all = calls(priority_class);
  if (!(all > 0)) return 0;
  // The calls not reached within x minutes, against the most that may be late.
  const double level = (1 - share) * all;
  const auto late = [&](double x) {
    double sum = 0;
    for (const Hour& hour : hours_)
      for (int p = first_priority(priority_class); p <= last_priority(priority_class); ++p)
        sum += hour.calls * hour.fraction[static_cast<std::size_t>(p)] * hour.beyond(p, x);
    return sum;
  };
  double never = 0;  // the calls of saturated hours, and of hours without a travel time
  double longest_travel = 0;
  for (const Hour& hour : hours_) {
    for (int p = first_priority(priority_class); p <= last_priority(priority_class); ++p) {
      const double calls = hour.calls * hour.fraction[static_cast<std::size_t>(p)];
      if (!(calls > 0)) continue;
      if (hour.delays.saturated || !std::isfinite(hour.travel)) never += calls;
      else longest_travel = std::max(longest_travel, hour.travel);
    }
  }
  if (never >= level) return saturated_response;
  double low = 0;
  double high = longest_travel + 60;
  while (late(high) > level) {
    low = high;
    high *= 2;
    if (high > longest_percentile) return saturated_response;
  }
  // The late calls fall as x grows, smoothly but for a step at each hour's
  // travel time. The least x at or below the level is kept between `low` (above
  // it) and `high` (at or below), by false position: the Illinois variant,
  // which halves the weight of an end kept twice running, so that the other end
  // moves too. A step keeps half the tolerance from either end, so that it
  // crosses the point from one side or the other once it is that close.
  double late_low = late(low) - level;
  double late_high = late(high) - level;
  int kept = 0;  // which end the last step left: 1 the low, -1 the high
  for (int step = 0; step < search_steps; ++step) {
    const double tolerance = search_precision * std::max(1.0, high);
    if (high - low <= tolerance) break;
    double x = late_low != late_high ? high - late_high * (high - low) / (late_high - late_low) : 0.5 * (low + high);
    if (!(x > low && x < high)) x = 0.5 * (low + high);
    x = std::clamp(x, low + 0.5 * tolerance, high - 0.5 * tolerance);
    const double v = late(x) - level;
    if (v > 0) {
      low = x;
      late_low = v;
      if (kept == 1) late_high *= 0.5;
      kept = 1;
    } else {
      high = x;
      late_high = v;
      if (kept == -1) late_low *= 0.5;
      kept = -1;
    }
  }
  return static_cast<float>(high);
}

float calls_not_within_target(Evaluator& evaluator, const workspace::CurrentData& data, const MeasureRange& range,
                              const Targets& targets) {
  ResponseTimes times;
  times.add(evaluator, data, range);
  return static_cast<float>(times.calls(range.priority_class) - times.calls_within(range.priority_class, targets));
}

}  // namespace model
