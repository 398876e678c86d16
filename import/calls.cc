/*
 * Counts the rows of a CSV calls file into totals by precinct, weekday and hour. count_calls reads
 * the header and find_columns turns the wanted headers into field positions; a Counter then checks
 * row after row, and a row that passes goes on to Tally::add, while one that does not is tallied
 * under the reason. Tally::add writes to the weekday totals and, for dates near either end of
 * those met, to a detail by date as well, from which remove_date can later subtract a whole date.
 * Rows that share a call number are merged by taking the call's earlier counts back and adding
 * them again with one car more.
 */
#include "import/calls.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "textio/textio.h"

namespace import_calls {

namespace {

// Compares without regard to case. The sizes are compared first because std::equal reads as many
// characters of b as a has; the casts keep tolower from being given a negative value, which it
// does not allow.
bool same_header(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The text must be a number to its last character, so "12x" gives nothing, as do an empty text,
// inf and nan. from_chars takes no leading plus, so that is dropped first.
std::optional<double> number(std::string_view text, bool decimal_comma = false) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // Declared outside the branch because text may become a view of it and is read further down.
  std::string point;
  if (decimal_comma && text.find(',') != std::string_view::npos) {
    // Every comma becomes a point, so "12,5" reads as 12.5, while "1.234,5" becomes "1.234.5",
    // which from_chars does not read to the end, and gives nothing.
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
  // "2" is settled here; for "2.0" from_chars stops at the point, and the text is read again as a
  // real number below.
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
    if (value > 1000000000L || value < -1000000000L) return std::nullopt;
    return value;
  }
  const std::optional<double> real = number(text);
  // Refuses a fraction such as 2.5, and checks the range before the cast, so that the value fits a
  // long of 32 bits too.
  if (!real || *real != std::floor(*real) || std::fabs(*real) > 1.0e9) return std::nullopt;
  return static_cast<long>(*real);
}

// Also the longest busy time a row may give: count_row leaves out a row with more than 1440
// minutes.
constexpr double minutes_a_day = 24.0 * 60.0;
// The dates kept in full at each end of those met.
constexpr int edge_dates_kept = 8;

// Adds a call to a cell, or with sign -1 takes the same call out again. The slot is chosen by
// priority 1..3 and by 1, 2 or 3 and more cars: priority 2 with 5 cars goes to 3 * 1 + 3 - 1 = 5.
// The sum of cars still grows by all 5.
void apply(Cell& cell, const Count& c, int sign) {
  cell.calls[static_cast<std::size_t>(3 * (c.priority - 1) + std::min(c.cars, 3) - 1)] += sign;
  cell.cars += sign * c.cars;
  cell.car_minutes += sign * c.car_minutes;
}

// Busy minutes written as a number (12.5, 1,234.5 with thousands apart by
// commas, or 12,5 with a decimal comma) or as a duration HH:MM:SS.
std::optional<double> duration_minutes(std::string_view text, bool decimal_comma) {
  // The colons are looked for from the end, so the hours may have one digit or many: "1:30:00"
  // gives 90 minutes. Seven characters are the least that leave a digit for the hours. A text with
  // one colon, such as "12:30", falls through and is refused as a number.
  if (text.size() >= 7 && text[text.size() - 3] == ':' && text[text.size() - 6] == ':') {
    const std::optional<long> hours = whole(text.substr(0, text.size() - 6));
    const std::optional<long> minutes = whole(text.substr(text.size() - 5, 2));
    const std::optional<long> seconds = whole(text.substr(text.size() - 2, 2));
    if (!hours || !minutes || !seconds || *hours < 0 || *minutes < 0 || *minutes > 59 || *seconds < 0 || *seconds > 59)
      return std::nullopt;
    return static_cast<double>(*hours) * 60.0 + static_cast<double>(*minutes) + static_cast<double>(*seconds) / 60.0;
  }
  if (!decimal_comma && text.find(',') != std::string_view::npos) {
    // Thousands: a comma before each group of three digits of the whole part.
    const std::size_t point = std::min(text.find('.'), text.size());
    std::string digits;
    // Counts the characters since the last comma. In "1,234.5" it is 1 at the comma, which the
    // first group may be, and 3 at the point; the digits "1234" and the rest ".5" then read as
    // 1234.5.
    std::size_t group = 0;
    bool first_group = true;
    for (std::size_t i = 0; i < point; ++i) {
      if (text[i] == ',') {
        if (group == 0 || group > 3 || (!first_group && group != 3)) return std::nullopt;
        group = 0;
        first_group = false;
        continue;
      }
      digits += text[i];
      ++group;
    }
    // The last group must be full as well: "12,5" is refused here rather than read as 125.
    if (group != 3) return std::nullopt;
    digits += text.substr(point);
    return number(digits);
  }
  return number(text, decimal_comma);
}

// is_transparent, together with equal_to<> in NameMap, lets the maps be searched with a
// string_view without building a string for each row.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// Where each column the counting reads stands in a row.
struct ColumnsAt {
  // The zeros of these three columns are placeholders: find_columns returns nothing when one of
  // them is not found.
  std::size_t received = 0;
  std::size_t precinct = 0;
  std::size_t priority = 0;
  // From here on an empty optional means that the column is not read; without a cars column each
  // row counts as one car.
  std::optional<std::size_t> cars;
  std::optional<std::size_t> busy_minutes;
  std::optional<std::size_t> busy_from;
  std::optional<std::size_t> busy_to;
  std::vector<std::size_t> busy_sum;
  std::optional<std::size_t> call_id;
  // The pointers lead into the options' exclusions, so the options must outlive this struct.
  std::vector<std::pair<std::size_t, const Exclusion*>> exclusions;
  std::size_t needed = 0;  // fields a row must have, the last ones empty when it is short
};

// The columns of the header, or the message that names every column it lacks,
// each with the option that would name it.
std::optional<ColumnsAt> find_columns(const std::vector<std::string_view>& fields, const CallOptions& options,
                                      std::string& problem) {
  // Collected rather than returned at the first one, so that a single message names all the
  // missing columns.
  std::vector<std::string> missing;
  auto find = [&](const std::string& header, const std::string& fix) -> std::optional<std::size_t> {
    const auto found =
        std::find_if(fields.begin(), fields.end(), [&](std::string_view f) { return same_header(f, header); });
    // Where two columns bear the same header, the first is taken.
    if (found != fields.end()) return static_cast<std::size_t>(found - fields.begin());
    // An empty fix marks a column that may be absent: it is then not reported.
    if (!fix.empty()) missing.push_back("'" + header + "' (" + fix + ")");
    return std::nullopt;
  };
  auto column_fix = [&](Column c) { return "--column " + std::string(column_names[c]) + "=HEADER"; };
  ColumnsAt at;
  at.received = find(options.headers[received], column_fix(received)).value_or(0);
  at.precinct = find(options.headers[precinct], column_fix(precinct)).value_or(0);
  at.priority = find(options.headers[priority], column_fix(priority)).value_or(0);
  // Cars and busy minutes may be absent, unless named: the DATABASE then keeps what it has of them.
  if (!options.call_id) at.cars = find(options.headers[cars], options.named[cars] ? column_fix(cars) : "");
  // Only one source of busy minutes is looked up: the pair of times first, then the columns to
  // sum, then the single column. busy_of depends on the others staying unset.
  if (options.busy_from || options.busy_to) {
    at.busy_from = find(options.busy_from.value_or(""), "--busy-from");
    at.busy_to = find(options.busy_to.value_or(""), "--busy-to");
  } else if (!options.busy_sum.empty()) {
    for (const std::string& header : options.busy_sum)
      if (const auto c = find(header, "--busy-minutes")) at.busy_sum.push_back(*c);
  } else {
    // The column is required when it was named, or when busy times are needed; in the second case
    // the message also lists the other ways to give them. Otherwise its absence passes in silence.
    at.busy_minutes = find(options.headers[busy_minutes],
                           options.named[busy_minutes] ? column_fix(busy_minutes)
                           : options.busy_needed
                               ? column_fix(busy_minutes) + ", --busy-from and --busy-to, --busy-minutes, or for a new "
                                                            "area without busy times --service-minutes N"
                               : "");
  }
  if (options.call_id) at.call_id = find(*options.call_id, "--call-id");
  for (const Exclusion& exclusion : options.exclusions)
    if (const auto c = find(exclusion.header, "--exclude")) at.exclusions.emplace_back(*c, &exclusion);
  if (!missing.empty()) {
    problem = "the calls file's header has no column ";
    for (std::size_t i = 0; i < missing.size(); ++i) problem += (i == 0 ? "" : ", ") + missing[i];
    // A header of one field holding another separator: the file is apart by that.
    if (fields.size() == 1) {
      // A header "date;precinct;priority" read with a comma as separator comes out as one field;
      // finding the semicolon in it lets the message propose the right option.
      for (const char other : {';', '\t', '|', ','}) {
        if (other != options.separator && fields[0].find(other) != std::string_view::npos) {
          problem += "; its fields seem apart by " +
                     std::string(other == '\t' ? "tabs" : "'" + std::string(1, other) + "'") + ": give --separator " +
                     (other == '\t' ? "$'\\t'" : "'" + std::string(1, other) + "'");
          break;
        }
      }
    }
    return std::nullopt;
  }
  // The three required columns are in the list from the start, so max_element has something to
  // point at. With columns 0, 4 and 2 a row needs 5 fields.
  std::vector<std::size_t> all = {at.received, at.precinct, at.priority};
  for (const auto& c : {at.cars, at.busy_minutes, at.busy_from, at.busy_to, at.call_id})
    if (c) all.push_back(*c);
  all.insert(all.end(), at.busy_sum.begin(), at.busy_sum.end());
  for (const auto& [c, exclusion] : at.exclusions) all.push_back(c);
  at.needed = *std::max_element(all.begin(), all.end()) + 1;
  return at;
}

// A call met before, with --call-id: where its counts went, and its rows'
// fingerprints, to drop exact copies.
struct CallState {
  int date = 0;
  // Just what the tally holds for this call at present, so that adding it with sign -1 cancels it.
  Count count;
  std::vector<std::uint64_t> rows;
};

// The rows of a calls file, one by one, into the tally.
class Counter {
 public:
  // Keeps references to all but the precinct names, so the reader, options, columns and tally must
  // outlive the counter. A precinct's number is its position in the list, which is also how the
  // tally's cells are addressed.
  Counter(CsvReader& csv, const CallOptions& options, const ColumnsAt& at, const std::vector<std::string>& precincts,
          const std::array<bool, 8>& has_weekday, Tally& tally)
      : csv_(csv), options_(options), at_(at), has_weekday_(has_weekday), tally_(tally) {
    for (std::size_t p = 0; p < precincts.size(); ++p) numbers_.emplace(precincts[p], static_cast<int>(p));
  }
  void count_row(std::vector<std::string_view>& fields);

