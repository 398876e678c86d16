#include "import/figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "database/format.h"
#include "import/csv.h"

namespace import_calls {

namespace format = database::format;

namespace {

// The calls of some hours of a precinct's weekday, added up.
struct Sum {
  std::array<std::int64_t, 9> calls{};  // [3 (p - 1) + c - 1] as in a Cell
  std::int64_t cars = 0;
  double car_minutes = 0.0;
  std::int64_t total() const { return std::accumulate(calls.begin(), calls.end(), std::int64_t{0}); }
  std::int64_t of_priority(int p) const {
    return calls[static_cast<std::size_t>(3 * (p - 1))] + calls[static_cast<std::size_t>(3 * (p - 1) + 1)] +
           calls[static_cast<std::size_t>(3 * (p - 1) + 2)];
  }
};

// Both hours are included; a range whose last hour lies before its first gives an empty sum.
Sum hours_sum(const Tally& tally, int precinct, int weekday, int first_hour, int last_hour) {
  Sum sum;
  for (int h = first_hour; h <= last_hour; ++h) {
    const Cell& cell = tally.at(precinct, weekday, h);
    for (std::size_t k = 0; k < sum.calls.size(); ++k) sum.calls[k] += cell.calls[k];
    sum.cars += cell.cars;
    sum.car_minutes += cell.car_minutes;
  }
  return sum;
}

// The priority and dispatch fractions of a tour's calls, in thousandths that add
// up to 1.000 within each priority (so READ finds no one-car share below 0) and
// over the priorities.
void tour_fractions(const Sum& sum, bool has_cars, TourData& tour) {
  const std::array<std::int64_t, 3> priorities = {sum.of_priority(1), sum.of_priority(2), sum.of_priority(3)};
  if (sum.total() == 0) return;
  const std::vector<int> shares = largest_remainder(priorities, 1000);
  tour[tour_field::p1_fraction] = static_cast<float>(shares[0] / 1000.0);
  tour[tour_field::p2_fraction] = static_cast<float>(shares[1] / 1000.0);
  // Calls that say nothing of their cars leave the dispatch fractions as they are.
  for (int p = 1; p <= 3 && has_cars; ++p) {
    if (priorities[static_cast<std::size_t>(p - 1)] == 0) continue;
    const std::size_t k = static_cast<std::size_t>(3 * (p - 1));
    const std::array<std::int64_t, 3> by_cars = {sum.calls[k], sum.calls[k + 1], sum.calls[k + 2]};
    const std::vector<int> answered = largest_remainder(by_cars, 1000);
    tour[static_cast<std::size_t>(tour_field::dispatch(p, 2))] = static_cast<float>(answered[1] / 1000.0);
    tour[static_cast<std::size_t>(tour_field::dispatch(p, 3))] = static_cast<float>(answered[2] / 1000.0);
  }
}

std::string hour_list(const std::vector<int>& hours) {
  std::string text;
  for (const int h : hours) text += (text.empty() ? "" : ", ") + std::to_string(h);
  return text;
}

std::string hours_text(const std::vector<int>& hours) {
  return std::string(hours.size() > 1 ? "s " : " ") + hour_list(hours);
}

// The day's records formed as the writer forms them and read back with READ's
// layouts, and READ's tests of them made in its own arithmetic, so that what is
// said here is what READ will find. A figure no field holds is told apart.
void check_as_read(const DayBlock& day, const std::string& place, bool hourly, Findings& findings) {
  const std::optional<format::Formed> rate = format::number_text(day.call_rate, format::call_rate);
  const std::optional<format::Formed> service = format::number_text(day.service_time, format::service_time);
  if (!rate || !service) return;
  std::vector<textio::Value> patterns;
  for (const std::array<float, 24>* pattern : {&day.call_pattern, &day.service_pattern}) {
    for (const float share : *pattern) {
      const std::optional<format::Formed> formed = format::share_text(share);
      if (!formed) return;
      patterns.emplace_back(formed->text);
    }
  }
  std::vector<std::string> lines = {
      textio::format_line(format::day_parameters_write, {rate->text, service->text, day.overlay_day})};
  for (const textio::Line& line : textio::format_lines(format::patterns_write, patterns)) lines.push_back(line.text);
  if (lines.size() != 3) return;
  const textio::Record parameters = textio::parse_records(format::day_parameters_read, std::span(lines).first(1));
  const textio::Record calls = textio::parse_records(format::pattern_read, std::span(lines).subspan(1, 1));
  const textio::Record factors = textio::parse_records(format::pattern_read, std::span(lines).subspan(2, 1));
  if (parameters.status != textio::Record::Status::ok || calls.status != textio::Record::Status::ok ||
      factors.status != textio::Record::Status::ok)
    return;
  const float call_rate = parameters.values[0].real();
  const float service_time = parameters.values[1].real();
  std::vector<int> no_calls, peculiar, no_service;
  int written = 0;
  const float first = factors.values[0].real() * service_time / 60.0f;
  for (int h = 1; h <= 24; ++h) {
    const float share = calls.values[static_cast<std::size_t>(h - 1)].real();
    const float hourly_service = factors.values[static_cast<std::size_t>(h - 1)].real() * service_time / 60.0f;
    written += static_cast<int>(std::lround(share * 100.0f));
    if (!(call_rate * share > 0.0f)) no_calls.push_back(h);
    if (h >= 2 && (hourly_service < first / 3.0f || hourly_service > first * 3.0f)) peculiar.push_back(h);
    if (!(hourly_service > 0.0f)) no_service.push_back(h);
  }
  if (written != (hourly ? 2400 : 100))
    findings.warnings.push_back(place + ": the call pattern adds up to " +
                                std::string(trimmed(textio::format_line("F6.2", {written / 100.0}))) +
                                " as written, not " + (hourly ? "24.00" : "1.00"));
  if (!no_service.empty())
    findings.refused.push_back(place + ": a service time of 0 in hour" + hours_text(no_service) +
                               " (the cars of the calls were busy 0 minutes)");
  if (!no_calls.empty())
    findings.refused_by_checks.push_back(place + ": a call share of .00 in hour" + hours_text(no_calls) +
                                         " (an hour without calls)");
  if (!peculiar.empty())
    findings.refused_by_checks.push_back(place + ": the service time of hour" + hours_text(peculiar) +
                                         " is not within a third and three times hour 1's");
}

// Forms values for the records and writes them. A value that does not fit does not stop the
// writing, and only the first one is kept, so the caller has to look at misfit() at the end.
// set_place must be called before the values it is to describe.
class RecordWriter {
 public:
  explicit RecordWriter(textio::Channel* file) : file_(file) {}
  const std::optional<Misfit>& misfit() const { return misfit_; }
  void set_place(std::string place) { place_ = std::move(place); }
  void record(std::string_view layout, const std::vector<textio::Value>& values = {}) {
    // Without a file nothing is written, but the arguments have been formed by then, so misfits
    // are still found.
    if (file_ != nullptr) textio::write_lines(*file_, layout, values);
  }
  std::string real(float value, format::Number form, std::string_view what) {
    return checked(format::number_text(value, form), form.width, value, what);
  }
  std::string share(float value, std::string_view what) { return checked(format::share_text(value), 3, value, what); }
  int integer(int value, int width, std::string_view what) {
    // The value is formatted once just to test its width; the caller gets the number itself back,
    // fitting or not.
    if (!format::fits(textio::format_line("I" + std::to_string(width), {value})) && !misfit_)
      misfit_ = Misfit{std::string(what), place_, std::to_string(value)};
    return value;
  }

