// The demand figures the calls give, put into the area's day blocks, and the
// new DATABASE written from the area with the DATABASE format's writing layouts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "import/area.h"
#include "import/calls.h"
#include "textio/textio.h"

namespace import_calls {

// Counts shared out as whole units of `total` in proportion to the counts, the
// units that flooring leaves going to the largest remainders (ties to the first),
// so that the units add up to `total`. All zero when the counts are.
std::vector<int> largest_remainder(std::span<const std::int64_t> counts, int total);

// The dates of a weekday (1 Monday .. 7 Sunday) from one day number to another, both included.
int dates_of_weekday(int from, int to, int weekday);

// Fewer calls than these make a precinct's day, or an hour of it, a warning.
inline constexpr int few_calls_a_day = 100;
inline constexpr int few_calls_an_hour = 10;

// Replaces the demand figures of every precinct and day of the area by what the
// calls from day `from` to day `to` give. Where the calls give no figure (a day
// without calls, a tour without calls, a priority without calls in a tour) the
// area's figure stands: the template's, or 0 in a new area. Returns the warnings.
//
// The call rate parameter is the calls of a day and the call pattern their shares
// of it, in hundredths that add up to 1.00; or, with `hourly_rate`, the mean calls
// of an hour and the pattern each hour's calls against that mean, in hundredths
// that add up to 24.00 (finer by 24 times, the form of the example area).
//
// What READ would refuse of the new figures is said apart from the warnings:
// `refused` what it refuses always (an hour whose service time is 0), `refused_by_checks`
// what it refuses with its checks on (an hour without calls, a peculiar service
// pattern, priorities that differ between the tours of a day).
struct Findings {
  std::vector<std::string> warnings;
  std::vector<std::string> refused;
  std::vector<std::string> refused_by_checks;
};
struct FigureOptions {
  bool hourly_rate = false;
  // Where the calls say nothing of busy time: a new area's service time. A
  // template's service figures are kept.
  std::optional<double> service_minutes;
};
Findings apply_calls(Area& area, const Tally& tally, int from, int to, const FigureOptions& options = {});

// Whether the calls of a day ask for the hourly form: a call rate parameter of
// 100 calls a day or more does not fit LIST's five columns.
bool needs_hourly_rate(const Area& area, const Tally& tally, int from, int to);

// The hundredths of a day's pattern: of 1.00 (`hourly` false) or of 24.00. A
// share of 10.00 or more has room for no decimal in its field (19.59 is written
// 20.): it is taken whole, and the other hours share what is left, so that the
// pattern as written still adds up.
std::vector<int> pattern_units(std::span<const std::int64_t> counts, bool hourly);

// A number that no form of its DATABASE field holds: what, where, its value.
struct Misfit {
  std::string what;
  std::string place;
  std::string value;
};
// Writes the area as a DATABASE on the file, or, without one, only forms every
// record, to find the first number no form of its field holds.
std::optional<Misfit> write_area(textio::Channel* file, const Area& area);

}  // namespace import_calls
