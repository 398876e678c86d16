// BEST: of every deployment of whole cars on the selected tours of the selected
// precinct-days that gives every period at least its minimum cars and spends no
// more than the budget, the one with the least objective, proved the least.
//
// The objective is the one ALOC's greedy pursues: the sum over the selected
// periods of each period's measure with its cars (with smoothing on, evaluated
// with the smoothing state as BEST found it). A period's measure depends on its
// own cars alone, so it is evaluated once for each count of cars a deployment can
// give it, into a table per period (the model's evaluation cache already serves
// each hour again; the table also spares the sums over the hours). Within a
// precinct-day the tours cover periods of their own, except that the overlay
// tour shares one period with each tour it bridges; for every number of overlay
// cars a dynamic programme over the tours, in tour order, gives the day's least
// objective at every cost. Of those only the deployments that no cheaper one
// matches or beats can be best. Each tour's counts are weighed up to a top,
// from ALOC's cars up, and a top rises while a car above it could still change
// the choice; a period's objective falling by no more with each further car
// than with the one before bounds what lies above. One deployment per
// precinct-day is then chosen: the days' lower convex envelopes give a
// deployment, improved by exchanges between the days, and a lower bound; the
// Lagrangian bound leaves each day few deployments that could do better, and a
// dynamic programme over the car hours, keeping only the states that could
// still beat the deployment found, proves the least among them. Where the
// proof does not fit (the programme's steps, or a day's tops, beyond their
// limits) the deployment found stands, with its gap to the Lagrangian bound
// less what the tops left open could still save.
//
// Objectives are summed in double: the period values are single-precision, as
// the words hold them, and a sum of thousands of them in single precision would
// round by more than the differences between deployments, so that the order of
// the additions, not the deployments, would decide. In double the rounding is
// far below a single-precision value's last digit.
#include "deployment/best.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "allocation/allocation.h"
#include "deployment/aloc_arguments.h"
#include "deployment/deployment.h"
#include "deployment/greedy.h"
#include "deployment/request.h"
#include "language/language.h"
#include "model/model.h"
#include "state/state.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace deployment {

