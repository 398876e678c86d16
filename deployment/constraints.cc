#include "deployment/constraints.h"

namespace deployment {

namespace {

namespace ws = workspace;

// The measures of standards 7 to 15: what is summed over the period's hours, for
// which class of calls, and the share of the period's calls that class makes.
struct CallStandard {
  int function;  // 1 calls delayed, 2 queueing delay, 3 response time (as ALOC's objectives)
  int priority_class;
  float scale;  // 100 for a percentage, 1 for minutes
};

CallStandard call_standard(int c) {
  switch (c) {
    case 7:
      return {1, 0, 100.0f};
    case 8:
      return {2, 2, 1.0f};
    case 9:
      return {2, 3, 1.0f};
    case 10:
      return {2, 0, 1.0f};
    case 11:
      return {3, 2, 1.0f};
    case 12:
      return {3, 3, 1.0f};
    case 13:
      return {3, 0, 1.0f};
    case 14:
      return {2, 1, 1.0f};
    default:  // 15
      return {3, 1, 1.0f};
  }
}

// The priority whose calls standards 16 to 19 count: 1, 2, 3, or 0 for all calls.
int reached_class(int c) { return c == 19 ? 0 : c - 15; }
constexpr int first_reached_constraint = 16;

// The calls of the period that the class's averages are taken over.
float class_calls(const ws::CurrentData& data, const PeriodPlace& place, int priority_class) {
  const float calls = data.get(place.period, ws::pd::calls);
  switch (priority_class) {
    case 1:
      return calls * data.get(place.tour, ws::tr::p1_fraction);
    case 2:
      return calls * data.get(place.tour, ws::tr::p2_fraction);
    case 3:
      return calls * data.get(place.tour, ws::tr::p3_fraction);
    default:
      return calls;
  }
}

}  // namespace

bool constraint_met(model::Evaluator& evaluator, ws::CurrentData& data, const ws::Directory& dir,
                    const PeriodPlace& place, int c, float v, float n, float e, const model::Targets& targets) {
  const ws::Hours hours = ws::period_hours(data, dir, place.q);
  const float busy = data.get(place.period, ws::pd::busy_cars);
  switch (c) {
    case 1:
      if (!(n > 0.0f)) return false;
      return 100.0f * busy / n <= v;
    case 2:
      return model::mean_travel_time(data, hours, place.precinct, place.day,
                                     data.get(place.tour, ws::tr::response_speed), e) <= v;
    case 3:
      return e - busy >= v;
    case 5: {
      const float free_cars = e - busy;
      if (!(free_cars > 0.0f)) return false;
      return 60.0f / (free_cars * data.get(place.tour, ws::tr::patrol_speed) /
                      data.get(place.precinct, ws::pr::street_miles)) <= v;
    }
    case passed_over_constraint:
    case cars_constraint:
      return false;
    default:
      break;
  }
  if (c < 7 || c > last_constraint) return false;
  if (c >= first_reached_constraint) {
    const int priority_class = reached_class(c);
    if (class_calls(data, place, priority_class) == 0.0f) return true;
    model::ResponseTimes times;
    times.add(evaluator, data,
              model::measure_range(data, hours, place.precinct, place.day, place.tour,
                                   model::period_dispatch(data, place.period), e, priority_class));
    return times.per_cent_within(priority_class, targets) >= v;
  }
  const CallStandard standard = call_standard(c);
  const float calls = class_calls(data, place, standard.priority_class);
  if (calls == 0.0f) return true;
  const model::MeasureRange range =
      model::measure_range(data, hours, place.precinct, place.day, place.tour,
                           model::period_dispatch(data, place.period), e, standard.priority_class);
  return standard.scale * model::measure(evaluator, data, standard.function, range) / calls <= v;
}

}  // namespace deployment
