// Whether the figures the model and its tables make from loaded values stay
// finite numbers: a value may be a number itself and still overflow a product
// or a quotient (an area of 1E-38 gives street miles per square mile beyond any
// number). READ and SET refuse values that fail these tests.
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

}  // namespace model