namespace {

namespace ws = workspace;
namespace dr = workspace::dr;
namespace pd = workspace::pd;
namespace pr = workspace::pr;
namespace tr = workspace::tr;

constexpr double infinite = std::numeric_limits<double>::infinity();

// The layouts of BEST's lines. Each figure's field is widened where the figure
// would fill it, so that a blank always stands before it and it shows whole:
// `Iw` and `Fw.d` below are the narrowest fields.
//
// The car hours, the objective reached, ALOC's objective with the same budget
// and selection, and the gap to the least objective there can be (0: proved):
//   ' *** BEST',I7,' Car Hours, objective',1X,F11.2,', ALOC',1X,F11.2,', gap',F8.2
// with ALOC's field `  car limit` (A11) when ALOC's greedy would reach the car
// limit and ALOC would not be carried out.
constexpr std::string_view aloc_stops = "  car limit";
// What the next car on the tour where it saves most would save a car hour:
//   ' *** Next',I7,' Car Hours: ',A,' on ',A,' in ',A,' save',1X,F11.2,' a Car Hour'
// and when every selected period is at the car limit:
constexpr std::string_view no_next_car = "' *** Next Car Hours: every selected period is at the car limit.'";
//   ' *** The objective includes',I5,' saturated precinct-hours: their queues grow without end.'
//   ' *** ',I1,' Car Hours of the budget cannot be spent: no tour is that short.'
//   ' *** BEST needs at least',I6,' Car Hours - REENTER'
// The curve: a heading, then a step a line.
constexpr std::string_view curve_heading =
    "/,'  Car Hours    Objective   Saved a Car Hour        Gap'";
//   I11,1X,F12.2,1X,F18.2,1X,F10.2 (the saving left blank on the first step)
constexpr std::string_view minimum_beyond_car_limit =
    "/,' *** The minimum cars of ',A8,1X,A8,' reach the car limit - REENTER'";
constexpr std::string_view no_shifts_selected = "/,' *** No shifts selected - REENTER'";
// Only where the machine cannot give BEST the memory its tables take.
constexpr std::string_view needs_memory =
    "/,' *** Too many deployments for BEST to weigh: it needs more than',I6,' MB - REENTER'";
// The one word that may follow BEST's objective.
constexpr std::string_view curve_word = "CURVE";
// The most steps the curve shows: more are thinned evenly.
constexpr int most_curve_steps = 50;

// `Iw`, or wider: a blank before the figure.
std::string integer_field(int width, long long value) {
  const int digits = static_cast<int>(std::to_string(value).size());
  return "I" + std::to_string(std::max(width, digits + 1));
}

// `Fw.2`, or wider: a blank before the figure where `blank`, else the figure whole.
std::string real_field(int width, float value, bool blank) {
  const std::string text = textio::format_line("F60.2", {value});
  const std::size_t first = text.find_first_not_of(' ');
  const int length = first == std::string::npos ? 0 : static_cast<int>(text.size() - first);
  return "F" + std::to_string(std::max(width, length + (blank ? 1 : 0))) + ".2";
}


// One selected period of a precinct-day: its fewest cars, the most the model can
// evaluate, and its objective at each count between, each evaluated once.
struct Period {
  int record = 0;
  int tour = 0;  // the record of the ordinary tour covering it, whose tour data apply
  ws::Hours hours;
  int least = 0;
  int most = 0;
  float prior_all_busy = 0;  // the all-busy of the hour before, as BEST found it
  std::vector<float> values;  // by cars - least; NaN until evaluated
};

struct Tour {
  int record = 0;
  int tour = 0;  // DATABASE number
  int status = 0;
  int hours = 0;
  int units = 0;  // hours in car-hour units
  std::array<int, 2> periods{-1, -1};  // indexes of the day's periods, -1 for none
  int top = 0;         // the most cars weighed (not for the overlay tour: the day's overlay_top)
  int reach = 0;       // the most cars it can take within the budget and the car limit
  int aloc_cars = -1;  // the cars ALOC gives it with the same budget, -1 when unknown
};

// A precinct-day of the selection. Tours in tour order; the overlay tour, when
// it works, is the last, with the indexes of the tours it bridges.
struct Day {
  int precinct = 0;
  int day = 0;
  std::vector<Tour> tours;
  std::vector<Period> periods;
  int overlay = -1;
  int tour_1 = -1;
  int tour_2 = -1;
  int least_units = 0;  // the car hours of its cheapest deployment, in units
  int overlay_top = 0;  // the most overlay cars weighed
  std::array<float, 24> all_busy{};  // the smoothing state as BEST found it
  // The deployments that can be best, in the order ties are settled: their tour cars.
  std::vector<std::vector<int>> deployments;
  best::Options options;
};

struct Context {
  model::Evaluator& evaluator;
  ws::CurrentData& data;
  const ws::Directory& dir;
  model::Objective objective;
  best::Limits limits;
};

float effective(const Context& c, const Day& day, const Period& period, float cars) {
  return allocation::effective_cars(cars, c.data.get(day.precinct, pr::b1), c.data.get(day.precinct, pr::b2),
                                    c.data.get(period.record, pd::busy_cars));
}

// Whether the model can evaluate these effective cars: the evaluation's own test
// of the car limit.
bool evaluable(const Context& c, float effective_cars) {
  return std::trunc(static_cast<double>(effective_cars) + 2) < c.evaluator.car_limit() + 2;
}

// The period's objective with `cars` on duty, as ALOC evaluates it: the smoothing
// blend reads the all-busy of the hour before, which the evaluations of the
// period before rewrite, so it is put back as BEST found it first.
float evaluate(const Context& c, const Day& day, const Period& period, float cars) {
  if (period.hours.first > 1) c.data.set(day.day, dr::hour_all_busy(period.hours.first - 1), period.prior_all_busy);
  return model::objective_value(c.evaluator, c.data, c.objective, period.hours, day.precinct, day.day, period.tour,
                                effective(c, day, period, cars));
}

float value(const Context& c, const Day& day, Period& period, int cars) {
  // The table grows as the counts weighed do.
  const auto at = static_cast<std::size_t>(cars - period.least);
  if (at >= period.values.size()) period.values.resize(at + 1, std::numeric_limits<float>::quiet_NaN());
  float& v = period.values[at];
  if (std::isnan(v)) v = evaluate(c, day, period, static_cast<float>(cars));
  return v;
}

// The most cars whose effective cars the model can evaluate (below the car
// limit), from the least up; least - 1 when not even the least can be.
int most_cars(const Context& c, const Day& day, const Period& period, int least, int cap) {
  const auto fits = [&](int n) { return evaluable(c, effective(c, day, period, static_cast<float>(n))); };
  if (!fits(least)) return least - 1;
  // The effective cars rise by 1 - B2 a car: doubling, then halving, finds the last that fits.
  int low = least;
  int step = 1;
  while (low + step <= cap && fits(low + step)) {
    low += step;
    step *= 2;
  }
  for (; step >= 1; step /= 2)
    if (low + step <= cap && fits(low + step)) low += step;
  return low;
}

Period make_period(const Context& c, const Day& day, int q, int tour_record, int cap) {
  Period period;
  period.record = ws::period_record(c.data, c.dir, day.day, q);
  period.tour = tour_record;
  period.hours = ws::period_hours(c.data, c.dir, q);
  const float busy = c.data.get(period.record, pd::busy_cars);
  const float load = c.data.smoothing_on() == 1 ? busy : c.data.get(period.record, pd::peak_busy_cars);
  const float least = allocation::minimum_cars(load, c.data.get(day.precinct, pr::b1), c.data.get(day.precinct, pr::b2), busy);
  // Loads are below the car limit, so the minimum is a small whole number.
  period.least = static_cast<int>(std::min(least, static_cast<float>(std::numeric_limits<int>::max() / 2)));
  period.most = most_cars(c, day, period, period.least, cap);
  if (period.hours.first > 1) period.prior_all_busy = c.data.get(day.day, dr::hour_all_busy(period.hours.first - 1));
  return period;
}

// The tours' car counts a deployment may give, for one number of overlay cars.
struct Range {
  int low = 0;
  int high = -1;
  int units = 0;
  std::vector<double> objective;  // by cars - low
};

// The least cars of a bridged tour k (1 or 2) beside `overlay` overlay cars, and the most.
std::pair<int, int> bridged_range(const Day& day, int k, int overlay) {
  const Tour& tour = day.tours[static_cast<std::size_t>(k == 1 ? day.tour_1 : day.tour_2)];
  // Tour 1's own period is its first, the shared one its last; tour 2 the other way round.
  const Period& own = day.periods[static_cast<std::size_t>(tour.periods[k == 1 ? 0 : 1])];
  const Period& shared = day.periods[static_cast<std::size_t>(tour.periods[k == 1 ? 1 : 0])];
  return {std::max({own.least, shared.least - overlay, 0}), std::min(own.most, shared.most - overlay)};
}

bool bridged(const Day& day, std::size_t t) {
  return static_cast<int>(t) == day.tour_1 || static_cast<int>(t) == day.tour_2;
}

// The counts of every tour of the day for `overlay` overlay cars (0 without the
// overlay tour) that the minimums and the car limit allow.
std::vector<Range> ranges(const Day& day, int overlay) {
  std::vector<Range> out(day.tours.size());
  for (std::size_t t = 0; t < day.tours.size(); ++t) {
    const Tour& tour = day.tours[t];
    Range& range = out[t];
    range.units = tour.units;
    if (static_cast<int>(t) == day.overlay) {
      range.low = range.high = overlay;
    } else if (bridged(day, t)) {
      std::tie(range.low, range.high) = bridged_range(day, static_cast<int>(t) == day.tour_1 ? 1 : 2, overlay);
    } else {
      range.low = 0;
      range.high = std::numeric_limits<int>::max();
      for (const int p : tour.periods) {
        if (p < 0) continue;
        range.low = std::max(range.low, day.periods[static_cast<std::size_t>(p)].least);
        range.high = std::min(range.high, day.periods[static_cast<std::size_t>(p)].most);
      }
    }
  }
  return out;
}

// The ranges cut to the tours' tops and to what the budget leaves above the
// day's cheapest deployment.
void cut_to_tops(const Day& day, std::vector<Range>& out, int extra_units) {
  for (std::size_t t = 0; t < out.size(); ++t) {
    if (static_cast<int>(t) == day.overlay) continue;
    Range& range = out[t];
    range.high = std::min({range.high, day.tours[t].top,
                           static_cast<int>(std::min<long long>(range.high, range.low + extra_units / range.units))});
  }
}

// The objective of every count of every tour: that of the periods it alone
// decides once the overlay cars are fixed.
void weigh(const Context& c, Day& day, int overlay, std::vector<Range>& out) {
  for (std::size_t t = 0; t < day.tours.size(); ++t) {
    Range& range = out[t];
    if (range.low > range.high) continue;
    const Tour& tour = day.tours[t];
    for (int n = range.low; n <= range.high; ++n) {
      double sum = 0;
      if (static_cast<int>(t) != day.overlay) {
        for (std::size_t k = 0; k < 2; ++k) {
          const int p = tour.periods[k];
          if (p < 0) continue;
          Period& period = day.periods[static_cast<std::size_t>(p)];
          // The shared period of a bridged tour has the overlay cars too.
          const bool shared = (static_cast<int>(t) == day.tour_1 && k == 1) || (static_cast<int>(t) == day.tour_2 && k == 0);
          sum += value(c, day, period, n + (shared ? overlay : 0));
        }
      }
      range.objective.push_back(sum);
    }
  }
}

int base_units(const std::vector<Range>& ranges) {
  int units = 0;
  for (const Range& range : ranges) units += range.low * range.units;
  return units;
}

bool feasible(const std::vector<Range>& ranges) {
  return std::all_of(ranges.begin(), ranges.end(), [](const Range& r) { return r.low <= r.high; });
}

// The largest number of overlay cars any deployment can have.
int most_overlay_cars(const Day& day) {
  if (day.overlay < 0) return 0;
  const Tour& t1 = day.tours[static_cast<std::size_t>(day.tour_1)];
  const Tour& t2 = day.tours[static_cast<std::size_t>(day.tour_2)];
  return std::max(0, std::min(day.periods[static_cast<std::size_t>(t1.periods[1])].most,
                              day.periods[static_cast<std::size_t>(t2.periods[0])].most));
}

// A deployment found for the day: its cost in units, its objective and its tour cars.
struct Found {
  int units = 0;
  double objective = 0;
  std::vector<int> cars;
};

bool earlier(const std::vector<int>& a, const std::vector<int>& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// For fixed overlay cars: the day's least objective at every cost up to `extra`
// units above the ranges' lows, each with its first deployment in tour order;
// only those that no cheaper one matches or beats.
void day_programme(const std::vector<Range>& ranges, int extra, std::vector<Found>& found) {
  const std::size_t k = ranges.size();
  // least[j][r]: the least objective of tours j.. spending exactly r above their lows.
  std::vector<std::vector<double>> least(k + 1);
  least[k] = {0.0};
  for (std::size_t j = k; j-- > 0;) {
    const Range& range = ranges[j];
    const int span = static_cast<int>(least[j + 1].size()) - 1;
    const int top = std::min(extra, span + (range.high - range.low) * range.units);
    std::vector<double>& here = least[j];
    here.assign(static_cast<std::size_t>(top) + 1, infinite);
    for (int n = range.low; n <= range.high; ++n) {
      const int cost = (n - range.low) * range.units;
      if (cost > top) break;
      const double v = range.objective[static_cast<std::size_t>(n - range.low)];
      for (int r = 0; r <= span && cost + r <= top; ++r) {
        const double total = v + least[j + 1][static_cast<std::size_t>(r)];
        if (total < here[static_cast<std::size_t>(cost + r)]) here[static_cast<std::size_t>(cost + r)] = total;
      }
    }
  }
  const int base = base_units(ranges);
  double best_so_far = infinite;
  for (int r = 0; r < static_cast<int>(least[0].size()); ++r) {
    const double total = least[0][static_cast<std::size_t>(r)];
    if (!(total < best_so_far)) continue;
    best_so_far = total;
    // The first deployment in tour order that reaches it: the fewest cars on the
    // first tour that can, then on the next.
    Found f{base + r, total, {}};
    int left = r;
    for (std::size_t j = 0; j < k; ++j) {
      const Range& range = ranges[j];
      for (int n = range.low; n <= range.high; ++n) {
        const int cost = (n - range.low) * range.units;
        if (cost > left) break;
        const std::vector<double>& rest = least[j + 1];
        if (left - cost >= static_cast<int>(rest.size())) continue;
        const double v = range.objective[static_cast<std::size_t>(n - range.low)] + rest[static_cast<std::size_t>(left - cost)];
        if (v == least[j][static_cast<std::size_t>(left)]) {
          f.cars.push_back(n);
          left -= cost;
          break;
        }
      }
    }
    found.push_back(std::move(f));
  }
}

void day_least(Day& day) {
  int least = std::numeric_limits<int>::max();
  for (int overlay = 0; overlay <= most_overlay_cars(day); ++overlay) {
    const std::vector<Range> r = ranges(day, overlay);
    if (feasible(r)) least = std::min(least, base_units(r));
  }
  day.least_units = least;
}

// The steps the day's programmes take within its tops: a tour count at a cost.
long long day_work(const Day& day, int extra) {
  long long work = 0;
  for (int overlay = 0; overlay <= std::min(day.overlay_top, most_overlay_cars(day)); ++overlay) {
    std::vector<Range> bounds = ranges(day, overlay);
    if (!feasible(bounds)) continue;
    const long long above = static_cast<long long>(day.least_units) + extra - base_units(bounds);
    if (above < 0) continue;
    cut_to_tops(day, bounds, static_cast<int>(above));
    long long span = 1;
    for (const Range& range : bounds) {
      const long long counts = std::max(0, range.high - range.low) + 1;
      span = std::min(above + 1, span + (counts - 1) * range.units);
      work += counts * span;
    }
  }
  return work;
}

// The deployments of the day within its tops that can be best within `extra`
// units above its least.
void day_deployments(Day& day, const Context& c, int extra) {
  std::vector<Found> found;
  for (int overlay = 0; overlay <= std::min(day.overlay_top, most_overlay_cars(day)); ++overlay) {
    std::vector<Range> r = ranges(day, overlay);
    if (!feasible(r)) continue;
    const int above = day.least_units + extra - base_units(r);
    // More overlay cars may cost less: each can stand for a car of each bridged tour.
    if (above < 0) continue;
    cut_to_tops(day, r, above);
    if (!feasible(r)) continue;
    weigh(c, day, overlay, r);
    day_programme(r, above, found);
  }
  // Cheapest first; at one cost the least objective, then the first deployment.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.units != b.units) return a.units < b.units;
    if (a.objective != b.objective) return a.objective < b.objective;
    return earlier(a.cars, b.cars);
  });
  std::vector<Found> kept;
  for (Found& f : found)
    if (kept.empty() || f.objective < kept.back().objective) kept.push_back(std::move(f));
  // The order that settles ties between precinct-days: the first deployment in tour order.
  std::sort(kept.begin(), kept.end(), [](const Found& a, const Found& b) { return earlier(a.cars, b.cars); });
  day.options.clear();
  day.deployments.clear();
  for (Found& f : kept) {
    day.options.push_back({f.units - day.least_units, f.objective});
    day.deployments.push_back(std::move(f.cars));
  }
}