 private:
  // A value that stands for none, such as one the options list as missing, reads as empty. The
  // position must lie within the row, which count_row ensures by lengthening short rows first.
  std::string_view value(const std::vector<std::string_view>& fields, std::size_t c) const {
    const std::string_view v = fields[c];
    return !options_.missing.empty() && options_.missing.stands_for_none(v) ? std::string_view() : v;
  }
  bool excluded(const std::vector<std::string_view>& fields) const;
  std::optional<int> precinct_of(std::string_view text) const;
  std::optional<int> priority_of(std::string_view text);
  // The local clock time of a time read, or the reason it has none.
  std::optional<Seconds> clock_of(const Time& time) const;
  // The instant of a time read, for a busy time from one time to another.
  Seconds instant_of(const Time& time) const;
  std::optional<double> busy_of(const std::vector<std::string_view>& fields) const;
  void add_call(std::string_view id, int date, const Count& count, std::string_view time);

  CsvReader& csv_;
  const CallOptions& options_;
  const ColumnsAt& at_;
  const std::array<bool, 8>& has_weekday_;
  Tally& tally_;
  NameMap<int> numbers_;
  NameMap<CallState> calls_;
};

// One matching column is enough. The raw field is compared, not the result of value(), so a mark
// for a missing value can be excluded too.
bool Counter::excluded(const std::vector<std::string_view>& fields) const {
  for (const auto& [c, exclusion] : at_.exclusions) {
    const std::string key = match_key(fields[c]);
    if (std::find(exclusion->values.begin(), exclusion->values.end(), key) != exclusion->values.end()) return true;
  }
  return false;
}

// A name absent from the map is not refused but looked up as it stands, first exactly and then in
// the form command_name gives it.
std::optional<int> Counter::precinct_of(std::string_view text) const {
  if (options_.precinct_map) {
    if (const std::string* name = options_.precinct_map->find(text)) text = *name;
  }
  if (const auto found = numbers_.find(text); found != numbers_.end()) return found->second;
  if (const auto found = numbers_.find(command_name(text)); found != numbers_.end()) return found->second;
  return std::nullopt;
}

// With a map, the code is recorded before it is looked up, so codes the map lacks are recorded
// too. Unlike a precinct, a code that is not in the map gives nothing.
std::optional<int> Counter::priority_of(std::string_view text) {
  if (options_.priority_map) {
    tally_.priority_codes.add(text);
    const std::string* mapped = options_.priority_map->find(text);
    if (mapped == nullptr) return std::nullopt;
    text = *mapped;
  }
  const std::optional<long> priority = whole(text);
  // Keeps the slot computed in apply within 0..8.
  if (!priority || *priority < 1 || *priority > 3) return std::nullopt;
  return static_cast<int>(*priority);
}

// The time's own offset comes first, then the UTC option, then the zone. A clock time of 10:00
// with an offset of two hours is the instant 08:00. With none of them the clock time itself
// serves, since busy_of only needs the difference of two.
Seconds Counter::instant_of(const Time& time) const {
  if (time.offset) return time.clock - *time.offset;
  if (options_.times_in_utc) return time.clock;
  if (options_.zone) return options_.zone->instant(time.clock);
  return time.clock;
}

std::optional<Seconds> Counter::clock_of(const Time& time) const {
  // Without a zone there is no telling which local hour a time with an offset falls in; count_row
  // leaves such a row out as zone_needed.
  if (!options_.zone) return time.offset ? std::nullopt : std::optional<Seconds>(time.clock);
  if (time.offset) return options_.zone->local(time.clock - *time.offset);
  if (options_.times_in_utc) return options_.zone->local(time.clock);
  return time.clock;
}

std::optional<double> Counter::busy_of(const std::vector<std::string_view>& fields) const {
  // Where the fields are not apart by commas, a comma in a number is taken as the decimal sign:
  // "12,5" is 12.5. In a comma-separated file it sets thousands apart.
  const bool decimal_comma = options_.separator != ',';
  if (at_.busy_minutes) return duration_minutes(value(fields, *at_.busy_minutes), decimal_comma);
  if (at_.busy_from && at_.busy_to) {
    const TimeFormat& format = options_.busy_time_format ? *options_.busy_time_format : options_.time_format;
    const std::optional<Time> from = format.read(value(fields, *at_.busy_from));
    const std::optional<Time> to = format.read(value(fields, *at_.busy_to));
    if (!from || !to) return std::nullopt;
    // Seconds to minutes. An end before its start gives a negative number, which count_row leaves
    // out.
    return static_cast<double>(instant_of(*to) - instant_of(*from)) / 60.0;
  }
  double sum = 0.0;
  for (const std::size_t c : at_.busy_sum) {
    const std::optional<double> minutes = duration_minutes(value(fields, c), decimal_comma);
    // One part that is empty or unreadable voids the whole sum, rather than counting as zero.
    if (!minutes) return std::nullopt;
    sum += *minutes;
  }
  return sum;
}

// A row of a call: a call of its own, or with --call-id one more car of the
// call of its id (its time, precinct and priority those of the call's first row).
void Counter::add_call(std::string_view id, int date, const Count& count, std::string_view time) {
  // A row without a call number is a call of its own.
  if (!at_.call_id || id.empty()) {
    tally_.add(date, count, 1, 1, csv_.line(), time);
    // Calls are counted apart from rows only when there is a call number column.
    tally_.calls += at_.call_id ? 1 : 0;
    ++tally_.used;
    return;
  }
  // Taken over the text of the whole row: a row of the same call that differs in any column is one
  // more car, not a copy.
  const std::uint64_t fingerprint = std::hash<std::string_view>{}(csv_.row_text());
  auto found = calls_.find(id);
  if (found == calls_.end()) {
    calls_.emplace(std::string(id), CallState{date, count, {fingerprint}});
    tally_.add(date, count, 1, 1, csv_.line(), time);
    ++tally_.calls;
    ++tally_.used;
    return;
  }
  CallState& call = found->second;
  if (std::find(call.rows.begin(), call.rows.end(), fingerprint) != call.rows.end()) {
    ++tally_.duplicates;
    return;
  }
  call.rows.push_back(fingerprint);
  // The old count must go before it is changed, since the number of cars chooses the slot: a
  // priority 2 call moves from slot 3 to slot 4 when its second car comes. Zero rows here, because
  // the call's earlier rows remain counted for the date.
  tally_.add(call.date, call.count, -1, 0);
  call.count.cars += 1;
  call.count.car_minutes += count.car_minutes;
  tally_.add(call.date, call.count, 1, 1, csv_.line(), time);
  ++tally_.used;
}

void Counter::count_row(std::vector<std::string_view>& fields) {
  // A blank line; it is not among the rows counted.
  if (fields.size() == 1 && fields[0].empty()) {
    ++tally_.empty_rows;
    return;
  }
  ++tally_.rows;
  // A short row lacks its last fields: they read as empty.
  if (fields.size() < at_.needed) fields.resize(at_.needed);
  // Comes before the checks, so an excluded row is not reported as unreadable.
  if (excluded(fields)) {
    ++tally_.excluded;
    return;
  }
  // Each check below returns at once, so a row is left out for one reason only. The field is shown
  // as it stands in the file.
  auto leave_out = [&](Reason reason, std::size_t column) { tally_.left_out[reason].add(csv_.line(), fields[column]); };
  const std::string_view time_text = value(fields, at_.received);
  const std::optional<Time> time = options_.time_format.read(time_text);
  if (!time) return leave_out(unreadable_time, at_.received);
  const std::optional<Seconds> clock = clock_of(*time);
  if (!clock) return leave_out(zone_needed, at_.received);
  const std::optional<int> precinct = precinct_of(value(fields, at_.precinct));
  if (!precinct) return leave_out(unknown_precinct, at_.precinct);
  const std::optional<int> priority = priority_of(value(fields, at_.priority));
  if (!priority) return leave_out(bad_priority, at_.priority);
  long cars = 1;
  if (at_.cars) {
    const std::optional<long> given = whole(value(fields, *at_.cars));
    if (!given || *given < 1 || *given > most_cars) return leave_out(bad_cars, *at_.cars);
    cars = *given;
  }
  double minutes = 0.0;
  if (tally_.has_busy) {
    const std::optional<double> busy = busy_of(fields);
    // Also catches times in the wrong order, whose difference is negative.
    if (!busy || *busy < 0.0 || *busy > minutes_a_day) {
      // The value shown: the busy minutes, or the times, or the durations it comes from.
      std::string shown;
      for (const auto& c : {at_.busy_minutes, at_.busy_from, at_.busy_to})
        if (c) shown += (shown.empty() ? "" : " to ") + std::string(fields[*c]);
      for (const std::size_t c : at_.busy_sum) shown += (shown.empty() ? "" : "+") + std::string(fields[c]);
      tally_.left_out[bad_minutes].add(csv_.line(), shown);
      return;
    }
    minutes = *busy;
  }
  // The DATABASE's day begins at first_hour: a call before it belongs to the day before.
  const Seconds shifted = *clock - static_cast<Seconds>(options_.first_hour) * 3600;
  // Division that rounds down, where plain integer division rounds towards zero: -3600 seconds
  // must give day -1, and (3600 + 86399) / 86400 is 1.
  const Seconds day_seconds = shifted >= 0 ? shifted / 86400 : -((-shifted + 86399) / 86400);
  const int day = static_cast<int>(day_seconds);
  // Hours run from 1 to 24. With first_hour 7, a call at 07:15 is in hour 1, and one at 06:30 is
  // in hour 24 of the day before.
  const int hour = static_cast<int>((shifted - day_seconds * 86400) / 3600) + 1;
  // Both ends are included, and compared with the shifted day: a call before first_hour on the
  // first calendar date falls outside.
  if ((options_.from && day < *options_.from) || (options_.to && day > *options_.to)) {
    ++tally_.outside_period;
    return;
  }
  if (!has_weekday_[static_cast<std::size_t>(weekday(day))]) {
    ++tally_.on_other_days;
    return;
  }
  const int n = static_cast<int>(cars);
  // The busy minutes read are those of one car: 2 cars for 30 minutes make 60 car minutes.
  add_call(at_.call_id ? trimmed(fields[*at_.call_id]) : std::string_view(), day,
           {*precinct, hour, *priority, n, n * minutes}, time_text);
}

}  // namespace

// Makes a value fit for a message: at most 40 characters, control characters replaced, and dots
// only when something was cut.
std::string shown_value(std::string_view value) {
  std::string shown(value.substr(0, 40));
  for (char& c : shown)
    if (textio::is_control(c)) c = '?';
  if (value.size() > 40) shown += "...";
  return shown;
}

// All rows are counted, but only the first few lines and values are kept as samples, so a file
// full of bad rows does not fill memory.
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
  // Expects the date to be in dates already, as add ensures. With 20 dates the first eight and the
  // last eight pass, and the four between do not; up to 16 dates all pass.
  auto among_edges = [this](int d) {
    const auto it = dates.find(d);
    return std::distance(dates.begin(), it) < edge_dates_kept ||
           std::distance(it, dates.end()) <= edge_dates_kept;
  };
  if (!among_edges(date)) return nullptr;
  // The new date may have pushed another out of the first or last eight; that one's detail is
  // dropped before the new one is made.
  std::erase_if(edge_dates, [&](const auto& kept) { return !among_edges(kept.first); });
  return &edge_dates[date];
}

