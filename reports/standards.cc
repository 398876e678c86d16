// What the page keeps of the commands that change what its charts compare
// against: the standards of a MEET, until a READ loads the data afresh; and
// the curve a BEST ... CURVE leaves, for the CSV export and the page.
#include <algorithm>

#include "reports/html.h"
#include "reports/reports.h"
#include "reports/tables.h"
#include "state/state.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

constexpr std::string_view read_word = "READ";

}  // namespace

void note_command(state::Run& run, std::string_view word) {
  // Taken whatever the command was, so that no MEET's standards outlive it.
  const std::vector<state::Standard> standards = std::move(run.standards_met);
  run.standards_met.clear();
  const state::BestCurve curve = std::move(run.best_curve);
  run.best_curve = {};
  if (!curve.points.empty()) {
    write_best_curve(run, curve);
    add_best_curve(run, curve);
  }
  if (!page_wanted(run)) return;
  std::vector<state::MetStandard>& kept = run.page.standards;
  if (word == read_word) {
    kept.clear();
    return;
  }
  if (standards.empty()) return;
  // MEET leaves its selection in force: the precinct-days it met the standards on.
  for (const int precinct : workspace::precincts(run.data, run.directory))
    for (const int day : workspace::days(run.data, run.directory, precinct)) {
      const std::string precinct_name = precinct_name_of(run, precinct);
      const std::string day_name = day_name_of_record(run, precinct, day);
      // A later MEET's standards take the place of an earlier one's.
      std::erase_if(kept, [&](const state::MetStandard& s) { return s.precinct == precinct_name && s.day == day_name; });
      for (const state::Standard& s : standards)
        kept.push_back({run.command_count, precinct_name, day_name, s.constraint, s.value});
    }
}

}  // namespace reports
