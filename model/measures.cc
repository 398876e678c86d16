// The objective and response-time measures: sums over the hours of a range of a
// call-weighted quantity of the queueing model, with or without smoothing between
// hours. The sums are single-precision, as the words that hold them.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "model/model.h"
#include "model/queueing.h"
#include "model/smoothing.h"

namespace model {

namespace {

namespace pr = workspace::pr;
namespace dr = workspace::dr;
namespace tr = workspace::tr;
namespace pd = workspace::pd;

// A saturated hour's delay of 9.0E35 minutes drives a delay sum past this cap,
// where it becomes a penalty that still falls as cars are added.
constexpr float delay_cap = 1.0e8f;
// Beyond this many minutes the first hour's delay counts as one hour, and its
// calls are counted again in the next hour.
constexpr float first_hour_delay_limit = 60000;

// The words of one range, read by hour.
struct HourWords {
  const workspace::CurrentData& data;
  const MeasureRange& range;
  float calls(int h) const { return data.real(range.calls_base + h - 1); }
  float service(int h) const { return data.real(range.service_base + h - 1); }
  float all_busy(int h) const { return data.companion_real(range.calls_base + h - 1); }
  float prior_cars(int h) const { return data.companion_real(range.service_base + h - 1); }
  float fraction(int p) const { return data.real(range.fractions_base + p - 1); }
};

// The keys of the hours of a loop from `first` to the range's last hour, each
// formed once, in order. When the kept evaluations lie beyond the processor's
// caches, the first hour fetches its own and those of the next `ahead` hours
// towards them, all at once, and each later hour the one `ahead` hours on: a
// served hour is quick, and the lookups of a range then wait for memory
// together rather than one after the other.
class HourKeys {
 public:
  HourKeys(Evaluator& evaluator, const HourWords& hours, int first, float f1, float f2, float cars,
           const DispatchRows& rows)
      : evaluator_(evaluator), hours_(hours), first_(first), f1_(f1), f2_(f2), cars_(cars), rows_(rows),
        fetching_(kept_beyond_caches(evaluator)) {}

  // The key of hour h, the loop's next hour.
  const HourKey& at(int h) {
    if (!fetching_) return form(0, h);
    const int last = hours_.range.last_hour;
    if (h == first_) {
      for (int next = h; next <= std::min(h + ahead, last); ++next) fetch(next);
    } else if (h + ahead <= last) {
      fetch(h + ahead);
    }
    return ring_[slot(h)];
  }

 private:
  // Four hours, a period, at once: five lines an hour stay within what the
  // processor has in flight.
  static constexpr int ahead = 3;
  static constexpr std::size_t slot(int h) { return static_cast<std::size_t>(h % (ahead + 1)); }
  // Formed in its place: a copy would read the key back at once, before the
  // words of it just written could be forwarded.
  HourKey& form(std::size_t at, int h) {
    return *::new (static_cast<void*>(&ring_[at]))
        HourKey(hour_key(evaluator_, hours_.calls(h), hours_.service(h), f1_, f2_, cars_, rows_));
  }
  void fetch(int h) { prefetch_queue_measures(evaluator_, form(slot(h), h)); }