 private:
  std::string checked(const std::optional<format::Formed>& formed, int width, float value, std::string_view what) {
    if (formed) return formed->text;
    if (!misfit_) misfit_ = Misfit{std::string(what), place_, textio::format_line("F20.3", {value})};
    // Blanks of the full width keep the fields after this one in their columns.
    return std::string(static_cast<std::size_t>(width), ' ');
  }
  textio::Channel* file_;
  std::string place_;
  std::optional<Misfit> misfit_;
};

// Indexed by tour_field: a change in the order there needs the same change here.
constexpr std::array<format::Number, tour_field::count> tour_forms = {
    format::cars,     format::speed,    format::speed,    format::fraction, format::fraction, format::extra,
    format::fraction, format::fraction, format::fraction, format::fraction, format::fraction, format::fraction};

}  // namespace

// Shares out `total` units in proportion to the counts, which must not be negative. Each count
// gets its whole part, then the units left go one by one to the largest remainders. Three counts
// of 1 with a total of 100 get 33 each, and the last unit makes it 34, 33, 33: the stable sort
// leaves equal remainders in their order.
std::vector<int> largest_remainder(std::span<const std::int64_t> counts, int total) {
  std::vector<int> units(counts.size(), 0);
  const std::int64_t sum = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
  // With nothing to share, the result is all zeros and does not add up to `total`.
  if (sum <= 0) return units;
  std::vector<std::size_t> order(counts.size());
  int given = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Multiplied before dividing, in 64 bits; the other way round the whole part would nearly
    // always be 0.
    units[i] = static_cast<int>(counts[i] * total / sum);
    given += units[i];
    order[i] = i;
  }
  // Exact remainders, in whole numbers: no rounding decides who gets a unit.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return counts[a] * total % sum > counts[b] * total % sum;
  });
  // Rounding down loses less than one unit per count, so fewer units are left than there are
  // counts and k stays inside `order`.
  for (std::size_t k = 0; given < total; ++k, ++given) ++units[order[k]];
  return units;
}