// Puts a count into the weekday totals and into its date. A call that is taken back comes with
// sign -1 and zero rows, and then leaves no sample line or time.
void Tally::add(int date, const Count& count, int sign, int rows, std::int64_t line, std::string_view time) {
  apply(at(count.precinct, weekday(date), count.hour), count, sign);
  // Rows of one date often follow each other, so the last date's entries are remembered. detail_of
  // may drop details, but the remembered pointer is replaced by the same statement.
  if (cached_calls_ == nullptr || date != cached_date_) {
    const auto [entry, new_date] = dates.try_emplace(date);
    cached_date_ = date;
    cached_calls_ = &entry->second;
    cached_detail_ = detail_of(date, new_date);
  }
  cached_calls_->rows += rows;
  // Bit 0 stands for hour 1. Taking a call back does not clear its bit, which is right for
  // add_call, as it adds the call again in the same hour.
  if (sign > 0) cached_calls_->hours |= 1u << (count.hour - 1);
  if (DateDetail* detail = cached_detail_) {
    // Precinct and hour in one key, which remove_date takes apart again: precinct 2 and hour 5
    // give 52, and 52 / 24 is 2, 52 % 24 + 1 is 5.
    apply(detail->cells[count.precinct * 24 + count.hour - 1], count, sign);
    if (rows > 0 && detail->lines.size() < lines_shown) detail->lines.push_back(line);
    if (rows > 0 && detail->times.size() < values_shown) detail->times.push_back(shown_value(time));
  }
}

