// The CSV export of DISP: every row DISP prints, AVERAGE rows included, as one
// line of the table number, its groups, its name and its unrounded values, for
// planners who take the tables into spreadsheets.
#include <charconv>

#include "reports/reports.h"
#include "reports/tables.h"
#include "state/state.h"
#include "textio/textio.h"

namespace reports {

namespace {

// Column m is the table's m-th printed column; a table with fewer columns leaves
// the last fields empty. Times are in the table's own unit (minutes, or hours
// for the patrol interval).
constexpr std::string_view csv_header =
    "'table,day,tour,precinct,row,column_1,column_2,column_3,column_4,column_5,column_6,column_7,column_8'";
constexpr std::string_view csv_line = "A";

// Names from a DATABASE may hold any character: quoted when a comma or a quote would break the line.
std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The shortest text that reads back as the same float.
std::string exact(float value) {
  char buffer[32];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end.ptr);
}

}  // namespace

bool open_csv(state::Run& run, const std::string& path) {
  if (!run.csv.create_new_file(path)) return false;
  textio::write_lines(run.csv, csv_header);
  return true;
}

void write_csv_row(state::Run& run, int t, const RowLabels& labels, std::string_view name,
                   const std::array<float, matrix_columns + 1>& values) {
  if (!run.csv.is_open()) return;
  std::string line = std::to_string(t) + "," + csv_field(labels.day) + "," + csv_field(labels.tour) + "," +
                     csv_field(labels.precinct) + "," + csv_field(name);
  for (int m = 1; m <= matrix_columns; ++m) {
    line += ",";
    if (m <= table_columns(t)) line += exact(values[static_cast<std::size_t>(m)]);
  }
  textio::write_lines(run.csv, csv_line, {line});
}

}  // namespace reports
