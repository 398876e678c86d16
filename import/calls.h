// The calls file counted: per precinct, weekday and DATABASE hour the calls of
// each priority by the cars sent, and the cars' busy minutes; the rows left out,
// by reason, with their first line numbers and values; per date the calls and
// the hours they fall in. The file is read once, as it streams: what is kept
// does not grow with its rows.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/codes.h"
#include "import/csv.h"
#include "import/times.h"

namespace import_calls {

// The columns of a calls file, by the names of the default header: the first
// three it must have; without cars or busy minutes the DATABASE keeps what the
// template says of them.
enum Column { received, precinct, priority, cars, busy_minutes };
inline constexpr std::array<std::string_view, 5> column_names = {"received", "precinct", "priority", "cars",
                                                                 "busy_minutes"};

// Why a row is left out, in the order a row is tested; a date far outside the
// others is found only when all rows are read.
enum Reason { unreadable_time, zone_needed, unknown_precinct, bad_priority, bad_cars, bad_minutes, far_date };
inline constexpr int reason_count = 7;
inline constexpr int lines_shown = 5;   // the first line numbers kept of each reason
inline constexpr int values_shown = 3;  // and the first values
inline constexpr int most_cars = 999;   // a call of more cars is no call

struct Cell {
  // Calls of priority p (1..3) answered by c cars (1, 2, 3 or more): [3 (p - 1) + c - 1].
  std::array<std::int64_t, 9> calls{};
  std::int64_t cars = 0;     // the cars sent, each once
  double car_minutes = 0.0;  // their busy minutes
};

// What one row adds to the counts: a call of `cars` cars of one priority in one
// hour, or taken away (sign -1) when the row turns out not to count.
struct Count {
  int precinct = 0;  // from 0
  int hour = 0;      // DATABASE hour 1..24
  int priority = 0;
  int cars = 0;
  double car_minutes = 0.0;  // the cars' busy minutes together
};

// A column whose rows are dropped when it holds one of the values (any case).
struct Exclusion {
  std::string header;
  std::vector<std::string> values;  // as match_key gives them
};

struct CallOptions {
  std::array<std::string, 5> headers;  // the header of each column
  std::array<bool, 5> named{};         // given by --column: the column must be there
  TimeFormat time_format;
  std::optional<TimeFormat> busy_time_format;  // of --busy-from and --busy-to, when not time_format
  std::optional<std::string> busy_from;        // busy time from two times
  std::optional<std::string> busy_to;
  std::vector<std::string> busy_sum;           // or the sum of duration columns
  std::optional<std::string> call_id;          // a row per car sent, grouped into calls by this column
  std::optional<CodeMap> priority_map;
  std::optional<CodeMap> precinct_map;         // values: precinct names as commands match them
  std::vector<Exclusion> exclusions;
  MissingMarkers missing;
  std::optional<TimeZone> zone;                // times as instants, counted by this zone's clock
  bool times_in_utc = false;                   // a time written without a zone is one in UTC
  bool busy_needed = false;                    // a new area without a service time of its own
  char separator = ',';  // with another, a decimal comma is read too (12,5 minutes)
  int first_hour = 0;  // the clock hour DATABASE hour 1 begins at
  std::optional<int> from;  // day numbers, both included
  std::optional<int> to;
};

// The calls of one date, kept in full for the dates that may yet be left out:
// those far outside the others, and a first or last date of part of a day.
struct DateDetail {
  std::unordered_map<int, Cell> cells;  // by precinct * 24 + hour - 1
  std::vector<std::int64_t> lines;      // the first lines of its rows
  std::vector<std::string> times;       // and their times as written
};

// What the rows of a reason showed: their number, first lines and first values.
struct LeftOut {
  std::int64_t rows = 0;
  std::vector<std::int64_t> lines;
  std::vector<std::string> values;
  void add(std::int64_t line, std::string_view value);
};

struct Tally {
  std::vector<Cell> cells;  // per precinct, weekday and hour
  Cell& at(int precinct, int weekday, int hour) {  // precinct from 0, weekday and hour from 1
    return cells[static_cast<std::size_t>((precinct * 7 + weekday - 1) * 24 + hour - 1)];
  }
  const Cell& at(int precinct, int weekday, int hour) const {
    return cells[static_cast<std::size_t>((precinct * 7 + weekday - 1) * 24 + hour - 1)];
  }

  bool has_cars = true;  // the calls say how many cars they took
  bool has_busy = true;  // and how long they were busy
  std::int64_t rows = 0;        // the rows after the header
  std::int64_t empty_rows = 0;  // lines holding nothing
  std::int64_t used = 0;        // rows counted in the calls
  std::int64_t excluded = 0;    // rows dropped by --exclude
  std::int64_t calls = 0;       // with --call-id: the calls the rows make
  std::int64_t duplicates = 0;  // and the rows that are exact copies of another row of their call
  CodeCounts priority_codes;    // with --priority-map: the codes met
  std::int64_t outside_period = 0;
  std::int64_t on_other_days = 0;  // on a weekday the area has no day for
  std::array<LeftOut, reason_count> left_out;
  std::int64_t left_out_rows() const;

  // Per date with calls (a day number): the rows of its calls, and the hours they fall in (bit h - 1).
  struct DateCalls {
    std::int64_t rows = 0;
    std::uint32_t hours = 0;
  };
  std::map<int, DateCalls> dates;
  // The dates kept in full: the first and the last few of those met.
  std::map<int, DateDetail> edge_dates;

  // Adds a call of `date` (sign 1) that `rows` more rows make, the last at `line`
  // with the time as written, or takes it away (sign -1).
  void add(int date, const Count& count, int sign = 1, int rows = 1, std::int64_t line = 0, std::string_view time = {});
  // Takes a date kept in full out of the counts; false for a date not kept so.
  bool remove_date(int date);

 private:
  DateDetail* detail_of(int date, bool new_date);
  // The date of the row before, as most files hold their calls in order of time.
  int cached_date_ = 0;
  DateCalls* cached_calls_ = nullptr;
  DateDetail* cached_detail_ = nullptr;
};

// How the reading of the calls file ended, when it did not end at its end.
struct ReadFailure {
  CsvReader::Status status = CsvReader::Status::ended;
  std::int64_t line = 0;
  int error = 0;  // the system's error number of a read error
};

// Counts the calls of the file. `precincts` are the area's precinct names
// (without blanks), numbered from 0 in their order; `has_weekday` tells the
// weekdays the area has a day for. A header without one of the columns gives
// nothing, and `problem` names every column it lacks; a read that stopped before
// the end of the file says so in `failure`.
std::optional<Tally> count_calls(CsvReader& csv, const CallOptions& options, const std::vector<std::string>& precincts,
                                 const std::array<bool, 8>& has_weekday, std::string& problem,
                                 ReadFailure& failure);

// A value as the summary shows it: control characters as '?', cut to 40.
std::string shown_value(std::string_view value);

}  // namespace import_calls
