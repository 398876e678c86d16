// MEET: the fewest cars with which every selected period meets a list of service
// standards, turned into cars per tour, and the car hours that deployment uses.
// A period's cars only grow here, except that a period untouched since READ starts
// again from its minimum.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "allocation/allocation.h"
#include "deployment/constraints.h"
#include "deployment/deployment.h"
#include "deployment/minimum.h"
#include "deployment/places.h"
#include "language/language.h"
#include "textio/textio.h"

namespace deployment {

namespace {

namespace ws = workspace;

constexpr std::string_view invalid_constraint_specification = "/,' *** Invalid constraint specification - REENTER'";
constexpr std::string_view invalid_constraint_number = "/,' *** Invalid constraint number : ',I4,' - REENTER'";
constexpr std::string_view invalid_constraint_values = "/,' *** Invalid constraint value(s) - REENTER'";
constexpr std::string_view values_do_not_match =
    "/,' *** Number of VALUES does not match number of CONS','TRAINTS - REENTER'";
constexpr std::string_view car_hours_allocated = "/,'  ',I4,' Car Hours allocated.'";
// Standards no deployment the model can evaluate meets, said of the standard.
constexpr std::string_view value_below_0 =
    "/,' *** Constraint ',I2,' cannot be met: its value ',A,' is below 0, and its figure never is - REENTER'";
constexpr std::string_view cars_beyond_the_limit =
    "/,' *** Constraint ',I2,' value ',A,' needs ',A,' effective cars in ',A,',',/,"
    "'     and the model evaluates fewer than ',I0,' (--car-limit raises the limit) - REENTER'";
constexpr std::string_view unmet_below_the_limit =
    "/,' *** Constraint ',I2,' value ',A,' is not met in ',A,' with fewer than ',I0,' effective cars,',/,"
    "'     the most the model evaluates (--car-limit raises the limit).'";
constexpr std::string_view met_beyond_the_limit =
    "/,' *** The constraints give ',A,' effective cars in ',A,',',/,"
    "'     and the model evaluates fewer than ',I0,' (--car-limit raises the limit).'";

// The two lists of the command line, in scratch storage: constraint i is the
// integer part of element i of the first, its value the real part of element i
// of the second.
struct Standards {
  int count = 0;
  int constraints = 0;  // base words of the lists
  int values = 0;
};

// MEET C constraints values: the table letter and the two lists, with their
// messages; the item after the values is left for the level qualifiers.
std::optional<Standards> read_standards(state::Run& run, language::Item& item) {
  item = language::next_item(run.reader, language::ItemType::command_item);
  if (item.type != language::ItemType::table_item || item.result1 != language::letter_c) {
    textio::write_lines(run.output, invalid_constraint_specification);
    return std::nullopt;
  }
  item = language::next_item(run.reader, item.type);
  if (item.type != language::ItemType::number_list) {
    textio::write_lines(run.output, invalid_constraint_specification);
    return std::nullopt;
  }
  Standards standards{item.result1, item.result2, 0};
  for (int i = 1; i <= standards.count; ++i) {
    const int c = language::list_integer(run.data, standards.constraints, i);
    if (c < first_constraint || c > last_constraint) {
      textio::write_lines(run.output, invalid_constraint_number, {c});
      return std::nullopt;
    }
  }
  item = language::next_item(run.reader, item.type);
  if (item.type != language::ItemType::number_list) {
    textio::write_lines(run.output, invalid_constraint_values);
    return std::nullopt;
  }
  if (item.result1 != standards.count) {
    textio::write_lines(run.output, values_do_not_match);
    return std::nullopt;
  }
  standards.values = item.result2;
  // The figures of every standard but 3 (cars free beyond the load, which may be
  // fewer) and 4 (none) are never below 0: such a value no count of cars meets.
  for (int i = 1; i <= standards.count; ++i) {
    const int c = language::list_integer(run.data, standards.constraints, i);
    const float v = language::list_real(run.data, standards.values, i);
    if (v < 0.0f && c != 3 && c != passed_over_constraint) {
      textio::write_lines(run.output, value_below_0, {c, language::shown_number(v)});
      return std::nullopt;
    }
  }
  item = language::next_item(run.reader, item.type);
  return standards;
}

// The periods of a day the standards are tested in, in the order MEET meets
// them: those of the selected working tours. The overlay tour comes last; its
// periods are the bridged tours' and met with them.
template <class Visit>
void for_each_met_period_of_day(const state::Run& run, int precinct, int day, const Visit& visit) {
  const ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  for (const ws::TourStep step : ws::tours(data, dir, day)) {
    if (data.get(step.record, ws::tr::status) == ws::tr::overlay) break;
    for (const int q : ws::tour_periods(data, dir, step.tour))
      visit(PeriodPlace{precinct, day, step.record, ws::period_record(data, dir, day, q), q});
  }
}

// Every period the standards are tested in: those of every selected day.
template <class Visit>
void for_each_met_period(const state::Run& run, const Visit& visit) {
  for (const int precinct : ws::precincts(run.data, run.directory))
    for (const int day : ws::days(run.data, run.directory, precinct))
      for_each_met_period_of_day(run, precinct, day, visit);
}

// Standard 6 sets the cars themselves: cars whose free cars the model cannot
// evaluate are refused before any car changes.
bool cars_within_the_limit(state::Run& run, const Standards& standards) {
  const ws::CurrentData& data = run.data;
  for (int i = 1; i <= standards.count; ++i) {
    if (language::list_integer(data, standards.constraints, i) != cars_constraint) continue;
    const float v = language::list_real(data, standards.values, i);
    bool within = true;
    for_each_met_period(run, [&](const PeriodPlace& place) {
      if (!within) return;
      const float e = allocation::effective_cars(v, data.get(place.precinct, ws::pr::b1),
                                                 data.get(place.precinct, ws::pr::b2),
                                                 data.get(place.period, ws::pd::busy_cars));
      if (run.evaluator.can_evaluate(e)) return;
      within = false;
      textio::write_lines(run.output, cars_beyond_the_limit,
                          {cars_constraint, language::shown_number(v), shown_cars(e),
                           day_place(run, place.precinct, place.day), run.evaluator.car_limit()});
    });
    if (!within) return false;
  }
  return true;
}

// A standard that no count of cars below the car limit meets: the command is not
// carried out (the command loop puts the cars back).
[[noreturn]] void unmet_below_limit(state::Run& run, const PeriodPlace& place, int c, float v) {
  textio::abandon_command(run.output, unmet_below_the_limit,
                          {c, language::shown_number(v), day_place(run, place.precinct, place.day),
                           run.evaluator.car_limit()});
}

// A search this long first tries its last count; a shorter one goes count by count.
constexpr int long_search = 64;
// The most counts a search goes through (a B2 close to 1 makes each car add little).
constexpr int most_search_steps = static_cast<int>(2 * model::most_counted_cars);

// Adds cars one at a time to n (e of them effective) until standard c with value v
// is met. A standard no count the model can evaluate meets (a share of busy time
// or a travel time of 0, a delay below what the car limit allows) stops at the
// car limit, which bounds the effective cars as the evaluation does. A long search
// knows it before it adds the cars: the standard is tried with its last count
// first, and unmet there it stops at once.
void search_standard(state::Run& run, const PeriodPlace& place, int c, float v, float& n, float& e) {
  ws::CurrentData& data = run.data;
  model::Evaluator& evaluator = run.evaluator;
  const float b1 = data.get(place.precinct, ws::pr::b1);
  const float b2 = data.get(place.precinct, ws::pr::b2);
  const float busy = data.get(place.period, ws::pd::busy_cars);
  if (constraint_met(evaluator, data, run.directory, place, c, v, n, e, run.targets)) return;
  const allocation::CarsBelow below =
      allocation::cars_below(n, b1, b2, busy, static_cast<float>(evaluator.car_limit()), most_search_steps);
  if (below.steps > long_search &&
      !constraint_met(evaluator, data, run.directory, place, c, v, below.last,
                      allocation::effective_cars(below.last, b1, b2, busy), run.targets))
    unmet_below_limit(run, place, c, v);
  for (int step = 1;; ++step) {
    n = n + 1.0f;
    e = allocation::effective_cars(n, b1, b2, busy);
    // The steps bound the search too, should single precision stop a car from counting.
    if (!evaluator.can_evaluate(e) || step > below.steps + 1) unmet_below_limit(run, place, c, v);
    if (constraint_met(evaluator, data, run.directory, place, c, v, n, e, run.targets)) return;
  }
}

// The cars one period needs: its minimum when untouched since READ, else its
// present cars, raised by each standard in list order. The period keeps the most
// cars any standard asked for, and records the standard that last raised it.
void meet_period(state::Run& run, const Standards& standards, const PeriodPlace& place) {
  ws::CurrentData& data = run.data;
  const float b1 = data.get(place.precinct, ws::pr::b1);
  const float b2 = data.get(place.precinct, ws::pr::b2);
  const float busy = data.get(place.period, ws::pd::busy_cars);
  const auto effective = [&](float cars) { return allocation::effective_cars(cars, b1, b2, busy); };

  if (data.get(place.period, ws::pd::constraint) < 0) {
    minimum_period_cars(data, place.precinct, place.period);
    data.set(place.period, ws::pd::constraint, 0);
  }
  float n = data.get(place.period, ws::pd::actual_cars);
  float e = data.get(place.period, ws::pd::effective_cars);

  for (int i = 1; i <= standards.count; ++i) {
    const int c = language::list_integer(data, standards.constraints, i);
    const float v = language::list_real(data, standards.values, i);
    if (c == passed_over_constraint) continue;
    if (c == cars_constraint) {
      n = v;
      e = effective(n);
    } else {
      search_standard(run, place, c, v, n, e);
    }
    if (data.get(place.period, ws::pd::actual_cars) < n) {
      data.set(place.period, ws::pd::actual_cars, n);
      data.set(place.period, ws::pd::effective_cars, e);
      data.set(place.period, ws::pd::constraint, c);
    }
  }
}

// One day of a precinct: every period of the selected working tours meets the
// standards, then the tours take the cars their periods need, and the periods
// follow the tours. Returns the car hours of the day's deployment.
float meet_day(state::Run& run, const Standards& standards, int precinct, int day) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  for_each_met_period_of_day(run, precinct, day, [&](const PeriodPlace& place) { meet_period(run, standards, place); });
  const float hours = set_minimum_tour_cars(data, dir, day);
  allocation::rebuild_period_cars(data, dir, day);
  allocation::rebuild_effective_cars(data, dir, precinct, day);
  // A period covered by the overlay tour as well adds its cars to the bridged
  // tour's: cars the model could not evaluate in any later command are not kept.
  for (const ws::TourStep step : ws::tours(data, dir, day))
    for (const int q : ws::tour_periods(data, dir, step.tour)) {
      const float e = data.get(ws::period_record(data, dir, day, q), ws::pd::effective_cars);
      if (!run.evaluator.can_evaluate(e))
        textio::abandon_command(run.output, met_beyond_the_limit,
                                {shown_cars(e), day_place(run, precinct, day), run.evaluator.car_limit()});
    }
  return hours;
}

// The total as its word holds it. A total beyond a word (cars of standard 6 in
// the millions) is held at the word's largest value, which the I4 field shows
// as asterisks like any total too wide for it.
int total_word(double total) {
  constexpr double largest = std::numeric_limits<int>::max();
  constexpr double smallest = std::numeric_limits<int>::min();
  if (!(total < largest)) return std::numeric_limits<int>::max();
  if (!(total > smallest)) return std::numeric_limits<int>::min();
  return static_cast<int>(total);
}

}  // namespace

