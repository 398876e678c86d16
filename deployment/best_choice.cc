// The choice among the precinct-days' deployments behind BEST: the envelopes'
// relaxation, exchanges between the days and the exact programme over the car
// hours (deployment/best.h).
//
// Objectives are summed in double, as BEST sums them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "deployment/best.h"

namespace deployment {

namespace {
constexpr double infinite = std::numeric_limits<double>::infinity();
}  // namespace

namespace best {

namespace {

// The states of the programme for the days from i on: the least objective of
// those days spending exactly r, for r from `low` on, and the first option of
// day i that gives it: one byte where every day has fewer than 255 options.
template <class Choice>
struct Window {
  static constexpr Choice none = std::numeric_limits<Choice>::max();
  int low = 0;
  std::vector<double> least;
  std::vector<Choice> choice;
};

// The states of a window whose reduced cost (its least objective plus `price`
// times r, less the Lagrangian least of its days) exceeds the slack go: no
// deployment as good as the one found passes through them. What is left is cut
// to its first and last state.
template <class Choice>
void prune(Window<Choice>& w, double price, double days_least, double slack) {
  std::size_t first = w.least.size(), last = 0;
  for (std::size_t k = 0; k < w.least.size(); ++k) {
    const double reduced = w.least[k] + price * (w.low + static_cast<double>(k)) - days_least;
    const double margin = 1e-9 * (std::fabs(w.least[k]) + std::fabs(days_least) + 1);
    if (!(w.least[k] < infinite) || reduced > slack + margin) {
      w.least[k] = infinite;
      continue;
    }
    first = std::min(first, k);
    last = k;
  }
  if (first > last) {
    w.least.clear();
    w.choice.clear();
    return;
  }
  w.least.erase(w.least.begin() + static_cast<std::ptrdiff_t>(last) + 1, w.least.end());
  w.choice.erase(w.choice.begin() + static_cast<std::ptrdiff_t>(last) + 1, w.choice.end());
  w.least.erase(w.least.begin(), w.least.begin() + static_cast<std::ptrdiff_t>(first));
  w.choice.erase(w.choice.begin(), w.choice.begin() + static_cast<std::ptrdiff_t>(first));
  w.low += static_cast<int>(first);
}

// The least total within the capacity, exact among every deployment whose
// reduced cost is within the slack at the price: backward from the last day,
// each day's window of spends the states that survive pruning. Nothing when
// its steps would pass `work_limit`.
template <class Choice>
std::optional<Combination> exact_with(const std::vector<Options>& days, int capacity, double price, double slack,
                                      long long work_limit) {
  using Window = Window<Choice>;
  const std::size_t n = days.size();
  std::vector<Window> windows(n + 1);
  windows[n].least = {0.0};
  double days_least = 0;
  long long work = 0;
  for (std::size_t i = n; i-- > 0;) {
    const Window& next = windows[i + 1];
    if (next.least.empty() || days[i].size() >= Window::none) return std::nullopt;
    double day_least = infinite;
    int low = std::numeric_limits<int>::max(), high = -1;
    for (const Option& option : days[i]) {
      day_least = std::min(day_least, option.objective + price * option.cost);
      if (option.cost + next.low > capacity) continue;
      low = std::min(low, option.cost + next.low);
      high = std::max(high, std::min(capacity, option.cost + next.low + static_cast<int>(next.least.size()) - 1));
    }
    if (high < low) return std::nullopt;
    days_least += day_least;
    Window here;
    here.low = low;
    here.least.assign(static_cast<std::size_t>(high - low) + 1, infinite);
    here.choice.assign(static_cast<std::size_t>(high - low) + 1, Window::none);
    for (std::size_t j = 0; j < days[i].size(); ++j) {
      const Option& option = days[i][j];
      const int first = option.cost + next.low;
      const int count = std::min(static_cast<int>(next.least.size()), capacity - first + 1);
      work += std::max(count, 0);
      const double* later = next.least.data();
      double* least = here.least.data() + (first - low);
      Choice* choice = here.choice.data() + (first - low);
      const Choice chosen = static_cast<Choice>(j);
      for (int k = 0; k < count; ++k) {
        const double total = option.objective + later[k];
        // Strictly less: of equal totals the earlier option stays. Chosen
        // without a branch, which the totals' order would make unforeseeable.
        const bool less = total < least[k];
        least[k] = less ? total : least[k];
        choice[k] = less ? chosen : choice[k];
      }
    }
    if (work > work_limit) return std::nullopt;
    prune(here, price, days_least, slack);
    windows[i] = std::move(here);
    // Only the choices are read again: the totals of the later days go.
    std::vector<double>().swap(windows[i + 1].least);
  }
  // The least total, at the fewest car hours that reach it.
  const Window& all = windows[0];
  if (all.least.empty()) return std::nullopt;
  int spent = -1;
  for (std::size_t k = 0; k < all.least.size(); ++k)
    if (all.least[k] < infinite && (spent < 0 || all.least[k] < all.least[static_cast<std::size_t>(spent)]))
      spent = static_cast<int>(k);
  if (spent < 0) return std::nullopt;
  Combination combination;
  combination.cost = all.low + spent;
  combination.objective = all.least[static_cast<std::size_t>(spent)];
  combination.lower_bound = combination.objective;
  combination.proved = true;
  int r = combination.cost;
  for (std::size_t i = 0; i < n; ++i) {
    const int j = windows[i].choice[static_cast<std::size_t>(r - windows[i].low)];
    combination.chosen.push_back(j);
    r -= days[i][static_cast<std::size_t>(j)].cost;
  }
  return combination;
}

std::optional<Combination> exact(const std::vector<Options>& days, int capacity, double price, double slack,
                                 long long work_limit) {
  const bool small = std::all_of(days.begin(), days.end(), [](const Options& o) {
    return o.size() < Window<std::uint8_t>::none;
  });
  if (small) return exact_with<std::uint8_t>(days, capacity, price, slack, work_limit);
  return exact_with<std::uint16_t>(days, capacity, price, slack, work_limit);
}

// The objectives of the options chosen, summed as the exact programme sums
// them: from the last day.
double chosen_objective(const std::vector<Options>& days, const std::vector<int>& chosen) {
  double objective = 0;
  for (std::size_t i = days.size(); i-- > 0;) objective += days[i][static_cast<std::size_t>(chosen[i])].objective;
  return objective;
}

// A step along a precinct-day's lower convex envelope: from one option to the next.
struct Step {
  std::size_t day = 0;
  int from = 0;  // option indexes
  int to = 0;
  int cost = 0;     // its car-hour units
  double gain = 0;  // the objective it saves
};

// The options of a day's lower convex envelope within the capacity, cheapest
// first: each saves more per car-hour unit than the next.
std::vector<int> envelope(const Options& options, int capacity) {
  std::vector<int> order;
  for (int j = 0; j < static_cast<int>(options.size()); ++j)
    if (options[static_cast<std::size_t>(j)].cost <= capacity) order.push_back(j);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const Option& x = options[static_cast<std::size_t>(a)];
    const Option& y = options[static_cast<std::size_t>(b)];
    return x.cost != y.cost ? x.cost < y.cost : x.objective < y.objective;
  });
  std::vector<int> hull;
  for (const int j : order) {
    const Option& p = options[static_cast<std::size_t>(j)];
    if (!hull.empty() && p.objective >= options[static_cast<std::size_t>(hull.back())].objective) continue;
    if (!hull.empty() && p.cost == options[static_cast<std::size_t>(hull.back())].cost) hull.pop_back();
    while (hull.size() >= 2) {
      const Option& a = options[static_cast<std::size_t>(hull[hull.size() - 2])];
      const Option& b = options[static_cast<std::size_t>(hull.back())];
      // b lies on or above the chord from a to p: it is no corner of the envelope.
      const double cross = (b.objective - a.objective) * static_cast<double>(p.cost - a.cost) -
                           (p.objective - a.objective) * static_cast<double>(b.cost - a.cost);
      if (cross < 0) break;
      hull.pop_back();
    }
    hull.push_back(j);
  }
  return hull;
}

// The options on each day's lower convex envelope, taken by falling gain per
// car-hour unit while they fit; `multiplier` is the gain per unit of the first
// step that did not fit (0 when all did): the price of a car-hour unit in the
// linear relaxation.
Combination relaxed(const std::vector<Options>& days, int capacity, double& multiplier) {
  Combination combination;
  multiplier = 0;
  std::vector<Step> steps;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const std::vector<int> hull = envelope(days[i], capacity);
    const Option& first = days[i][static_cast<std::size_t>(hull.front())];
    combination.chosen.push_back(hull.front());
    combination.cost += first.cost;
    combination.objective += first.objective;
    for (std::size_t k = 1; k < hull.size(); ++k) {
      const Option& a = days[i][static_cast<std::size_t>(hull[k - 1])];
      const Option& b = days[i][static_cast<std::size_t>(hull[k])];
      steps.push_back({i, hull[k - 1], hull[k], b.cost - a.cost, a.objective - b.objective});
    }
  }
  // By falling gain per unit; a day's steps fall along its envelope, so they come in order.
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
    return a.gain * static_cast<double>(b.cost) > b.gain * static_cast<double>(a.cost);
  });
  bool bounded = false;
  combination.lower_bound = 0;
  for (const Step& step : steps) {
    if (combination.chosen[step.day] != step.from) continue;  // an earlier step of the day did not fit
    if (combination.cost + step.cost > capacity) {
      if (!bounded) {
        // The linear relaxation takes the part of this step that fits: no
        // deployment within the budget does better.
        const double part = static_cast<double>(capacity - combination.cost) / static_cast<double>(step.cost);
        combination.lower_bound = combination.objective - part * step.gain;
        multiplier = step.gain / static_cast<double>(step.cost);
        bounded = true;
      }
      continue;
    }
    combination.chosen[step.day] = step.to;
    combination.cost += step.cost;
    combination.objective -= step.gain;
  }
  // The objective summed afresh, as the exact programme sums it.
  combination.objective = chosen_objective(days, combination.chosen);
  if (!bounded) combination.lower_bound = combination.objective;
  combination.lower_bound = std::min(combination.lower_bound, combination.objective);
  combination.proved = combination.lower_bound == combination.objective;
  return combination;
}

}  // namespace

