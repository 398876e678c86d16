/*
 * Relates cars on duty to cars free for calls, and carries tour cars into the period records of a
 * day. The arithmetic functions keep no state, and cars_below repeats effective_cars for one car
 * more each time. The two rebuild functions share the period records: rebuild_effective_cars reads
 * the actual_cars that rebuild_period_cars writes, so after a change of tour cars they run in that
 * order.
 */
#include <cmath>

#include "allocation/allocation.h"

namespace allocation {

bool busy_cars_plausible(float calls, float service_time) {
  // In double: the product of two figures near the float's range is still a number.
  return std::fabs(static_cast<double>(calls) * static_cast<double>(service_time) * 3.0) <
         static_cast<double>(most_plausible_cars);
}

namespace ws = workspace;

float effective_cars(float cars, float b1, float b2, float busy) {
  if (cars == 0.0f) return -(b1 * busy);
  return cars * (1.0f - (b1 * busy / cars + b2));
}

float ceiling(float x) {
  // trunc goes towards zero, so a negative fraction is already rounded up: -0.5 gives 0, while 3.2
  // gives 3 and needs the added 1.
  const float t = std::trunc(x);
  return t >= x ? t : t + 1.0f;
}

float minimum_cars(float load, float b1, float b2, float busy) {
  const float m = std::trunc(load + 1.0001f);
  return ceiling((m + b1 * busy) / (1.0f - b2));
}

CarsBelow cars_below(float cars, float b1, float b2, float busy, float limit, int most) {
  CarsBelow below{0, cars};
  float n = cars;
  while (below.steps < most) {
    n = n + 1.0f;
    // Written as a negated "less than" so that a result that is no number ends the search as well.
    if (!(effective_cars(n, b1, b2, busy) < limit)) break;
    ++below.steps;
    below.last = n;
  }
  return below;
}

void rebuild_period_cars(ws::CurrentData& data, const ws::Directory& dir, int day) {
  // Cleared first, because the tours below add their cars: a period under an ordinary tour and the
  // overlay gets the sum of both.
  for (int r = 1; r <= dir.period_records; ++r) data.set(ws::nth_period_record(dir, day, r), ws::pd::actual_cars, 0.0f);
  for (int t = 1; t <= dir.tour_count; ++t) {
    const int tour = ws::worked_tour_record(data, dir, day, t);
    if (tour == 0) continue;
    const int status = data.get(tour, ws::tr::status);
    for (const int q : ws::tour_periods(data, dir, t)) {
      if (data.at(dir.period_slot, q) == 0) continue;
      const int period = ws::period_record(data, dir, day, q);
      data.add(period, ws::pd::actual_cars, data.get(tour, ws::tr::actual_cars));
      // The overlay tour adds its cars but leaves the bridged tours' dispatch fractions.
      if (status == ws::tr::overlay) continue;
      for (int p = 1; p <= ws::priority_classes; ++p)
        for (int c = 1; c <= ws::most_cars_per_call; ++c)
          data.set(period, ws::pd::dispatch(p, c), data.get(tour, ws::tr::dispatch(p, c)));
    }
  }
}

void rebuild_effective_cars(ws::CurrentData& data, const ws::Directory& dir, int precinct, int day) {
  const float b1 = data.get(precinct, ws::pr::b1);
  const float b2 = data.get(precinct, ws::pr::b2);
  for (int r = 1; r <= dir.period_records; ++r) {
    const int period = ws::nth_period_record(dir, day, r);
    data.set(period, ws::pd::effective_cars,
             effective_cars(data.get(period, ws::pd::actual_cars), b1, b2, data.get(period, ws::pd::busy_cars)));
  }
}

}  // namespace allocation