  Evaluator& evaluator_;
  const HourWords& hours_;
  int first_;
  float f1_, f2_, cars_;
  const DispatchRows& rows_;
  bool fetching_;
  std::array<HourKey, ahead + 1> ring_{};
};

// The precinct's street factor (s - 1) / (s - 2), s = street miles per square mile.
float street_factor(const workspace::CurrentData& data, int precinct) {
  const float s = data.get(precinct, pr::street_miles) / data.get(precinct, pr::area);
  return (s - 1) / (s - 2);
}

// The weights of a class's delays: its share of the calls (1 for all calls)
// and, for one class, the fractions of the classes served before it and its
// own, for the smoothing blend.
struct ClassShares {
  float weight = 1;
  float higher = 0;
  float own = 0;
  float cumulative = 0;  // higher + own
};

ClassShares class_shares(const HourWords& hours, int c, float f1, float f2) {
  ClassShares shares;
  if (c >= 1) {
    shares.weight = c == 1 ? f1 : c == 2 ? f2 : 1 - (f1 + f2);
    for (int p = 1; p < c; ++p) shares.higher += hours.fraction(p);
    shares.own = hours.fraction(c);
  }
  shares.cumulative = shares.higher + shares.own;
  return shares;
}

// A delay sum of n cars: one that reaches the cap becomes the penalty cap / (n + 1).
struct CappedSum {
  float cars;
  float sum = 0;
  void add(float amount) {
    sum += amount;
    if (sum >= delay_cap) sum = delay_cap / (cars + 1);
  }
};

// Each hour's delay as it is.
float plain_delay_sum(Evaluator& evaluator, TravelContext& travel, const HourWords& hours, const ClassShares& shares,
                      float f1, float f2) {
  const MeasureRange& range = hours.range;
  const int c = range.priority_class;
  const float n = range.cars;
  const DispatchRows& rows = range.dispatch;
  CappedSum sum{n};
  HourKeys keys(evaluator, hours, range.first_hour, f1, f2, n, rows);
  for (int h = range.first_hour; h <= range.last_hour; ++h) {
    const HourKey& key = keys.at(h);
    float lambda = hours.calls(h);
    const float d = queue_measures(evaluator, travel, key, delay_mode, c, lambda, hours.service(h), f1, f2, n, rows).result;
    const float t = travel.last_travel_time;
    sum.add(d * lambda * shares.weight);
    travel.travel_sum += t * lambda * shares.weight;
  }
  return sum.sum;
}

// The first hour of a smoothed sum: its call rate, its delay and the calls it
// carries into the next hour.
struct FirstSmoothedHour {
  float call_rate = 0;
  float delay = 0;
  float carry = 0;
};

FirstSmoothedHour first_smoothed_hour(Evaluator& evaluator, workspace::CurrentData& data, TravelContext& travel,
                                      const HourWords& hours, float f1, float f2, float prior_cars) {
  const MeasureRange& range = hours.range;
  const int c = range.priority_class;
  const float n = range.cars;
  const DispatchRows& rows = range.dispatch;
  const int h1 = range.first_hour;
  FirstSmoothedHour first;
  if (prior_cars < 1) {
    // No preceding hour: the plain evaluation, whose all-busy starts the smoothing.
    first.call_rate = hours.calls(h1);
    const QueueWords plain =
        queue_measures(evaluator, travel, delay_mode, c, first.call_rate, hours.service(h1), f1, f2, n, rows);
    first.delay = plain.result;
    data.set_companion_real(range.calls_base + h1 - 1, plain.all_busy);
  } else {
    const FirstHour hour = first_hour_delay(evaluator, data, travel, c, f1, f2, n, prior_cars, rows, range.calls_base,
                                            range.service_base, range.calls_base, h1);
    first.call_rate = hour.call_rate;
    first.delay = hour.delay;
    if (first.delay >= first_hour_delay_limit) {
      first.delay = 60;
      first.carry = first.call_rate;
    }
  }
  return first;
}

// An hour's delay d blended with one scaled by the preceding hour's
// congestion: its all-busy zp beside the hour's own z.
float blended_delay(const ClassShares& shares, int c, float d, float z, float zp, float lambda, float s, float n) {
  float x = 0;
  if (c >= 1) {
    if (d < 0.0001f || zp < 0.0001f || z < 0.0001f) {
      x = 0.0001f;
    } else {
      const float k = n / s;  // capacity, calls per hour
      x = d * zp / z * shares.own /
          ((1 - lambda * shares.cumulative / k) * (1 - lambda * shares.higher / k) * k);
    }
  } else {
    x = d * zp * z;
  }
  return 0.5f * d + 0.5f * x;
}

// Each hour after the first blended with the one before; a (nearly) saturated
// hour counts one hour per call instead, and its calls again in the next.
float smoothed_delay_sum(Evaluator& evaluator, workspace::CurrentData& data, TravelContext& travel,
                         const HourWords& hours, const ClassShares& shares, float f1, float f2) {
  const MeasureRange& range = hours.range;
  const int c = range.priority_class;
  const float n = range.cars;
  const DispatchRows& rows = range.dispatch;
  const int h1 = range.first_hour;
  const float prior_cars = hours.prior_cars(h1);
  const FirstSmoothedHour first = first_smoothed_hour(evaluator, data, travel, hours, f1, f2, prior_cars);
  float carry = first.carry;  // the calls of a saturated hour, counted again in the next
  CappedSum sum{n};
  sum.add(first.delay * first.call_rate * shares.weight);
  travel.travel_sum += travel.last_travel_time * first.call_rate * shares.weight;

  HourKeys keys(evaluator, hours, h1 + 1, f1, f2, n, rows);
  for (int h = h1 + 1; h <= range.last_hour; ++h) {
    const HourKey& key = keys.at(h);
    float lambda = hours.calls(h);
    const float s = hours.service(h);
    const QueueWords q = queue_measures(evaluator, travel, key, delay_mode, c, lambda, s, f1, f2, n, rows);
    const float z = q.all_busy;
    const float d = q.result;
    const float t = travel.last_travel_time;
    const bool saturated = z > 0.99f;
    const float blended = saturated ? 60 : blended_delay(shares, c, d, z, hours.all_busy(h - 1), lambda, s, n);
    sum.add((lambda + carry) * blended * shares.weight);
    carry = 0;
    travel.travel_sum += t * lambda * shares.weight;
    smoothed_all_busy(evaluator, data, travel, false, range.calls_base, h, lambda, 0, s, f1, f2, n, prior_cars, rows);
    if (saturated) carry = lambda;
  }
  return sum.sum;
}

float delay_sum(Evaluator& evaluator, workspace::CurrentData& data, TravelContext& travel,
                const MeasureRange& range) {
  // Each measure is a safe point for Ctrl-C: the command that asks for it ends there.
  textio::abandon_if_interrupted();
  set_up_travel(data, travel, range);
  const HourWords hours{data, range};
  const float f1 = hours.fraction(1);
  const float f2 = hours.fraction(2);
  const ClassShares shares = class_shares(hours, range.priority_class, f1, f2);
  if (!data.smoothing_on()) return plain_delay_sum(evaluator, travel, hours, shares, f1, f2);
  return smoothed_delay_sum(evaluator, data, travel, hours, shares, f1, f2);
}

DispatchRows read_dispatch(const workspace::CurrentData& data, int record,
                           workspace::CompanionField<float> (*field)(int, int)) {
  DispatchRows rows{};
  for (int p = 1; p <= 3; ++p)
    for (int c = 1; c <= 3; ++c) rows[p - 1][c - 1] = data.get(record, field(p, c));
  return rows;
}

}  // namespace

void set_up_travel(const workspace::CurrentData& data, TravelContext& travel, const MeasureRange& range) {
  travel.travel_sum = 0;
  travel.travel_speed = range.speed;
  travel.root_area = std::sqrt(data.get(range.precinct, pr::area));
  travel.street_factor = street_factor(data, range.precinct);
}

float calls_delayed(Evaluator& evaluator, workspace::CurrentData& data, const MeasureRange& range) {
  textio::abandon_if_interrupted();
  TravelContext travel;
  set_up_travel(data, travel, range);
  const HourWords hours{data, range};
  const float f1 = hours.fraction(1);
  const float f2 = hours.fraction(2);
  const float n = range.cars;
  const DispatchRows& rows = range.dispatch;
  float sum = 0;

  if (!data.smoothing_on()) {
    HourKeys keys(evaluator, hours, range.first_hour, f1, f2, n, rows);
    for (int h = range.first_hour; h <= range.last_hour; ++h) {
      const HourKey& key = keys.at(h);
      float lambda = hours.calls(h);
      const float z =
          queue_measures(evaluator, travel, key, all_busy_mode, 0, lambda, hours.service(h), f1, f2, n, rows).result;
      sum += z * lambda;
    }
    return sum;
  }

  const int h1 = range.first_hour;
  const float prior_cars = hours.prior_cars(h1);
  float lambda = hours.calls(h1);
  if (prior_cars < 1) {
    // No preceding hour: the plain evaluation, whose all-busy starts the smoothing.
    const float z = queue_measures(evaluator, travel, all_busy_mode, 0, lambda, hours.service(h1), f1, f2, n, rows).result;
    sum += z * lambda;
    data.set_companion_real(range.calls_base + h1 - 1, z);
  } else {
    const double boosted = lambda + carried_calls(evaluator, travel, hours.calls(h1 - 1), hours.service(h1 - 1),
                                                  hours.all_busy(h1 - 1), prior_cars, f1, f2, rows);
    const float z = smoothed_all_busy(evaluator, data, travel, true, range.calls_base, h1, lambda, boosted, hours.service(h1),
                                      f1, f2, n, prior_cars, rows);
    sum += z * lambda;
  }
  // The smoothing evaluates the hours with keys of its own: they are fetched all the same.
  HourKeys keys(evaluator, hours, h1 + 1, f1, f2, n, rows);
  for (int h = h1 + 1; h <= range.last_hour; ++h) {
    keys.at(h);
    lambda = hours.calls(h);
    const float z = smoothed_all_busy(evaluator, data, travel, false, range.calls_base, h, lambda, 0, hours.service(h), f1, f2,
                                      n, prior_cars, rows);
    sum += z * lambda;
  }
  return sum;
}

float class_delay_sum(Evaluator& evaluator, workspace::CurrentData& data, const MeasureRange& range) {
  TravelContext travel;
  return delay_sum(evaluator, data, travel, range);
}

float response_sum(Evaluator& evaluator, workspace::CurrentData& data, const MeasureRange& range) {
  TravelContext travel;
  const float delays = delay_sum(evaluator, data, travel, range);
  return delays + travel.travel_sum;
}

float measure(Evaluator& evaluator, workspace::CurrentData& data, int function, const MeasureRange& range) {
  switch (function) {
    case 2:
      return class_delay_sum(evaluator, data, range);
    case 3:
      return response_sum(evaluator, data, range);
    default:  // objective 1, and any number that is not an objective
      return calls_delayed(evaluator, data, range);
  }
}

float mean_travel_time(const workspace::CurrentData& data, workspace::Hours hours, int precinct, int day,
                       float speed, float cars) {
  const float factor = street_factor(data, precinct);
  const float root_area = std::sqrt(data.get(precinct, pr::area));
  float calls = 0;
  float distance = 0;
  for (int h = hours.first; h <= hours.last; ++h) {
    const float lambda = data.get(day, dr::hourly_calls(h));
    const float free_cars = cars - lambda * data.get(day, dr::hourly_service(h));
    calls += lambda;
    distance += root_area * lambda * travel_distance(free_cars);
  }
  // Hours without calls have no travel to average; they count as no travel time.
  if (calls == 0) return 0;
  return factor * distance * 60 / (speed * calls);
}

MeasureRange measure_range(const workspace::CurrentData& data, workspace::Hours hours, int precinct, int day,
                           int tour, const DispatchRows& dispatch, float cars, int priority_class) {
  MeasureRange range;
  range.priority_class = priority_class;
  range.first_hour = hours.first;
  range.last_hour = hours.last;
  range.precinct = precinct;
  range.calls_base = day + dr::hourly_calls_offset;
  range.service_base = day + dr::hourly_service_offset;
  range.fractions_base = tour + tr::fractions_offset;
  range.speed = data.get(tour, tr::response_speed);
  range.cars = cars;
  range.dispatch = dispatch;
  return range;
}

float objective_value(Evaluator& evaluator, workspace::CurrentData& data, const Objective& objective,
                      workspace::Hours hours, int precinct, int day, int tour, float cars) {
  // Objective 1 never reads the class.
  const int priority_class = objective.function >= 2 && objective.function <= 4 ? objective.priority_class : 0;
  const MeasureRange range = measure_range(data, hours, precinct, day, tour, tour_dispatch(data, tour), cars, priority_class);
  if (objective.function == 4) return calls_not_within_target(evaluator, data, range, objective.targets);
  return measure(evaluator, data, objective.function, range);
}

DispatchRows tour_dispatch(const workspace::CurrentData& data, int tour_record) {
  return read_dispatch(data, tour_record, tr::dispatch);
}

DispatchRows period_dispatch(const workspace::CurrentData& data, int period_record) {
  return read_dispatch(data, period_record, pd::dispatch);
}

}  // namespace model