// The tops. Each tour's counts, and the day's overlay cars, are weighed up to a
// top, and beyond it bounded: a period's objective falls by no more with each
// further car than with the car before (the measures are convex in the cars
// once no hour is near saturation), so one more car than the top saves at most
// the period's last step, and each later car no more. The highest count a
// tour can take at all is its reach.
// (A bridged tour's most and least cars are those beside no overlay car.)
int tour_reach(const Range& range, int extra) {
  return static_cast<int>(std::min<long long>(range.high, static_cast<long long>(range.low) + extra / range.units));
}

// A day's programmes are counted only once a top stands this far above the
// least: below it they are small.
constexpr int counted_above = 16;

int first_period(const Tour& tour) { return tour.periods[0] >= 0 ? tour.periods[0] : tour.periods[1]; }

// What one more car than `cars` saves in the period: 0 where the period cannot
// take one more; from its least cars where `cars` are fewer.
double step_saving(const Context& c, const Day& day, Period& period, int cars) {
  const int n = std::max(cars, period.least);
  if (n + 1 > period.most) return 0;
  return std::max(0.0, static_cast<double>(value(c, day, period, n)) - value(c, day, period, n + 1));
}

// The most one car above the top of tour t can save: its own periods at the
// top, a shared period at its fewest cars beside the top.
double tour_tail(const Context& c, Day& day, std::size_t t) {
  const Tour& tour = day.tours[t];
  double saving = 0;
  for (const int p : tour.periods)
    if (p >= 0) saving += step_saving(c, day, day.periods[static_cast<std::size_t>(p)], tour.top);
  return saving;
}

