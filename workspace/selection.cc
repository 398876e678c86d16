// The iterators over the loaded data, the selection marks they follow, and the
// geometry of the records they walk.
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

constexpr std::string_view invalid_overlay_selection = "/,' *** Invalid overlay tour specification - REENTER.'";

// With neither divisions nor precincts named, every precinct passes. Otherwise the two lists add
// up: a precinct passes when its division is marked or its own name is listed. A list holding only
// unknown names still counts as a list, so it selects nothing rather than everything.
bool precinct_selected(const CurrentData& data, const Directory& dir, int record) {
  const int divisions = dir.selection_count[division_level];
  const int precincts = dir.selection_count[precinct_level];
  if (divisions == 0 && precincts == 0) return true;
  if (divisions > 0) {
    const int division = data.get(record, pr::division);
    // The range test comes first because the division number is used as an index into
    // division_selected, whose marks prepare_selection sets.
    if (division >= 1 && division <= dir.division_count && data.at(dir.division_selected, division) == 1)
      return true;
  }
  return precincts > 0 &&
         find_name(data, data.name(record + pr::name), dir.selection_list[precinct_level], precincts) != 0;
}

// Marks the loaded entries of one level (days or tours) that the command names,
// or numbers all loaded entries again when it names none.
void mark_level(CurrentData& data, const Directory& dir, int level, int count, NameTable names, Table<int> slot,
                Table<int> loaded, int loaded_count) {
  // Marks of the previous command go first; an entry left at 0 is one the iterators skip.
  for (int i = 1; i <= loaded_count; ++i) data.put(loaded, i, 0);
  const int listed = dir.selection_count[level];
  if (listed > 0) {
    const int list = dir.selection_list[level];
    for (int i = 1; i <= listed; ++i) {
      const int d = find_name(data, data.name(list + name_words * (i - 1)), names.base, count);
      if (d == 0) continue;  // not a name of the DATABASE: passed over
      const int s = data.at(slot, d);
      // The mark is the entry's number among the DATABASE names, stored at its loaded position, so
      // the order of the command's list does not matter and a name given twice is harmless.
      if (s >= 1) data.put(loaded, s, d);
    }
  } else {
    int n = 0;
    // Relies on loaded positions running in DATABASE order: slots 1, 0, 2 give the marks 1, 3.
    for (int d = 1; d <= count; ++d)
      if (data.at(slot, d) != 0) data.put(loaded, ++n, d);
  }
}

}  // namespace

// Pass 0 to start and the record last returned to go on; 0 comes back at the end. next_day follows
// the same protocol.
int next_precinct(const CurrentData& data, const Directory& dir, int current) {
  if (dir.precincts_loaded < 1) return 0;
  const int last = dir.precinct_base + dir.precinct_stride * (dir.precincts_loaded - 1);
  for (int r = current == 0 ? dir.precinct_base : current + dir.precinct_stride; r <= last; r += dir.precinct_stride)
    if (precinct_selected(data, dir, r)) return r;
  return 0;
}

int next_day(const CurrentData& data, const Directory& dir, int precinct, int current) {
  for (int r = current == 0 ? precinct + pr::words : current + dir.day_stride;; r += dir.day_stride) {
    const int i = day_position(dir, precinct, r);
    // Tested before the mark is read, since this is what ends the loop.
    if (i > dir.days_loaded) return 0;
    if (data.at(dir.loaded_day, i) != 0) return r;
  }
}

TourStep next_tour(const CurrentData& data, const Directory& dir, int day, int current) {
  for (int r = current == 0 ? day + dr::words : current + tr::words;; r += tr::words) {
    // Turns the word offset back into a loaded position: with the day record at 100, the tour
    // record at 164 gives (164 - 100 - 51) / 13 + 1 = 2.
    const int i = (r - day - dr::words) / tr::words + 1;
    if (i > dir.tours_loaded) return {};
    const int tour = data.at(dir.loaded_tour, i);
    if (tour != 0 && data.get(r, tr::status) != tr::not_worked) return {r, tour};
  }
}

TourPeriods tour_periods(const CurrentData& data, const Directory& dir, int tour) {
  return {{data.at(dir.tour_first_period, tour), data.at(dir.tour_last_period, tour)}};
}

