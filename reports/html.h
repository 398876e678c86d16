// The page of a run (the --html option): a table of contents, every LIST and
// DISP as tables with the figures the report prints, a chart of each
// precinct-day they show, drawn from the data as they stand when the command
// runs, and a comparison of the DISPs that showed the same precinct-days. The
// commands write finished parts to the page's body as they go, so that the
// page's memory does not grow with the run, and keep a few figures for the
// contents and the comparison; the page is made of them when the run ends, so
// it is whole even after a stop. The hourly figures of the charts are also those
// of the hourly CSV export. Private to reports/.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace reports {

// Whether the run writes the page of every LIST and DISP: it has an HTML file open.
bool page_wanted(const state::Run& run);
// Whether it collects the contents and the comparison of the DISPs: for the page
// or for the summary page.
bool contents_wanted(const state::Run& run);
// Whether it keeps the figures of the plans: for a page or for the plans CSV.
bool plans_wanted(const state::Run& run);

// Text from the DATABASE or the command line, made safe inside HTML text and
// attribute values.
std::string escaped(std::string_view text);

// Writes HTML text on the page's channel, a line of the file for each of its lines.
void write_page_text(textio::Channel& channel, std::string_view text);
// A finished part of the running command's section (a heading, a table, a
// chart), written to the page's body at once.
void add_page_part(state::Run& run, std::string_view html);
// When the run ends (after END or a stop, which exit_status tells): writes the
// whole page to its staged file, the body copied in after the contents. Returns
// the error number of the body when it could not be read back, else 0; the
// staged file's own channel tells a failed write.
int finish_page(state::Run& run, int exit_status);
// And the summary page: the contents, the table of the plans and the comparison.
void finish_summary_page(state::Run& run, int exit_status);

// The line a command was read from, without trailing blanks, and its record
// number on the command input, as the handler found them when it started.
struct CommandLineText {
  std::string first_line;
  int record = 0;
};
CommandLineText command_line_text(const state::Run& run);

// The command as typed: its first line, and the last line it read when its
// lists went on to more lines (the lines between, if any, are not kept).
std::string command_text(const state::Run& run, const CommandLineText& command);

// Starts the section of the command now running: its number and line (with the
// last line it read, when its lists went on to more lines), the run's name and
// the DATABASE's title when they are set.
void start_page_section(state::Run& run, const CommandLineText& command);
// The same for a command whose text is known: its line as it is to show.
void start_page_section(state::Run& run, const std::string& text);
// The summary of the running command in the page's table of contents.
void set_page_summary(state::Run& run, std::string summary);
// A heading inside the section (a table's title, a precinct's line).
void add_page_heading(state::Run& run, std::string_view text);

// A row of a table on the page, its texts as the report prints them.
struct PageRow {
  enum class Kind { row, average, total };
  Kind kind = Kind::row;
  char mark = ' ';  // '*' a tour the overlay tour bridges, '+' the overlay tour
  std::string name;
  std::vector<std::string> cells;
};

// A table on the page: the group line the report prints above its rows, the
// column headings (the first heads the names) and the rows.
struct PageTable {
  std::string caption;
  std::vector<std::string> headings;
  std::vector<PageRow> rows;
};
void add_page_table(state::Run& run, const PageTable& table);
// A chart of the running command, of these classes, captioned with the command's
// number, the run's name when HEADR set one, and what it shows.
void add_page_figure(state::Run& run, std::string_view css, std::string_view what, const std::string& svg);

// The hours of a chart: hour h (1..24) is the h-th hour of the day.
inline constexpr int day_hours = 24;

// The service levels of one hour of a precinct-day, as table 6 takes them for
// the hours of a tour: by class 1, 2, 3 and 0 (all calls, the index 3), the per
// cent reached within target and the 90th percentile of the response time
// (minutes), and the calls they are of and of those the calls reached within
// target, from which a tour's share is the calls-weighted mean of its hours'.
struct HourServiceLevels {
  bool known = false;
  std::array<float, 4> within{};
  std::array<float, 4> percentile{};
  std::array<double, 4> calls{};
  std::array<double, 4> calls_within{};
};
// The index of the class in the arrays of the service levels: priorities 1..3, then all calls.
inline constexpr std::size_t all_calls_index = 3;
// Whether every priority has the same target: the pages then name it once, and
// it is the target of any mix of calls.
inline bool one_target(const model::Targets& t) { return t.of(1) == t.of(2) && t.of(2) == t.of(3); }

