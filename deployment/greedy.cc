#include "deployment/greedy.h"

#include <algorithm>
#include <cmath>

#include "allocation/allocation.h"
#include "deployment/minimum.h"

namespace deployment {

namespace ws = workspace;
namespace pd = workspace::pd;
namespace pr = workspace::pr;
namespace tr = workspace::tr;

namespace {

constexpr std::string_view no_shifts_selected = "/,' *** No shifts selected - REENTER'";

// The most cars one period takes one at a time in a prediction or a rebalancing
// (far more than any car limit allows with the loads READ and SET let through).
constexpr long long most_predicted_cars = static_cast<long long>(4 * model::most_counted_cars);

// A bridged tour of a day: k = 1 the tour whose last period the overlay tour
// starts with, k = 2 the tour whose first period it ends with.
struct BridgedTour {
  int record = 0;
  int tour = 0;  // its DATABASE number
};

BridgedTour bridged_tour(const ws::CurrentData& data, const ws::Directory& dir, int day, int k) {
  const int slot = k == 1 ? dir.overlap_tour_1 : dir.overlap_tour_2;
  return {ws::tour_record(dir, day, slot), data.at(dir.loaded_tour, slot)};
}

int tour_length(const ws::CurrentData& data, const ws::Directory& dir, int tour) {
  return ws::tour_hours(data, dir, tour).count();
}

// The car hours of a bridge move: one car more in each bridged tour, one fewer
// in the overlay tour. Two tours of two periods against one tour of their two
// inner periods: the length of a1 and b2, never 0.
int bridge_cost(const ws::CurrentData& data, const ws::Directory& dir, int day, int overlay_tour) {
  return tour_length(data, dir, bridged_tour(data, dir, day, 1).tour) +
         tour_length(data, dir, bridged_tour(data, dir, day, 2).tour) - tour_length(data, dir, overlay_tour);
}

// The periods of the bridged tours that the overlay tour does not cover: a1 of
// tour 1 (k = 1) and b2 of tour 2 (k = 2).
int own_period(const ws::CurrentData& data, const ws::Directory& dir, const BridgedTour& bridged, int k) {
  const ws::TourPeriods periods = ws::tour_periods(data, dir, bridged.tour);
  return k == 1 ? periods.first() : periods.last();
}

float effective_cars(const ws::CurrentData& data, int precinct, int period, float cars) {
  return allocation::effective_cars(cars, data.get(precinct, pr::b1), data.get(precinct, pr::b2),
                                    data.get(period, pd::busy_cars));
}

void normal_move(const Evaluation& evaluation, const Candidate& best) {
  ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  const int status = data.get(best.record, tr::status);
  data.add(best.record, tr::actual_cars, 1.0f);
  data.set(best.record, tr::measure, data.get(best.record, tr::measure_plus));
  data.set(best.record, tr::measure_plus, 0.0f);
  const ws::TourPeriods periods = ws::tour_periods(data, dir, best.tour);
  for (int k = 1; k <= 2; ++k) {
    const int q = periods.periods[static_cast<std::size_t>(k - 1)];
    if (q < 1) continue;
    // The overlay tour's periods belong to the bridged tours, whose tour data apply there.
    const int evaluated_with = status == tr::overlay ? bridged_tour(data, dir, best.day, k).record : best.record;
    const int period = ws::period_record(data, dir, best.day, q);
    add_period_car(evaluation, best.precinct, best.day, evaluated_with, period, q);
    data.add(best.record, tr::measure_plus, data.get(period, pd::measure_plus));
  }
  tour_gain(data, dir, best.day, best.record, best.tour);

  // The neighbours that share a changed period: both bridged tours after a car in
  // the overlay tour; the overlay tour after a car in a bridged tour, since its
  // bridge gain also reads the bridged tours' own periods.
  if (status == tr::overlay) {
    for (int k = 1; k <= 2; ++k) {
      const BridgedTour bridged = bridged_tour(data, dir, best.day, k);
      sum_tour_measures(data, dir, best.day, bridged.record, bridged.tour);
    }
  } else if (status != tr::ordinary) {
    const int overlay = ws::tour_record(dir, best.day, data.at(dir.tour_slot, dir.tour_count));
    sum_tour_measures(data, dir, best.day, overlay, dir.tour_count);
  }
}

// One overlay car becomes one car in each bridged tour: a2 and b1 keep their
// cars, a1 and b2 gain one each.
void bridge_move(const Evaluation& evaluation, const Candidate& best) {
  ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  data.add(best.record, tr::actual_cars, -1.0f);
  for (int k = 1; k <= 2; ++k) {
    const BridgedTour bridged = bridged_tour(data, dir, best.day, k);
    const int q = own_period(data, dir, bridged, k);
    data.add(bridged.record, tr::actual_cars, 1.0f);
    add_period_car(evaluation, best.precinct, best.day, bridged.record, ws::period_record(data, dir, best.day, q), q);
    sum_tour_measures(data, dir, best.day, bridged.record, bridged.tour);
  }
  // The overlay tour's own periods did not change; its bridge gain did.
  tour_gain(data, dir, best.day, best.record, best.tour);
}

}  // namespace

float BridgeList::difference() const {
  return std::max(cars[1] - cars[0], 0.0f) - std::max(cars[2] - cars[3], 0.0f);
}

BridgeList set_minimum_period_cars(ws::CurrentData& data, const ws::Directory& dir, int precinct, int day) {
  BridgeList list;
  for (const ws::TourStep step : ws::tours(data, dir, day)) {
    const int status = data.get(step.record, tr::status);
    // The overlay tour comes last; its periods are the bridged tours' own.
    if (status == tr::overlay) break;
    const ws::TourPeriods periods = ws::tour_periods(data, dir, step.tour);
    for (const int q : periods) {
      const float cars = minimum_period_cars(data, precinct, ws::period_record(data, dir, day, q));
      // Placed by the tour's side of the bridge, not by the order of the visit.
      if (status == tr::overlap_1 || status == tr::overlap_2)
        list.cars[(status == tr::overlap_1 ? 0u : 2u) + (q == periods.first() ? 0u : 1u)] = cars;
    }
  }
  return list;
}

void add_period_car(const Evaluation& evaluation, int precinct, int day, int tour, int period, int q) {
  ws::CurrentData& data = evaluation.data;
  data.set(period, pd::measure, data.get(period, pd::measure_plus));
  const float cars = data.get(period, pd::actual_cars) + 1.0f;
  data.set(period, pd::actual_cars, cars);
  data.set(period, pd::effective_cars, effective_cars(data, precinct, period, cars));
  const float one_more = effective_cars(data, precinct, period, cars + 1.0f);
  data.set(period, pd::measure_plus,
           model::objective_value(evaluation.evaluator, data, evaluation.objective,
                                  ws::period_hours(data, evaluation.directory, q), precinct, day, tour, one_more));
}

void sum_tour_measures(ws::CurrentData& data, const ws::Directory& dir, int day, int record, int tour) {
  float measure = 0.0f;
  float measure_plus = 0.0f;
  for (const int q : ws::tour_periods(data, dir, tour)) {
    const int period = ws::period_record(data, dir, day, q);
    measure += data.get(period, pd::measure);
    measure_plus += data.get(period, pd::measure_plus);
  }
  data.set(record, tr::measure, measure);
  data.set(record, tr::measure_plus, measure_plus);
  tour_gain(data, dir, day, record, tour);
}

void tour_gain(ws::CurrentData& data, const ws::Directory& dir, int day, int record, int tour) {
  const int length = tour_length(data, dir, tour);
  data.set(record, tr::gain,
           (data.get(record, tr::measure) - data.get(record, tr::measure_plus)) / static_cast<float>(length));
  if (data.get(record, tr::status) != tr::overlay) return;
  if (data.get(record, tr::actual_cars) < 1.0f) {
    data.set(record, tr::bridge_gain, -1.0f);
    return;
  }
  float measure = 0.0f;
  float measure_plus = 0.0f;
  for (int k = 1; k <= 2; ++k) {
    const int period = ws::period_record(data, dir, day, own_period(data, dir, bridged_tour(data, dir, day, k), k));
    measure += data.get(period, pd::measure);
    measure_plus += data.get(period, pd::measure_plus);
  }
  data.set(record, tr::bridge_gain, (measure - measure_plus) / static_cast<float>(bridge_cost(data, dir, day, tour)));
}

void set_marginal_values(const Evaluation& evaluation, int precinct, int day) {
  ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  for (const ws::TourStep step : ws::tours(data, dir, day)) {
    const bool overlay = data.get(step.record, tr::status) == tr::overlay;
    for (const int q : ws::tour_periods(data, dir, step.tour)) {
      const int period = ws::period_record(data, dir, day, q);
      data.set(period, pd::constraint, 0);
      // The overlay tour's periods were evaluated with the bridged tours, which come first.
      if (overlay) continue;
      // Two cars back and two single steps forward: the cars come back to their
      // value with the measure at them and at one car more.
      data.add(period, pd::actual_cars, -2.0f);
      add_period_car(evaluation, precinct, day, step.record, period, q);
      add_period_car(evaluation, precinct, day, step.record, period, q);
    }
    sum_tour_measures(data, dir, day, step.record, step.tour);
  }
}

void rebalance_overlay(const Evaluation& evaluation, int precinct, int day, float difference) {
  ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  const int overlay = ws::tour_record(dir, day, dir.tours_loaded);
  const int overlay_tour = dir.tour_count;
  if (!(data.get(overlay, tr::actual_cars) > 0.0f)) return;
  // Tour k gains the cars: tour 1 when they are surplus in b1, tour 2 when in a2.
  const int k = difference >= 0.0f ? 1 : 2;
  const BridgedTour gaining = bridged_tour(data, dir, day, k);
  const BridgedTour other = bridged_tour(data, dir, day, 3 - k);
  if (tour_length(data, dir, gaining.tour) > tour_length(data, dir, overlay_tour)) return;
  float d = std::fabs(difference);
  // Less than one whole car is no move; the margin allows for rounding.
  if (d < 0.9999f) return;

  // The overlay period that gives the car up (b1 for tour 1, a2 for tour 2), and
  // the gaining tour's own period two periods away (a1, b2).
  const ws::TourPeriods overlay_periods = ws::tour_periods(data, dir, overlay_tour);
  const int q_overlay = k == 1 ? overlay_periods.last() : overlay_periods.first();
  const int q_free = own_period(data, dir, gaining, k);
  const int r_overlay = ws::period_record(data, dir, day, q_overlay);
  const int r_free = ws::period_record(data, dir, day, q_free);
  const ws::Hours overlay_hours = ws::period_hours(data, dir, q_overlay);

  // At most CEILING(d) moves, counted whole, so that a difference too large for
  // a car to change it still ends (each move adds a car to the free period, so
  // the car limit comes first).
  const double most_moves = std::min(std::ceil(static_cast<double>(d)), static_cast<double>(most_predicted_cars));
  for (double moves = 0.0; moves < most_moves; moves += 1.0) {
    // A bridged tour shorter than the overlay tour has had the surplus already
    // (SET-MINIMUM-TOUR-CARS), yet the difference is that of the minima: without
    // this stop, equal measures would move cars the overlay tour no longer has.
    if (data.get(overlay, tr::actual_cars) < 1.0f) break;
    const float before = data.get(r_free, pd::measure) + data.get(r_overlay, pd::measure);
    const float fewer = data.get(r_overlay, pd::actual_cars) - 1.0f;
    const float fewer_effective = effective_cars(data, precinct, r_overlay, fewer);
    const float x = model::objective_value(evaluation.evaluator, data, evaluation.objective, overlay_hours, precinct,
                                           day, other.record, fewer_effective);
    const float after = data.get(r_free, pd::measure_plus) + x;
    // Equality moves: the move saves car hours at no cost to the objective.
    if (before < after) break;
    add_period_car(evaluation, precinct, day, gaining.record, r_free, q_free);
    data.add(gaining.record, tr::actual_cars, 1.0f);
    data.add(overlay, tr::actual_cars, -1.0f);
    data.set(r_overlay, pd::measure_plus, data.get(r_overlay, pd::measure));
    data.set(r_overlay, pd::actual_cars, fewer);
    data.set(r_overlay, pd::effective_cars, fewer_effective);
    data.set(r_overlay, pd::measure, x);
    d -= 1.0f;
    if (d <= 0.0f) break;
  }
  sum_tour_measures(data, dir, day, overlay, overlay_tour);
  sum_tour_measures(data, dir, day, gaining.record, gaining.tour);
  sum_tour_measures(data, dir, day, other.record, other.tour);
}

// The plain scan over the stored values; a move changes the values of at most
// three tours of one day.
Candidate best_candidate(const ws::CurrentData& data, const ws::Directory& dir) {
  Candidate best;
  for (const int precinct : ws::precincts(data, dir)) {
    for (const int day : ws::days(data, dir, precinct)) {
      for (const ws::TourStep step : ws::tours(data, dir, day)) {
        const float value = std::max(data.get(step.record, tr::gain), data.get(step.record, tr::bridge_gain));
        // Strictly larger: the first of equal values stays.
        if (best.record == 0 || value > best.value) best = {precinct, day, step.record, step.tour, value};
      }
    }
  }
  return best;
}

namespace {

float value_of(const ws::CurrentData& data, int record) {
  return std::max(data.get(record, tr::gain), data.get(record, tr::bridge_gain));
}

}  // namespace

CandidateQueue::CandidateQueue(const ws::CurrentData& data, const ws::Directory& dir) : data_(data) {
  for (const int precinct : ws::precincts(data, dir))
    for (const int day : ws::days(data, dir, precinct))
      for (const ws::TourStep step : ws::tours(data, dir, day))
        candidates_.push_back({precinct, day, step.record, step.tour, value_of(data, step.record)});
  while (leaves_ < static_cast<int>(candidates_.size())) leaves_ *= 2;
  winner_.assign(static_cast<std::size_t>(2 * leaves_), Entry{});
  for (int i = 0; i < static_cast<int>(candidates_.size()); ++i)
    winner_[static_cast<std::size_t>(leaves_ + i)] = {candidates_[static_cast<std::size_t>(i)].value, i};
  // As the scan: the later candidate wins only with a strictly larger value.
  for (std::size_t entry = static_cast<std::size_t>(leaves_) - 1; entry >= 1; --entry)
    winner_[entry] = better(winner_[2 * entry], winner_[2 * entry + 1]);
}

Candidate CandidateQueue::best() const {
  const int index = winner_[1].index;
  return index < 0 ? Candidate{} : candidates_[static_cast<std::size_t>(index)];
}

void CandidateQueue::rekey(int index) {
  Candidate& c = candidates_[static_cast<std::size_t>(index)];
  c.value = value_of(data_, c.record);
  std::size_t entry = static_cast<std::size_t>(leaves_ + index);
  winner_[entry].value = c.value;
  for (entry /= 2; entry >= 1; entry /= 2) winner_[entry] = better(winner_[2 * entry], winner_[2 * entry + 1]);
}

void CandidateQueue::rekey_after_move_of_best() {
  // The day's candidates lie together, in tour order, around the moved one.
  const Candidate moved = best();
  int first = winner_[1].index;
  while (first > 0 && candidates_[static_cast<std::size_t>(first - 1)].day == moved.day) --first;
  const int status = data_.get(moved.record, tr::status);
  const bool bridge_geometry = status == tr::overlap_1 || status == tr::overlap_2 || status == tr::overlay;
  for (int i = first; i < static_cast<int>(candidates_.size()) && candidates_[static_cast<std::size_t>(i)].day == moved.day;
       ++i) {
    const int other = data_.get(candidates_[static_cast<std::size_t>(i)].record, tr::status);
    const bool neighbour = bridge_geometry && (other == tr::overlap_1 || other == tr::overlap_2 || other == tr::overlay);
    if (candidates_[static_cast<std::size_t>(i)].record == moved.record || neighbour) rekey(i);
  }
}

namespace {

// Cars a period can still take, as an upper bound: the evaluation with one car more
// than it holds must stay below the car limit, E(n + 1) < limit, so n stays below
// (limit + B1 x busy) / (1 - B2) - 1. One more car allows for single precision.
double period_room(const Evaluation& evaluation, int precinct, int period) {
  const ws::CurrentData& data = evaluation.data;
  const double b1 = data.get(precinct, pr::b1);
  const double b2 = data.get(precinct, pr::b2);
  const double busy = data.get(period, pd::busy_cars);
  const double most = (evaluation.evaluator.car_limit() + b1 * busy) / (1.0 - b2);
  return std::max(0.0, most - data.get(period, pd::actual_cars)) + 1.0;
}

// Whether a budget must carry some period past the car limit before it is spent.
// The distribution ends only when the best move costs more than remains, so it
// spends all but less than the dearest move. A tour gains at most the room of
// its own periods (the other tours' cars there never fall: bridged tours only
// gain, and the overlay tour shares only the bridged tours' inner periods, whose
// own cars rise as it falls); spending beyond the sum of what the tours can gain,
// each car at its tour's hours, reaches the limit.
bool budget_beyond_the_limit(const Evaluation& evaluation, int budget) {
  const ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  double room = 0.0;
  int dearest = 0;
  for (const int precinct : ws::precincts(data, dir)) {
    for (const int day : ws::days(data, dir, precinct)) {
      for (const ws::TourStep step : ws::tours(data, dir, day)) {
        const int status = data.get(step.record, tr::status);
        const int length = tour_length(data, dir, step.tour);
        dearest = std::max(dearest, length);
        if (status == tr::overlay) dearest = std::max(dearest, bridge_cost(data, dir, day, step.tour));
        const ws::TourPeriods periods = ws::tour_periods(data, dir, step.tour);
        double tour_room = -1.0;
        for (const int q : periods) {
          // A bridged tour is bounded by its own period alone: in the inner one the
          // overlay tour may give up the cars it gains.
          if ((status == tr::overlap_1 && q != periods.first()) || (status == tr::overlap_2 && q != periods.last()))
            continue;
          const double r = period_room(evaluation, precinct, ws::period_record(data, dir, day, q));
          tour_room = tour_room < 0.0 ? r : std::min(tour_room, r);
        }
        room += length * std::max(tour_room, 0.0);
      }
    }
  }
  return static_cast<double>(budget) - dearest + 1.0 > room;
}

// Whether `cars` more cars in a period, added one at a time as add_period_car
// adds them, each evaluated with one car more, all stay below the car limit.
bool period_takes(const Evaluation& evaluation, int precinct, int period, long long cars) {
  const ws::CurrentData& data = evaluation.data;
  float n = data.get(period, pd::actual_cars);
  for (long long k = 0; k < cars; ++k) {
    if (k >= most_predicted_cars) return false;
    n = n + 1.0f;
    if (!evaluation.evaluator.can_evaluate(effective_cars(data, precinct, period, n + 1.0f))) return false;
  }
  return true;
}

// A tour whose measure is 0 with its cars and with one more gains nothing from a
// car (no call is delayed, or waits: none will with more cars either), so while it
// is the best, no other tour gains more and it stays the first of the best: every
// car that remains goes to it. Whether those cars would carry one of its periods
// past the car limit is known now, before they are added one by one.
bool nothing_to_gain_beyond_the_limit(const Evaluation& evaluation, const Candidate& best, int remaining) {
  const ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  if (data.get(best.record, tr::status) != tr::ordinary || best.value != 0.0f ||
      data.get(best.record, tr::measure) != 0.0f || data.get(best.record, tr::measure_plus) != 0.0f)
    return false;
  const long long cars = remaining / tour_length(data, dir, best.tour);
  for (const int q : ws::tour_periods(data, dir, best.tour))
    if (!period_takes(evaluation, best.precinct, ws::period_record(data, dir, best.day, q), cars)) return true;
  return false;
}

}  // namespace

Distribution distribute_car_hours(const Evaluation& evaluation, int budget, textio::Channel& out, Choice choice) {
  ws::CurrentData& data = evaluation.data;
  const ws::Directory& dir = evaluation.directory;
  Distribution result{0, budget};
  CandidateQueue queue(data, dir);
  if ((choice == Choice::queue ? queue.best() : best_candidate(data, dir)).record != 0 &&
      budget_beyond_the_limit(evaluation, budget)) {
    evaluation.evaluator.stop_at_car_limit();
    return result;
  }
  model::Progress& progress = evaluation.evaluator.progress();
  progress.begin("car hours placed", budget);
  while (true) {
    const Candidate best = choice == Choice::queue ? queue.best() : best_candidate(data, dir);
    if (best.record == 0) {
      progress.end();
      textio::write_lines(out, no_shifts_selected);
      return result;
    }
    if (nothing_to_gain_beyond_the_limit(evaluation, best, result.remaining)) {
      progress.end();
      evaluation.evaluator.stop_at_car_limit();
      return result;
    }
    // A bridge move needs an overlay car to move. Without one the bridge gain is
    // -1.0, and a gain below it (the cap rule of the delay measures can make one)
    // would still leave the bridge gain the larger: such a tour gets a car of its own.
    const bool bridge = data.get(best.record, tr::status) == tr::overlay &&
                        data.get(best.record, tr::bridge_gain) > data.get(best.record, tr::gain) &&
                        data.get(best.record, tr::actual_cars) >= 1.0f;
    const int cost = bridge ? bridge_cost(data, dir, best.day, best.tour) : tour_length(data, dir, best.tour);
    // The best move alone is tried: a smaller one that would still fit is not looked for.
    if (cost > result.remaining) {
      progress.end();
      return result;
    }
    result.remaining -= cost;
    if (bridge) bridge_move(evaluation, best);
    else normal_move(evaluation, best);
    ++result.passes;
    if (choice == Choice::queue) queue.rekey_after_move_of_best();
    progress.advance(static_cast<long long>(budget) - result.remaining);
  }
}

}  // namespace deployment
