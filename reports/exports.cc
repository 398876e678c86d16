// The end of the files beside the report: the pages and the table of the plans
// written whole, and every file given its name, or nothing left of it and the
// reason said.
#include <cstring>

#include "reports/html.h"
#include "reports/reports.h"
#include "state/state.h"
#include "textio/textio.h"

namespace reports {

namespace {

constexpr std::string_view not_made = "/,' *** No ',A,' ',A,' is made: it could not be written whole (',A,').'";
constexpr std::string_view name_taken =
    "/,' *** No ',A,' ',A,' is made: another program made a file of that name during the run, and it is kept.'";

// On the report, and on the screen when the report is a file: a planner who
// watches either learns that a file is missing.
void say(state::Run& run, std::string_view layout, std::initializer_list<textio::Value> values) {
  if (!run.output.is_console()) textio::write_lines(run.console, layout, values);
  if (run.output.is_console() || run.output.error() == 0) textio::write_lines(run.output, layout, values);
}

// Gives a staged file its name; error, when not 0, is why it cannot be whole.
bool make(state::Run& run, std::string_view what, textio::Channel& file, int error) {
  if (!file.is_staged()) return true;
  const std::string name = file.name();
  textio::Channel::Commit commit = textio::Channel::Commit::write_failed;
  if (error == 0) {
    commit = file.commit_new_file();
    error = file.error();
  } else {
    file.close();
  }
  switch (commit) {
    case textio::Channel::Commit::committed:
      return true;
    case textio::Channel::Commit::write_failed:
      say(run, not_made, {what, name, std::strerror(error)});
      return false;
    case textio::Channel::Commit::name_taken:
      say(run, name_taken, {what, name});
      return false;
  }
  return false;
}

}  // namespace

bool complete_exports(state::Run& run, int exit_status) {
  bool made = true;
  if (run.html.is_staged()) made = make(run, "HTML file", run.html, finish_page(run, exit_status)) && made;
  if (run.html_summary.is_staged()) {
    finish_summary_page(run, exit_status);
    made = make(run, "HTML summary file", run.html_summary, 0) && made;
  }
  if (run.plans_csv.is_staged()) {
    write_plans_csv(run);
    made = make(run, "plans CSV file", run.plans_csv, 0) && made;
  }
  made = make(run, "CSV file", run.csv, 0) && made;
  made = make(run, "hourly CSV file", run.hourly_csv, 0) && made;
  run.page = {};
  run.output.flush();
  return made;
}

}  // namespace reports
