// The calls file counted: per precinct, weekday and DATABASE hour the calls of
// each priority by the cars sent, and the cars' busy minutes; the rows left out,
// by reason, with their first line numbers.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/times.h"

namespace import_calls {

// The columns a calls file must have, by the names of the default header.
enum Column { received, precinct, priority, cars, busy_minutes };
inline constexpr std::array<std::string_view, 5> column_names = {"received", "precinct", "priority", "cars",
                                                                 "busy_minutes"};

// Why a row is left out, in the order a row is tested.
enum Reason { unreadable_time, unknown_precinct, bad_priority, bad_cars, bad_minutes };
inline constexpr int reason_count = 5;
inline constexpr int lines_shown = 5;  // the first line numbers kept of each reason

struct Cell {
  // Calls of priority p (1..3) answered by c cars (1, 2, 3 or more): [3 (p - 1) + c - 1].
  std::array<std::int32_t, 9> calls{};
  std::int64_t cars = 0;     // the cars sent, each once
  double car_minutes = 0.0;  // their busy minutes
};

struct CallOptions {
  std::array<std::string, 5> headers;  // the header of each column
  TimeFormat time_format;
  char separator = ',';  // with another, a decimal comma is read too (12,5 minutes)
  int first_hour = 0;  // the clock hour DATABASE hour 1 begins at
  std::optional<int> from;  // day numbers, both included
  std::optional<int> to;
};

struct Tally {
  int precinct_count = 0;
  std::vector<Cell> cells;  // per precinct, weekday and hour
  Cell& at(int precinct, int weekday, int hour) {  // precinct from 0, weekday and hour from 1
    return cells[static_cast<std::size_t>((precinct * 7 + weekday - 1) * 24 + hour - 1)];
  }
  const Cell& at(int precinct, int weekday, int hour) const {
    return cells[static_cast<std::size_t>((precinct * 7 + weekday - 1) * 24 + hour - 1)];
  }

  std::int64_t rows = 0;       // the rows after the header
  std::int64_t empty_rows = 0; // lines holding nothing
  std::int64_t used = 0;
  std::int64_t outside_period = 0;
  std::int64_t on_other_days = 0;  // on a weekday the area has no day for
  std::array<std::int64_t, reason_count> left_out{};
  std::array<std::vector<int>, reason_count> first_lines;
  int open_quote_line = 0;  // a row whose quote is never closed, swallowing the rest of the file
  std::optional<int> first_day;  // of the calls readable and in the period
  std::optional<int> last_day;
};

// Counts the calls of `text`. `precincts` maps a precinct's name (without
// blanks) to its number from 0; `has_weekday` tells the weekdays the area has a
// day for. A header without one of the columns gives nothing, and `problem`.
std::optional<Tally> count_calls(std::string_view text, const CallOptions& options,
                                 const std::vector<std::string>& precincts, const std::array<bool, 8>& has_weekday,
                                 std::string& problem);

}  // namespace import_calls
