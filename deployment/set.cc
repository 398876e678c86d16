// SET: what-if changes to the loaded data without editing the DATABASE, within
// the command's selection, followed by model preparation of every day of every
// precinct changed, so that LIST, DISP, ALOC and MEET see the new values.
#include <array>
#include <cmath>
#include <optional>
#include <vector>
#include <string_view>

#include "allocation/allocation.h"
#include "deployment/deployment.h"
#include "deployment/places.h"
#include "language/language.h"
#include "model/model.h"
#include "textio/textio.h"

namespace deployment {

namespace {

namespace ws = workspace;

constexpr std::string_view invalid_parameter_specification = "/,' *** Invalid parameter specification - REENTER'";
constexpr std::string_view invalid_parameter = "/,' *** Parameter ''',I2,''' invalid - REENTER.'";
constexpr std::string_view invalid_parameter_value = "/,' *** Invalid parameter value - REENTER.'";
constexpr std::string_view values_do_not_match =
    "/,' *** Number of VALUES does not match number of PARAMS',' - REENTER'";
// Values the loaded data could not be kept sound with: refused before anything changes.
constexpr std::string_view refused_value = "/,' *** Parameter ''',I2,''' value ',A,' - REENTER.'";
constexpr std::string_view too_large = "makes a figure too large or too small for any number of the model";
constexpr std::string_view too_many_cars = "makes more cars or busy cars than the model can count";
constexpr std::string_view fractions_above_1 =
    "makes the priority-1 and priority-2 fractions of a tour add up to more than 1";
constexpr std::string_view priorities_differ =
    "leaves a priority of calls on some tours of a day and not on others";
// A value given against the one it changes is checked word by word: the refusal
// names the first word refused, where it lies and what it would have been.
constexpr std::string_view refused_relative_value =
    "/,' *** Parameter ''',I2,''' of ',A,' would be ',A,':',/,'     the value ',A,' - REENTER.'";
constexpr std::string_view cars_beyond_the_limit =
    "/,' *** Parameter '' 5'' value ',A,' gives ',A,' effective cars in ',A,',',/,"
    "'     and the model evaluates fewer than ',I0,' (--car-limit raises the limit) - REENTER.'";
constexpr std::string_view zero_day_parameter =
    "/,' *** Parameter ''',I2,''' of',1X,A8,1X,A8,' on DAY ',A8,' is 0:',/,"
    "'     its hourly values cannot be rescaled - REENTER.'";

// The parameters by number, as planners choose them.
constexpr int b1_parameter = 1;               // PR-B1
constexpr int b2_parameter = 2;               // PR-B2
constexpr int call_rate_parameter = 3;        // DR-CALL-RATE, with DR-HOURLY-CALLS rescaled
constexpr int service_time_parameter = 4;     // DR-SERVICE-TIME, with DR-HOURLY-SERVICE rescaled
constexpr int actual_cars_parameter = 5;      // TR-ACTUAL-CARS
constexpr int response_speed_parameter = 6;   // TR-RESPONSE-SPEED
constexpr int patrol_speed_parameter = 7;     // TR-PATROL-SPEED
constexpr int p1_fraction_parameter = 8;      // TR-P1-FRACTION
constexpr int p2_fraction_parameter = 9;      // TR-P2-FRACTION
constexpr int extra_parameter = 10;           // TR-EXTRA
constexpr int smoothing_parameter = 11;       // SMOOTHING-ON, truncated toward zero
constexpr int largest_smoothing_digit = 9;    // the DATABASE header holds it as one digit

// The two lists of the command line, in scratch storage: parameter i is the
// integer part of element i of the first, its value element i of the second, a
// number as it stands or against the value it changes (*f, +d, -d).
struct Changes {
  int count = 0;
  int parameters = 0;  // base words of the lists
  int values = 0;
  int smoothing_before = 0;  // the switch as it stood when the command began
  int parameter(const ws::CurrentData& data, int i) const { return language::list_integer(data, parameters, i); }
  float number(const ws::CurrentData& data, int i) const { return language::list_value(data, values, i); }
  // A minus sign subtracts, except from the two parameters whose values may be
  // below 0, B1 and the extra officers: their negative values are typed as such.
  bool relative(const ws::CurrentData& data, int i) const {
    const language::ValueMark mark = language::list_value_mark(data, values, i);
    if (mark != language::ValueMark::minus) return mark != language::ValueMark::none;
    const int k = parameter(data, i);
    return k != b1_parameter && k != extra_parameter;
  }
  // Value i for a word that holds `old`.
  float after(const ws::CurrentData& data, int i, float old) const {
    if (!relative(data, i)) return number(data, i);
    if (language::list_value_mark(data, values, i) == language::ValueMark::times) return old * number(data, i);
    return old + number(data, i);
  }
};

// What value i of the list makes of a word that held `stored` when the command
// began: the values of the same parameter before it in the list come first.
float value_after(const ws::CurrentData& data, const Changes& changes, int i, float stored) {
  float v = stored;
  for (int j = 1; j <= i; ++j)
    if (changes.parameter(data, j) == changes.parameter(data, i)) v = changes.after(data, j, v);
  return v;
}

// SET P parameters values: the table letter and the two lists, with their
// messages; the item after the values is left for the level qualifiers.
std::optional<Changes> read_changes(state::Run& run, language::Item& item) {
  item = language::next_item(run.reader, language::ItemType::command_item);
  if (item.type != language::ItemType::table_item || item.result1 != language::letter_p) {
    textio::write_lines(run.output, invalid_parameter_specification);
    return std::nullopt;
  }
  item = language::next_item(run.reader, item.type);
  if (item.type != language::ItemType::number_list) {
    textio::write_lines(run.output, invalid_parameter_specification);
    return std::nullopt;
  }
  Changes changes{item.result1, item.result2, 0};
  for (int i = 1; i <= changes.count; ++i) {
    const int k = changes.parameter(run.data, i);
    if (k < b1_parameter || k > smoothing_parameter) {
      textio::write_lines(run.output, invalid_parameter, {k});
      return std::nullopt;
    }
  }
  item = language::next_value_item(run.reader, item.type);
  if (item.type != language::ItemType::value_list) {
    textio::write_lines(run.output, invalid_parameter_value);
    return std::nullopt;
  }
  if (item.result1 != changes.count) {
    textio::write_lines(run.output, values_do_not_match);
    return std::nullopt;
  }
  changes.values = item.result2;
  changes.smoothing_before = run.data.smoothing_on();
  item = language::next_item(run.reader, item.type);
  return changes;
}

// A number's integer part is a word; a number whose integer part does not fit it
// is not the number typed (the reader stops adding digits).
std::string_view word_refusal(float number) {
  return number > -2147483648.0f && number < 2147483648.0f ? "" : "does not fit a word";
}

// Why the loaded data could not take value v of parameter k; empty when they can.
// READ refuses the same B2, service times and speeds whatever its checks say: the
// model divides by 1 - B2, by the service time and by the speeds. What READ's
// checks refuse SET refuses too: B1 and B2 beyond their ranges, a call rate of 0
// or below.
std::string_view range_refusal(int k, float v) {
  if (!std::isfinite(v)) return too_large;
  switch (k) {
    case b1_parameter:
      return v >= -0.999f && v <= 0.999f ? "" : "must lie in -.999 to .999";
    case b2_parameter:
      return v >= 0.0f && v <= 0.999f ? "" : "must lie in 0 to .999";
    case call_rate_parameter:
      // The hourly calls are rescaled by new / old: from 0 they could not come back.
      return v > 0.0f ? "" : "must be above 0";
    case actual_cars_parameter:
      if (v < 0.0f) return "must not be below 0";
      return v < allocation::most_plausible_cars ? "" : too_many_cars;
    case p1_fraction_parameter:
    case p2_fraction_parameter:
      return v >= 0.0f && v <= 1.0f ? "" : "must lie in 0 to 1";
    case service_time_parameter:
    case response_speed_parameter:
    case patrol_speed_parameter:
      return v > 0.0f ? "" : "must be above 0";
    case smoothing_parameter:
      return v >= 0.0f && v <= static_cast<float>(largest_smoothing_digit) ? "" : "must lie in 0 to 9";
    default:
      return "";
  }
}

// The day parameter that parameter k rescales the hours of, or none.
std::optional<ws::Field<float>> day_parameter(int k) {
  if (k == call_rate_parameter) return ws::dr::call_rate;
  if (k == service_time_parameter) return ws::dr::service_time;
  return std::nullopt;
}

// The tour word parameter k (5 to 10) changes.
float tour_word(const ws::CurrentData& data, int tour, int k) {
  switch (k) {
    case actual_cars_parameter:
      return data.get(tour, ws::tr::actual_cars);
    case response_speed_parameter:
      return data.get(tour, ws::tr::response_speed);
    case patrol_speed_parameter:
      return data.get(tour, ws::tr::patrol_speed);
    case p1_fraction_parameter:
      return data.get(tour, ws::tr::p1_fraction);
    case p2_fraction_parameter:
      return data.get(tour, ws::tr::p2_fraction);
    default:  // extra_parameter
      return data.get(tour, ws::tr::extra);
  }
}

// Why value i of the list would not keep every figure the model makes from the
// selected data a finite number, or a new day level the busy cars of an hour a
// plausible count, the other values as they stand; empty when it would.
std::string_view figures_refusal(const ws::CurrentData& data, const ws::Directory& dir, const Changes& changes, int i) {
  const int k = changes.parameter(data, i);
  const auto changed = [&](int parameter, float stored) {
    return k == parameter ? value_after(data, changes, i, stored) : stored;
  };
  for (const int precinct : ws::precincts(data, dir)) {
    const float b1 = changed(b1_parameter, data.get(precinct, ws::pr::b1));
    for (const int day : ws::days(data, dir, precinct)) {
      if (k == b1_parameter || day_parameter(k)) {
        const float old = day_parameter(k) ? data.get(day, *day_parameter(k)) : 1.0f;
        const float ratio = day_parameter(k) ? value_after(data, changes, i, old) / old : 1.0f;
        for (int h = 1; h <= 24; ++h) {
          float calls = data.get(day, ws::dr::hourly_calls(h));
          float service = data.get(day, ws::dr::hourly_service(h));
          if (k == call_rate_parameter) calls *= ratio;
          if (k == service_time_parameter) service *= ratio;
          if (!model::hour_figures_finite(calls, service, b1)) return too_large;
          if (day_parameter(k) && !allocation::busy_cars_plausible(calls, service)) return too_many_cars;
        }
      }
      for (const ws::TourStep step : ws::tours(data, dir, day)) {
        const auto word = [&](int parameter, ws::Field<float> field) {
          return changed(parameter, data.get(step.record, field));
        };
        const float extra = changed(extra_parameter, data.get(step.record, ws::tr::extra));
        if (!model::tour_figures_finite(word(actual_cars_parameter, ws::tr::actual_cars), extra,
                                        word(response_speed_parameter, ws::tr::response_speed),
                                        word(patrol_speed_parameter, ws::tr::patrol_speed)))
          return too_large;
      }
    }
  }
  return "";
}

// The priority-1, 2 and 3 fractions a tour will have once the list is carried
// out: each fraction as it stands, changed by the values of it in list order.
using Fractions = std::array<float, 3>;
Fractions fractions_after(const ws::CurrentData& data, const Changes& changes, int tour, bool changed) {
  float p1 = data.get(tour, ws::tr::p1_fraction), p2 = data.get(tour, ws::tr::p2_fraction);
  for (int i = 1; changed && i <= changes.count; ++i) {
    if (changes.parameter(data, i) == p1_fraction_parameter) p1 = changes.after(data, i, p1);
    if (changes.parameter(data, i) == p2_fraction_parameter) p2 = changes.after(data, i, p2);
  }
  // As model preparation derives it.
  return {p1, p2, 1.0f - (p1 + p2)};
}

// READ's rule for the priorities of a day: a priority with calls on the day's
// first worked tour has calls on every other, and one without calls there has
// none elsewhere (a share below .0001 counts as none).
bool priorities_agree(const std::vector<Fractions>& tours) {
  for (std::size_t t = 1; t < tours.size(); ++t)
    for (std::size_t p = 0; p < 3; ++p) {
      const bool used = tours[0][p] > 0.0f;
      const float f = tours[t][p];
      if ((f > 0.0001f || used) && !(f > 0.0f && used)) return false;
    }
  return true;
}

// The fractions of every changed tour add up to no more than 1 (within the
// rounding of single precision), and a day whose tours agree on the priorities
// they have calls of still agrees.
std::string_view fractions_refusal(const ws::CurrentData& data, const ws::Directory& dir, const Changes& changes) {
  for (const int precinct : ws::precincts(data, dir))
    for (const int day : ws::days(data, dir, precinct)) {
      std::vector<Fractions> before, after;
      for (int t = 1; t <= dir.tour_count; ++t) {
        const int tour = ws::worked_tour_record(data, dir, day, t);
        if (tour == 0) continue;
        // Only the selected tours change; the others take part in the day's rule.
        const bool selected = data.at(dir.loaded_tour, data.at(dir.tour_slot, t)) != 0;
        before.push_back(fractions_after(data, changes, tour, false));
        after.push_back(fractions_after(data, changes, tour, selected));
        if (selected && after.back()[0] + after.back()[1] > 1.000001f) return fractions_above_1;
      }
      if (priorities_agree(before) && !priorities_agree(after)) return priorities_differ;
    }
  return "";
}

// The fraction parameter named last in the list: the one a refusal of the
// fractions names.
int last_fraction_parameter(const ws::CurrentData& data, const Changes& changes) {
  int k = 0;
  for (int i = 1; i <= changes.count; ++i)
    if (changes.parameter(data, i) == p1_fraction_parameter || changes.parameter(data, i) == p2_fraction_parameter)
      k = changes.parameter(data, i);
  return k;
}

bool fractions_accepted(state::Run& run, const Changes& changes) {
  const int k = last_fraction_parameter(run.data, changes);
  if (k == 0) return true;
  const std::string_view why = fractions_refusal(run.data, run.directory, changes);
  if (why.empty()) return true;
  textio::write_lines(run.output, refused_value, {k, why});
  return false;
}

// A value as a refusal shows it: at most four decimals, no zeros after them.
std::string value_text(float v) {
  std::string text = textio::full_figure("F5.4", v);
  if (!std::isfinite(v)) return text;
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text.empty() || text == "-" ? "0" : text;
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The first word that relative value i of the list would give a value refused,
// in the order the selection is walked: where it lies, the value and why.
struct RefusedWord {
  std::string place;
  float value = 0.0f;
  std::string_view why;
};
std::optional<RefusedWord> first_refused_word(const state::Run& run, const Changes& changes, int i) {
  const ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  const int k = changes.parameter(data, i);
  const auto refused = [&](float stored, const std::string& place) -> std::optional<RefusedWord> {
    const float v = value_after(data, changes, i, stored);
    if (const std::string_view why = range_refusal(k, v); !why.empty()) return RefusedWord{place, v, why};
    return std::nullopt;
  };
  // The switch is global, and every precinct gets the same value from it.
  if (k == smoothing_parameter) return refused(static_cast<float>(changes.smoothing_before), "the run");
  for (const int precinct : ws::precincts(data, dir)) {
    if (k == b1_parameter || k == b2_parameter) {
      const float stored = data.get(precinct, k == b1_parameter ? ws::pr::b1 : ws::pr::b2);
      if (auto r = refused(stored, precinct_place(run, precinct))) return r;
      continue;
    }
    for (const int day : ws::days(data, dir, precinct)) {
      const std::string on_day = day_place(run, precinct, day);
      if (const std::optional<ws::Field<float>> field = day_parameter(k)) {
        if (auto r = refused(data.get(day, *field), on_day)) return r;
        continue;
      }
      for (const ws::TourStep step : ws::tours(data, dir, day))
        if (auto r = refused(tour_word(data, step.record, k),
                             on_day + ", " + trimmed(run.keywords.level_word(ws::tour_level)) + " " +
                                 trimmed(data.name(dir.tour_names, step.tour))))
          return r;
    }
  }
  return std::nullopt;
}

// Value i on its own: as it stands, a value the model can work with; against the
// value it changes, a number typed that fits a word and a value the model can
// work with in every word it changes.
bool value_in_range(state::Run& run, const Changes& changes, int i) {
  const int k = changes.parameter(run.data, i);
  const float number = changes.number(run.data, i);
  std::string_view reason = word_refusal(number);
  if (reason.empty() && !changes.relative(run.data, i)) reason = range_refusal(k, number);
  if (!reason.empty()) {
    textio::write_lines(run.output, refused_value, {k, reason});
    return false;
  }
  if (!changes.relative(run.data, i)) return true;
  const std::optional<RefusedWord> refused = first_refused_word(run, changes, i);
  if (!refused) return true;
  textio::write_lines(run.output, refused_relative_value, {k, refused->place, value_text(refused->value), refused->why});
  return false;
}

// Every value is checked before anything changes, so that one refused value
// leaves the loaded data as they were. A day whose parameter is 0 (READ takes a
// call rate of 0 when its checks are off) has no old level to rescale from.
bool values_accepted(state::Run& run, const Changes& changes) {
  const ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  for (int i = 1; i <= changes.count; ++i) {
    const int k = changes.parameter(data, i);
    if (!value_in_range(run, changes, i)) return false;
    const std::optional<ws::Field<float>> field = day_parameter(k);
    if (!field) {
      if (const std::string_view why = figures_refusal(data, dir, changes, i); !why.empty()) {
        textio::write_lines(run.output, refused_value, {k, why});
        return false;
      }
      continue;
    }
    // A later value of the same parameter rescales from an earlier one, which is not 0.
    for (const int precinct : ws::precincts(data, dir))
      for (const int day : ws::days(data, dir, precinct)) {
        if (data.get(day, *field) != 0.0f) continue;
        const int d = data.at(dir.loaded_day, ws::day_position(dir, precinct, day));
        textio::write_lines(run.output, zero_day_parameter,
                            {k, run.keywords.level_word(ws::precinct_level), data.name(precinct + ws::pr::name),
                             data.name(dir.day_names, d)});
        return false;
      }
    if (const std::string_view why = figures_refusal(data, dir, changes, i); !why.empty()) {
      textio::write_lines(run.output, refused_value, {k, why});
      return false;
    }
  }
  return fractions_accepted(run, changes);
}

// A new day level keeps the day's hourly pattern: the hourly values were the old
// level times the pattern, and are multiplied by new / old.
void rescale_day(ws::CurrentData& data, int day, int k, float v) {
  const ws::Field<float> field = *day_parameter(k);
  const float ratio = v / data.get(day, field);
  data.set(day, field, v);
  for (int h = 1; h <= 24; ++h) {
    const ws::Field<float> hourly = k == call_rate_parameter ? ws::dr::hourly_calls(h) : ws::dr::hourly_service(h);
    data.set(day, hourly, data.get(day, hourly) * ratio);
  }
}

void set_tour_word(ws::CurrentData& data, int tour, int k, float v) {
  switch (k) {
    case actual_cars_parameter:
      data.set(tour, ws::tr::actual_cars, v);
      break;
    case response_speed_parameter:
      data.set(tour, ws::tr::response_speed, v);
      break;
    case patrol_speed_parameter:
      data.set(tour, ws::tr::patrol_speed, v);
      break;
    case p1_fraction_parameter:
      data.set(tour, ws::tr::p1_fraction, v);
      break;
    case p2_fraction_parameter:
      data.set(tour, ws::tr::p2_fraction, v);
      break;
    default:  // extra_parameter
      data.set(tour, ws::tr::extra, v);
  }
}

// The changes of the list, in list order, within the selection of one precinct.
void change_precinct(state::Run& run, const Changes& changes, int precinct) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  for (int i = 1; i <= changes.count; ++i) {
    const int k = changes.parameter(data, i);
    const auto v = [&](float old) { return changes.after(data, i, old); };
    if (k == smoothing_parameter) {
      // Stored once per precinct: each gets the value made from the switch as it stood.
      data.set_smoothing_on(
          static_cast<int>(std::trunc(value_after(data, changes, i, static_cast<float>(changes.smoothing_before)))));
    } else if (k == b1_parameter) {
      data.set(precinct, ws::pr::b1, v(data.get(precinct, ws::pr::b1)));
    } else if (k == b2_parameter) {
      data.set(precinct, ws::pr::b2, v(data.get(precinct, ws::pr::b2)));
    } else if (const std::optional<ws::Field<float>> field = day_parameter(k)) {
      for (const int day : ws::days(data, dir, precinct)) rescale_day(data, day, k, v(data.get(day, *field)));
    } else {
      // A tour that does not work on a day is not changed on that day.
      for (const int day : ws::days(data, dir, precinct))
        for (const ws::TourStep step : ws::tours(data, dir, day))
          set_tour_word(data, step.record, k, v(tour_word(data, step.record, k)));
    }
  }
}

// Every loaded day of the precinct, selected or not, prepared again; only the
// lines that report a raise of a tour's cars are printed.
void prepare_precinct(state::Run& run, int precinct) {
  for (int d = 1; d <= run.directory.days_loaded; ++d)
    model::prepare_day(run.preparation(), precinct, ws::day_record(run.directory, precinct, d), 0);
}

// Whether every selected day can still be counted as READ counts it (its loads
// and cars below a million cars, B2's share of the cars included). The values,
// each accepted on its own, may together come to more: a B2 close to 1 with a
// large load. Then the data are put back as they were before the changes, and
// the refusal names the first value of the list with which they could not be
// counted.
bool any_uncountable(const state::Run& run) {
  for (const int precinct : ws::precincts(run.data, run.directory))
    for (const int day : ws::days(run.data, run.directory, precinct))
      if (model::uncountable_tour(run.data, run.directory, precinct, day) != 0) return true;
  return false;
}

bool countable_after(state::Run& run, const Changes& changes, const state::Snapshot& before) {
  if (!any_uncountable(run)) return true;
  int first = changes.count;
  for (int i = 1; i < changes.count && first == changes.count; ++i) {
    state::restore_snapshot(run, before);
    Changes leading = changes;
    leading.count = i;
    for (const int precinct : ws::precincts(run.data, run.directory)) change_precinct(run, leading, precinct);
    if (any_uncountable(run)) first = i;
  }
  state::restore_snapshot(run, before);
  textio::write_lines(run.output, refused_value, {changes.parameter(run.data, first), too_many_cars});
  return false;
}

// The cars a SET gives its tours: the periods they cover must keep fewer free
// cars than the car limit, or no later command could evaluate them. Found once
// the model is prepared again (the effective cars follow the cars, the load and
// B1 and B2 as they now are); then the data are put back as they were.
std::optional<std::string> cars_set(const ws::CurrentData& data, const Changes& changes) {
  std::optional<std::string> typed;
  for (int i = 1; i <= changes.count; ++i) {
    if (changes.parameter(data, i) != actual_cars_parameter) continue;
    const std::string number = language::shown_number(changes.number(data, i));
    switch (language::list_value_mark(data, changes.values, i)) {
      case language::ValueMark::times:
        typed = "*" + number;
        break;
      case language::ValueMark::plus:
        typed = "+" + number;
        break;
      default:  // a subtraction shows its own minus sign
        typed = number;
    }
  }
  return typed;
}

bool cars_within_the_limit(state::Run& run, const Changes& changes, const state::Snapshot& before) {
  const std::optional<std::string> cars = cars_set(run.data, changes);
  if (!cars) return true;
  const ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  for (const int precinct : ws::precincts(data, dir))
    for (const int day : ws::days(data, dir, precinct))
      for (const ws::TourStep step : ws::tours(data, dir, day))
        for (const int q : ws::tour_periods(data, dir, step.tour)) {
          const float e = data.get(ws::period_record(data, dir, day, q), ws::pd::effective_cars);
          if (run.evaluator.can_evaluate(e)) continue;
          const std::string place = day_place(run, precinct, day);
          state::restore_snapshot(run, before);
          textio::write_lines(run.output, cars_beyond_the_limit,
                              {*cars, shown_cars(e), place, run.evaluator.car_limit()});
          return false;
        }
  return true;
}

bool changes_smoothing(const ws::CurrentData& data, const Changes& changes) {
  for (int i = 1; i <= changes.count; ++i)
    if (changes.parameter(data, i) == smoothing_parameter) return true;
  return false;
}

}  // namespace

void set_command(state::Run& run) {
  language::Item item;
  const std::optional<Changes> changes = read_changes(run, item);
  if (!changes) return;
  const language::Qualifiers qualifiers = language::read_level_qualifiers(run.reader, item);
  if (!language::qualifiers_end_line(run.reader, qualifiers.end)) return;
  if (!ws::prepare_selection(run.data, run.directory, run.output)) return;
  if (!language::selection_matches(run.reader)) return;
  if (!values_accepted(run, *changes)) return;

  state::Snapshot before;
  state::take_snapshot(run, before);
  bool changed = false;
  for (const int precinct : ws::precincts(run.data, run.directory)) {
    change_precinct(run, *changes, precinct);
    changed = true;
  }
  if (changed && !countable_after(run, *changes, before)) return;
  // The smoothing switch is global: it changes how every loaded precinct is
  // prepared, selected or not. Without a selected precinct it did not change.
  if (changed && changes_smoothing(run.data, *changes)) {
    for (int p = 1; p <= run.directory.precincts_loaded; ++p)
      prepare_precinct(run, run.directory.precinct_base + (p - 1) * run.directory.precinct_stride);
  } else {
    for (const int precinct : ws::precincts(run.data, run.directory)) prepare_precinct(run, precinct);
  }
  cars_within_the_limit(run, *changes, before);
}

}  // namespace deployment
