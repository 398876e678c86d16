// The inside of DISP: the column matrices of one table, the row measures that
// fill them, the printing of rows, headings and group ends, and the CSV export
// and the page of the printed rows. Private to reports/.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/html.h"
#include "state/state.h"

namespace reports {

inline constexpr int table_count = 6;
inline constexpr int matrix_levels = 4;   // 1 the whole table, 2 outer group, 3 inner group, 4 the row
inline constexpr int matrix_columns = 10;

// TABLE-COLUMNS: how many columns table t (1..6) prints.
constexpr int table_columns(int t) {
  constexpr std::array<int, table_count + 1> columns = {0, 8, 5, 8, 7, 8, 10};
  return columns[static_cast<std::size_t>(t)];
}

// The columns a row (or a group) of table t folds into the group above: all of
// them, or with roll 0 (the overlay tour, whose calls are its bridged tours')
// only NO. CARS and CAR HOURS, and in table 6 only NO. CARS, its CALLS being
// counted with the bridged tours; table 2 always folds all five.
constexpr int folded_columns(int t, int roll) {
  if (t == 2 || roll != 0) return table_columns(t);
  return t == 6 ? 1 : 2;
}

// COLUMN-SUMS and COLUMN-WEIGHTS of one table: every column is carried as a
// weighted sum and its weight, so a group's average is the sum of its rows'
// sums over the sum of their weights. Levels and columns count from 1.
struct ColumnMatrices {
  std::array<std::array<float, matrix_columns + 1>, matrix_levels + 1> column_sums{};     // S(level, m)
  std::array<std::array<float, matrix_columns + 1>, matrix_levels + 1> column_weights{};  // W(level, m)
  // Table 6's percentiles are no weighted sums: each level keeps the response
  // times of the hours of its rows, of which a group takes its own.
  std::array<model::ResponseTimes, matrix_levels + 1> response_times{};

