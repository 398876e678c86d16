/*
 * Writes an Area out as the text of a database, one record to a line, with fields padded to fixed
 * widths. The header's counts come first, then the title, days, period ends and tours, and after
 * them the precincts. Within a precinct each day has its rates, two patterns, a record for each
 * tour and a line of period values. The order and the counts must agree, since the records carry
 * no labels.
 */
#include "testing/area.h"

#include <cstdio>

namespace truv_testing {

namespace {

// For 12.5 in width 5, three decimals give 12.500, too long, so two are used: 12.50. A number too
// wide even without decimals becomes asterisks.
std::string field(float value, int width) {
  char buffer[32];
  // The most decimals that fit the field: the reader takes the point where it is.
  for (int decimals = width - 2; decimals >= 0; --decimals) {
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    if (static_cast<int>(std::string(buffer).size()) <= width) return buffer;
  }
  return std::string(static_cast<std::size_t>(width), '*');
}

std::string name8(const std::string& name) {
  std::string text = name.substr(0, 8);
  text.resize(8, ' ');
  return text;
}

// The width is a minimum: 100 in width 2 takes three columns and shifts the rest of the line.
std::string integer(int value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*d", width, value);
  return buffer;
}

}  // namespace

std::string Area::text() const {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };
  // A count of zero or more is written as given, even when it differs from the rows that follow.
  const int count = precinct_count >= 0 ? precinct_count : static_cast<int>(precincts.size());
  line(name8(division_word) + "  " + name8(precinct_word) + "  " + name8(tour_word) + " " +
       integer(division_limit, 2) + integer(count, 4) + " " + integer(static_cast<int>(days.size()), 3) + " " +
       integer(static_cast<int>(period_ends.size()), 2) + " " + integer(static_cast<int>(tours.size()), 2) + " " +
       integer(overlay, 1) + " " + integer(error_checking, 1) + " " + integer(smoothing, 1) + " " +
       integer(title.empty() ? 0 : 1, 1) + (clock_hour != 0 ? " " + integer(clock_hour, 2) : ""));
  if (!title.empty()) line(title);
  std::string names;
  for (std::size_t d = 0; d < days.size(); ++d) {
    names += name8(days[d]);
    // Ten names fill a line, so 12 days make lines of 10 and 2.
    if (d % 10 == 9 || d + 1 == days.size()) {
      line(names);
      names.clear();
    }
  }
  if (days.empty()) line("");
  std::string map;
  for (int end : period_ends) map += integer(end, 2) + " ";
  line(map + period_map_remark);
  for (const TourHead& t : tours) line(name8(t.name) + " " + integer(t.first_period, 2) + " " + integer(t.last_period, 2));
  for (std::size_t p = 0; p < precincts.size(); ++p) {
    const PrecinctRow& r = precincts[p];
    line(name8(r.name) + " " + name8(r.division) + "  " + field(r.area, 5) + " " + field(r.street_miles, 5) + " " +
         field(r.b1, 5) + " " + field(r.b2, 5));
    for (std::size_t d = 0; d < days.size(); ++d) {
      const DayRow dr = day(static_cast<int>(p), static_cast<int>(d));
      line(field(dr.call_rate, 5) + " " + field(dr.service_time, 5) + " " + integer(dr.overlay, 1));
      std::string calls, service;
      for (int v : dr.call_pattern) calls += integer(v, 3);
      for (int v : dr.service_pattern) service += integer(v, 3);
      line(calls);
      line(service);
      for (std::size_t t = 0; t < tours.size(); ++t) {
        const TourRow tr = tour(static_cast<int>(p), static_cast<int>(d), static_cast<int>(t));
        // A blank tour still takes its line, so later records keep their places.
        if (tr.blank) {
          line(" ");
          continue;
        }
        std::string record;
        for (float v : {tr.cars, tr.response_speed, tr.patrol_speed, tr.p1, tr.p2, tr.extra, tr.k12, tr.k13, tr.k22,
                        tr.k23, tr.k32, tr.k33})
          record += field(v, 5) + " ";
        line(record);
      }
      std::string values;
      // When period_values is not empty it needs an entry for each period end.
      for (std::size_t q = 0; q < period_ends.size(); ++q)
        values += period_values.empty() ? " .5" : field(period_values[q], 3);
      line(values);
    }
  }
  return out;
}

}  // namespace truv_testing
