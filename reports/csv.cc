// The CSV export of DISP, for planners who take the tables into spreadsheets and
// pivot tables: one tidy line per value of every row DISP prints (AVERAGE rows
// and TOTAL lines included), told by the command that printed it, the table, the
// row's groups and name, the column's measure and its unit.
#include <charconv>
#include <cmath>

#include "reports/reports.h"
#include "reports/tables.h"
#include "state/state.h"
#include "textio/textio.h"

namespace reports {

namespace {

constexpr std::string_view csv_header =
    "'command,table,day,tour,precinct,row,measure,unit,value,mark,run_name,command_text,row_kind'";
constexpr std::string_view hourly_header =
    "'command,run_name,day,precinct,hour,clock_hour,tour,calls,service_minutes,load,cars,effective_cars,"
    "percent_delayed,queue_delay,travel_minutes,mark,within_target_p1,within_target_p2,within_target_p3,"
    "within_target_all,response_p90_p1,response_p90_p2,response_p90_p3,response_p90_all,target_p1,target_p2,"
    "target_p3'";
constexpr std::string_view csv_line = "A";
constexpr std::string_view total_name = "TOTAL";
// A value the model could not give as a number: the field is empty and says why.
constexpr std::string_view saturated_mark = "saturated";
// An hour of the hourly export without its figures: outside the loaded periods,
// or with cars the queueing model cannot evaluate.
constexpr std::string_view not_loaded_mark = "not_loaded";
constexpr std::string_view not_evaluated_mark = "not_evaluated";

constexpr std::string_view cars = "cars";
constexpr std::string_view car_hours = "car hours";
constexpr std::string_view calls = "calls";  // an hour's, as the call rate is, or a tour's (table 6)
constexpr std::string_view per_cent = "per cent";
constexpr std::string_view minutes = "minutes";
constexpr std::string_view hours = "hours";

constexpr Column no_cars{"no_cars", cars, "NO. CARS"};
constexpr Column car_hours_column{"car_hours", car_hours, "CAR HOURS"};

// The columns of each table in printed order. Times are exported in minutes,
// whatever unit their field prints: the patrol interval is printed from hours.
constexpr std::array<std::array<Column, matrix_columns + 1>, table_count + 1> columns = {{
    {},
    {{{},
      no_cars,
      car_hours_column,
      {"call_rate", calls, "CALL RATE"},
      {"serv_time", minutes, "SERV TIME"},
      {"percent_busy_cfs", per_cent, "PERCENT TIME BUSY: CFS"},
      {"percent_busy_noncfs", per_cent, "PERCENT TIME BUSY: NONCFS"},
      {"percent_busy_total", per_cent, "PERCENT TIME BUSY: TOTAL"},
      {"avg_cars_avail", cars, "AVG. CARS AVAIL"}}},
    {{{},
      no_cars,
      car_hours_column,
      {"officer_hours", hours, "OFFICER HOURS"},
      {"uncomm_hrs_per_car", hours, "UNCOMM HRS/CAR"},
      {"percent_time_uncomm", per_cent, "% TIME UNCOMM"}}},
    {{{},
      no_cars,
      car_hours_column,
      {"prty2_delay_queue", minutes, "PRTY 2 DELAY: QUEUE", Field::minutes},
      {"prty2_delay_trvl", minutes, "PRTY 2 DELAY: +TRVL", Field::minutes},
      {"prty3_delay_queue", minutes, "PRTY 3 DELAY: QUEUE", Field::minutes},
      {"prty3_delay_trvl", minutes, "PRTY 3 DELAY: +TRVL", Field::minutes},
      {"average_delay_queue", minutes, "AVERAGE DELAY: QUEUE", Field::minutes},
      {"average_delay_trvl", minutes, "AVERAGE DELAY: +TRVL", Field::seconds}}},
    {{{},
      no_cars,
      car_hours_column,
      {"percent_delayed_prty1", per_cent, "PERCENT OF CALLS DELAYED: PRTY1"},
      {"percent_delayed_prty2", per_cent, "PERCENT OF CALLS DELAYED: PRTY2"},
      {"percent_delayed_prty3", per_cent, "PERCENT OF CALLS DELAYED: PRTY3"},
      {"percent_delayed_total", per_cent, "PERCENT OF CALLS DELAYED: TOTAL"},
      {"patrol_interval", minutes, "PATROL INTERVAL", Field::hours}}},
    {{{},
      no_cars,
      car_hours_column,
      {"avg_cars_per_cfs_prty1", cars, "AVG CARS/CFS: PRTY1"},
      {"avg_cars_per_cfs_prty2", cars, "AVG CARS/CFS: PRTY2"},
      {"avg_cars_per_cfs_prty3", cars, "AVG CARS/CFS: PRTY3"},
      {"avg_cars_per_cfs_total", cars, "AVG CARS/CFS: TOTAL"},
      {"prty1_delay_queue", minutes, "PRTY 1 DELAY: QUEUE", Field::minutes},
      {"prty1_delay_trvl", minutes, "PRTY 1 DELAY: +TRVL", Field::minutes}}},
    {{{},
      no_cars,
      {"calls", calls, "CALLS"},
      {"within_target_p1", per_cent, "PER CENT WITHIN TARGET: PRTY1"},
      {"within_target_p2", per_cent, "PER CENT WITHIN TARGET: PRTY2"},
      {"within_target_p3", per_cent, "PER CENT WITHIN TARGET: PRTY3"},
      {"within_target_all", per_cent, "PER CENT WITHIN TARGET: ALL"},
      {"response_p90_p1", minutes, "90TH PERCENTILE RESPONSE: PRTY1", Field::minutes},
      {"response_p90_p2", minutes, "90TH PERCENTILE RESPONSE: PRTY2", Field::minutes},
      {"response_p90_p3", minutes, "90TH PERCENTILE RESPONSE: PRTY3", Field::minutes},
      {"response_p90_all", minutes, "90TH PERCENTILE RESPONSE: ALL", Field::minutes}}},
}};

}  // namespace

// Names from a DATABASE and the command line may hold any character: one that a
// spreadsheet would take for the start of a formula gets a ' before it (its
// rule for text fields; numbers never pass here), and a field is quoted when a
// comma, a quote or a line end (a command line typed with a carriage return in
// it) would break the line.
std::string csv_field(const state::Run& run, std::string_view text) {
  std::string field;
  if (!run.csv_text_as_is && !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    field = "'";
  field += text;
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string shortest_text(float value) {
  char buffer[32];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end.ptr);
}

namespace {

// A value as the export gives it: empty when the report shows the field as
// saturated (99:99) or the value is no finite number, so that no penalty of the
// saturated model and no NaN or infinity reaches a spreadsheet.
struct Exported {
  std::string value;
  bool saturated = false;
};

Exported exported(Field field, float value) {
  if (!std::isfinite(value)) return {"", true};
  if (field != Field::number && shows_saturated(value)) return {"", true};
  if (field == Field::hours) value *= 60.0f;
  return {shortest_text(value), false};
}

// The line's fields before the measure: the command, the table, the groups and the row's name.
std::string row_fields(const state::Run& run, int t, const RowLabels& labels, std::string_view name) {
  return std::to_string(run.command_count) + "," + std::to_string(t) + "," + csv_field(run, labels.day) + "," +
         csv_field(run, labels.tour) + "," + csv_field(run, labels.precinct) + "," + csv_field(run, name);
}

// The line's fields after the mark: the run's name, the command as typed and the kind of row.
std::string row_tail(const TablePrinter& printer, std::string_view row_kind) {
  return "," + csv_field(printer.run, run_name_text(printer.run)) + "," + csv_field(printer.run, printer.command_text) +
         "," + std::string(row_kind);
}

void write_value(state::Run& run, const std::string& row, const Column& column, const Exported& value,
                 const std::string& tail) {
  const std::string line = row + "," + std::string(column.measure) + "," + std::string(column.unit) + "," +
                           value.value + "," + std::string(value.saturated ? saturated_mark : "") + tail;
  textio::write_lines(run.csv, csv_line, {line});
}

}  // namespace

const Column& table_column(int t, int m) {
  return columns[static_cast<std::size_t>(t)][static_cast<std::size_t>(m)];
}

bool open_csv(state::Run& run, const std::string& path) {
  if (!run.csv.stage_new_file(path)) return false;
  textio::write_lines(run.csv, csv_header);
  return true;
}

void write_csv_row(const TablePrinter& printer, const RowLabels& labels, std::string_view name,
                   const std::array<float, matrix_columns + 1>& values, std::string_view row_kind) {
  state::Run& run = printer.run;
  if (!run.csv.is_open()) return;
  const int t = printer.table;
  const std::string row = row_fields(run, t, labels, name);
  const std::string tail = row_tail(printer, row_kind);
  for (int m = 1; m <= table_columns(t); ++m) {
    const Column& column = table_column(t, m);
    write_value(run, row, column, exported(column.field, values[static_cast<std::size_t>(m)]), tail);
  }
}

void write_csv_total(const TablePrinter& printer, const RowLabels& labels, const GroupTotals& totals) {
  state::Run& run = printer.run;
  if (!run.csv.is_open()) return;
  const int t = printer.table;
  const std::string row = row_fields(run, t, labels, total_name);
  const std::string tail = row_tail(printer, total_row_kind);
  write_value(run, row, table_column(t, 1), exported(Field::number, totals.cars), tail);
  write_value(run, row, table_column(t, 2), exported(Field::number, totals.car_hours), tail);
  if (t == 2) write_value(run, row, table_column(t, 3), exported(Field::number, totals.officer_hours), tail);
}

void write_best_curve(state::Run& run, const state::BestCurve& curve) {
  if (!run.csv.is_open()) return;
  const std::string head = std::to_string(run.command_count) + ",best_curve,,,,";
  const std::string tail = ",," + csv_field(run, run_name_text(run)) + "," + csv_field(run, curve.command_text) + ",curve";
  for (const state::CurvePoint& point : curve.points) {
    const std::string row = head + std::to_string(point.car_hours) + ",";
    const auto line = [&](std::string_view measure, std::string_view unit, const std::string& value) {
      textio::write_lines(run.csv, csv_line, {row + std::string(measure) + "," + std::string(unit) + "," + value + tail});
    };
    line("objective", "objective", shortest_text(static_cast<float>(point.objective)));
    line("saved_per_car_hour", "objective per car hour", point.gain ? shortest_text(static_cast<float>(*point.gain)) : "");
    line("gap", "objective", shortest_text(static_cast<float>(point.gap)));
  }
}

bool open_hourly_csv(state::Run& run, const std::string& path) {
  if (!run.hourly_csv.stage_new_file(path)) return false;
  textio::write_lines(run.hourly_csv, hourly_header);
  return true;
}

namespace {

// The hour's service levels and the run's targets, after its mark: empty where
// the hour has no queueing figures, a percentile empty where it is saturated.
std::string service_level_fields(const state::Run& run, const HourServiceLevels& hour) {
  std::string fields;
  for (const float v : hour.within) fields += "," + (hour.known ? exported(Field::number, v).value : "");
  for (const float v : hour.percentile) fields += "," + (hour.known ? exported(Field::minutes, v).value : "");
  for (int p = 1; p <= workspace::priority_classes; ++p) fields += "," + shortest_text(run.targets.of(p));
  return fields;
}

}  // namespace

void write_hourly_csv(state::Run& run, int precinct, int day, const HourlyFigures& f) {
  if (!run.hourly_csv.is_open()) return;
  const std::string head = std::to_string(run.command_count) + "," + csv_field(run, run_name_text(run)) + "," +
                           csv_field(run, day_name_of_record(run, precinct, day)) + "," +
                           csv_field(run, precinct_name_of(run, precinct)) + ",";
  for (int h = 1; h <= day_hours; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    // The clock hour at which the hour begins: the DATABASE's day may begin at another than midnight.
    std::string line = head + std::to_string(h) + "," + std::to_string((run.directory.clock_hour + h - 1) % 24) + ",";
    if (!f.known[i]) {
      line += ",,,,,,,,," + std::string(not_loaded_mark);
    } else {
      if (f.tour[i] != 0) line += csv_field(run, name_text(run.data.name(run.directory.tour_names, f.tour[i])));
      for (const float v : {f.calls[i], f.service[i], f.load[i], f.cars[i], f.effective[i]})
        line += "," + exported(Field::number, v).value;
      std::string_view mark;
      if (!f.delayed_known[i]) {
        line += ",,,";
        mark = not_evaluated_mark;
      } else {
        const Exported delay = exported(Field::minutes, f.queue_delay[i]);
        line += "," + exported(Field::number, f.delayed[i]).value + "," + delay.value + "," +
                exported(Field::number, f.travel[i]).value;
        if (delay.saturated) mark = saturated_mark;
      }
      line += "," + std::string(mark);
    }
    line += service_level_fields(run, f.levels[i]);
    textio::write_lines(run.hourly_csv, csv_line, {line});
  }
}

}  // namespace reports
