// The inside of DISP: the column matrices of one table, the row measures that
// fill them, the printing of rows, headings and group ends, and the CSV export
// and the page of the printed rows. Private to reports/.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "reports/html.h"
#include "state/state.h"

namespace reports {

inline constexpr int table_count = 5;
inline constexpr int matrix_levels = 4;   // 1 the whole table, 2 outer group, 3 inner group, 4 the row
inline constexpr int matrix_columns = 8;

// TABLE-COLUMNS: how many columns table t (1..5) prints.
constexpr int table_columns(int t) {
  constexpr std::array<int, table_count + 1> columns = {0, 8, 5, 8, 7, 8};
  return columns[static_cast<std::size_t>(t)];
}

// COLUMN-SUMS and COLUMN-WEIGHTS of one table: every column is carried as a
// weighted sum and its weight, so a group's average is the sum of its rows'
// sums over the sum of their weights. Levels and columns count from 1.
struct ColumnMatrices {
  std::array<std::array<float, matrix_columns + 1>, matrix_levels + 1> column_sums{};     // S(level, m)
  std::array<std::array<float, matrix_columns + 1>, matrix_levels + 1> column_weights{};  // W(level, m)

  float& s(int level, int m) { return column_sums[static_cast<std::size_t>(level)][static_cast<std::size_t>(m)]; }
  float& w(int level, int m) { return column_weights[static_cast<std::size_t>(level)][static_cast<std::size_t>(m)]; }
};

void clear_level(ColumnMatrices& matrices, int level);

// TABLE-ROW: the values of one row of table t (one tour of one precinct on one
// day) in S(4, 1..K(t)), ready to print, built period by period; the row's sums
// and weights are added to level 3 (all columns with roll 1; with roll 0 only
// NO. CARS and CAR HOURS, except in table 2, which always adds all five).
// Level 4 must have been cleared. Tables 3, 4 and 5 run the queueing model,
// whose car limit ends the command.
void table_row(state::Run& run, ColumnMatrices& matrices, int t, int precinct, int day, int tour_record, int tour,
               int roll);

// The time fields of tables 3, 4 and 5: H:MM from minutes or from hours, and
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

// The cars, car hours and (table 2) officer hours a TOTAL line prints.
struct GroupTotals {
  float cars = 0;
  float car_hours = 0;
  float officer_hours = 0;
};

// One table being printed: its number, its mode and its column matrices; for the
// page, the label of its rows and the block of rows under the last group heading.
struct TablePrinter {
  state::Run& run;
  int table;
  int mode;
  ColumnMatrices matrices{};
  std::string row_label{};
  PageTable page_block{};
};

void print_header(TablePrinter& printer, std::string_view label);
void print_row(TablePrinter& printer, int level, char mark, std::string_view name, const RowLabels& labels);
void end_group(TablePrinter& printer, int level, int count, int roll, const RowLabels& labels);
void day_first_table(state::Run& run, int t, int mode);
void precinct_first_table(state::Run& run, int t, int mode);

// The CSV export, when the run has a CSV file open: a line per value of a printed
// row (columns 1..K(t)), and per value of a TOTAL line.
void write_csv_row(state::Run& run, int t, const RowLabels& labels, std::string_view name,
                   const std::array<float, matrix_columns + 1>& values);
void write_csv_total(state::Run& run, int t, const RowLabels& labels, const GroupTotals& totals);

}  // namespace reports
