// The service levels of some hours: the calls reached within their targets and
// the percentiles of the response time, from each hour's delay laws and travel
// time. A range's share is the calls-weighted mean of its hours' shares; its
// percentile is that of the calls-weighted mixture of its hours' response
// times, so that a target equal to it reaches the share asked for.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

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
  // The priority-p calls reached within their target: the one term every sum
  // of the calls within target adds, so that the sums of one class and of all
  // four at once agree.
  double reached(int p, const Targets& targets) const {
    return calls * fraction[static_cast<std::size_t>(p)] * (1 - beyond(p, targets.of(p)));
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

// Beyond this many minutes (a week) no percentile is sought: the calls count as never reached.
constexpr double longest_percentile = 7 * 24 * 60;
// The search within a smooth stretch: a step of Newton's method this small
// (relative to the minutes) ends it, the point it reaches being off by about
// its square, far below a float's rounding; the steps are bounded in case
// rounding stalls them.
constexpr double search_precision = 1e-6;
constexpr int search_steps = 60;

// One priority's calls of one hour in a percentile's mixture: late at x
// minutes before their travel time, after it with the chance that their delay
// exceeds x less the travel time.
struct Part {
  double calls = 0;
  double travel = 0;  // minutes
  const HourDelays* delays = nullptr;
  int priority = 1;
};

// The late calls of a mixture at x minutes: `value` counts the calls whose
// travel time is x as reached unless delayed, `before` (the limit from below)
// as late; `slope` is the value's rate between the steps (calls a minute).
struct Late {
  double value = 0;
  double before = 0;
  double slope = 0;
};

// The calls of some hours' priorities not reached within x minutes, and the
// least x at which they are few enough. Between the steps at the travel times
// the late calls are a positive sum of the delays' tails, each completely
// monotone (clearing_time.h), and constants: log-convex. Newton's method on
// their logarithm, from a point below the answer, lands below it again (the
// tangent of a convex function lies beneath it), and on it at once where the
// late calls fall as one exponential.
class Mixture {
 public:
  Mixture(std::vector<Part> parts, double never) : parts_(std::move(parts)), never_(never) {
    for (const Part& part : parts_) longest_travel_ = std::max(longest_travel_, part.travel);
  }
  double longest_travel() const { return longest_travel_; }

  Late at(double x) const {
    Late late{never_, never_, 0};
    for (const Part& part : parts_) {
      if (x < part.travel) {
        late.value += part.calls;
        late.before += part.calls;
        continue;
      }
      const DelayTail tail = part.delays->tail(part.priority, (x - part.travel) / 60);
      late.value += part.calls * tail.beyond;
      late.before += x == part.travel ? part.calls : part.calls * tail.beyond;
      late.slope -= part.calls * tail.density / 60;
    }
    return late;
  }

  // The least x at which at most `level` calls are late, or infinity when it
  // is beyond `ceiling`. Below the shortest travel time every call is late: a
  // level as high is met at once, and one of none never.
  double least_within(double level, double ceiling) const {
    if (!(level < at(-infinity).value)) return 0;
    if (!(level > 0)) return infinity;
    const Late longest = at(longest_travel_);
    if (longest.value > level) return within_stretch(longest_travel_, longest, infinity, level, ceiling);
    if (longest.before > level) return longest_travel_;
    return among_steps(longest, level);
  }

 private:
  static constexpr double infinity = std::numeric_limits<double>::infinity();

  // The answer lies at or below the longest travel time: the first travel time
  // at which the late calls are few enough, by halving the travel times in
  // order, and then that time itself, or the stretch before it.
  double among_steps(const Late& longest, double level) const {
    std::vector<double> steps;
    steps.reserve(parts_.size());
    for (const Part& part : parts_) steps.push_back(part.travel);
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    // More than the level are late at step `low` (-1: before the first, where
    // all are), no more from step `high` on.
    std::ptrdiff_t low = -1, high = static_cast<std::ptrdiff_t>(steps.size()) - 1;
    Late at_low{}, at_high = longest;
    while (high - low > 1) {
      const std::ptrdiff_t middle = low + (high - low) / 2;
      const Late late = at(steps[static_cast<std::size_t>(middle)]);
      if (late.value > level) {
        low = middle;
        at_low = late;
      } else {
        high = middle;
        at_high = late;
      }
    }
    const double first = steps[static_cast<std::size_t>(high)];
    if (low < 0 || at_high.before > level) return first;
    return within_stretch(steps[static_cast<std::size_t>(low)], at_low, first, level, infinity);
  }

  // Newton's method on the logarithm of the late calls from `x`, where more
  // than `level` are late, up to `high`, where no more are (or infinity). Each
  // step lands below the answer, and a step that reaches the level lands on
  // it, to the rounding of the sums. Once a step is below the precision, the
  // point it reaches is the answer to about its square.
  double within_stretch(double x, Late at_x, double high, double level, double ceiling) const {
    for (int step = 0; step < search_steps; ++step) {
      // The late calls no longer fall: none of the stretch is below the level.
      if (!(at_x.slope < 0)) return high;
      const double next = x + std::log(at_x.value / level) * at_x.value / -at_x.slope;
      // Below the answer, and not below the end: the answer is the end.
      if (!(next < high)) return high;
      if (next - x <= search_precision * std::max(1.0, x)) return next;
      if (next > ceiling) return infinity;
      const Late late = at(next);
      if (!(late.value > level)) return next;
      x = next;
      at_x = late;
    }
    return x;
  }

  std::vector<Part> parts_;
  double never_ = 0;
  double longest_travel_ = 0;
};

// The least float at or above x: the percentile as stored reaches its share.
float rounded_up(double x) {
  float rounded = static_cast<float>(x);
  if (static_cast<double>(rounded) < x) rounded = std::nextafter(rounded, std::numeric_limits<float>::infinity());
  return rounded;
}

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
      sum += hour.reached(p, targets);
  return sum;
}