// The periods an overlay car adds to: the shared period of each bridged tour,
// with its own period (whose fewest cars bound the shared period's from below).
struct Shared {
  int own = 0;
  int shared = 0;
};
std::array<Shared, 2> shared_periods(const Day& day) {
  const Tour& t1 = day.tours[static_cast<std::size_t>(day.tour_1)];
  const Tour& t2 = day.tours[static_cast<std::size_t>(day.tour_2)];
  return {Shared{t1.periods[0], t1.periods[1]}, Shared{t2.periods[1], t2.periods[0]}};
}

double overlay_tail(const Context& c, Day& day) {
  double saving = 0;
  for (const Shared& s : shared_periods(day)) {
    Period& shared = day.periods[static_cast<std::size_t>(s.shared)];
    const int fewest = day.periods[static_cast<std::size_t>(s.own)].least + day.overlay_top;
    saving += step_saving(c, day, shared, std::max(fewest, shared.least));
  }
  return saving;
}

// Whether the objective's measures fall by less with each further car, as the
// calls that find all cars busy, the queueing delay and the response time do
// once no hour is near saturation: the tops bound what lies above them only
// then. For any other objective every count up to the reach is weighed.
bool falls_ever_less(const model::Objective& objective) { return objective.function >= 1 && objective.function <= 3; }

// The tops to start from: ALOC's cars where it ran, each bridged tour's
// largest least, and overlay cars enough that more of them lower no bridged
// tour's least; the reach itself where the objective's measures may not fall
// ever less.
void start_tops(Day& day, int extra, bool bounded_above) {
  const std::vector<Range> at_none = ranges(day, 0);
  for (std::size_t t = 0; t < day.tours.size(); ++t) {
    if (static_cast<int>(t) == day.overlay) continue;
    Tour& tour = day.tours[t];
    const int low = at_none[t].low;
    tour.reach = std::max(low, tour_reach(at_none[t], extra));
    tour.top = bounded_above ? std::min(std::max(low, tour.aloc_cars), tour.reach) : tour.reach;
  }
  if (day.overlay < 0) return;
  if (!bounded_above) {
    day.overlay_top = most_overlay_cars(day);
    return;
  }
  int top = std::max(0, day.tours[static_cast<std::size_t>(day.overlay)].aloc_cars);
  for (const Shared& s : shared_periods(day))
    top = std::max(top, day.periods[static_cast<std::size_t>(s.shared)].least -
                            day.periods[static_cast<std::size_t>(s.own)].least);
  day.overlay_top = std::min(top, most_overlay_cars(day));
}

// Whether a car above a top could make a deployment within `slack` of the
// Lagrangian bound at `price`: its units cost price x units and it saves at
// most `saving`. A top at the reach has nothing above it.
bool open_above(double price, int units, double saving, double slack) {
  const double margin = 1e-9 * (std::fabs(slack) + saving + 1);
  return !(price * units - saving > slack + margin);
}

