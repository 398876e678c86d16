// The minimum deployment that ALOC and MEET start from: every period the fewest
// cars with which the cars free for calls exceed its load, and every tour the
// cars its periods need, the overlay tour covering what its two bridged tours
// cannot. Private to deployment/.
#pragma once

#include "workspace/workspace.h"

namespace deployment {

// MINIMUM-PERIOD-CARS: sets PD-ACTUAL-CARS and PD-EFFECTIVE-CARS of period record r
// to the minimum for its peak busy cars (with smoothing on, exactly 1, its average
// busy cars) and returns it.
float minimum_period_cars(workspace::CurrentData& data, int precinct, int period);

// SET-MINIMUM-TOUR-CARS: sets TR-ACTUAL-CARS of the day's selected working tours
// from their periods' cars and returns the car hours of that deployment. When
// the overlay tour's cars are more than one bridged period needs and the bridged
// tour on the other side is shorter, the surplus moves to that tour.
float set_minimum_tour_cars(workspace::CurrentData& data, const workspace::Directory& dir, int day);

}  // namespace deployment