float ResponseTimes::per_cent_within(int priority_class, const Targets& targets) const {
  const double all = calls(priority_class);
  if (!(all > 0)) return 0;
  return static_cast<float>(100 * calls_within(priority_class, targets) / all);
}

std::array<double, 4> ResponseTimes::calls_within(const Targets& targets) const {
  // Summed as calls_within sums each class: hour by hour, priority by priority.
  std::array<double, 4> within{};
  for (const Hour& hour : hours_) {
    for (int p = 1; p <= 3; ++p) {
      const std::size_t i = static_cast<std::size_t>(p);
      const double reached = hour.reached(p, targets);
      within[i] += reached;
      within[0] += reached;
    }
  }
  return within;
}

std::array<float, 4> ResponseTimes::per_cent_within(const Targets& targets) const {
  const std::array<double, 4> within = calls_within(targets);
  std::array<float, 4> per_cent{};
  for (int c = 0; c <= 3; ++c) {
    const double all = calls(c);
    const std::size_t i = static_cast<std::size_t>(c);
    per_cent[i] = all > 0 ? static_cast<float>(100 * within[i] / all) : 0.0f;
  }
  return per_cent;
}

float ResponseTimes::percentile(int priority_class, double share) const {
  const double all = calls(priority_class);
  if (!(all > 0)) return 0;
  // The calls not reached within x minutes, against the most that may be late.
  const double level = (1 - share) * all;
  double never = 0;  // the calls of saturated hours, and of hours without a travel time
  std::vector<Part> parts;
  for (const Hour& hour : hours_) {
    for (int p = first_priority(priority_class); p <= last_priority(priority_class); ++p) {
      const double calls = hour.calls * hour.fraction[static_cast<std::size_t>(p)];
      if (!(calls > 0)) continue;
      if (hour.delays.saturated || !std::isfinite(hour.travel)) never += calls;
      else parts.push_back({calls, hour.travel, &hour.delays, p});
    }
  }
  if (never >= level) return saturated_response;
  const Mixture mixture(std::move(parts), never);
  // The longest time sought, as doubling from an hour past the longest travel
  // time meets it below a week.
  double ceiling = mixture.longest_travel() + 60;
  while (2 * ceiling <= longest_percentile) ceiling *= 2;
  const double least = mixture.least_within(level, ceiling);
  return std::isfinite(least) ? rounded_up(least) : saturated_response;
}

float calls_not_within_target(Evaluator& evaluator, const workspace::CurrentData& data, const MeasureRange& range,
                              const Targets& targets) {
  ResponseTimes times;
  times.add(evaluator, data, range);
  return static_cast<float>(times.calls(range.priority_class) - times.calls_within(range.priority_class, targets));
}

}  // namespace model