constexpr int most_top_rounds = 12;

struct Solution {
  best::Combination combination;
  bool proved = false;
  double lower_bound = 0;
};

// Raises the tops a car can be worth within the slack, as far as the day's work
// allows; true when a top rose. `below` is what the tops still open lower the bound by.
bool raise_tops(const Context& c, Day& day, int extra, const best::Combination& combination, int most_raise,
                double& below, bool& unsettled) {
  bool raised = false;
  const double price = combination.price;
  const double slack = combination.slack;
  for (std::size_t t = 0; t < day.tours.size(); ++t) {
    if (static_cast<int>(t) == day.overlay) continue;
    Tour& tour = day.tours[t];
    const int reach = tour.reach;
    for (int k = 0; k < most_raise && tour.top < reach && open_above(price, tour.units, tour_tail(c, day, t), slack);
         ++k) {
      if (tour.top - day.periods[static_cast<std::size_t>(first_period(tour))].least >= counted_above &&
          day_work(day, extra) > c.limits.day_work)
        break;
      ++tour.top;
      raised = true;
    }
    if (tour.top < reach) {
      const double saving = tour_tail(c, day, t);
      if (open_above(price, tour.units, saving, slack)) unsettled = true;
      below += std::max(0.0, (saving - price * tour.units) * (reach - tour.top));
    }
  }
  if (day.overlay >= 0) {
    const int units = day.tours[static_cast<std::size_t>(day.overlay)].units;
    const int reach = most_overlay_cars(day);
    for (int k = 0; k < most_raise && day.overlay_top < reach && open_above(price, units, overlay_tail(c, day), slack);
         ++k) {
      if (day.overlay_top >= counted_above && day_work(day, extra) > c.limits.day_work) break;
      ++day.overlay_top;
      raised = true;
    }
    if (day.overlay_top < reach) {
      const double saving = overlay_tail(c, day);
      if (open_above(price, units, saving, slack)) unsettled = true;
      below += std::max(0.0, (saving - price * units) * (reach - day.overlay_top));
    }
  }
  return raised;
}

// The least objective within `extra` units above the days' cheapest
// deployments: the days' deployments within their tops, the choice among them,
// and tops raised wherever a car above one could still change the choice. Proved
// when the choice is and no top is left open; otherwise improved by exchanges
// and bounded by the Lagrangian bound, less what the open tops could save.
Solution solve(const Context& c, std::vector<Day>& days, int extra) {
  std::vector<best::Options> options(days.size());
  std::vector<bool> stale(days.size(), true);
  for (Day& day : days) start_tops(day, extra, falls_ever_less(c.objective));
  Solution solution;
  for (int round = 0;; ++round) {
    for (std::size_t i = 0; i < days.size(); ++i) {
      if (!stale[i]) continue;
      day_deployments(days[i], c, extra);
      options[i] = days[i].options;
      stale[i] = false;
    }
    // The cheapest deployment of every day fits, so a combination is always
    // found. The relaxation alone gives the price and the slack the tops are
    // raised by; the programme runs once they stand.
    solution.combination = best::combine(options, extra, 0).value();
    double below = 0;
    bool unsettled = false;
    bool raised = false;
    for (std::size_t i = 0; i < days.size(); ++i) {
      // A top rises by more each round, from two cars (one while the tops leave
      // the budget unspent, so that no car has a price yet): the price it is
      // judged by may rise as the tops do. The last round raises nothing: what
      // the open tops leave is bounded instead.
      const int first_raise = solution.combination.price > 0 ? 2 : 1;
      const int most_raise = round + 1 < most_top_rounds ? first_raise << round : 0;
      if (raise_tops(c, days[i], extra, solution.combination, most_raise, below, unsettled)) {
        stale[i] = true;
        raised = true;
      }
    }
    if (raised) continue;
    solution.combination = best::combine(options, extra, c.limits.exact_work).value();
    solution.proved = solution.combination.proved && !unsettled;
    if (solution.proved) {
      solution.lower_bound = solution.combination.objective;
    } else {
      best::exchange(options, extra, solution.combination);
      // Every objective sums calls or minutes, none below 0.
      solution.lower_bound =
          std::clamp(solution.combination.relaxed_bound - below, 0.0, solution.combination.objective);
    }
    return solution;
  }
}

// The selected precinct-days with their selected working tours and periods.
std::vector<Day> selected_days(const Context& c, int cap) {
  std::vector<Day> days;
  for (const int precinct : ws::precincts(c.data, c.dir)) {
    for (const int day_record : ws::days(c.data, c.dir, precinct)) {
      Day day;
      day.precinct = precinct;
      day.day = day_record;
      for (int h = 1; h <= 24; ++h) day.all_busy[static_cast<std::size_t>(h - 1)] = c.data.get(day_record, dr::hour_all_busy(h));
      for (const ws::TourStep step : ws::tours(c.data, c.dir, day_record)) {
        Tour tour;
        tour.record = step.record;
        tour.tour = step.tour;
        tour.status = c.data.get(step.record, tr::status);
        tour.hours = ws::tour_hours(c.data, c.dir, step.tour).count();
        day.tours.push_back(tour);
      }
      if (day.tours.empty()) continue;
      for (std::size_t t = 0; t < day.tours.size(); ++t) {
        Tour& tour = day.tours[t];
        if (tour.status == tr::overlay) {
          day.overlay = static_cast<int>(t);
          continue;
        }
        if (tour.status == tr::overlap_1) day.tour_1 = static_cast<int>(t);
        if (tour.status == tr::overlap_2) day.tour_2 = static_cast<int>(t);
        const ws::TourPeriods periods = ws::tour_periods(c.data, c.dir, tour.tour);
        for (std::size_t k = 0; k < 2; ++k) {
          const int q = periods.periods[k];
          if (q < 1) continue;
          tour.periods[k] = static_cast<int>(day.periods.size());
          day.periods.push_back(make_period(c, day, q, tour.record, cap));
        }
      }
      // The overlay tour works only beside the two tours it bridges, which READ
      // marks together with it; without them it would stay as it is.
      if (day.overlay >= 0 && (day.tour_1 < 0 || day.tour_2 < 0)) {
        day.tours.erase(day.tours.begin() + day.overlay);
        day.overlay = -1;
      }
      days.push_back(std::move(day));
    }
  }
  return days;
}

