// The period whose calls make the figures: the dates of the bulk of the calls,
// without the dates far outside them (a dispatch system's null date, 1900-01-01)
// and, unless kept, without a first or last date that has calls in only part
// of its hours (an extract that begins at 17:00).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/calls.h"

namespace import_calls {

// Dates apart by more days than these are not of one period.
inline constexpr int period_gap_days = 31;

struct Period {
  int from = 0;  // day numbers, both included
  int to = 0;
  struct Partial {
    int date;
    int first_hour;  // the DATABASE hours of its calls
    int last_hour;
    std::int64_t calls;
  };
  std::vector<Partial> partial_dates;  // left out
  int dates_without_calls = 0;         // dates of the period with no call
};

// Settles the period of the tally's calls and takes the calls of the dates left
// out of its counts: those far outside the others become bad rows of their own
// reason, those of part of a day are said in `Period`. Nothing, and `problem`,
// when the dates far outside are too many to take out one by one.
std::optional<Period> settle_period(Tally& tally, const CallOptions& options, bool keep_partial_days,
                                    std::string& problem);

}  // namespace import_calls