namespace {

// Whether every day has an option within the capacity.
bool feasible(const std::vector<Options>& days, int capacity) {
  return std::all_of(days.begin(), days.end(), [&](const Options& options) {
    return std::any_of(options.begin(), options.end(), [&](const Option& o) { return o.cost <= capacity; });
  });
}

// The Lagrangian bound at a price p: L(p), the sum of the days' least v + p c
// within the capacity C, less p C; each day's least is kept for the reduced costs.
struct Lagrangian {
  std::vector<double> day_least;
  double bound = 0;
};
Lagrangian lagrangian_at(const std::vector<Options>& days, int capacity, double price) {
  Lagrangian lagrangian;
  lagrangian.day_least.assign(days.size(), infinite);
  lagrangian.bound = -price * capacity;
  for (std::size_t i = 0; i < days.size(); ++i) {
    double& least = lagrangian.day_least[i];
    for (const Option& o : days[i])
      if (o.cost <= capacity) least = std::min(least, o.objective + price * o.cost);
    lagrangian.bound += least;
  }
  return lagrangian;
}

// The options of each day whose reduced cost is within the slack, each day's
// costs counted from its cheapest kept option, with their indexes among the
// day's own options; `base` sums those cheapest costs.
struct Kept {
  std::vector<Options> options;
  std::vector<std::vector<int>> index;
  long long base = 0;
};
Kept within_slack(const std::vector<Options>& days, int capacity, double price, const Lagrangian& lagrangian,
                  double slack) {
  Kept kept;
  kept.options.resize(days.size());
  kept.index.resize(days.size());
  for (std::size_t i = 0; i < days.size(); ++i) {
    int cheapest = std::numeric_limits<int>::max();
    for (std::size_t j = 0; j < days[i].size(); ++j) {
      const Option& o = days[i][j];
      if (o.cost <= capacity && o.objective + price * o.cost - lagrangian.day_least[i] <= slack) {
        kept.options[i].push_back(o);
        kept.index[i].push_back(static_cast<int>(j));
        cheapest = std::min(cheapest, o.cost);
      }
    }
    for (Option& o : kept.options[i]) o.cost -= cheapest;
    kept.base += cheapest;
  }
  return kept;
}

// The exact programme over the kept options within the `spare` units above
// their base: per day the index of its kept option, or nothing when the
// programme does not fit its work limit.
std::optional<std::vector<int>> exact_choice(const Kept& kept, int spare, double price, double slack,
                                             long long work_limit) {
  // A day left with one option has no choice: the programme runs over the others.
  std::vector<Options> open;
  std::vector<std::size_t> open_day;
  for (std::size_t i = 0; i < kept.options.size(); ++i) {
    if (kept.options[i].size() < 2) continue;
    open.push_back(kept.options[i]);
    open_day.push_back(i);
  }
  // First within half the slack, whose states are fewer: a least total
  // there within that half of the open days' Lagrangian bound is the least
  // of all, since every deployment better than it lies within the half.
  // Otherwise again, within what that total leaves above the bound.
  double open_bound = -price * spare;
  for (const Options& options : open) {
    double least_here = infinite;
    for (const Option& o : options) least_here = std::min(least_here, o.objective + price * o.cost);
    open_bound += least_here;
  }
  std::optional<Combination> chosen = exact(open, spare, price, slack / 2, work_limit);
  const double margin = 1e-9 * (std::fabs(open_bound) + 1);
  if (!chosen || chosen->objective - open_bound > slack / 2 + margin) {
    const double again = chosen ? std::min(slack, chosen->objective - open_bound + margin) : slack;
    chosen = exact(open, spare, price, again, work_limit);
  }
  if (!chosen) return std::nullopt;
  std::vector<int> choice(kept.options.size(), 0);
  for (std::size_t k = 0; k < open.size(); ++k) choice[open_day[k]] = chosen->chosen[k];
  return choice;
}

}  // namespace