// The objective of the cars on duty in the selected periods now, each period's
// value as BEST evaluates it; nothing when a period's cars are beyond what the
// model can evaluate.
std::optional<double> objective_now(const Context& c, std::vector<Day>& days) {
  double sum = 0;
  for (Day& day : days) {
    for (Period& period : day.periods) {
      const float cars = c.data.get(period.record, pd::actual_cars);
      if (!evaluable(c, effective(c, day, period, cars))) return std::nullopt;
      const int whole = static_cast<int>(cars);
      sum += static_cast<float>(whole) == cars && whole >= period.least && whole <= period.most
                 ? value(c, day, period, whole)
                 : evaluate(c, day, period, cars);
    }
  }
  return sum;
}

// ALOC leaves in every period it weighed the measure with its cars and with one
// car more, evaluated as BEST evaluates them where smoothing is off (then an
// evaluation depends on its inputs alone): they are the period's values at
// those counts.
void take_aloc_measures(const Context& c, std::vector<Day>& days) {
  for (Day& day : days) {
    for (Period& period : day.periods) {
      const float cars = c.data.get(period.record, pd::actual_cars);
      const int n = static_cast<int>(cars);
      if (static_cast<float>(n) != cars || n < period.least || n > period.most) continue;
      const auto at = static_cast<std::size_t>(n - period.least);
      const std::size_t size = at + (n + 1 <= period.most ? 2 : 1);
      if (period.values.size() < size) period.values.resize(size, std::numeric_limits<float>::quiet_NaN());
      period.values[at] = c.data.get(period.record, pd::measure);
      if (n + 1 <= period.most) period.values[at + 1] = c.data.get(period.record, pd::measure_plus);
    }
  }
}

// ALOC with the same budget and selection, run on the loaded data and then put
// back, so that nothing else changes: the objective its deployment reaches, or
// nothing when its greedy would meet the car limit, which ends ALOC not carried
// out. It evaluates with an evaluator of its own, whose car-limit message goes to
// a screen no one sees: that the message came tells the car limit from any other
// end of the command.
std::optional<double> aloc_objective(const Context& c, std::vector<Day>& days, int budget) {
  ws::Image snapshot;
  c.data.copy_in_use(snapshot);
  std::istringstream no_keys;
  std::ostringstream unseen;
  textio::Console console(no_keys, unseen);
  textio::Channel heard{0};
  heard.attach_console(console);
  textio::Channel nowhere{0};
  // The run's own evaluator, so that ALOC's evaluations serve BEST's again.
  textio::Channel& out = c.evaluator.out();
  c.evaluator.set_out(heard);
  std::optional<double> objective;
  try {
    allocate_from_minimum(Evaluation{c.evaluator, c.data, c.dir, c.objective}, budget, nowhere);
    if (c.data.smoothing_on() == 0) take_aloc_measures(c, days);
    objective = objective_now(c, days);
    for (Day& day : days)
      for (Tour& tour : day.tours) tour.aloc_cars = static_cast<int>(c.data.get(tour.record, tr::actual_cars));
  } catch (const textio::CommandAbandoned&) {
    c.evaluator.set_out(out);
    console.finish();
    if (unseen.str().empty()) {
      c.data.restore(snapshot);
      throw;
    }
  } catch (const std::bad_alloc&) {
    c.evaluator.set_out(out);
    c.data.restore(snapshot);
    throw;
  }
  c.evaluator.set_out(out);
  c.data.restore(snapshot);
  return objective;
}

void put_in_place(const Context& c, const Day& day, const std::vector<int>& cars) {
  for (std::size_t t = 0; t < day.tours.size(); ++t)
    c.data.set(day.tours[t].record, tr::actual_cars, static_cast<float>(cars[t]));
  allocation::rebuild_period_cars(c.data, c.dir, day.day);
  allocation::rebuild_effective_cars(c.data, c.dir, day.precinct, day.day);
  for (const Period& period : day.periods) c.data.set(period.record, pd::constraint, 0);
}

void put_back_smoothing(const Context& c, const std::vector<Day>& days) {
  for (const Day& day : days)
    for (int h = 1; h <= 24; ++h) c.data.set(day.day, dr::hour_all_busy(h), day.all_busy[static_cast<std::size_t>(h - 1)]);
}

// A gap that is not 0 is shown rounded up, so that it never shows as 0.
using state::shown_gap;

// The cars a solution gives each tour of each day.
const std::vector<int>& chosen_cars(const std::vector<Day>& days, const Solution& solution, std::size_t i) {
  return days[i].deployments[static_cast<std::size_t>(solution.combination.chosen[i])];
}

// The car hours of ALOC's deployment with the same budget, as aloc_objective found it.
long long aloc_hours(const std::vector<Day>& days) {
  long long hours = 0;
  for (const Day& day : days)
    for (const Tour& tour : day.tours) hours += static_cast<long long>(std::max(tour.aloc_cars, 0)) * tour.hours;
  return hours;
}

long long solution_hours(const std::vector<Day>& days, const Solution& solution) {
  long long hours = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const std::vector<int>& cars = chosen_cars(days, solution, i);
    for (std::size_t t = 0; t < cars.size(); ++t) hours += static_cast<long long>(cars[t]) * days[i].tours[t].hours;
  }
  return hours;
}

