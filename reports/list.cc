// LIST: the loaded inputs and the per-tour model inputs derived from them,
// precinct by precinct, for the planner to check what READ loaded. Reads only.
#include "reports/reports.h"
#include "shell/shell.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

namespace dr = workspace::dr;
namespace pd = workspace::pd;
namespace pr = workspace::pr;
namespace tr = workspace::tr;

constexpr std::string_view run_name_line = "/,' Run Name: ',A60";
constexpr std::string_view file_name_line = "' File Name: ',A60";
constexpr std::string_view precinct_line =
    "/,' ',A8,': ',A8,'; Area=',F5.1,'; Street Miles=',F5.1,'; B2=',F5.3,'; B1=',F5.3";
constexpr std::string_view day_block =
    "/,'   DAY: ',A8,'; Call Rate Param=',F5.2,'; Service Time Param=',F5.2,/,/,"
    "21X,' Avg.              Avg.  Avg.  Frac.  Frac.  Frac.',/,"
    "16X,'Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3',/,"
    "6X,A8,2X,'Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls'";
constexpr std::string_view overlay_row = "6X,A8,2X,F4.1";
constexpr std::string_view tour_row = "6X,A8,6(2X,F4.1),3(2X,F5.3)";

// One tour row: the cars, speeds and priority fractions as loaded, with the
// tour's average service time, call rate and effective cars.
void list_tour(shell::Run& run, int day, int record, int t) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  const int f = data.at(dir.tour_first_hour, t);
  const int l = data.at(dir.tour_last_hour, t);
  const float n = static_cast<float>(l - f + 1);
  float service = 0.0f;
  for (int h = f; h <= l; ++h) service += data.get(day, dr::hourly_service(h));
  const float service_minutes = 60.0f * service / n;
  const float call_rate = data.get(record, tr::calls) / n;
  float cars = 0.0f;
  for (const int q : {data.at(dir.tour_first_period, t), data.at(dir.tour_last_period, t)}) {
    if (q < 1) continue;
    const float hours = static_cast<float>(data.at(dir.period_last_hour, q) - data.at(dir.period_first_hour, q) + 1);
    cars += data.get(workspace::period_record(run, day, q), pd::effective_cars) * hours;
  }
  textio::write_lines(run.output, tour_row,
                      {data.name(dir.tour_names, t), data.get(record, tr::actual_cars), cars / n,
                       data.get(record, tr::response_speed), data.get(record, tr::patrol_speed), service_minutes,
                       call_rate, data.get(record, tr::p1_fraction), data.get(record, tr::p2_fraction),
                       data.get(record, tr::p3_fraction)});
}

void list_day(shell::Run& run, int precinct, int day) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  const int d = data.at(dir.loaded_day, workspace::day_position(run, precinct, day));
  textio::write_lines(run.output, day_block,
                      {data.name(dir.day_names, d), data.get(day, dr::call_rate), data.get(day, dr::service_time),
                       run.keywords.level_word(workspace::tour_level)});
  for (workspace::TourStep step = workspace::next_tour(run, day, 0); step.record != 0;
       step = workspace::next_tour(run, day, step.record)) {
    if (data.get(step.record, tr::status) == tr::overlay) {
      // The overlay tour is the last tour of a day: its cars alone end the block.
      textio::write_lines(run.output, overlay_row,
                          {data.name(dir.tour_names, step.tour), data.get(step.record, tr::actual_cars)});
      return;
    }
    list_tour(run, day, step.record, step.tour);
  }
}

}  // namespace

void list_command(shell::Run& run) {
  const int remembered_scratch = run.data.scratch_base();
  // The headings come before the rest of the line is read: a rejected LIST prints them too.
  if (run.run_name_set == 1) textio::write_lines(run.output, run_name_line, {run.run_name});
  if (run.directory.database_title_set == 1)
    textio::write_lines(run.output, file_name_line, {run.directory.database_title});
  const shell::Qualifiers qualifiers =
      shell::read_level_qualifiers(run, shell::next_item(run, shell::ItemType::command_item));
  if (qualifiers.end.type == shell::ItemType::error_item || !workspace::prepare_selection(run)) {
    run.data.put_back_scratch(remembered_scratch);
    return;
  }
  const workspace::CurrentData& data = run.data;
  for (int precinct = workspace::next_precinct(run, 0); precinct != 0;
       precinct = workspace::next_precinct(run, precinct)) {
    textio::write_lines(run.output, precinct_line,
                        {run.keywords.level_word(workspace::precinct_level), data.name(precinct + pr::name),
                         data.get(precinct, pr::area), data.get(precinct, pr::street_miles),
                         data.get(precinct, pr::b2), data.get(precinct, pr::b1)});
    for (int day = workspace::next_day(run, precinct, 0); day != 0; day = workspace::next_day(run, precinct, day))
      list_day(run, precinct, day);
  }
  run.data.put_back_scratch(remembered_scratch);
}

}  // namespace reports