int dates_of_weekday(int from, int to, int weekday_wanted) {
  if (to < from) return 0;
  const int days = to - from + 1;
  // Each whole week holds the wanted weekday once; only the remaining days need a look.
  int count = days / 7;
  // The days beyond the whole weeks begin on the weekday of `from`.
  const int first = import_calls::weekday(from);
  // Nine days from a Saturday (6) leave two over: k = 0 gives 6 and k = 1 wraps to 7, so Saturday
  // and Sunday count 2 and the other weekdays 1.
  for (int k = 0; k < days % 7; ++k)
    if ((first - 1 + k) % 7 + 1 == weekday_wanted) ++count;
  return count;
}

std::vector<int> pattern_units(std::span<const std::int64_t> counts, bool hourly) {
  const int total = hourly ? 2400 : 100;
  std::vector<int> units = largest_remainder(counts, total);
  if (!hourly) return units;
  const std::int64_t sum = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
  std::vector<bool> whole(counts.size(), false);
  // A pass can make another hour wide; each pass takes one more hour whole at least.
  for (std::size_t pass = 0; pass < counts.size(); ++pass) {
    bool widened = false;
    for (std::size_t h = 0; h < units.size(); ++h) {
      if (whole[h] || units[h] < 1000) continue;
      whole[h] = true;
      widened = true;
    }
    if (!widened) break;
    int left = total;
    std::vector<std::int64_t> rest(counts.begin(), counts.end());
    for (std::size_t h = 0; h < units.size(); ++h) {
      if (!whole[h]) continue;
      units[h] = static_cast<int>((counts[h] * total * 2 / sum + 100) / 200 * 100);  // to the nearest whole
      left -= units[h];
      rest[h] = 0;
    }
    const std::vector<int> shared = largest_remainder(rest, std::max(left, 0));
    for (std::size_t h = 0; h < units.size(); ++h)
      if (!whole[h]) units[h] = shared[h];
  }
  return units;
}

bool needs_hourly_rate(const Area& area, const Tally& tally, int from, int to) {
  for (int p = 0; p < static_cast<int>(area.precincts.size()); ++p) {
    for (const int weekday : area.weekdays) {
      const int dates = dates_of_weekday(from, to, weekday);
      if (dates > 0 && static_cast<double>(hours_sum(tally, p, weekday, 1, 24).total()) / dates >= 99.995) return true;
    }
  }
  return false;
}