// The cars on duty in each period of the day under the tour cars given.
std::vector<int> period_cars(const Day& day, const std::vector<int>& cars) {
  std::vector<int> on_duty(day.periods.size(), 0);
  for (std::size_t t = 0; t < day.tours.size(); ++t) {
    if (static_cast<int>(t) == day.overlay) continue;
    for (const int p : day.tours[t].periods)
      if (p >= 0) on_duty[static_cast<std::size_t>(p)] += cars[t];
  }
  if (day.overlay >= 0)
    for (const Shared& s : shared_periods(day))
      on_duty[static_cast<std::size_t>(s.shared)] += cars[static_cast<std::size_t>(day.overlay)];
  return on_duty;
}

// The tour where one more car saves most a car hour, beyond the deployment put in place.
struct NextCar {
  std::size_t day = 0;
  std::size_t tour = 0;
  double saving = 0;  // a car hour
};
std::optional<NextCar> next_car(const Context& c, std::vector<Day>& days, const Solution& solution) {
  std::optional<NextCar> best;
  for (std::size_t i = 0; i < days.size(); ++i) {
    Day& day = days[i];
    const std::vector<int> on_duty = period_cars(day, chosen_cars(days, solution, i));
    for (std::size_t t = 0; t < day.tours.size(); ++t) {
      std::vector<int> periods;
      if (static_cast<int>(t) == day.overlay) {
        for (const Shared& s : shared_periods(day)) periods.push_back(s.shared);
      } else {
        for (const int p : day.tours[t].periods)
          if (p >= 0) periods.push_back(p);
      }
      double saving = 0;
      bool fits = true;
      for (const int p : periods) {
        Period& period = day.periods[static_cast<std::size_t>(p)];
        const int n = on_duty[static_cast<std::size_t>(p)];
        if (n + 1 > period.most) fits = false;
        if (fits) saving += static_cast<double>(value(c, day, period, n)) - value(c, day, period, n + 1);
      }
      if (!fits) continue;
      saving /= day.tours[t].hours;
      if (!best || saving > best->saving) best = NextCar{i, t, saving};
    }
  }
  return best;
}

// The precinct-hours of the selected periods whose queues grow without end
// with the cars now on duty: their all-busy probability is 1.
int saturated_hours(const Context& c, const std::vector<Day>& days) {
  int count = 0;
  for (const Day& day : days) {
    for (const Period& period : day.periods) {
      const float cars = c.data.get(period.record, pd::effective_cars);
      const model::DispatchRows rows = model::period_dispatch(c.data, period.record);
      const float f1 = c.data.get(period.tour, tr::p1_fraction);
      const float f2 = c.data.get(period.tour, tr::p2_fraction);
      for (int h = period.hours.first; h <= period.hours.last; ++h) {
        const float calls = c.data.get(day.day, dr::hourly_calls(h));
        const float service = c.data.get(day.day, dr::hourly_service(h));
        if (calls > 0 && model::all_busy_probability(c.evaluator, calls, service, f1, f2, cars, rows) >= 1.0f) ++count;
      }
    }
  }
  return count;
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void write_best_line(state::Run& run, long long hours, float objective, std::optional<double> aloc, float gap) {
  const int shown = static_cast<int>(std::min<long long>(hours, std::numeric_limits<int>::max()));
  const std::string head = "/,' *** BEST'," + integer_field(7, shown) + ",' Car Hours, objective',1X," +
                           real_field(11, objective, false) + ",', ALOC',1X,";
  const std::string tail = ",', gap'," + real_field(8, gap, true);
  if (aloc) {
    const float a = static_cast<float>(*aloc);
    textio::write_lines(run.output, head + real_field(11, a, false) + tail, {shown, objective, a, gap});
  } else {
    textio::write_lines(run.output, head + "A11" + tail, {shown, objective, aloc_stops, gap});
  }
}

void write_next_car(state::Run& run, const std::vector<Day>& days, const std::optional<NextCar>& next) {
  if (!next) {
    textio::write_lines(run.output, no_next_car);
    return;
  }
  const Day& day = days[next->day];
  const Tour& tour = day.tours[next->tour];
  const ws::Directory& dir = run.directory;
  const std::string tour_name = trimmed(run.data.name(dir.tour_names, tour.tour));
  const std::string day_name =
      trimmed(run.data.name(dir.day_names, run.data.at(dir.loaded_day, ws::day_position(dir, day.precinct, day.day))));
  const std::string precinct_name = trimmed(run.data.name(day.precinct + pr::name));
  const float saving = static_cast<float>(next->saving);
  textio::write_lines(run.output,
                      "' *** Next'," + integer_field(7, tour.hours) + ",' Car Hours: ',A,' on ',A,' in ',A,' save',1X," +
                          real_field(11, saving, false) + ",' a Car Hour'",
                      {tour.hours, tour_name, day_name, precinct_name, saving});
}

// The steps of the curve: every unit of car hours from the cheapest deployment
// up to the budget, or as many as the curve shows, evenly apart, both ends kept.
std::vector<int> curve_steps(int extra) {
  std::vector<int> steps;
  const int count = std::min(extra + 1, most_curve_steps);
  for (int k = 0; k < count; ++k)
    steps.push_back(count == 1 ? extra
                               : static_cast<int>(static_cast<long long>(extra) * k / (count - 1)));
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  return steps;
}

void write_curve(state::Run& run, const std::vector<state::CurvePoint>& points) {
  textio::write_lines(run.output, curve_heading);
  for (const state::CurvePoint& point : points) {
    const float objective = static_cast<float>(point.objective);
    const float gap = shown_gap(point.gap);
    const std::string hours = integer_field(11, point.car_hours);
    const std::string fields = ",1X," + real_field(12, objective, false);
    const std::string gap_field = ",1X," + real_field(10, gap, false);
    if (point.gain) {
      const float gain = static_cast<float>(*point.gain);
      textio::write_lines(run.output, hours + fields + ",1X," + real_field(18, gain, false) + gap_field,
                          {point.car_hours, objective, gain, gap});
    } else {
      textio::write_lines(run.output, hours + fields + ",19X" + gap_field, {point.car_hours, objective, gap});
    }
  }
}

// Whether every selected period's minimum is within the car limit; else its message.
bool minimums_evaluable(state::Run& run, const std::vector<Day>& days) {
  for (const Day& day : days) {
    for (const Period& period : day.periods) {
      if (period.most < period.least) {
        textio::write_lines(run.output, minimum_beyond_car_limit,
                            {run.keywords.level_word(ws::precinct_level), run.data.name(day.precinct + pr::name)});
        return false;
      }
    }
  }
  return true;
}

// The car hours every tour's length is a whole number of, the shortest tour,
// and the car hours of the cheapest deployment; each tour's units and each
// day's least set on the way.
struct Units {
  int unit = 0;
  int shortest = std::numeric_limits<int>::max();
  long long least_hours = 0;
};
Units units_of(std::vector<Day>& days) {
  Units u;
  for (const Day& day : days)
    for (const Tour& tour : day.tours) {
      u.unit = std::gcd(u.unit, tour.hours);
      u.shortest = std::min(u.shortest, tour.hours);
    }
  long long least_units = 0;
  for (Day& day : days) {
    for (Tour& tour : day.tours) tour.units = tour.hours / u.unit;
    day_least(day);
    least_units += day.least_units;
  }
  u.least_hours = least_units * u.unit;
  return u;
}

double gap_of(const Solution& solution) {
  return solution.proved ? 0.0 : solution.combination.objective - solution.lower_bound;
}

// BEST at every step of the curve, the budget's last: its points, and the
// budget's solution in `solution`.
std::vector<state::CurvePoint> curve_of(const Context& c, std::vector<Day>& days, int extra, const Units& u,
                                        Solution& solution) {
  std::vector<state::CurvePoint> curve;
  for (const int step : curve_steps(extra)) {
    solution = solve(c, days, step);
    state::CurvePoint point{static_cast<int>(u.least_hours + static_cast<long long>(step) * u.unit),
                            solution.combination.objective, std::nullopt, gap_of(solution)};
    if (!curve.empty())
      point.gain = (curve.back().objective - point.objective) / static_cast<double>(point.car_hours - curve.back().car_hours);
    curve.push_back(point);
  }
  return curve;
}

// Only where the machine cannot give BEST its tables: how much they held.
void write_needs_memory(state::Run& run, const std::vector<Day>& days) {
  long long bytes = 0;
  for (const Day& day : days)
    for (const Period& period : day.periods) bytes += static_cast<long long>(period.values.capacity()) * 4;
  bytes += static_cast<long long>(days.size()) * static_cast<long long>(sizeof(Day));
  textio::write_lines(run.output, needs_memory, {static_cast<int>(std::min<long long>(bytes >> 20, 999999))});
}

// The lines after BEST's own: the saturated precinct-hours and the hours no tour can use.
void write_notes(state::Run& run, const Context& c, const std::vector<Day>& days, long long unspent, int shortest) {
  if (const int saturated = saturated_hours(c, days); saturated > 0)
    textio::write_lines(run.output,
                        "' *** The objective includes'," + integer_field(5, saturated) +
                            ",' saturated precinct-hours: their queues grow without end.'",
                        {saturated});
  if (unspent > 0 && unspent < shortest) {
    const int shown = static_cast<int>(unspent);
    textio::write_lines(run.output,
                        "' *** ',I" + std::to_string(std::to_string(shown).size()) +
                            ",' Car Hours of the budget cannot be spent: no tour is that short.'",
                        {shown});
  }
}

}  // namespace