std::optional<Combination> combine(const std::vector<Options>& days, int capacity, long long work_limit) {
  if (capacity < 0) return std::nullopt;
  if (!feasible(days, capacity)) return std::nullopt;
  double price = 0;
  Combination found = relaxed(days, capacity, price);

  // Lagrangian reduction. For any price p >= 0 and any deployment x within the
  // capacity C, objective(x) >= L(p) + sum over the days of the reduced cost
  // v + p c - (the day's least v + p c) of its choice, where L(p) = sum of the
  // days' least v + p c, less p C. A deployment no worse than the one found
  // thus takes on no day an option whose reduced cost exceeds objective - L(p):
  // the others may go, and the programme on what is left is still exact, ties
  // included, since every deployment as good as the one found stays.
  const Lagrangian lagrangian = lagrangian_at(days, capacity, price);
  found.lower_bound = std::max(found.lower_bound, std::min(lagrangian.bound, found.objective));
  // A better deployment to start from leaves fewer options within the slack.
  exchange(days, capacity, found);
  // Rounding of the sums above is far below this margin; keeping more options is always safe.
  const double slack =
      found.objective - lagrangian.bound + 1e-9 * (std::fabs(found.objective) + std::fabs(lagrangian.bound) + 1);
  found.price = price;
  found.slack = slack;
  found.relaxed_bound = found.lower_bound;
  // The capacity left above the kept options' base is what the programme has to span.
  const Kept kept = within_slack(days, capacity, price, lagrangian, slack);
  // The deployment found is among those kept, so the base fits the capacity.
  const int spare = static_cast<int>(capacity - kept.base);
  if (spare < 0) return found;
  const std::optional<std::vector<int>> choice = exact_choice(kept, spare, price, slack, work_limit);
  if (!choice) return found;
  Combination proved;
  proved.proved = true;
  proved.chosen.assign(days.size(), 0);
  // Back to the days' own options; the objective summed as the programme sums, from the last day.
  for (std::size_t i = days.size(); i-- > 0;) {
    proved.chosen[i] = kept.index[i][static_cast<std::size_t>((*choice)[i])];
    const Option& o = days[i][static_cast<std::size_t>(proved.chosen[i])];
    proved.cost += o.cost;
    proved.objective += o.objective;
  }
  proved.lower_bound = proved.objective;
  proved.price = price;
  proved.slack = slack;
  proved.relaxed_bound = found.lower_bound;
  return proved;
}

