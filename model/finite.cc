// Whether the figures the model and its tables make from loaded values stay
// finite numbers: a value may be a number itself and still overflow a product
// or a quotient (an area of 1E-38 gives street miles per square mile beyond any
// number). READ and SET refuse values that fail these tests.
#include <algorithm>
#include <cmath>

#include "model/model.h"

namespace model {

namespace {
// The longest range of hours a measure sums, and the most cars a call takes.
constexpr float day_hours = 24.0f;
constexpr float most_cars_per_call = 3.0f;
}  // namespace

bool travel_figures_finite(float area, float street_miles) {
  const float s = street_miles / area;
  return std::isfinite(s) && std::isfinite((s - 1) / (s - 2)) && std::isfinite(std::sqrt(area));
}

bool hour_figures_finite(float calls, float service_time, float b1) {
  const float load = calls * service_time * most_cars_per_call;
  return std::isfinite(calls * day_hours) && std::isfinite(load * day_hours) && std::isfinite(b1 * load) &&
         std::isfinite(60.0f * service_time * day_hours);
}

bool tour_figures_finite(float cars, float extra, float response_speed, float patrol_speed) {
  // The officer hours of table 2 are the largest product of the cars: (extra / 100 + 1)
  // x cars x the tour's hours x a period's hours.
  return std::isfinite((extra / 100.0f + 1.0f) * cars * day_hours * day_hours) &&
         std::isfinite(60.0f / response_speed) && std::isfinite(60.0f / patrol_speed);
}

int uncountable_tour(const workspace::CurrentData& data, const workspace::Directory& dir, int precinct, int day) {
  namespace ws = workspace;
  const float b1 = data.get(precinct, ws::pr::b1);
  const float b2 = data.get(precinct, ws::pr::b2);
  // Below 1 - B2 = 0 no count is enough; that value has a refusal of its own.
  const bool b2_usable = b2 < 1.0f;
  const auto countable = [](double figure) { return figure < most_counted_cars && figure > -most_counted_cars; };
  for (int t = 1; t <= dir.tour_count; ++t) {
    const int tour = ws::worked_tour_record(data, dir, day, t);
    if (tour == 0) continue;
    // In double precision: the figures are to be compared, not to overflow on the way.
    const double f1 = data.get(tour, ws::tr::p1_fraction);
    const double f2 = data.get(tour, ws::tr::p2_fraction);
    const DispatchRows k = tour_dispatch(data, tour);
    const auto row = [&k](int p) {
      const auto& r = k[static_cast<std::size_t>(p - 1)];
      return double{r[0]} + 2.0 * r[1] + 3.0 * r[2];
    };
    const double cars_per_call = f1 * row(1) + f2 * row(2) + (1.0 - (f1 + f2)) * row(3);
    double load = 0.0;
    for (const int q : ws::tour_periods(data, dir, t)) {
      if (data.at(dir.period_slot, q) == 0) continue;
      const ws::Hours hours = ws::period_hours(data, dir, q);
      for (int h = hours.first; h <= hours.last; ++h) {
        const double hour_load = double{data.get(day, ws::dr::hourly_calls(h))} *
                                 data.get(day, ws::dr::hourly_service(h)) * cars_per_call;
        if (!countable(hour_load)) return t;
        load = std::max(load, std::fabs(hour_load));
      }
    }
    if (!countable(data.get(tour, ws::tr::actual_cars))) return t;
    if (b2_usable && !countable((load + 1.0 + std::fabs(double{b1}) * load) / (1.0 - b2))) return t;
  }
  return 0;
}

}  // namespace model
