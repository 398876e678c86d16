/*
 * Turns the CSV text of calls into counts per precinct, weekday and hour. The header row settles
 * which field serves each wanted column; after it, a row goes through its tests in a fixed order
 * and stops at the first that fails. A row that holds something ends in just one place: a reason
 * in left_out, outside_period, on_other_days or used, so these add up to rows. The empty rows are
 * counted apart from them. The text helpers refuse a field that is not a number to its last
 * character.
 */
#include "import/calls.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "import/csv.h"

namespace import_calls {

namespace {

bool same_header(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<double> number(std::string_view text, bool decimal_comma = false) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // Declared out here because `text` may come to view it: it has to live until the parse below.
  // With a decimal comma, 12,5 becomes 12.5, while 1.234,5 becomes 1.234.5 and is refused.
  std::string point;
  if (decimal_comma && text.find(',') != std::string_view::npos) {
    point = std::string(text);
    std::replace(point.begin(), point.end(), ',', '.');
    text = point;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use, so 12abc is caught only by
  // comparing `end`. It also reads inf and nan, which isfinite turns away.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A whole number, written as 2 or as 2.0.
std::optional<long> whole(std::string_view text) {
  // 2 is read here at once. 2.0 stops at the point and goes on to the second reading, which takes
  // it since it equals its floor; 2.5 gives nothing. The bound of 1.0e9 keeps the cast within a
  // long of 32 bits.
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return value;
  const std::optional<double> real = number(text);
  if (!real || *real != std::floor(*real) || std::fabs(*real) > 1.0e9) return std::nullopt;
  return static_cast<long>(*real);
}

// With std::equal_to<> this lets the map be searched by a string_view, without building a string
// for each row.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

constexpr double minutes_a_day = 24.0 * 60.0;

}  // namespace

std::optional<Tally> count_calls(std::string_view text, const CallOptions& options,
                                 const std::vector<std::string>& precincts, const std::array<bool, 8>& has_weekday,
                                 std::string& problem) {
  CsvReader csv(text, options.separator);
  std::vector<std::string_view> fields;
  if (!csv.next_row(fields)) {
    problem = "the calls file is empty: it needs a header row";
    return std::nullopt;
  }
  std::array<std::size_t, 5> at{};
  for (std::size_t c = 0; c < at.size(); ++c) {
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [&](std::string_view f) { return same_header(f, options.headers[c]); });
    if (found == fields.end()) {
      problem = "the calls file's header has no column '" + options.headers[c] + "'";
      // The hint is given only while the default header is still wanted.
      if (options.headers[c] == column_names[c])
        problem += " (name the column of another header with --column " + std::string(column_names[c]) + "=HEADER)";
      return std::nullopt;
    }
    at[c] = static_cast<std::size_t>(found - fields.begin());
  }
  // One past the rightmost wanted column: a row stretched to this size can be indexed by each
  // entry of `at`.
  const std::size_t needed = *std::max_element(at.begin(), at.end()) + 1;

  std::unordered_map<std::string, int, NameHash, std::equal_to<>> numbers;
  // Names are matched to the letter here, unlike the headers; of two equal names the first keeps
  // its number.
  for (std::size_t p = 0; p < precincts.size(); ++p) numbers.emplace(precincts[p], static_cast<int>(p));

  Tally tally;
  tally.precinct_count = static_cast<int>(precincts.size());
  tally.cells.assign(precincts.size() * 7 * 24, Cell{});
  const Seconds shift = static_cast<Seconds>(options.first_hour) * 3600;

  auto leave_out = [&](Reason reason) {
    ++tally.left_out[reason];
    std::vector<int>& lines = tally.first_lines[reason];
    // The count goes on after the list of lines is full.
    if (lines.size() < lines_shown) lines.push_back(csv.line());
  };
  while (csv.next_row(fields)) {
    if (fields.size() == 1 && fields[0].empty()) {
      ++tally.empty_rows;
      continue;
    }
    ++tally.rows;
    // A short row lacks its last fields: they read as empty.
    if (fields.size() < needed) fields.resize(needed);
    const std::optional<Seconds> time = options.time_format.read(fields[at[received]]);
    if (!time) {
      leave_out(unreadable_time);
      continue;
    }
    // The qualifier is needed: the local variable hides the enumerator of the same name, even in
    // its own initializer.
    const auto precinct = numbers.find(fields[at[Column::precinct]]);
    if (precinct == numbers.end()) {
      leave_out(unknown_precinct);
      continue;
    }
    const std::optional<long> priority = whole(fields[at[Column::priority]]);
    if (!priority || *priority < 1 || *priority > 3) {
      leave_out(bad_priority);
      continue;
    }
    const std::optional<long> cars = whole(fields[at[Column::cars]]);
    if (!cars || *cars < 1) {
      leave_out(bad_cars);
      continue;
    }
    const std::optional<double> minutes = number(fields[at[Column::busy_minutes]], options.separator != ',');
    if (!minutes || *minutes < 0.0 || *minutes > minutes_a_day) {
      leave_out(bad_minutes);
      continue;
    }
    // The DATABASE's day begins at first_hour: a call before it belongs to the day before.
    const Seconds shifted = *time - shift;
    // Division rounded down, also below 0, where C++ would round towards 0. With first_hour 7, a
    // time of 23400 seconds (06:30) shifts to -1800: day -1, and 84600 seconds into it, so hour
    // 24.
    const Seconds day_seconds = shifted >= 0 ? shifted / 86400 : -((-shifted + 86399) / 86400);
    const int day = static_cast<int>(day_seconds);
    const int hour = static_cast<int>((shifted - day_seconds * 86400) / 3600) + 1;
    if ((options.from && day < *options.from) || (options.to && day > *options.to)) {
      ++tally.outside_period;
      continue;
    }
    // Set before the weekday test, so calls on weekdays without a day in the area widen the range
    // too.
    if (!tally.first_day || day < *tally.first_day) tally.first_day = day;
    if (!tally.last_day || day > *tally.last_day) tally.last_day = day;
    const int w = weekday(day);
    if (!has_weekday[static_cast<std::size_t>(w)]) {
      ++tally.on_other_days;
      continue;
    }
    Cell& cell = tally.at(precinct->second, w, hour);
    // Priority 2 with 5 cars goes to 3 * 1 + 3 - 1 = 5. Only this index stops at 3 cars; the sums
    // below take all 5.
    ++cell.calls[static_cast<std::size_t>(3 * (*priority - 1) + std::min(*cars, 3L) - 1)];
    cell.cars += *cars;
    // Minutes are per car: 2 cars for 30 minutes add 60, so car_minutes / cars is the mean of a
    // car.
    cell.car_minutes += static_cast<double>(*cars) * *minutes;
    ++tally.used;
  }
  tally.open_quote_line = csv.open_quote_line();
  return tally;
}

}  // namespace import_calls