namespace {

// A change of one day's option: what it costs above what the day spends now
// (below 0: what it frees) and what it saves (below 0: what it loses).
struct Change {
  std::size_t day = 0;
  int option = 0;
  int cost = 0;
  double saving = 0;
};

// The most a round of exchanges looks at of the dearer and of the cheaper options.
constexpr std::size_t exchange_candidates = 48;
constexpr int most_exchange_rounds = 400;

void apply(Combination& combination, const Change& change) {
  combination.chosen[change.day] = change.option;
  combination.cost += change.cost;
  combination.objective -= change.saving;
}

// The single change that saves most within `room`; none when none saves.
std::optional<Change> best_fitting(const std::vector<Options>& days, const Combination& combination, int room) {
  std::optional<Change> best;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const Option& now = days[i][static_cast<std::size_t>(combination.chosen[i])];
    for (std::size_t j = 0; j < days[i].size(); ++j) {
      const Option& o = days[i][j];
      const int cost = o.cost - now.cost;
      const double saving = now.objective - o.objective;
      if (cost > room || !(saving > 0)) continue;
      if (!best || saving > best->saving) best = Change{i, static_cast<int>(j), cost, saving};
    }
  }
  return best;
}

// The best pair of a dearer option on one day and a cheaper on another that fit `room` together.
std::optional<std::pair<Change, Change>> best_pair(const std::vector<Options>& days, const Combination& combination,
                                                    int room) {
  std::vector<Change> dearer, cheaper;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const Option& now = days[i][static_cast<std::size_t>(combination.chosen[i])];
    for (std::size_t j = 0; j < days[i].size(); ++j) {
      const Option& o = days[i][j];
      const Change change{i, static_cast<int>(j), o.cost - now.cost, now.objective - o.objective};
      if (change.cost > 0 && change.saving > 0) dearer.push_back(change);
      if (change.cost < 0) cheaper.push_back(change);
    }
  }
  // The dearer by their saving, the cheaper by what they lose per unit freed.
  const auto keep = [](std::vector<Change>& changes, auto better) {
    const std::size_t n = std::min(changes.size(), exchange_candidates);
    std::partial_sort(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(n), changes.end(), better);
    changes.resize(n);
  };
  keep(dearer, [](const Change& a, const Change& b) { return a.saving > b.saving; });
  keep(cheaper, [](const Change& a, const Change& b) {
    return -a.saving * static_cast<double>(-b.cost) < -b.saving * static_cast<double>(-a.cost);
  });
  std::optional<std::pair<Change, Change>> best;
  double most = 0;
  for (const Change& up : dearer)
    for (const Change& down : cheaper) {
      if (up.day == down.day || up.cost + down.cost > room) continue;
      const double saving = up.saving + down.saving;
      if (saving > most) {
        most = saving;
        best = std::make_pair(up, down);
      }
    }
  return best;
}

}  // namespace

void exchange(const std::vector<Options>& days, int capacity, Combination& combination) {
  for (int round = 0; round < most_exchange_rounds; ++round) {
    const int room = capacity - combination.cost;
    if (const std::optional<Change> change = best_fitting(days, combination, room)) {
      apply(combination, *change);
      continue;
    }
    const std::optional<std::pair<Change, Change>> pair = best_pair(days, combination, room);
    if (!pair) break;
    apply(combination, pair->first);
    apply(combination, pair->second);
  }
  // Summed afresh, as the programme sums.
  combination.objective = chosen_objective(days, combination.chosen);
  combination.lower_bound = std::min(combination.lower_bound, combination.objective);
}

}  // namespace best

}  // namespace deployment
