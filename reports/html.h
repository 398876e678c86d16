// The page of a run (the --html option): every LIST and DISP as tables with the
// figures the report prints, and a chart of each precinct-day they show, drawn
// from the data as they stand when the command runs. The commands add finished
// parts to the run's page as they go; the page is written from them when the run
// ends, so it is whole even after a stop. Private to reports/.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"
#include "workspace/workspace.h"

namespace reports {

// Whether the run collects a page: it has an HTML file open.
bool page_wanted(const state::Run& run);

// Text from the DATABASE or the command line, made safe inside HTML text and
// attribute values.
std::string escaped(std::string_view text);

// The line a command was read from, without trailing blanks, and its record
// number on the command input, as the handler found them when it started.
struct CommandLineText {
  std::string first_line;
  int record = 0;
};
CommandLineText command_line_text(const state::Run& run);

// Starts the section of the command now running: its number and line (with the
// last line it read, when its lists went on to more lines), the run's name and
// the DATABASE's title when they are set.
void start_page_section(state::Run& run, const CommandLineText& command);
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

// The hours of a chart: hour h (1..24) is the h-th hour of the day.
inline constexpr int day_hours = 24;

// What the chart of one precinct-day shows, hour by hour (index 1..24). An hour
// outside the loaded periods is not known; the percentage delayed is known only
// where the queueing model could evaluate the hour.
struct HourlyFigures {
  std::array<bool, day_hours + 1> known{};
  std::array<float, day_hours + 1> cars{};       // cars on duty: the period's actual cars
  std::array<float, day_hours + 1> effective{};  // the period's effective cars
  std::array<float, day_hours + 1> load{};       // busy cars: calls x service hours x mean cars per call
  std::array<bool, day_hours + 1> delayed_known{};
  std::array<float, day_hours + 1> delayed{};    // per cent of the hour's calls that find all cars busy
};
// The figures of day record `day` of a precinct as the workspace holds them now.
// Runs the queueing model but leaves every word of the workspace as it was, and
// never evaluates as many cars as the car limit: such a day has no percentages.
HourlyFigures hourly_figures(state::Run& run, int precinct, int day);

// Adds the chart of day record `day` of a precinct, with the tours worked that
// day as bands.
void add_page_chart(state::Run& run, int precinct, int day);

}  // namespace reports
