// The iterators over the loaded data and the selection marks they follow.
#include "shell/shell.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

bool precinct_selected(const shell::Run& run, int record) {
  const Directory& dir = run.directory;
  const int divisions = dir.selection_count[division_level];
  const int precincts = dir.selection_count[precinct_level];
  if (divisions == 0 && precincts == 0) return true;
  if (divisions > 0) {
    const int division = run.data.get(record, pr::division);
    if (division >= 1 && division <= dir.division_count && run.data.at(dir.division_selected, division) == 1)
      return true;
  }
  return precincts > 0 &&
         find_name(run.data, run.data.name(record + pr::name), dir.selection_list[precinct_level], precincts) != 0;
}

// Marks the loaded entries of one level (days or tours) that the command names,
// or numbers all loaded entries again when it names none.
void mark_level(shell::Run& run, int level, int count, NameTable names, Table<int> slot, Table<int> loaded,
                int loaded_count) {
  CurrentData& data = run.data;
  for (int i = 1; i <= loaded_count; ++i) data.put(loaded, i, 0);
  const int listed = run.directory.selection_count[level];
  if (listed > 0) {
    const int list = run.directory.selection_list[level];
    for (int i = 1; i <= listed; ++i) {
      const int d = find_name(data, data.name(list + name_words * (i - 1)), names.base, count);
      if (d == 0) continue;  // not a name of the DATABASE: passed over
      const int s = data.at(slot, d);
      if (s >= 1) data.put(loaded, s, d);
    }
  } else {
    int n = 0;
    for (int d = 1; d <= count; ++d)
      if (data.at(slot, d) != 0) data.put(loaded, ++n, d);
  }
}

}  // namespace

int next_precinct(const shell::Run& run, int current) {
  const Directory& dir = run.directory;
  if (dir.precincts_loaded < 1) return 0;
  const int last = dir.precinct_base + dir.precinct_stride * (dir.precincts_loaded - 1);
  for (int r = current == 0 ? dir.precinct_base : current + dir.precinct_stride; r <= last; r += dir.precinct_stride)
    if (precinct_selected(run, r)) return r;
  return 0;
}

int day_position(const shell::Run& run, int precinct, int day) {
  return (day - precinct - pr::words) / run.directory.day_stride + 1;
}

int next_day(const shell::Run& run, int precinct, int current) {
  const Directory& dir = run.directory;
  for (int r = current == 0 ? precinct + pr::words : current + dir.day_stride;; r += dir.day_stride) {
    const int i = day_position(run, precinct, r);
    if (i > dir.days_loaded) return 0;
    if (run.data.at(dir.loaded_day, i) != 0) return r;
  }
}

TourStep next_tour(const shell::Run& run, int day, int current) {
  const Directory& dir = run.directory;
  for (int r = current == 0 ? day + dr::words : current + tr::words;; r += tr::words) {
    const int i = (r - day - dr::words) / tr::words + 1;
    if (i > dir.tours_loaded) return {};
    const int tour = run.data.at(dir.loaded_tour, i);
    if (tour != 0 && run.data.get(r, tr::status) != tr::not_worked) return {r, tour};
  }
}

int tour_record(const shell::Run&, int day, int slot) { return day + dr::words + tr::words * (slot - 1); }

int nth_period_record(const shell::Run& run, int day, int r) {
  return day + run.directory.period_start + pd::words * (r - 1);
}

int period_record(const shell::Run& run, int day, int period) {
  return nth_period_record(run, day, run.data.at(run.directory.period_slot, period));
}

int worked_tour_record(const shell::Run& run, int day, int tour) {
  const int slot = run.data.at(run.directory.tour_slot, tour);
  if (slot < 1) return 0;
  const int record = tour_record(run, day, slot);
  return run.data.get(record, tr::status) == tr::not_worked ? 0 : record;
}

bool prepare_selection(shell::Run& run) {
  Directory& dir = run.directory;
  if (dir.days_loaded < 1) {
    textio::write_lines(run.output, no_prior_read);
    return false;
  }
  mark_level(run, day_level, dir.day_count, dir.day_names, dir.day_slot, dir.loaded_day, dir.days_loaded);
  if (dir.tours_loaded < 1) {
    textio::write_lines(run.output, no_prior_read);
    return false;
  }
  mark_level(run, tour_level, dir.tour_count, dir.tour_names, dir.tour_slot, dir.loaded_tour, dir.tours_loaded);
  if (dir.division_count != 0) {
    for (int k = 1; k <= dir.division_count; ++k) run.data.put(dir.division_selected, k, 0);
    const int listed = dir.selection_count[division_level];
    for (int i = 1; i <= listed; ++i) {
      const int k = find_name(run.data, run.data.name(dir.selection_list[division_level] + name_words * (i - 1)),
                              dir.division_names.base, dir.division_count);
      if (k != 0) run.data.put(dir.division_selected, k, 1);
    }
  }
  return true;
}

}  // namespace workspace
