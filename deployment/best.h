// The choice behind BEST among the deployments of many precinct-days: each
// precinct-day offers a few deployments of its tours, each with its cost in car
// hours and its objective, and one is taken from every precinct-day so that the
// total objective is the least within the budget. Private to deployment/.
#pragma once

#include <optional>
#include <vector>

#include "state/state.h"

namespace deployment::best {

// One deployment of a precinct-day: its car hours above the precinct-day's least,
// in units of the car hours every tour's length is a multiple of, and its
// objective, a sum of single-precision period values kept in double.
struct Option {
  int cost = 0;
  double objective = 0;
};
// A precinct-day's options in the order that settles ties: of two options that
// give the same least total at the same cost, the earlier is taken.
using Options = std::vector<Option>;

struct Combination {
  std::vector<int> chosen;  // per precinct-day, the index of its option
  int cost = 0;             // the chosen options' costs summed
  double objective = 0;     // their objectives summed
  double lower_bound = 0;   // no deployment within the budget does better
  bool proved = false;      // the objective is the least there is (lower_bound = objective)
  // The price of a car-hour unit in the linear relaxation, and how far above
  // the Lagrangian bound at that price the deployment found first lay: an
  // option left out of the days given whose reduced cost (its objective plus
  // the price of its cost, less its day's least such sum) exceeds `slack`
  // could not have changed a proved result.
  double price = 0;
  double slack = 0;
  // The bound before any proof: the larger of the linear relaxation's and the
  // Lagrangian's at `price`, neither above the deployment found first.
  double relaxed_bound = 0;
};

// Improves a deployment that is not proved the least by exchanges between the
// days: while one fits, the option of a day that saves most within what the
// capacity leaves, then the best pair of a dearer option on one day and a
// cheaper one on another that together fit and save. The bound stays.
void exchange(const std::vector<Options>& days, int capacity, Combination& combination);

// The options, one per precinct-day, whose costs sum to at most `capacity` and
// whose objectives sum to the least total; of equal totals the one of fewer car
// hours, then the one whose first differing choice comes first in its
// precinct-day's order. First the options on each precinct-day's lower convex
// envelope, taken by falling gain per car hour while they fit, give a deployment
// and the bound of the linear relaxation, and exchanges improve the deployment;
// the options that the Lagrangian bound shows cannot beat that deployment go,
// and a dynamic programme over the car hours left, keeping only the states
// whose reduced cost leaves them able to, proves the least among the others,
// when its steps (an option at a capacity) stay within `work_limit`.
// Otherwise the improved envelope's deployment, with
// its bound. Nothing when a precinct-day has no option within the capacity.
std::optional<Combination> combine(const std::vector<Options>& days, int capacity, long long work_limit);

// How far BEST goes for its proof: the steps of the exact programme, and the
// steps of a precinct-day's programmes beyond which its tops rise no more
// (counted once a top stands 16 cars above its least: below that they are few).
// BEST uses these; a test lowers them to see the gap where the proof does not fit.
struct Limits {
  long long exact_work = 2'000'000'000;  // about 2 s on one core
  long long day_work = 4'000'000;
};

}  // namespace deployment::best

namespace deployment {
// BEST with the limits given.
void best_command(state::Run& run, const best::Limits& limits);
}  // namespace deployment