void best_command(state::Run& run) { best_command(run, best::Limits{}); }

void best_command(state::Run& run, const best::Limits& limits) {
  // The line as typed, for the export of the curve: its first line.
  std::string typed(run.line.columns.begin() + 1, run.line.columns.begin() + 1 + language::line_columns);
  typed.erase(typed.find_last_not_of(' ') + 1);
  const std::optional<Request> request = accepted_request(run, true, curve_word);
  if (!request) return;
  const int budget = request->budget;
  const Context c{run.evaluator, run.data, run.directory, request->objective, limits};
  // No tour count above twice the budget can be paid for.
  const int cap = static_cast<int>(std::min<long long>(std::numeric_limits<int>::max() / 4, 2LL * std::max(budget, 0) + 64));
  std::vector<Day> days = selected_days(c, cap);
  if (days.empty()) {
    textio::write_lines(run.output, no_shifts_selected);
    return;
  }
  if (!minimums_evaluable(run, days)) return;
  const Units u = units_of(days);
  if (u.least_hours > budget) {
    const int shown = static_cast<int>(std::min<long long>(u.least_hours, std::numeric_limits<int>::max()));
    textio::write_lines(run.output, "/,' *** BEST needs at least'," + integer_field(6, shown) + ",' Car Hours - REENTER'",
                        {shown});
    return;
  }
  const int extra = static_cast<int>((budget - u.least_hours) / u.unit);

  std::optional<double> aloc;
  Solution solution;
  std::vector<state::CurvePoint> curve;
  try {
    // ALOC first: its evaluations are those BEST starts from, and its cars its tops.
    aloc = aloc_objective(c, days, budget);
    if (request->word_followed) curve = curve_of(c, days, extra, u, solution);
    else solution = solve(c, days, extra);
  } catch (const std::bad_alloc&) {
    put_back_smoothing(c, days);
    write_needs_memory(run, days);
    return;
  }
  const std::optional<NextCar> next = next_car(c, days, solution);
  put_back_smoothing(c, days);

  for (std::size_t i = 0; i < days.size(); ++i) put_in_place(c, days[i], chosen_cars(days, solution, i));
  const long long hours = solution_hours(days, solution);
  // The objective summed afresh in precinct, day and period order.
  const double objective = objective_now(c, days).value_or(solution.combination.objective);
  put_back_smoothing(c, days);
  write_best_line(run, hours, static_cast<float>(objective), aloc, shown_gap(gap_of(solution)));
  write_next_car(run, days, next);
  write_notes(run, c, days, budget - hours, u.shortest);
  if (!curve.empty()) {
    write_curve(run, curve);
    run.best_curve = {std::move(typed), std::move(curve), request->objective.function, budget, hours, objective,
                      aloc, aloc ? aloc_hours(days) : 0};
  }
}

}  // namespace deployment