void meet_command(state::Run& run) {
  language::Item item;
  const std::optional<Standards> standards = read_standards(run, item);
  if (!standards) return;
  const language::Qualifiers qualifiers = language::read_level_qualifiers(run.reader, item);
  if (!language::qualifiers_end_line(run.reader, qualifiers.end)) return;
  if (!ws::prepare_selection(run.data, run.directory, run.output)) return;
  if (!language::selection_matches(run.reader)) return;
  if (!ws::check_overlay_selection(run.data, run.directory, run.output)) return;
  if (!cars_within_the_limit(run, *standards)) return;

  // Summed day by day as the whole car hours of each day.
  double total = 0.0;
  long long days = 0, met = 0;
  for (const int precinct : ws::precincts(run.data, run.directory))
    for ([[maybe_unused]] const int day : ws::days(run.data, run.directory, precinct)) ++days;
  model::Progress& progress = run.evaluator.progress();
  progress.begin("days met", days);
  for (const int precinct : ws::precincts(run.data, run.directory)) {
    for (const int day : ws::days(run.data, run.directory, precinct)) {
      total += std::trunc(static_cast<double>(meet_day(run, *standards, precinct, day)));
      progress.advance(++met);
    }
  }
  progress.end();
  textio::write_lines(run.output, car_hours_allocated, {total_word(total)});
  // A whole city's need is one command: a total of 10000 or more is given in full.
  textio::note_wide_figure(run.output, "I4", total, "Car Hours allocated", "the selection");
  run.standards_met.clear();
  for (int i = 1; i <= standards->count; ++i)
    run.standards_met.push_back({language::list_integer(run.data, standards->constraints, i),
                                 language::list_real(run.data, standards->values, i)});
}

}  // namespace deployment