namespace {

// What the figures of one precinct's day are made from and said of.
struct DayContext {
  const Area& area;
  const Tally& tally;
  const FigureOptions& options;
  int precinct;
  int weekday;
  std::string place;
  Findings& findings;
};

// The call rate and call pattern: the calls of a day and their shares, or the
// mean calls of an hour and the pattern against it.
void day_calls(const DayContext& c, const std::array<std::int64_t, 24>& hourly, std::int64_t calls, int dates,
               DayBlock& day) {
  const int hours = c.options.hourly_rate ? 24 : 1;
  day.call_rate = static_cast<float>(static_cast<double>(calls) / dates / hours);
  const std::vector<int> shares = pattern_units(hourly, c.options.hourly_rate);
  std::vector<int> few;
  for (int h = 1; h <= 24; ++h) {
    const std::size_t i = static_cast<std::size_t>(h - 1);
    day.call_pattern[i] = static_cast<float>(shares[i] / 100.0);
    if (hourly[i] < few_calls_an_hour) few.push_back(h);
  }
  if (calls < few_calls_a_day) c.findings.warnings.push_back(c.place + ": only " + std::to_string(calls) + " calls");
  if (!few.empty() && calls >= few_calls_a_day)
    c.findings.warnings.push_back(c.place + ": fewer than " + std::to_string(few_calls_an_hour) + " calls in hour" +
                                  hours_text(few));
}

// The service time and its hourly factors: each car's mean busy minutes, or,
// where the calls have no busy times, the template's figures or a new area's
// one service time.
void day_service(const DayContext& c, const Sum& all, DayBlock& day) {
  if (!c.tally.has_busy) {
    if (!c.area.from_template) {
      day.service_time = static_cast<float>(c.options.service_minutes.value_or(0.0));
      day.service_pattern.fill(1.0f);
    }
    return;
  }
  const double mean_minutes = all.car_minutes / static_cast<double>(all.cars);
  day.service_time = static_cast<float>(mean_minutes);
  // LIST shows the service time parameter in five columns: the DATABASE's minutes have no other form.
  if (mean_minutes >= 99.995)
    c.findings.warnings.push_back(c.place + ": a service time of " +
                                  std::string(trimmed(textio::format_line("F8.1", {mean_minutes}))) +
                                  " minutes, which LIST shows as *****");
  std::vector<int> least;
  for (int h = 1; h <= 24; ++h) {
    const std::size_t i = static_cast<std::size_t>(h - 1);
    const Sum hour = hours_sum(c.tally, c.precinct, c.weekday, h, h);
    day.service_pattern[i] = hour.cars > 0 && mean_minutes > 0.0
                                 ? static_cast<float>(hour.car_minutes / static_cast<double>(hour.cars) / mean_minutes)
                                 : 1.0f;
    // An hour's factor that rounds to .00 (calls busy 0 minutes) would be no
    // service time at all, which READ refuses: the field's least is written.
    if (day.service_pattern[i] < 0.005f && mean_minutes > 0.0) {
      day.service_pattern[i] = 0.01f;
      least.push_back(h);
    }
  }
  if (!least.empty())
    c.findings.warnings.push_back(c.place + ": the service time of hour" + hours_text(least) +
                                  " rounds to .00 of the day's; .01 is written");
}

// Whether tour t works on the day: the overlay tour works only on its days.
bool works(const Area& area, const DayBlock& day, int t) {
  return !(area.overlay_in_use != 0 && t == static_cast<int>(area.tours.size()) - 1 && day.overlay_day == 0);
}

// Each tour's priority and dispatch fractions, and READ's test that the
// priorities the day's tours use agree.
void day_tours(const DayContext& c, DayBlock& day) {
  const std::string tour_word = bare(c.area.level_words[2]);
  const int tour_count = static_cast<int>(c.area.tours.size());
  for (int t = 0; t < tour_count; ++t) {
    const Tour& tour = c.area.tours[static_cast<std::size_t>(t)];
    if (!works(c.area, day, t)) continue;
    const Sum sum = hours_sum(c.tally, c.precinct, c.weekday, tour.first_hour, tour.last_hour);
    if (sum.total() == 0) {
      c.findings.warnings.push_back(c.place + ", " + tour_word + " " + bare(tour.name) + ": no calls" +
                                    (c.area.from_template ? "; the template's fractions are kept" : ""));
      continue;
    }
    tour_fractions(sum, c.tally.has_cars, day.tours[static_cast<std::size_t>(t)]);
  }
  // READ's checks want the priorities 1 and 2 of the day's tours all above 0 or all 0,
  // as written: a fraction below .0005 is written as .000.
  for (const int field : {tour_field::p1_fraction, tour_field::p2_fraction}) {
    int above = 0;
    int none = 0;
    for (int t = 0; t < tour_count; ++t)
      if (works(c.area, day, t))
        (day.tours[static_cast<std::size_t>(t)][static_cast<std::size_t>(field)] >= 0.0005f ? above : none) += 1;
    if (above > 0 && none > 0)
      c.findings.refused_by_checks.push_back(c.place + ": priority " +
                                             std::to_string(field == tour_field::p1_fraction ? 1 : 2) +
                                             " has a fraction of .000 in some " + tour_word + "s and not in others");
  }
}

// Every car's mean busy minutes over the whole area: a new area's day without calls takes it.
double area_minutes(const Tally& tally) {
  std::int64_t cars = 0;
  double minutes = 0.0;
  for (const Cell& cell : tally.cells) {
    cars += cell.cars;
    minutes += cell.car_minutes;
  }
  return cars > 0 ? minutes / static_cast<double>(cars) : 0.0;
}

}  // namespace

