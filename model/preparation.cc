// Model preparation of one day record of a precinct.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "allocation/allocation.h"
#include "model/model.h"

namespace model {

namespace {

namespace ws = workspace;

constexpr std::string_view raised_cars =
    "/,' *** Number of cars in',1X,A8,1X,A8,' for',1X,A8,1X,A8,' on DAY ',A8,/,"
    "' *** Increased to ',F5.0,' for TRUV calculations.'";
constexpr std::string_view input_cars = "' ***',F5.1,' actual cars were input.'";
constexpr std::string_view total_added = "' ***',F5.1,' TOTAL  CARS WERE ADDED IN',1X,A8,1X,A8,' ON DAY ',A8";
constexpr std::string_view cars_beyond_the_limit =
    "/,' *** The load of',1X,A8,1X,A8,' on DAY ',A8,' in hours ',I2,' to ',I2,/,"
    "'     needs ',I0,' cars or more, more than the model can evaluate - EXECUTION TERMINATED'";

constexpr int most_period_records = 24;

// The car rule of the model: the whole cars among the effective cars must exceed
// the threshold, by more than 0.15 when calls need more than one car on average.
bool adequate(float effective, float threshold, float cars_per_call) {
  const float whole = std::trunc(effective);
  return (cars_per_call < 1.01f && whole > threshold) || whole > threshold + 0.15f;
}

struct Fractions {
  float f1 = 0.0f;
  float f2 = 0.0f;
  bool covered = false;
};

// The priority fractions of the first worked tour whose first or last period has
// period record r: a period the overlay tour shares takes the bridged tour's.
Fractions covering_fractions(const ws::CurrentData& data, const ws::Directory& dir, int day, int r) {
  const int tour = ws::covering_tour_record(data, dir, day, r);
  if (tour == 0) return {};
  return {data.get(tour, ws::tr::p1_fraction), data.get(tour, ws::tr::p2_fraction), true};
}

// The day's DATABASE number from the record's position (the d whose DAY-SLOT is it),
// so that the name is right whatever the current command selected.
std::string day_name(const ws::CurrentData& data, const ws::Directory& dir, int precinct, int day) {
  const int position = ws::day_position(dir, precinct, day);
  for (int d = 1; d <= dir.day_count; ++d)
    if (data.at(dir.day_slot, d) == position) return data.name(dir.day_names, d);
  return std::string(ws::name_words, ' ');
}

struct PeriodOutcome {
  std::array<bool, most_period_records + 1> raised{};
};

// With smoothing on, each hour of a period but the 24th gives the next hour its
// prior cars, the period's effective cars, and its all-busy probability: the next
// hour's demand evaluated with those cars.
void set_smoothing_state(const Preparation& preparation, int day, ws::Hours hours, float effective,
                         const Fractions& fractions, const DispatchRows& k) {
  ws::CurrentData& data = preparation.data;
  for (int h = hours.first; h <= hours.last && h + 1 <= 24; ++h) {
    data.set(day, ws::dr::hour_prior_cars(h + 1), effective);
    const float all_busy = fractions.covered
                               ? all_busy_probability(preparation.evaluator, data.get(day, ws::dr::hourly_calls(h + 1)),
                                                      data.get(day, ws::dr::hourly_service(h + 1)), fractions.f1,
                                                      fractions.f2, effective, k)
                               : 0.0f;
    data.set(day, ws::dr::hour_all_busy(h + 1), all_busy);
  }
}

// After a raise the periods hold the final cars of their tours: the smoothing
// state follows them, so that no hour keeps the congestion of cars it no longer has.
void refresh_smoothing_state(const Preparation& preparation, int day) {
  const ws::CurrentData& data = preparation.data;
  const ws::Directory& dir = preparation.directory;
  for (int q = 1; q <= dir.period_count; ++q) {
    const int r = data.at(dir.period_slot, q);
    if (r == 0) continue;
    const Fractions fractions = covering_fractions(data, dir, day, r);
    if (!fractions.covered) continue;  // keeps no cars, so nothing changed
    const int period = ws::period_record(data, dir, day, q);
    set_smoothing_state(preparation, day, ws::period_hours(data, dir, q), data.get(period, ws::pd::effective_cars),
                        fractions, period_dispatch(data, period));
  }
}

void prepare_period(const Preparation& preparation, int precinct, int day, int q, PeriodOutcome& outcome) {
  ws::CurrentData& data = preparation.data;
  const ws::Directory& dir = preparation.directory;
  const int r = data.at(dir.period_slot, q);
  if (r == 0) return;
  outcome.raised[static_cast<std::size_t>(r)] = false;
  const int period = ws::period_record(data, dir, day, q);
  const ws::Hours hours = ws::period_hours(data, dir, q);
  const int h1 = hours.first;
  const int h2 = hours.last;
  const float b1 = data.get(precinct, ws::pr::b1);
  const float b2 = data.get(precinct, ws::pr::b2);

  const Fractions fractions = covering_fractions(data, dir, day, r);
  const float f1 = fractions.f1;
  const float f2 = fractions.f2;
  const DispatchRows k = period_dispatch(data, period);
  const float cars_per_call = f1 * (k[0][0] + 2.0f * k[0][1] + 3.0f * k[0][2]) +
                              f2 * (k[1][0] + 2.0f * k[1][1] + 3.0f * k[1][2]) +
                              (1.0f - (f1 + f2)) * (k[2][0] + 2.0f * k[2][1] + 3.0f * k[2][2]);

  float calls = 0.0f, sum = 0.0f, peak = 0.0f, last_load = 0.0f;
  for (int h = h1; h <= h2; ++h) {
    const float rate = data.get(day, ws::dr::hourly_calls(h));
    const float service = data.get(day, ws::dr::hourly_service(h));
    calls += rate;
    const float load = service * rate * cars_per_call;
    if (h == h2) last_load = load;
    if (load > peak) peak = load;
    sum += load;
  }
  const float busy = sum / static_cast<float>(hours.count());
  data.set(period, ws::pd::calls, calls);
  data.set(period, ws::pd::busy_cars, busy);

  float effective = 0.0f;
  if (fractions.covered) {
    float cars = data.get(period, ws::pd::actual_cars);
    effective = allocation::effective_cars(cars, b1, b2, busy);
    float threshold = peak + 0.0001f;
    if (data.smoothing_on() == 1) threshold = std::max(busy + 0.0001f, last_load);
    if (!adequate(effective, threshold, cars_per_call)) {
      outcome.raised[static_cast<std::size_t>(r)] = true;
      const auto beyond_the_limit = [&] {
        textio::abandon_command(preparation.out, cars_beyond_the_limit,
                      {preparation.keywords.level_word(ws::precinct_level), data.name(precinct + ws::pr::name),
                       day_name(data, dir, precinct, day), h1, h2, preparation.evaluator.car_limit()});
      };
      // The rule asks for whole effective cars above the threshold: the fewest it
      // accepts are known before any car is added, and a load that needs as many
      // as the model cannot evaluate ends the raise at once (every measure of the
      // period would stop at the car limit). The limit bounds the effective cars,
      // as the evaluation does, not the cars on duty.
      const float fewest_whole = std::trunc(cars_per_call < 1.01f ? threshold : threshold + 0.15f) + 1.0f;
      if (!preparation.evaluator.can_evaluate(fewest_whole)) beyond_the_limit();
      cars = allocation::ceiling((b1 * busy + effective) / (1.0f - b2));
      // Each car adds 1 - B2 effective cars, so the count is reached in a known
      // number of steps; a start or a step that single precision cannot carry
      // (loads beyond what READ and SET let through) ends the raise all the same.
      const double steps = (double{fewest_whole} + double{b1} * busy) / (1.0 - b2) - cars + 2.0;
      if (!(steps < 4.0 * most_counted_cars)) beyond_the_limit();
      for (int step = 0;; ++step) {
        effective = allocation::effective_cars(cars, b1, b2, busy);
        if (adequate(effective, threshold, cars_per_call)) break;
        if (!preparation.evaluator.can_evaluate(effective) || step > static_cast<int>(steps) + 64) beyond_the_limit();
        cars = cars + 1.0f;
      }
      data.set(period, ws::pd::actual_cars, cars);
    }
  }
  // A period that no worked tour covers is never evaluated; it keeps no cars and no load.
  if (!fractions.covered) {
    data.set(period, ws::pd::busy_cars, 0.0f);
    peak = 0.0f;
  }
  data.set(period, ws::pd::effective_cars, effective);
  data.set(period, ws::pd::peak_busy_cars, peak);

  if (data.smoothing_on() != 0) set_smoothing_state(preparation, day, hours, effective, fractions, k);
}

}  // namespace

void prepare_day(const Preparation& preparation, int precinct, int day, int report) {
  ws::CurrentData& data = preparation.data;
  const ws::Directory& dir = preparation.directory;
  // The evaluations kept may grow with the hours loaded so far.
  preparation.evaluator.fit_cache_to_hours(24LL * dir.precincts_loaded * dir.days_loaded);
  float added = 0.0f;
  bool changed = false;
  allocation::rebuild_period_cars(data, dir, day);

  PeriodOutcome outcome;
  for (int q = 1; q <= dir.period_count; ++q) {
    if (q == 1 && data.smoothing_on() != 0) {
      // Hour 1 has no preceding hour.
      data.set(day, ws::dr::hour_prior_cars(1), -1.0f);
      data.set(day, ws::dr::hour_all_busy(1), 0.0f);
    }
    prepare_period(preparation, precinct, day, q, outcome);
  }

  // The cars each bridged tour had, which the overlay tour's need is measured beyond.
  float remembered_1 = 0.0f, remembered_2 = 0.0f;
  for (int t = 1; t <= dir.tour_count; ++t) {
    const int tour = ws::worked_tour_record(data, dir, day, t);
    if (tour == 0) continue;
    const int status = data.get(tour, ws::tr::status);
    data.set(tour, ws::tr::p3_fraction,
             1.0f - (data.get(tour, ws::tr::p1_fraction) + data.get(tour, ws::tr::p2_fraction)));

    float calls = 0.0f;
    std::array<float, 3> cars{};  // by k: 1 the first period, 2 the last
    int raised = 0;               // 0 none, 1 first, 2 last, 3 both
    const ws::TourPeriods periods = ws::tour_periods(data, dir, t);
    for (int k = 1; k <= 2; ++k) {
      const int q = periods.periods[static_cast<std::size_t>(k - 1)];
      if (q == 0) continue;
      const int r = data.at(dir.period_slot, q);
      if (r == 0) continue;
      const int period = ws::period_record(data, dir, day, q);
      cars[static_cast<std::size_t>(k)] = data.get(period, ws::pd::actual_cars);
      calls += data.get(period, ws::pd::calls);
      if (outcome.raised[static_cast<std::size_t>(r)]) raised += k;
    }
    data.set(tour, ws::tr::calls, calls);

    const float actual = data.get(tour, ws::tr::actual_cars);
    bool change = false;
    float required = actual;
    switch (status) {
      case ws::tr::overlap_1:
        remembered_1 = cars[1];
        change = raised == 1 || raised == 3;
        required = cars[1];  // it follows its own, unshared first period
        break;
      case ws::tr::overlap_2:
        remembered_2 = cars[2];
        change = raised == 2 || raised == 3;
        required = cars[2];  // it follows its own, unshared last period
        break;
      case ws::tr::overlay:
        required = std::max({actual, cars[1] - remembered_1, cars[2] - remembered_2});
        change = raised != 0 && actual < required;
        break;
      default:
        change = raised != 0;
        required = std::max(cars[1], cars[2]);
    }
    if (!change) continue;
    const std::string precinct_word = preparation.keywords.level_word(ws::precinct_level);
    const std::string precinct_name = data.name(precinct + ws::pr::name);
    const std::string day_text = day_name(data, dir, precinct, day);
    textio::write_lines(preparation.out, raised_cars,
                        {precinct_word, precinct_name, preparation.keywords.level_word(ws::tour_level),
                         data.name(dir.tour_names, t), day_text, required});
    if (report == 1) textio::write_lines(preparation.out, input_cars, {actual});
    added += required - actual;
    data.set(tour, ws::tr::actual_cars, required);
    changed = true;
  }
  if (report == 1 && added != 0.0f)
    textio::write_lines(preparation.out, total_added,
                        {added, preparation.keywords.level_word(ws::precinct_level), data.name(precinct + ws::pr::name),
                         day_name(data, dir, precinct, day)});
  if (changed) {
    allocation::rebuild_period_cars(data, dir, day);
    allocation::rebuild_effective_cars(data, dir, precinct, day);
    if (data.smoothing_on() != 0) refresh_smoothing_state(preparation, day);
  }
}

}  // namespace model
