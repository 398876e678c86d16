// The rules that keep the period records of a day consistent with its tour
// records: the effective-cars rule E(n), CEILING, and the roll-up of tour cars
// into period cars. Computed in single precision, operation by operation, so that
// the comparisons of cars with whole numbers come out as they always have.
#pragma once

#include "workspace/workspace.h"

namespace allocation {

// E(n) = n x (1 - (B1 x busy / n + B2)): the cars of n on duty that are free for
// calls. At n = 0 the equal form n (1 - B2) - B1 x busy is used, which is -B1 x busy.
float effective_cars(float cars, float b1, float b2, float busy);
// The smallest whole number not below x, as a real.
float ceiling(float x);
// The fewest cars with which the cars free for calls exceed a load: m, the whole
// part of the load plus 1 (a load within 0.0001 below a whole number counts as
// that number), then CEILING((m + B1 x busy) / (1 - B2)). The load is the peak
// busy cars of a period, or with smoothing on its average busy cars.
float minimum_cars(float load, float b1, float b2, float busy);

// The most cars, or busy cars in one hour, that a figure of the loaded data may
// come to: far beyond any car limit of the model, and small enough that one more
// car always changes a count in single precision, so that every search that adds
// cars moves.
inline constexpr float most_plausible_cars = 1.0e6f;
// Whether an hour's calls and service time (hours per call) give a load in busy
// cars below most_plausible_cars, counted with the most cars a call takes (3).
bool busy_cars_plausible(float calls, float service_time);

// The counts a search reaches by adding one car at a time to `cars` while the
// effective cars stay below `limit`: `steps` such counts (E(cars + k) < limit for
// k = 1..steps, the next one not), the last of them `last` (`cars` itself when
// there is none). Counted in single precision, as the searches add the cars, and
// at most `most` steps, so that a count too large for a car to change it ends too.
struct CarsBelow {
  int steps = 0;
  float last = 0;
};
CarsBelow cars_below(float cars, float b1, float b2, float busy, float limit, int most);

// Every period record of the day gets the cars of the worked tours covering it
// and the dispatch fractions of its covering ordinary tour.
void rebuild_period_cars(workspace::CurrentData& data, const workspace::Directory& dir, int day);
// Every period record of the day gets E of its cars, with the B1 and B2 of its precinct.
void rebuild_effective_cars(workspace::CurrentData& data, const workspace::Directory& dir, int precinct, int day);

}  // namespace allocation
