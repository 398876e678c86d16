// LIST: the loaded inputs and the per-tour model inputs derived from them,
// precinct by precinct, for the planner to check what READ loaded. Reads only.
#include <algorithm>

#include "reports/html.h"
#include "reports/reports.h"
#include "reports/tables.h"
#include "state/state.h"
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
// A DATABASE whose day begins at another hour than midnight says so: its hours
// are counted from that clock hour.
constexpr std::string_view clock_hour_line = "' Hour 1 begins at ',I1,I1,':00.'";
constexpr std::string_view precinct_line =
    "/,' ',A8,': ',A8,'; Area=',F5.1,'; Street Miles=',F5.1,'; B2=',F5.3,'; B1=',F5.3";
constexpr std::string_view day_line = "/,'   DAY: ',A8,'; Call Rate Param=',F5.2,'; Service Time Param=',F5.2";
constexpr std::string_view tour_heading_lines =
    "/,21X,' Avg.              Avg.  Avg.  Frac.  Frac.  Frac.',/,"
    "16X,'Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3',/,"
    "6X,A8,2X,'Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls'";
constexpr std::string_view overlay_row = "6X,A8,2X,F4.1";
constexpr std::string_view tour_row = "6X,A8,6(2X,F4.1),3(2X,F5.3)";

// The page's headings of the tour rows, after the tour level word, as the day block prints them.
constexpr std::array<std::string_view, 9> tour_headings = {
    "Act. Cars",  "Avg. Eff. Cars", "Speed Resp",        "Speed Ptl.",        "Avg. Serv Time",
    "Avg. Call Rate", "Frac. of P1 Calls", "Frac. of P2 Calls", "Frac. of P3 Calls"};

// One tour row: the cars, speeds and priority fractions as loaded, with the
// tour's average service time, call rate and effective cars. Returns the row's
// figures as printed, for the page.
PageRow list_tour(state::Run& run, int day, int record, int t, const RowLabels& day_labels) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  const workspace::Hours hours = workspace::tour_hours(data, dir, t);
  const float n = static_cast<float>(hours.count());
  float service = 0.0f;
  for (int h = hours.first; h <= hours.last; ++h) service += data.get(day, dr::hourly_service(h));
  const float service_minutes = 60.0f * service / n;
  const float call_rate = data.get(record, tr::calls) / n;
  float cars = 0.0f;
  for (const int q : workspace::tour_periods(data, dir, t)) {
    const float period_hours = static_cast<float>(workspace::period_hours(data, dir, q).count());
    cars += data.get(workspace::period_record(data, dir, day, q), pd::effective_cars) * period_hours;
  }
  textio::write_lines(run.output, tour_row,
                      {data.name(dir.tour_names, t), data.get(record, tr::actual_cars), cars / n,
                       data.get(record, tr::response_speed), data.get(record, tr::patrol_speed), service_minutes,
                       call_rate, data.get(record, tr::p1_fraction), data.get(record, tr::p2_fraction),
                       data.get(record, tr::p3_fraction)});
  textio::note_wide_figure(
      run.output, "F4.1", call_rate, "Avg. Call Rate",
      group_place(run, {day_labels.day, name_text(data.name(dir.tour_names, t)), day_labels.precinct}));
  PageRow row{PageRow::Kind::row, ' ', name_text(data.name(dir.tour_names, t)), {}};
  for (const float v : {data.get(record, tr::actual_cars), cars / n, data.get(record, tr::response_speed),
                        data.get(record, tr::patrol_speed), service_minutes, call_rate})
    row.cells.push_back(printed_text("F4.1", v));
  for (const float v :
       {data.get(record, tr::p1_fraction), data.get(record, tr::p2_fraction), data.get(record, tr::p3_fraction)})
    row.cells.push_back(printed_text("F5.3", v));
  return row;
}