// What the chart of one precinct-day shows, hour by hour (index 1..24), and what
// the hourly CSV export writes of it. An hour outside the loaded periods is not
// known; the queueing figures (per cent delayed, queue delay, travel) are known
// only where the queueing model could evaluate the hour.
struct HourlyFigures {
  std::array<bool, day_hours + 1> known{};
  std::array<int, day_hours + 1> tour{};         // the ordinary tour (its number) whose period holds the hour, 0 none
  std::array<float, day_hours + 1> calls{};      // the hour's calls
  std::array<float, day_hours + 1> service{};    // minutes a car spends on a call
  std::array<float, day_hours + 1> cars{};       // cars on duty: the period's actual cars
  std::array<float, day_hours + 1> effective{};  // the period's effective cars
  std::array<float, day_hours + 1> load{};       // busy cars: calls x service hours x mean cars per call
  std::array<bool, day_hours + 1> delayed_known{};
  std::array<float, day_hours + 1> delayed{};      // per cent of the hour's calls that find all cars busy
  std::array<float, day_hours + 1> queue_delay{};  // mean minutes a call waits in queue
  std::array<float, day_hours + 1> travel{};       // mean travel minutes of a call
  // Known where the queueing figures are, with the targets in force.
  std::array<HourServiceLevels, day_hours + 1> levels{};
  // The hour's queue delay shows as 99:99, as a table's field does: the calls are
  // more than the cars can serve.
  bool saturated(int h) const;
};
// The figures of day record `day` of a precinct as the workspace holds them now.
// Runs the queueing model but leaves every word of the workspace as it was, and
// never evaluates as many cars as the car limit: such a day has no queueing figures.
HourlyFigures hourly_figures(state::Run& run, int precinct, int day);
// The largest cars on duty, effective cars or load of the day, which the cars
// axis of its chart must hold (no model is run).
double chart_cars_extent(const state::Run& run, int day);
// Whether the queueing model evaluates every period of the day without reaching
// the car limit.
bool day_evaluable(state::Run& run, int day);

// Adds the chart of day record `day` of a precinct, with the tours worked that
// day as bands, its cars axis up to at least cars_extent (the same for all the
// days of a precinct that a command shows), and the standards of the MEETs met
// on it as reference lines.
void add_page_chart(state::Run& run, int precinct, int day, const HourlyFigures& figures, double cars_extent);

// The tours of day record `day` that the selection shows, with their cars, car
// hours, per cent delayed (table 4), average response times (tables 3 and 5)
// and, from the day's hourly service levels, the per cent reached within target
// (table 6); the queueing figures NaN where the model cannot evaluate the day.
// Leaves every word of the workspace as it was.
std::vector<state::ShownTour> shown_tours(state::Run& run, int precinct, int day,
                                          const std::array<HourServiceLevels, day_hours + 1>& levels);

// The name of precinct record `precinct`, and of its day record `day`, trimmed.
std::string precinct_name_of(const state::Run& run, int precinct);
std::string day_name_of_record(const state::Run& run, int precinct, int day);

// The plans: a DISP that prints a table starts one, the tours of every
// precinct-day it shows add to its totals (and, for a page, its figures are
// kept for the comparison), and it is complete when the DISP has printed its
// tables. The figures are those of the precinct-day's chart, or none when the
// hourly figures were not made. Leaves every word of the workspace as it was.
void start_shown_plan(state::Run& run, std::string command_text);
void keep_shown_day(state::Run& run, int precinct, int day, const HourlyFigures* figures);
void finish_shown_plan(state::Run& run);
// The plan of the command now running, if it has one.
const state::ShownPlan* current_plan(const state::Run& run);

// The plan the others are compared with: the DISP --baseline names, or the first
// when it names none that printed a table; null when there is no plan.
const state::ShownPlan* baseline_plan(const state::Run& run);

// The table of the plans, a row per DISP that printed a table with its
// differences from the baseline, for the page and the summary page.
std::string plans_table(const state::Run& run);
// The same table as CSV, written whole to the plans CSV file when the run ends.
void write_plans_csv(state::Run& run);

// The curve of a BEST ... CURVE, once the command is carried out: in the BEST's
// own section of the page, a table of its steps with the figures the report
// prints and a chart of the objective against car hours, with the budget marked
// and ALOC's point beside BEST's; its line in the contents.
void add_best_curve(state::Run& run, const state::BestCurve& curve);

// The page's comparison of the DISPs: the table of the plans, and for the
// precinct-days two or more DISPs showed their figures and tables, from what the
// DISPs kept, written a figure at a time.
void write_compare_section(const state::Run& run, textio::Channel& out);

// A difference as the page shows it: signed, rounded as its field prints, no sign on zero.
std::string difference(float value, std::string_view layout);

}  // namespace reports
