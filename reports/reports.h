// The reports: LIST shows the loaded inputs, DISP the six tables of
// performance measures; both can go to a page with charts, DISP's rows and the
// hours of its precinct-days to CSV, and its plans to a table of the plans.
//
// Both read the rest of their command line, answer a wrong one or a run without
// data with a REENTER message, and give back the command's lists on every path.
// LIST only reads the workspace. DISP runs the queueing model for tables 3 to 6
// (with smoothing on, tables 3 to 5 rewrite the days' hourly all-busy words), so the
// model's car limit can end the command in the middle of a table. The charts of the
// page, the hourly export and the plans run the model too, but never at the car
// limit, and leave every word of the workspace as they found it: the report is
// the same with them or without.
#pragma once

#include <string>
#include <string_view>

#include "state/state.h"

namespace reports {

void list_command(state::Run& run);
void disp_command(state::Run& run);
// The files beside the report (the CSV export, the hourly export, the page, the
// summary page and the plans CSV) are staged: they are written to temporary
// files as the run goes (the last two when it ends), and take
// their names only when the run ends (complete_exports), whole; a run cut short
// leaves none of them, nor any temporary file.
//
// Opens the CSV export of DISP's rows on a new file and writes its header line;
// false, leaving the file alone, when it exists or cannot be made. Once open,
// every value of every row DISP prints (AVERAGE rows and TOTAL lines included)
// is also a line of the file, in the columns
//   command,table,day,tour,precinct,row,measure,unit,value,mark,run_name,command_text,row_kind
// command the number of the DISP in the run (COMMAND-COUNT); day, tour and
// precinct the row's groups, empty where the row stands for a whole group; row
// the row's name (a precinct, a tour, AVERAGE or TOTAL); measure the column
// (no_cars, car_hours, serv_time, ...) and unit one of cars, car hours, calls,
// per cent, minutes, hours (every time in minutes). Values are unrounded: the
// shortest text that reads back as the same single-precision value. A value the
// report shows as 99:99 or 99:99:99, or one that is no finite number, is empty
// and marked saturated. run_name is the name HEADR set (empty before one),
// command_text the DISP as typed, row_kind tour (a row of one tour of one
// precinct on one day), average or total. A field is quoted only when it holds a
// comma, a quote or a line end. A text field (a name, the run's name, the command) that
// begins with =, +, -, @, a tab or a carriage return starts with ' before it,
// so that a spreadsheet does not take it for a formula, unless the run's
// csv_text_as_is says otherwise; numbers keep their sign.
bool open_csv(state::Run& run, const std::string& path);
// The curve of a BEST ... CURVE, once the command is carried out, as lines of
// the same file: table best_curve, row the step's car hours, measure objective,
// saved_per_car_hour (against the step before; empty on the first step) or gap
// (0: proved the least), in the objective's own unit; row_kind curve.
void write_best_curve(state::Run& run, const state::BestCurve& curve);

// Opens the hourly export of DISP on a new file and writes its header line (false,
// leaving the file alone, when it exists or cannot be made). Once open, every DISP
// that prints a table writes a line for each hour of each precinct-day it shows:
//   command,run_name,day,precinct,hour,clock_hour,tour,calls,service_minutes,load,
//   cars,effective_cars,percent_delayed,queue_delay,travel_minutes,mark
// hour the DATABASE's hour (1-24), clock_hour the clock hour it begins at (0-23:
// hour 1 begins at the DATABASE's clock hour); tour the ordinary tour whose
// period holds the hour; the hour's calls, the
// minutes a car spends on one, the load in busy cars, the cars on duty and the
// effective cars, the per cent of its calls that find all cars busy, a call's mean
// minutes of queue delay and of travel. mark is saturated where the queue delay
// shows as 99:99 (and is empty), not_evaluated where the cars reach the car limit
// of the model (the last three empty), not_loaded for an hour outside the loaded
// periods (all figures empty). The figures are those of the page's charts.
bool open_hourly_csv(state::Run& run, const std::string& path);

// After every command, from the command loop: a MEET that reported its car hours
// leaves its standards of per cents and minutes for the later charts of the
// precinct-days it selected; a READ discards them with the data they were met on.
// A BEST ... CURVE leaves its curve for the CSV export and the page.
void note_command(state::Run& run, std::string_view word);

// Opens the page of the run on a new file (false, leaving the file alone, when
// it exists or cannot be made), with its body in a scratch file of the same
// folder. While it is open, LIST and DISP add their tables and charts to it.
bool open_html(state::Run& run, const std::string& path);

// Opens the summary page on a new file, as open_html does: the contents of the
// run, the table of the plans and the comparison of the DISPs, without each
// precinct-day's tables and charts, written when the run ends.
bool open_html_summary(state::Run& run, const std::string& path);

// Opens the table of the plans as CSV on a new file, as open_csv does; it is
// written when the run ends, when the baseline is known: a header line, then a
// line for every DISP that printed a table, in the columns
//   command,run_name,command_text,baseline_command,mark,
//   car_hours,car_hours_difference,average_response_minutes,...
// each measure followed by its difference from the baseline's (the DISP the
// run's baseline_command names, else the first). The measures are the car hours
// of every tour shown; the calls-weighted average response (queue delay and
// travel, minutes) of all calls and of priority 1; the per cent of calls
// delayed; the ordinary precinct-tours shown, and those whose average response
// is within the response target. The overlay tour's calls are those of the
// tours it bridges: only its car hours count. A figure the plan has not (a
// saturated average, no tour the model could evaluate) and its difference are
// empty; mark lists cut_short (the DISP ended before its tables), not_evaluated
// (the cars of some tours reach the model's car limit: the queueing figures are
// those of the others) and saturated. Text fields are written as in the CSV
// export.
bool open_plans_csv(state::Run& run, const std::string& path);

// When the run ends, after END or a stop (which exit_status tells): the pages
// are written whole from what the commands showed, each one self-contained and
// well-formed HTML file, the table of the plans is written, and they and the
// two CSV files take their names.
// One that cannot be made whole (a full disk, a name another program took
// meanwhile) leaves nothing, and is said on the report and on the screen.
// Returns whether every file that was open was made.
bool complete_exports(state::Run& run, int exit_status);

}  // namespace reports