Findings apply_calls(Area& area, const Tally& tally, int from, int to, const FigureOptions& options) {
  Findings findings;
  const std::string precinct_word = bare(area.level_words[1]);
  const double mean_minutes = area_minutes(tally);
  for (int p = 0; p < static_cast<int>(area.precincts.size()); ++p) {
    Precinct& precinct = area.precincts[static_cast<std::size_t>(p)];
    for (std::size_t d = 0; d < area.days.size(); ++d) {
      DayBlock& day = precinct.days[d];
      const DayContext c{area, tally, options, p, area.weekdays[d],
                         precinct_word + " " + bare(precinct.name) + ", DAY " + bare(area.days[d]), findings};
      const int dates = dates_of_weekday(from, to, c.weekday);
      std::array<std::int64_t, 24> hourly{};
      for (int h = 1; h <= 24; ++h) hourly[static_cast<std::size_t>(h - 1)] = hours_sum(tally, p, c.weekday, h, h).total();
      const Sum all = hours_sum(tally, p, c.weekday, 1, 24);
      if (all.total() == 0 || dates == 0) {
        if (area.from_template) {
          findings.warnings.push_back(c.place + ": no calls; the template's figures are kept");
          continue;
        }
        // A new area's day without calls: no calls, and the area's service time,
        // since READ refuses a service time of 0 whatever its checks.
        day.call_rate = 0.0f;
        day.service_time = static_cast<float>(tally.has_busy ? mean_minutes : options.service_minutes.value_or(0.0));
        findings.refused_by_checks.push_back(c.place + ": no calls");
        continue;
      }
      day_calls(c, hourly, all.total(), dates, day);
      day_service(c, all, day);
      check_as_read(day, c.place, options.hourly_rate, findings);
      day_tours(c, day);
    }
  }
  return findings;
}

std::optional<Misfit> write_area(textio::Channel* file, const Area& area) {
  RecordWriter w(file);
  const int tour_count = static_cast<int>(area.tours.size());
  w.set_place("the header");
  std::vector<textio::Value> header = {area.level_words[0], area.level_words[1], area.level_words[2],
                                       w.integer(area.division_limit, 2, "Division limit"),
                                       w.integer(static_cast<int>(area.precincts.size()), 4, "Number of precincts"),
                                       w.integer(static_cast<int>(area.days.size()), 3, "Number of days"),
                                       static_cast<int>(area.period_ends.size()),
                                       w.integer(tour_count, 2, "Number of tours"),
                                       area.overlay_in_use, area.error_checking, area.smoothing_on, area.title_set};
  // A day that begins at midnight leaves the clock hour out, as every file has.
  if (area.clock_hour != 0) header.emplace_back(area.clock_hour);
  w.record(area.clock_hour == 0 ? format::header_write : format::header_write_clock_hour, header);
  if (area.title_set != 0) w.record(format::title, {area.title});
  for (std::size_t first = 0; first < area.days.size(); first += format::day_names_per_record) {
    std::string names;
    for (std::size_t d = first; d < std::min(area.days.size(), first + format::day_names_per_record); ++d)
      names += area.days[d];
    w.record(format::day_names_write, {names});
  }
  std::vector<textio::Value> map(area.period_ends.begin(), area.period_ends.end());
  w.record(format::period_map, map);
  for (const Tour& tour : area.tours) w.record(format::tour, {tour.name, tour.first_period, tour.last_period});

  const std::string precinct_word = bare(area.level_words[1]);
  for (const Precinct& precinct : area.precincts) {
    const std::string place = precinct_word + " " + bare(precinct.name);
    w.set_place(place);
    w.record(format::precinct_write,
             {precinct.name, precinct.division, w.real(precinct.area, format::area, "Area"),
              w.real(precinct.street_miles, format::street_miles, "Street miles"),
              w.real(precinct.b1, format::unavailability, "B1"), w.real(precinct.b2, format::unavailability, "B2")});
    for (std::size_t d = 0; d < area.days.size(); ++d) {
      const DayBlock& day = precinct.days[d];
      w.set_place(place + " on DAY " + bare(area.days[d]));
      w.record(format::day_parameters_write,
               {w.real(day.call_rate, format::call_rate, "Call rate parameter"),
                w.real(day.service_time, format::service_time, "Service time parameter"), day.overlay_day});
      std::vector<textio::Value> patterns;
      for (const float share : day.call_pattern) patterns.emplace_back(w.share(share, "A call share"));
      for (const float factor : day.service_pattern) patterns.emplace_back(w.share(factor, "A service factor"));
      w.record(format::patterns_write, patterns);
      for (int t = 0; t < tour_count; ++t) {
        // The overlay tour on a day it does not work: a record of one blank.
        if (!works(area, day, t)) {
          w.record(format::blank_tour_data);
          continue;
        }
        const TourData& tour = day.tours[static_cast<std::size_t>(t)];
        std::vector<textio::Value> fields;
        for (std::size_t f = 0; f < tour.size(); ++f) fields.emplace_back(w.real(tour[f], tour_forms[f], "A tour data field"));
        w.record(format::tour_data_write, fields);
      }
      std::vector<textio::Value> values;
      for (const float value : day.period_values) values.emplace_back(w.real(value, format::period_value, "A period value"));
      w.record(format::period_values_write, values);
    }
  }
  return w.misfit();
}

}  // namespace import_calls