// Works only for a date kept in full, since only its detail says what to subtract; for another
// date it returns false and changes nothing.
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
  // The remembered pointers may lead to what was just erased. Clearing this one is enough: add
  // tests it first and then sets them all anew.
  cached_calls_ = nullptr;
  return true;
}

// Nothing is returned, with problem set, for an empty file or a header that lacks columns. A read
// failure returns a tally and sets failure instead, so the caller must look at failure before
// using the counts.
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
  const std::optional<ColumnsAt> at = find_columns(fields, options, problem);
  if (!at) return std::nullopt;
  Tally tally;
  // One cell per precinct, weekday and hour; they must exist before the first row, as add writes
  // straight into them.
  tally.cells.assign(precincts.size() * 7 * 24, Cell{});
  // With call numbers the cars are known without a column for them, from the number of rows of
  // each call.
  tally.has_cars = at->cars.has_value() || at->call_id.has_value();
  // Set before the rows are read, because count_row reads the busy time only when this is true.
  tally.has_busy = at->busy_minutes || (at->busy_from && at->busy_to) || !at->busy_sum.empty();
  Counter counter(csv, options, *at, precincts, has_weekday, tally);
  while (csv.next_row(fields)) counter.count_row(fields);
  // The tally then holds the rows read up to the failure.
  if (csv.status() != CsvReader::Status::ended) failure = {csv.status(), csv.line(), csv.read_errno()};
  return tally;
}

}  // namespace import_calls
