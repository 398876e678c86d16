/*
 * Settles which dates count, in two passes over the tally's dates. The first takes out dates far
 * from the bulk of the calls and books their rows as left out; the second tests the two edge dates
 * that remain and moves an edge inward by one day when its date is of part of a day. The order
 * matters, since the edges are judged against the dates between them. Both passes change the tally
 * as they go.
 */
#include "import/period.h"

#include <algorithm>
#include <bit>

namespace import_calls {

namespace {

// A first or last date is of part of a day when an hour before its first call (or
// after its last) has calls on nine in ten of the other dates. Fewer other dates
// than a week tell nothing.
constexpr double usual_hour_share = 0.9;
constexpr int dates_compared = 7;

// The dates of the group of dates close together that holds the most calls.
std::pair<int, int> bulk_of(const std::map<int, Tally::DateCalls>& dates) {
  // Stays as it is, a range that holds no date, when the map is empty.
  std::pair<int, int> best{0, -1};
  std::int64_t best_calls = -1;
  auto it = dates.begin();
  while (it != dates.end()) {
    const int first = it->first;
    int last = first;
    std::int64_t calls = 0;
    // The gap is measured from the date before, not from the group's first, so a group may span
    // far more than 31 days.
    for (; it != dates.end() && it->first - last <= period_gap_days; ++it) {
      last = it->first;
      calls += it->second.rows;
    }
    // On a tie the earlier group stays.
    if (calls > best_calls) {
      best_calls = calls;
      best = {first, last};
    }
  }
  return best;
}

// Whether an hour before `first_hour` (or after `last_hour`) has calls on most dates.
bool misses_usual_hours(const std::map<int, Tally::DateCalls>& dates, int from, int to, int first_hour,
                        int last_hour) {
  std::array<int, 24> dates_with{};
  int compared = 0;
  // Both edge dates are passed over, so neither counts as usual for itself or for the other.
  for (auto it = dates.upper_bound(from); it != dates.end() && it->first < to; ++it) {
    ++compared;
    for (int h = 0; h < 24; ++h) dates_with[static_cast<std::size_t>(h)] += (it->second.hours >> h) & 1u;
  }
  if (compared < dates_compared) return false;
  for (int h = 1; h <= 24; ++h) {
    if (h >= first_hour && h <= last_hour) continue;
    // With 10 dates compared 9 must have calls in the hour; with 7, all 7, as 6 falls short of
    // 6.3.
    if (dates_with[static_cast<std::size_t>(h - 1)] >= usual_hour_share * compared) return true;
  }
  return false;
}

}  // namespace

std::optional<Period> settle_period(Tally& tally, const CallOptions& options, bool keep_partial_days,
                                    std::string& problem) {
  Period period;
  if (tally.dates.empty()) return period;
  const auto [bulk_from, bulk_to] = bulk_of(tally.dates);
  // Gathered first, so that no date is taken out of the map while the loop walks it.
  std::vector<int> far;
  for (const auto& [date, calls] : tally.dates)
    if (date < bulk_from || date > bulk_to) far.push_back(date);
  LeftOut& far_rows = tally.left_out[far_date];
  for (const int date : far) {
    const std::int64_t calls = tally.dates[date].rows;
    const auto kept = tally.edge_dates.find(date);
    if (kept == tally.edge_dates.end()) {
      problem = "the calls' dates lie far apart (" + date_text(tally.dates.begin()->first) + " to " +
                date_text(tally.dates.rbegin()->first) + ", the most of them " + date_text(bulk_from) + " to " +
                date_text(bulk_to) + "), on too many dates to leave out one by one: give --from and --to";
      return std::nullopt;
    }
    far_rows.lines.insert(far_rows.lines.end(), kept->second.lines.begin(), kept->second.lines.end());
    for (const std::string& time : kept->second.times)
      if (far_rows.values.size() < values_shown) far_rows.values.push_back(time);
    far_rows.rows += calls;
    tally.used -= calls;
    tally.remove_date(date);
  }
  // The lines came in date by date; sorting before the cut keeps the lowest line numbers.
  std::sort(far_rows.lines.begin(), far_rows.lines.end());
  if (far_rows.lines.size() > lines_shown) far_rows.lines.resize(lines_shown);

  period.from = options.from.value_or(bulk_from);
  period.to = options.to.value_or(bulk_to);
  if (!keep_partial_days && period.from < period.to) {
    for (const bool first : {true, false}) {
      const int date = first ? period.from : period.to;
      const auto found = tally.dates.find(date);
      if (found == tally.dates.end()) continue;
      const std::uint32_t hours = found->second.hours;
      // Bit 0 is hour 1: calls in hours 18 to 24 set bits 17 to 23, which give 17 + 1 = 18 and 32
      // - 8 = 24.
      const int first_hour = std::countr_zero(hours) + 1;
      const int last_hour = 32 - std::countl_zero(hours);
      // Each edge is judged on its outer side alone: quiet late hours don't make a first date
      // partial.
      if (!misses_usual_hours(tally.dates, period.from, period.to, first ? first_hour : 1, first ? 24 : last_hour))
        continue;
      const std::int64_t calls = found->second.rows;
      if (!tally.remove_date(date)) continue;
      tally.used -= calls;
      period.partial_dates.push_back({date, first_hour, last_hour, calls});
      (first ? period.from : period.to) += first ? 1 : -1;
    }
  }
  int with_calls = 0;
  for (auto it = tally.dates.lower_bound(period.from); it != tally.dates.end() && it->first <= period.to; ++it)
    ++with_calls;
  // A period of 61 dates with calls on 28 gives 33.
  period.dates_without_calls = period.to - period.from + 1 - with_calls;
  return period;
}

}  // namespace import_calls