Hours tour_hours(const CurrentData& data, const Directory& dir, int tour) {
  return {data.at(dir.tour_first_hour, tour), data.at(dir.tour_last_hour, tour)};
}

Hours period_hours(const CurrentData& data, const Directory& dir, int period) {
  return {data.at(dir.period_first_hour, period), data.at(dir.period_last_hour, period)};
}

int day_record(const Directory& dir, int precinct, int position) {
  return precinct + pr::words + dir.day_stride * (position - 1);
}

int day_position(const Directory& dir, int precinct, int day) { return (day - precinct - pr::words) / dir.day_stride + 1; }

// The whole number of precinct records between the first and the day record.
int precinct_of(const Directory& dir, int day) {
  // The integer division drops the offset within the precinct: with base 1 and stride 500, day
  // record 620 gives 1 + 500 * (619 / 500) = 501.
  return dir.precinct_base + dir.precinct_stride * ((day - dir.precinct_base) / dir.precinct_stride);
}

int tour_record(const Directory&, int day, int slot) { return day + dr::words + tr::words * (slot - 1); }

int nth_period_record(const Directory& dir, int day, int r) { return day + dir.period_start + pd::words * (r - 1); }

// The period needs a slot of 1 or more, as slot 0 would point at the nine words before the first
// period record.
int period_record(const CurrentData& data, const Directory& dir, int day, int period) {
  return nth_period_record(dir, day, data.at(dir.period_slot, period));
}

// Goes by tour_slot and the status, not by the selection marks, so a tour the command left out is
// still found. 0 means not loaded or not worked that day.
int worked_tour_record(const CurrentData& data, const Directory& dir, int day, int tour) {
  const int slot = data.at(dir.tour_slot, tour);
  if (slot < 1) return 0;
  const int record = tour_record(dir, day, slot);
  return data.get(record, tr::status) == tr::not_worked ? 0 : record;
}

CoveringTour covering_tour(const CurrentData& data, const Directory& dir, int day, int r) {
  for (int t = 1; t <= dir.tour_count; ++t) {
    const int tour = worked_tour_record(data, dir, day, t);
    if (tour == 0) continue;
    for (const int q : tour_periods(data, dir, t))
      if (data.at(dir.period_slot, q) == r) return {t, tour};
  }
  return {};
}

int covering_tour_record(const CurrentData& data, const Directory& dir, int day, int r) {
  return covering_tour(data, dir, day, r).record;
}

// Must run before the iterators and check_overlay_selection, which read the marks it rewrites. On
// false, the message has been written.
bool prepare_selection(CurrentData& data, Directory& dir, textio::Channel& out) {
  if (dir.days_loaded < 1) {
    textio::write_lines(out, no_prior_read);
    return false;
  }
  mark_level(data, dir, day_level, dir.day_count, dir.day_names, dir.day_slot, dir.loaded_day, dir.days_loaded);
  if (dir.tours_loaded < 1) {
    textio::write_lines(out, no_prior_read);
    return false;
  }
  mark_level(data, dir, tour_level, dir.tour_count, dir.tour_names, dir.tour_slot, dir.loaded_tour,
             dir.tours_loaded);
  if (dir.division_count != 0) {
    for (int k = 1; k <= dir.division_count; ++k) data.put(dir.division_selected, k, 0);
    const int listed = dir.selection_count[division_level];
    for (int i = 1; i <= listed; ++i) {
      const int k = find_name(data, data.name(dir.selection_list[division_level] + name_words * (i - 1)),
                              dir.division_names.base, dir.division_count);
      if (k != 0) data.put(dir.division_selected, k, 1);
    }
  }
  return true;
}

bool check_overlay_selection(const CurrentData& data, const Directory& dir, textio::Channel& out) {
  if (dir.overlay_in_use == 0) return true;
  const int s = data.at(dir.tour_slot, dir.tour_count);
  if (s == 0) return true;
  const int a = data.at(dir.loaded_tour, s);
  const int b = data.at(dir.loaded_tour, dir.overlap_tour_1);
  const int c = data.at(dir.loaded_tour, dir.overlap_tour_2);
  // The overlay tour and the two it overlaps must be selected together or not at all: marks 5, 2,
  // 0 are refused.
  if (a + b + c == 0 || (a != 0 && b != 0 && c != 0)) return true;
  textio::write_lines(out, invalid_overlay_selection);
  return false;
}

}  // namespace workspace
