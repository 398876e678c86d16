#include "deployment/minimum.h"

#include <algorithm>
#include <cmath>

#include "allocation/allocation.h"

namespace deployment {

namespace ws = workspace;

float minimum_period_cars(ws::CurrentData& data, int precinct, int period) {
  const float busy = data.get(period, ws::pd::busy_cars);
  const float load = data.smoothing_on() == 1 ? busy : data.get(period, ws::pd::peak_busy_cars);
  const float b1 = data.get(precinct, ws::pr::b1);
  const float b2 = data.get(precinct, ws::pr::b2);
  const float cars = allocation::minimum_cars(load, b1, b2, busy);
  data.set(period, ws::pd::actual_cars, cars);
  data.set(period, ws::pd::effective_cars, allocation::effective_cars(cars, b1, b2, busy));
  return cars;
}

namespace {

// A period record's cars changed by `cars`, its effective cars following.
void move_cars(ws::CurrentData& data, int precinct, int period, float cars) {
  data.add(period, ws::pd::actual_cars, cars);
  data.set(period, ws::pd::effective_cars,
           allocation::effective_cars(data.get(period, ws::pd::actual_cars), data.get(precinct, ws::pr::b1),
                                      data.get(precinct, ws::pr::b2), data.get(period, ws::pd::busy_cars)));
}

}  // namespace

float set_minimum_tour_cars(ws::CurrentData& data, const ws::Directory& dir, int day) {
  const int precinct = ws::precinct_of(dir, day);
  float hours = 0.0f;
  // The needs of the bridged tours' periods: tour 1's a1 and a2, tour 2's b1 and b2.
  float ca1 = 0.0f, ca2 = 0.0f, cb1 = 0.0f, cb2 = 0.0f;
  for (const ws::TourStep step : ws::tours(data, dir, day)) {
    const ws::TourPeriods periods = ws::tour_periods(data, dir, step.tour);
    const float c1 = data.get(ws::period_record(data, dir, day, periods.first()), ws::pd::actual_cars);
    const float c2 =
        periods.last() != 0 ? data.get(ws::period_record(data, dir, day, periods.last()), ws::pd::actual_cars) : c1;
    const float length = static_cast<float>(ws::tour_hours(data, dir, step.tour).count());
    float cars = 0.0f;
    switch (data.get(step.record, ws::tr::status)) {
      case ws::tr::overlap_1:
        cars = c1;  // its own first period; the overlay tour helps in the second
        ca1 = c1;
        ca2 = c2;
        break;
      case ws::tr::overlap_2:
        cars = c2;  // its own last period; the overlay tour helps in the first
        cb1 = c1;
        cb2 = c2;
        break;
      case ws::tr::overlay: {
        // What b1 needs beyond tour 2's cars (x) and a2 beyond tour 1's (y).
        const float x = cb1 - cb2;
        const float y = ca2 - ca1;
        cars = std::max({x, y, 0.0f});
        data.set(step.record, ws::tr::actual_cars, cars);
        hours += length * cars;
        if (cars == 0.0f) return hours;
        // The overlay cars beyond the smaller need are surplus in one shared period:
        // moved into the bridged tour on the other side, they keep its own period's
        // cars and save car hours when that tour is the shorter.
        float d = std::max(y, 0.0f) - std::max(x, 0.0f);
        if (d == 0.0f) return hours;
        const int k = d >= 0.0f ? 1 : 2;
        d = std::fabs(d);
        const int slot = k == 1 ? dir.overlap_tour_1 : dir.overlap_tour_2;
        const int bridged = data.at(dir.loaded_tour, slot);
        const int bridged_record = ws::tour_record(dir, day, slot);
        const int bridged_length = ws::tour_hours(data, dir, bridged).count();
        const int overlay_length = ws::tour_hours(data, dir, step.tour).count();
        if (!(bridged_length < overlay_length)) return hours;
        data.add(step.record, ws::tr::actual_cars, -d);
        data.add(bridged_record, ws::tr::actual_cars, d);
        hours -= static_cast<float>(overlay_length - bridged_length) * d;
        const ws::TourPeriods bridged_periods = ws::tour_periods(data, dir, bridged);
        const ws::TourPeriods overlay_periods = ws::tour_periods(data, dir, step.tour);
        // Tour 1's own period a1 gains, the overlay's b1 loses; or tour 2's b2 and the overlay's a2.
        const int own = k == 1 ? bridged_periods.first() : bridged_periods.last();
        const int other = k == 1 ? overlay_periods.last() : overlay_periods.first();
        move_cars(data, precinct, ws::period_record(data, dir, day, own), d);
        move_cars(data, precinct, ws::period_record(data, dir, day, other), -d);
        return hours;
      }
      default:
        cars = std::max(c1, c2);  // the larger need of its periods
    }
    data.set(step.record, ws::tr::actual_cars, cars);
    hours += length * cars;
  }
  return hours;
}

}  // namespace deployment
