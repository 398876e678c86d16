#include "import/calls.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace import_calls {

namespace {

bool same_header(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<double> number(std::string_view text, bool decimal_comma = false) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::string point;
  if (decimal_comma && text.find(',') != std::string_view::npos) {
    point = std::string(text);
    std::replace(point.begin(), point.end(), ',', '.');
    text = point;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A whole number, written as 2 or as 2.0; nothing beyond a billion either way.
std::optional<long> whole(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
    if (value > 1000000000L || value < -1000000000L) return std::nullopt;
    return value;
  }
  const std::optional<double> real = number(text);
  if (!real || *real != std::floor(*real) || std::fabs(*real) > 1.0e9) return std::nullopt;
  return static_cast<long>(*real);
}

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

constexpr double minutes_a_day = 24.0 * 60.0;
// The dates kept in full at each end of those met.
constexpr int edge_dates_kept = 8;

void apply(Cell& cell, const Count& c, int sign) {
  cell.calls[static_cast<std::size_t>(3 * (c.priority - 1) + std::min(c.cars, 3) - 1)] += sign;
  cell.cars += sign * c.cars;
  cell.car_minutes += sign * c.car_minutes;
}

// The columns of the header, or the message that names every column it lacks.
std::optional<std::array<std::size_t, 5>> find_columns(const std::vector<std::string_view>& fields,
                                                       const CallOptions& options, std::string& problem) {
  std::array<std::size_t, 5> at{};
  std::vector<std::string> missing;
  for (std::size_t c = 0; c < at.size(); ++c) {
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [&](std::string_view f) { return same_header(f, options.headers[c]); });
    if (found == fields.end()) {
      missing.push_back("'" + options.headers[c] + "' (--column " + std::string(column_names[c]) + "=HEADER)");
      continue;
    }
    at[c] = static_cast<std::size_t>(found - fields.begin());
  }
  if (missing.empty()) return at;
  problem = "the calls file's header has no column ";
  for (std::size_t i = 0; i < missing.size(); ++i) problem += (i == 0 ? "" : ", ") + missing[i];
  // A header of one field holding another separator: the file is apart by that.
  if (fields.size() == 1) {
    for (const char other : {';', '\t', '|', ','}) {
      if (other != options.separator && fields[0].find(other) != std::string_view::npos) {
        problem += "; its fields seem apart by " + std::string(other == '\t' ? "tabs" : "'" + std::string(1, other) + "'") +
                   ": give --separator " + (other == '\t' ? "$'\\t'" : "'" + std::string(1, other) + "'");
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::string shown_value(std::string_view value) {
  std::string shown(value.substr(0, 40));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (value.size() > 40) shown += "...";
  return shown;
}

void LeftOut::add(std::int64_t line, std::string_view value) {
  ++rows;
  if (lines.size() < lines_shown) lines.push_back(line);
  if (values.size() < values_shown) values.push_back(shown_value(value));
}

std::int64_t Tally::left_out_rows() const {
  std::int64_t n = 0;
  for (const LeftOut& l : left_out) n += l.rows;
  return n;
}

// A date enters the dates kept in full only when it is met first, as one of the
// first or last few met so far; it then has all its rows. A date pushed out by
// earlier or later ones never comes back: those stay.
DateDetail* Tally::detail_of(int date, bool new_date) {
  if (const auto kept = edge_dates.find(date); kept != edge_dates.end()) return &kept->second;
  if (!new_date) return nullptr;
  auto among_edges = [this](int d) {
    const auto it = dates.find(d);
    return std::distance(dates.begin(), it) < edge_dates_kept ||
           std::distance(it, dates.end()) <= edge_dates_kept;
  };
  if (!among_edges(date)) return nullptr;
  std::erase_if(edge_dates, [&](const auto& kept) { return !among_edges(kept.first); });
  return &edge_dates[date];
}

void Tally::add(int date, const Count& count, int sign, std::int64_t line, std::string_view time) {
  apply(at(count.precinct, weekday(date), count.hour), count, sign);
  if (cached_calls_ == nullptr || date != cached_date_) {
    const auto [entry, new_date] = dates.try_emplace(date);
    cached_date_ = date;
    cached_calls_ = &entry->second;
    cached_detail_ = detail_of(date, new_date);
  }
  cached_calls_->calls += sign;
  if (sign > 0) cached_calls_->hours |= 1u << (count.hour - 1);
  if (DateDetail* detail = cached_detail_) {
    apply(detail->cells[count.precinct * 24 + count.hour - 1], count, sign);
    if (sign > 0 && detail->lines.size() < lines_shown) detail->lines.push_back(line);
    if (sign > 0 && detail->times.size() < values_shown) detail->times.push_back(shown_value(time));
  }
}

bool Tally::remove_date(int date) {
  const auto kept = edge_dates.find(date);
  if (kept == edge_dates.end()) return false;
  const int w = weekday(date);
  for (const auto& [index, cell] : kept->second.cells) {
    Cell& total = at(index / 24, w, index % 24 + 1);
    for (std::size_t k = 0; k < total.calls.size(); ++k) total.calls[k] -= cell.calls[k];
    total.cars -= cell.cars;
    total.car_minutes -= cell.car_minutes;
  }
  dates.erase(date);
  edge_dates.erase(kept);
  cached_calls_ = nullptr;
  return true;
}

std::optional<Tally> count_calls(CsvReader& csv, const CallOptions& options, const std::vector<std::string>& precincts,
                                 const std::array<bool, 8>& has_weekday, std::string& problem,
                                 ReadFailure& failure) {
  std::vector<std::string_view> fields;
  if (!csv.next_row(fields)) {
    if (csv.status() == CsvReader::Status::ended) {
      problem = "the calls file is empty: it needs a header row";
      return std::nullopt;
    }
    failure = {csv.status(), csv.line(), csv.read_errno()};
    return Tally{};
  }
  const std::optional<std::array<std::size_t, 5>> at = find_columns(fields, options, problem);
  if (!at) return std::nullopt;
  const std::size_t needed = *std::max_element(at->begin(), at->end()) + 1;

  std::unordered_map<std::string, int, NameHash, std::equal_to<>> numbers;
  for (std::size_t p = 0; p < precincts.size(); ++p) numbers.emplace(precincts[p], static_cast<int>(p));

  Tally tally;
  tally.precinct_count = static_cast<int>(precincts.size());
  tally.cells.assign(precincts.size() * 7 * 24, Cell{});
  const Seconds shift = static_cast<Seconds>(options.first_hour) * 3600;

  while (csv.next_row(fields)) {
    if (fields.size() == 1 && fields[0].empty()) {
      ++tally.empty_rows;
      continue;
    }
    ++tally.rows;
    // A short row lacks its last fields: they read as empty.
    if (fields.size() < needed) fields.resize(needed);
    auto leave_out = [&](Reason reason, Column column) { tally.left_out[reason].add(csv.line(), fields[(*at)[column]]); };
    const std::string_view time_text = fields[(*at)[received]];
    const std::optional<Seconds> time = options.time_format.read(time_text);
    if (!time) {
      leave_out(unreadable_time, received);
      continue;
    }
    const auto precinct = numbers.find(fields[(*at)[Column::precinct]]);
    if (precinct == numbers.end()) {
      leave_out(unknown_precinct, Column::precinct);
      continue;
    }
    const std::optional<long> priority = whole(fields[(*at)[Column::priority]]);
    if (!priority || *priority < 1 || *priority > 3) {
      leave_out(bad_priority, Column::priority);
      continue;
    }
    const std::optional<long> cars = whole(fields[(*at)[Column::cars]]);
    if (!cars || *cars < 1 || *cars > most_cars) {
      leave_out(bad_cars, Column::cars);
      continue;
    }
    const std::optional<double> minutes = number(fields[(*at)[Column::busy_minutes]], options.separator != ',');
    if (!minutes || *minutes < 0.0 || *minutes > minutes_a_day) {
      leave_out(bad_minutes, Column::busy_minutes);
      continue;
    }
    // The DATABASE's day begins at first_hour: a call before it belongs to the day before.
    const Seconds shifted = *time - shift;
    const Seconds day_seconds = shifted >= 0 ? shifted / 86400 : -((-shifted + 86399) / 86400);
    const int day = static_cast<int>(day_seconds);
    const int hour = static_cast<int>((shifted - day_seconds * 86400) / 3600) + 1;
    if ((options.from && day < *options.from) || (options.to && day > *options.to)) {
      ++tally.outside_period;
      continue;
    }
    if (!has_weekday[static_cast<std::size_t>(weekday(day))]) {
      ++tally.on_other_days;
      continue;
    }
    const int n = static_cast<int>(*cars);
    tally.add(day, {precinct->second, hour, static_cast<int>(*priority), n, n * *minutes}, 1, csv.line(), time_text);
    ++tally.used;
  }
  if (csv.status() != CsvReader::Status::ended) failure = {csv.status(), csv.line(), csv.read_errno()};
  return tally;
}

}  // namespace import_calls