// The day block, and on the page its table and the day's chart, its cars axis
// up to cars_extent.
void list_day(state::Run& run, int precinct, int day, double cars_extent) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  const int d = data.at(dir.loaded_day, workspace::day_position(dir, precinct, day));
  textio::write_lines(run.output, day_line,
                      {data.name(dir.day_names, d), data.get(day, dr::call_rate), data.get(day, dr::service_time)});
  const RowLabels labels{day_name_of_record(run, precinct, day), "", precinct_name_of(run, precinct)};
  textio::note_wide_figure(run.output, "F5.2", data.get(day, dr::call_rate), "Call Rate Param",
                           group_place(run, labels));
  textio::write_lines(run.output, tour_heading_lines, {run.keywords.level_word(workspace::tour_level)});
  PageTable table{"DAY: " + name_text(data.name(dir.day_names, d)) +
                      "; Call Rate Param=" + printed_text("F5.2", data.get(day, dr::call_rate)) +
                      "; Service Time Param=" + printed_text("F5.2", data.get(day, dr::service_time)),
                  {name_text(run.keywords.level_word(workspace::tour_level))},
                  {}};
  table.headings.insert(table.headings.end(), tour_headings.begin(), tour_headings.end());
  for (const workspace::TourStep step : workspace::tours(data, dir, day)) {
    if (data.get(step.record, tr::status) == tr::overlay) {
      // The overlay tour is the last tour of a day: its cars alone end the block.
      textio::write_lines(run.output, overlay_row,
                          {data.name(dir.tour_names, step.tour), data.get(step.record, tr::actual_cars)});
      PageRow row{PageRow::Kind::row, '+', name_text(data.name(dir.tour_names, step.tour)),
                  {printed_text("F4.1", data.get(step.record, tr::actual_cars))}};
      row.cells.resize(tour_headings.size());
      table.rows.push_back(std::move(row));
      break;
    }
    table.rows.push_back(list_tour(run, day, step.record, step.tour, labels));
  }
  if (!page_wanted(run)) return;
  add_page_table(run, table);
  add_page_chart(run, precinct, day, hourly_figures(run, precinct, day), cars_extent);
}

}  // namespace

void list_command(state::Run& run) {
  const CommandLineText command = command_line_text(run);
  // The headings come before the rest of the line is read: a rejected LIST prints them too.
  if (run.run_name_set == 1) textio::write_lines(run.output, run_name_line, {run.run_name});
  if (run.directory.database_title_set == 1)
    textio::write_lines(run.output, file_name_line, {run.directory.database_title});
  if (const int clock = run.directory.clock_hour; clock != 0)
    textio::write_lines(run.output, clock_hour_line, {clock / 10, clock % 10});
  const language::Qualifiers qualifiers =
      language::read_level_qualifiers(run.reader, language::next_item(run.reader, language::ItemType::command_item));
  if (!language::qualifiers_end_line(run.reader, qualifiers.end) ||
      !workspace::prepare_selection(run.data, run.directory, run.output) || !language::selection_matches(run.reader))
    return;
  if (contents_wanted(run)) start_page_section(run, command);
  const workspace::CurrentData& data = run.data;
  for (const int precinct : workspace::precincts(data, run.directory)) {
    textio::write_lines(run.output, precinct_line,
                        {run.keywords.level_word(workspace::precinct_level), data.name(precinct + pr::name),
                         data.get(precinct, pr::area), data.get(precinct, pr::street_miles),
                         data.get(precinct, pr::b2), data.get(precinct, pr::b1)});
    if (page_wanted(run))
      add_page_heading(run, name_text(run.keywords.level_word(workspace::precinct_level)) + ": " +
                                name_text(data.name(precinct + pr::name)) +
                                "; Area=" + printed_text("F5.1", data.get(precinct, pr::area)) +
                                "; Street Miles=" + printed_text("F5.1", data.get(precinct, pr::street_miles)) +
                                "; B2=" + printed_text("F5.3", data.get(precinct, pr::b2)) +
                                "; B1=" + printed_text("F5.3", data.get(precinct, pr::b1)));
    // The charts of a precinct's days share their cars axis.
    double cars_extent = 0;
    if (page_wanted(run))
      for (const int day : workspace::days(data, run.directory, precinct))
        cars_extent = std::max(cars_extent, chart_cars_extent(run, day));
    for (const int day : workspace::days(data, run.directory, precinct)) list_day(run, precinct, day, cars_extent);
  }
}

}  // namespace reports