  float& s(int level, int m) { return column_sums[static_cast<std::size_t>(level)][static_cast<std::size_t>(m)]; }
  float& w(int level, int m) { return column_weights[static_cast<std::size_t>(level)][static_cast<std::size_t>(m)]; }
};

void clear_level(ColumnMatrices& matrices, int level);
// Table 6 at the end of a group, before its AVERAGE row: the response times of
// the group's hours go to the level above (with the columns), and its
// percentile columns are the 90th percentiles of all its calls.
void end_group_response_times(ColumnMatrices& matrices, int level, int roll, bool averaged);

// TABLE-ROW: the values of one row of table t (one tour of one precinct on one
// day) in S(4, 1..K(t)), ready to print, built period by period (table 6 over
// the hours of both periods at once); the row's sums and weights are added to
// level 3 (the folded columns). Level 4 must have been cleared. Tables 3 to 6
// run the queueing model, whose car limit ends the command.
void table_row(state::Run& run, ColumnMatrices& matrices, int t, int precinct, int day, int tour_record, int tour,
               int roll);

// Every hour of day record `day` (index 1..24), known where a loaded period
// covered by a worked tour holds the hour and the model can evaluate the
// period's effective cars (below the car limit: no stop). Changes no word.
std::array<HourServiceLevels, day_hours + 1> hourly_service_levels(state::Run& run, int precinct, int day);

// The time fields of tables 3 to 6: H:MM from minutes or from hours, and
// H:MM:SS from minutes. A value of 60000 or more in the field's own unit shows
// as 99:99 (99:99:99) in the same columns.
std::string minutes_field(float minutes);
std::string hours_field(float hours);
std::string seconds_field(float minutes);
// Whether a time field shows 99:99 (or 99:99:99): 60000 or more in its own unit,
// or no number at all.
bool shows_saturated(float value);

// How the report prints a column: F5.1, or a time field of minutes (H:MM or
// H:MM:SS) or of hours (H:MM).
enum class Field { number, minutes, seconds, hours };

// A printed column of a table: its name and unit in the CSV export, its heading
// on the page, and how the report prints it.
struct Column {
  std::string_view measure;
  std::string_view unit;
  std::string_view heading;
  Field field = Field::number;
};
// Column m (1..K(t)) of table t.
const Column& table_column(int t, int m);

// A name (8 characters, blank-filled) or a text without its trailing blanks.
std::string name_text(std::string_view padded);
// The run's name as HEADR set it, without the blanks around it; empty before any HEADR.
std::string run_name_text(const state::Run& run);
// The text of one value in a field of the layout (F5.1, F6.1, ...), as a printed
// line holds it, without its leading blanks.
std::string printed_text(std::string_view layout, float value);
// The texts of columns 1..K(t) of a row, as the row prints them.
std::vector<std::string> printed_values(int t, const std::array<float, matrix_columns + 1>& values);

// The display modes: every row, or the averages of the groups only.
inline constexpr int detail_mode = 0;
inline constexpr int averages_mode = 1;

// The groups a printed row belongs to, trimmed names; empty where the row
// stands for more than one (an AVERAGE row of a day stands for all its tours).
struct RowLabels {
  std::string day;
  std::string tour;
  std::string precinct;
};
// The groups of a figure too wide for its column (a TOTAL line's, a LIST row's),
// as its notice names them (PRECINCT HARBOR on DAY MON, DAY MON, TOUR DAY), in
// the words of WRITE's notices: GRAND for the whole table.
std::string group_place(const state::Run& run, const RowLabels& labels);

// The cars, car hours and (table 2) officer hours a TOTAL line prints.
struct GroupTotals {
  float cars = 0;
  float car_hours = 0;
  float officer_hours = 0;
};

// What a DISP shows beside its tables, precinct-day by precinct-day, once the
// last of its tables has printed a precinct-day's rows: the chart on the page,
// the hours in the hourly CSV file, and its tours for the plan it keeps.
struct DispShow {
  std::vector<std::pair<int, double>> cars_extent;  // by precinct record: the cars axis of its charts
};

// One table being printed: its number, its mode and its column matrices; the
// command as typed, for the CSV export; for the page, the label of its rows and
// the block of rows under the last group heading; and what the DISP shows after
// each precinct-day when this is its last table.
struct TablePrinter {
  state::Run& run;
  int table;
  int mode;
  ColumnMatrices matrices{};
  std::string row_label{};
  PageTable page_block{};
  std::string command_text{};
  DispShow* show = nullptr;
};

void print_header(TablePrinter& printer, std::string_view label);
void print_row(TablePrinter& printer, int level, char mark, std::string_view name, const RowLabels& labels);
void end_group(TablePrinter& printer, int level, int count, int roll, const RowLabels& labels);
void day_first_table(TablePrinter& printer);
void precinct_first_table(TablePrinter& printer);

// The CSV export, when the run has a CSV file open: a line per value of a printed
// row (columns 1..K(t)) of the row kind given (tour or average), and per value of
// a TOTAL line (row kind total).
inline constexpr std::string_view tour_row_kind = "tour";
inline constexpr std::string_view average_row_kind = "average";
inline constexpr std::string_view total_row_kind = "total";
void write_csv_row(const TablePrinter& printer, const RowLabels& labels, std::string_view name,
                   const std::array<float, matrix_columns + 1>& values, std::string_view row_kind);
void write_csv_total(const TablePrinter& printer, const RowLabels& labels, const GroupTotals& totals);

// A text field of the CSV files: with a ' before a first character that a
// spreadsheet would take for a formula's (unless the run keeps CSV text as it
// is), and quoted where a comma, a quote or a line end would break the line.
std::string csv_field(const state::Run& run, std::string_view text);
// The shortest text that reads back as the same single-precision value.
std::string shortest_text(float value);

// The hourly CSV export, when the run has its file open: a line for every hour of
// the precinct-day.
void write_hourly_csv(state::Run& run, int precinct, int day, const HourlyFigures& figures);

}  // namespace reports
