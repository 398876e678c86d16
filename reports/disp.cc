// DISP: the six tables of performance measures, day first or precinct first,
// every row or the group averages only.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "reports/html.h"
#include "reports/reports.h"
#include "reports/tables.h"
#include "state/state.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

namespace tr = workspace::tr;
namespace pr = workspace::pr;

// The layouts here read like Fortran FORMAT lists: a slash starts a new line, quoted text prints
// as it stands, nX leaves blanks, and An, Fw.d and In take the next argument of the call. The
// arguments must therefore match the fields in number, order and kind.
constexpr std::string_view invalid_table_specification = "/,' *** Invalid table specification - REENTER.'";
constexpr std::string_view run_name_line = "' Run Name: ',A60";
constexpr std::string_view file_name_line = "' File Name: ',A60";
constexpr std::string_view table_title = "/,/,' ',A52";
constexpr std::string_view table_separator = "'  ',/,'  '";

// Entry 0 is empty so that a table number indexes its title, heading and row layout directly. A
// title must fit the A52 of table_title; the longest, of table 5, has 51 characters.
constexpr std::array<std::string_view, table_count + 1> titles = {
    "",
    "TABLE 1. PATROL CAR ACTIVITY DURING TOUR",
    "TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR",
    "TABLE 3. AVERAGE DELAYS OF CALLS",
    "TABLE 4. CALLS DELAYED AND PATROL INTERVAL",
    "TABLE 5. STATISTICS FROM INTERNAL TRUV CALCULATIONS",
    "TABLE 6. CALLS REACHED WITHIN TARGET",
};

// Column headings; the A8 is the header label.
constexpr std::array<std::string_view, table_count + 1> headers = {
    "",
    "/,'                                           --- DURING THE TOUR ---AVG. ',/,"
    "'             NO.   CAR     CALL    SERV    -PERCENT TIME BUSY--   CARS',/,"
    "2X,A8,'  CARS  HOURS    RATE    TIME    CFS   NONCFS   TOTAL  AVAIL',/",
    "/,'                NO.      CAR     OFFICER    UNCOMM   % TIME          ',/,"
    "2X,A8,'     CARS     HOURS     HOURS    HRS/CAR   UNCOMM          ',/",
    "/,1X,'            NO.   CAR    PRTY  2 DELAY   PRTY  3 DELAY   -AVERAGE  DELAY-',/,"
    "2X,A8,'  CARS  HOURS   QUEUE   +TRVL   QUEUE   +TRVL   QUEUE      +TRVL',/",
    "/,'              NO.     CAR    ---- PERCENT  OF CALLS DELAYED ----    PATROL',/,"
    "2X,A8,'   CARS    HOURS   PRTY1     PRTY2     PRTY3     TOTAL    INTERVAL',/",
    "/,'             NO.   CAR    ------ AVG CARS/CFS ------   PRTY  1  DELAY',/,"
    "2X,A8,'  CARS  HOURS   PRTY1  PRTY2  PRTY3  TOTAL    QUEUE   +TRVL',/",
    "/,'             NO.         - PER CENT WITHIN TARGET -  -90TH PERCENTILE RESPONSE-',/,"
    "2X,A8,'  CARS  CALLS  PRTY1  PRTY2  PRTY3    ALL  PRTY1  PRTY2  PRTY3    ALL',/",
};

// Rows: the mark and the name, then the columns under their headings. The time
// fields come as texts of 6 (H:MM) and 9 (H:MM:SS) columns.
constexpr std::array<std::string_view, table_count + 1> row_layouts = {
    "",
    "' ',A1,A8,1X,F5.1,2X,F5.1,5(3X,F5.1),2X,F5.1",
    "' ',A1,A8,4X,F5.1,4(5X,F5.1)",
    "' ',A1,A8,1X,F5.1,2X,F5.1,5(2X,A6),2X,A9",
    "' ',A1,A8,2X,F5.1,4X,F5.1,3X,F5.1,3(5X,F5.1),4X,A6",
    "' ',A1,A8,1X,F5.1,2X,F5.1,1X,4(2X,F5.1),1X,2(2X,A6)",
    "' ',A1,A8,1X,F5.1,1X,F6.1,4(2X,F5.1),4(1X,A6)",
};

constexpr std::string_view group_gap = "'  '";
constexpr std::string_view average_name = "AVERAGE";
// Each TOTAL layout ends its figures in the same print columns as the row layout it stands under.
// Here F6.1 ends at columns 16 and 23, as the first two figures of tables 1, 3, 5 and 6 do. A
// change to a row layout needs the same change here.
constexpr std::string_view total_cars_and_hours = "'  TOTAL',3X,F6.1,1X,F6.1";
// Ends at columns 19, 29 and 39, under the first three figures of table 2.
constexpr std::string_view total_with_officer_hours = "'  TOTAL',6X,F6.1,4X,F6.1,4X,F6.1";
// Ends at columns 17 and 26, under the first two figures of table 4.
constexpr std::string_view total_calls_delayed = "'  TOTAL',4X,F6.1,3X,F6.1";

constexpr std::string_view day_tour_heading = "/,' DAY ',A8,';',1X,A8,1X,A8";
constexpr std::string_view day_closing = "/,' DAY: ',A8";
constexpr std::string_view precinct_day_heading = "/,' ',A8,': ',A8,'; DAY: ',A8";
constexpr std::string_view precinct_closing = "/,' ',A8,': ',A8";
constexpr std::string_view grand_heading = "/,' GRAND'";

// The time fields. Hours print as I3 in both forms, so a field keeps its columns.
constexpr std::string_view hours_minutes = "I3,':',I1,I1";
constexpr std::string_view hours_minutes_seconds = "I3,':',I1,I1,':',I1,I1";
constexpr std::string_view saturated_minutes = "I3,':99'";
constexpr std::string_view saturated_seconds = "I3,':99:99'";
// The test is made on the value as stored, before any conversion: 60000 minutes is 1000 hours, the
// first whole hour that I3 cannot hold, while a field kept in hours saturates at 60000 hours.
constexpr float saturated_time = 60000.0f;  // in the field's own unit
constexpr int saturated_hours = 99;

// Splits whole minutes into hours and two single digits, because a two-column integer field would
// print a blank for a leading zero. 125 gives 2, 0 and 5, printed as 2:05.
std::string hours_and_minutes(int m) {
  return textio::format_line(hours_minutes, {m / 60, (m % 60) / 10, (m % 60) % 10});
}

// Removes trailing blanks only, so a name that begins with a blank keeps it; a text of blanks
// becomes empty.
std::string trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Removes blanks at both ends, for figures right-aligned in their field and for the run name.
std::string trimmed_line(std::string text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : trimmed(text.substr(start));
}

char row_mark(int status) {
  if (status == tr::overlay) return '+';
  if (status == tr::overlap_1 || status == tr::overlap_2) return '*';
  return ' ';
}

// The (n)-th day record NEXT-DAY gives for a precinct, 0 when it has fewer.
int nth_day(const state::Run& run, int precinct, int n) {
  // Counts the days from 1 in the order the precinct's day records are met. The day-first table
  // pairs its n-th day heading with the n-th record of each precinct, by position and not by name,
  // so that order has to agree with the order of the loaded days.
  int i = 0;
  for (const int day : workspace::days(run.data, run.directory, precinct))
    if (++i == n) return day;
  return 0;
}

// The first loaded slot, in slot order, whose entry is above the number last used.
int next_slot(const state::Run& run, workspace::Table<int> loaded, int count, int last_used) {
  // Callers start from 0 and pass back the entry they were given, so entries come out in rising
  // order and an entry of zero or less is passed over. With entries 2, 5, 7 and last_used 2 the
  // result is slot 2. An entry lower than one already used is not returned.
  for (int s = 1; s <= count; ++s)
    if (run.data.at(loaded, s) > last_used) return s;
  return 0;
}

// Goes from the day record to its position, from there to the loaded day's number, and from that
// to the name, which is still padded with blanks.
std::string day_name_of(const state::Run& run, int precinct, int day) {
  const int d = run.data.at(run.directory.loaded_day, workspace::day_position(run.directory, precinct, day));
  return run.data.name(run.directory.day_names, d);
}

// The rows under a group line go to the page as one table; a group line starts
// the next. A table without rows (a group of one in averages mode) is left out.
void flush_page_block(TablePrinter& printer) {
  // The headings are built only now, from the label print_header left in the printer and the
  // table's columns, so the label must be set before the first flush that has rows. The rows are
  // cleared afterwards, while the caption stays until page_group replaces it.
  PageTable& block = printer.page_block;
  if (!block.rows.empty()) {
    block.headings = {printer.row_label};
    for (int m = 1; m <= table_columns(printer.table); ++m)
      block.headings.emplace_back(table_column(printer.table, m).heading);
    add_page_table(printer.run, block);
  }
  block.rows.clear();
}

void page_group(TablePrinter& printer, std::string caption) {
  if (!page_wanted(printer.run)) return;
  // The waiting rows must go out before the caption changes, or they would appear under the
  // heading of the next group.
  flush_page_block(printer);
  printer.page_block.caption = std::move(caption);
}

// Whether the selection shows a tour of day record `day`.
bool shows_a_tour(const state::Run& run, int day) {
  // The range from workspace::tours is empty when no tour of the day is selected, so comparing its
  // two ends is enough and no tour needs to be read.
  const auto worked = workspace::tours(run.data, run.directory, day);
  return worked.begin() != worked.end();
}

// After the last table's rows of a precinct-day: its hours in the hourly CSV
// file, on the page its chart, and what the plan of the DISP keeps of it.
void show_precinct_day(TablePrinter& printer, int precinct, int day) {
  state::Run& run = printer.run;
  // The table rows still waiting are written first, so that the chart comes below them on the
  // page.
  if (page_wanted(run)) flush_page_block(printer);
  // Without an hourly file or page contents nobody needs the hourly figures, so they are not
  // computed; the day is still kept for the plan, with a null pointer in their place.
  if (!run.hourly_csv.is_open() && !contents_wanted(run)) {
    keep_shown_day(run, precinct, day, nullptr);
    return;
  }
  // Computed once and shared by the CSV lines, the chart and the kept plan, so that all three show
  // the same figures.
  const HourlyFigures f = hourly_figures(run, precinct, day);
  write_hourly_csv(run, precinct, day, f);
  if (page_wanted(run)) {
    // Stays 0 when the precinct is not in the list that cars_extents made.
    double extent = 0;
    for (const auto& [record, largest] : printer.show->cars_extent)
      if (record == precinct) extent = largest;
    add_page_chart(run, precinct, day, f, extent);
  }
  keep_shown_day(run, precinct, day, &f);
}

}  // namespace

// 60000 or more shows as 99:99. So does a value no whole number of seconds could
// hold (never met: no delay or interval is negative), rather than overflow.
bool shows_saturated(float value) { return !(std::fabs(value) < saturated_time); }

std::string name_text(std::string_view padded) { return trimmed(std::string(padded)); }

// The text in run_name counts only while the flag is 1; otherwise the result is empty, whatever
// the field still holds.
std::string run_name_text(const state::Run& run) { return run.run_name_set == 1 ? trimmed_line(run.run_name) : ""; }

// Formats with the report's own layout and then strips the padding, so a figure on the page is
// rounded exactly as in the printed report.
std::string printed_text(std::string_view layout, float value) {
  return trimmed_line(textio::format_line(layout, {value}));
}

// Values are indexed from 1, as the table's columns are, and element 0 is not read; the text of
// column m lands at m - 1. The column's Field decides the format, and must agree with the field
// function print_row uses for that column.
std::vector<std::string> printed_values(int t, const std::array<float, matrix_columns + 1>& values) {
  std::vector<std::string> texts;
  for (int m = 1; m <= table_columns(t); ++m) {
    const float v = values[static_cast<std::size_t>(m)];
    switch (table_column(t, m).field) {
      case Field::number:
        texts.push_back(printed_text("F5.1", v));
        break;
      case Field::minutes:
        texts.push_back(trimmed_line(minutes_field(v)));
        break;
      case Field::seconds:
        texts.push_back(trimmed_line(seconds_field(v)));
        break;
      case Field::hours:
        texts.push_back(trimmed_line(hours_field(v)));
        break;
    }
  }
  return texts;
}

std::string minutes_field(float minutes) {
  // Tested before the conversion to int, since converting a NaN or a value too large for an int is
  // undefined.
  if (shows_saturated(minutes)) return textio::format_line(saturated_minutes, {saturated_hours});
  // Rounds to whole minutes before splitting, so 59.5 becomes 60 and prints as 1:00, never as
  // 0:60.
  return hours_and_minutes(static_cast<int>(minutes + 0.5f));
}

std::string hours_field(float hours) {
  if (shows_saturated(hours)) return textio::format_line(saturated_minutes, {saturated_hours});
  // 2.05 hours is 123 minutes and prints as 2:03.
  return hours_and_minutes(static_cast<int>(60.0f * hours + 0.5f));
}

std::string seconds_field(float minutes) {
  if (shows_saturated(minutes)) return textio::format_line(saturated_seconds, {saturated_hours});
  // Takes minutes and rounds to whole seconds: 1.5 minutes gives 90 seconds, printed as 0:01:30.
  // Below the saturation limit the product stays under 3.6 million, well within an int.
  const int s = static_cast<int>(60.0f * minutes + 0.5f);
  const int m = (s / 60) % 60;
  return textio::format_line(hours_minutes_seconds, {s / 3600, m / 10, m % 10, (s % 60) / 10, (s % 60) % 10});
}

void print_header(TablePrinter& printer, std::string_view label) {
  textio::write_lines(printer.run.output, headers[static_cast<std::size_t>(printer.table)], {label});
  // Kept for the page, where flush_page_block uses it as the heading of the name column. In
  // averages mode the heading is not printed for every group, and later groups reuse this label.
  printer.row_label = name_text(label);
}

void print_row(TablePrinter& printer, int level, char mark, std::string_view name, const RowLabels& labels) {
  // Level 4 holds a single tour's row; a lower level holds a group's averages, which end_group
  // must have divided out before it calls here.
  const auto& r = printer.matrices.column_sums[static_cast<std::size_t>(level)];
  const int t = printer.table;
  // Table 2 stands for the cars starting the tour: no row of it is marked.
  const std::string mark_text(1, t == 2 ? ' ' : mark);
  const std::string_view layout = row_layouts[static_cast<std::size_t>(t)];
  textio::Channel& out = printer.run.output;
  switch (t) {
    case 1:
      textio::write_lines(out, layout, {mark_text, name, r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
      break;
    case 2:
      textio::write_lines(out, layout, {mark_text, name, r[1], r[2], r[3], r[4], r[5]});
      break;
    case 3:
      textio::write_lines(out, layout,
                          {mark_text, name, r[1], r[2], minutes_field(r[3]), minutes_field(r[4]), minutes_field(r[5]),
                           minutes_field(r[6]), minutes_field(r[7]), seconds_field(r[8])});
      break;
    case 4:
      textio::write_lines(out, layout, {mark_text, name, r[1], r[2], r[3], r[4], r[5], r[6], hours_field(r[7])});
      break;
    case 5:
      textio::write_lines(out, layout,
                          {mark_text, name, r[1], r[2], r[3], r[4], r[5], r[6], minutes_field(r[7]),
                           minutes_field(r[8])});
      break;
    case 6:
      textio::write_lines(out, layout,
                          {mark_text, name, r[1], r[2], r[3], r[4], r[5], r[6], minutes_field(r[7]),
                           minutes_field(r[8]), minutes_field(r[9]), minutes_field(r[10])});
      break;
  }
  // The CSV gets the unformatted figures, not the printed texts, so it keeps digits that F5.1
  // rounds away.
  write_csv_row(printer, labels, name_text(name), r, level == 4 ? tour_row_kind : average_row_kind);
  if (page_wanted(printer.run)) {
    PageRow row{level == 4 ? PageRow::Kind::row : PageRow::Kind::average, t == 2 ? ' ' : mark, name_text(name),
                printed_values(t, r)};
    // The row waits in page_block until the next group line, chart or end of the table flushes it.
    printer.page_block.rows.push_back(std::move(row));
  }
}

// Names a group by the labels it has: day MON and tour DAY give "DAY MON, TOUR DAY" when the tour
// level's word is TOUR. The grand total, which has no labels, becomes GRAND.
std::string group_place(const state::Run& run, const RowLabels& labels) {
  std::string place;
  if (!labels.precinct.empty())
    place = name_text(run.keywords.level_word(workspace::precinct_level)) + " " + labels.precinct;
  if (!labels.day.empty()) place += (place.empty() ? "DAY " : " on DAY ") + labels.day;
  if (!labels.tour.empty())
    place += (place.empty() ? "" : ", ") + name_text(run.keywords.level_word(workspace::tour_level)) + " " + labels.tour;
  return place.empty() ? "GRAND" : place;
}

// Closes one level of the matrices: adds its sums and weights to the level above, turns its own
// sums into averages, and prints AVERAGE and TOTAL lines if the group has at least two members.
// Callers must close inner levels first and clear a level before filling it again. A group of cars
// 4 and 2 has sum 6 and weight 2: average 3, total 6.
void end_group(TablePrinter& printer, int level, int count, int roll, const RowLabels& labels) {
  if (count < 1) return;
  ColumnMatrices& m = printer.matrices;
  const int t = printer.table;
  const int k = table_columns(t);
  // Folding has to come before the division below, because the level above needs sums and weights,
  // not averages. Level 1 is the outermost and has nowhere to fold to.
  if (level >= 2) {
    for (int col = 1; col <= folded_columns(t, roll); ++col) {
      m.s(level - 1, col) += m.s(level, col);
      m.w(level - 1, col) += m.w(level, col);
    }
  }
  for (int col = 1; col <= k; ++col)
    m.s(level, col) = m.w(level, col) > 0.0f ? m.s(level, col) / m.w(level, col) : 0.0f;
  // The last argument is the same condition that decides, just below, whether the AVERAGE row is
  // printed.
  if (t == 6) end_group_response_times(m, level, roll, count >= 2);
  // A group of one has already been folded into the level above, so leaving here drops only its
  // AVERAGE and TOTAL lines, not its share of the outer totals.
  if (count < 2) return;

  textio::write_lines(printer.run.output, group_gap);
  print_row(printer, level, ' ', average_name, labels);
  // The sum was overwritten by its average, so the total is recovered as average times weight; a
  // column without weight gives 0. In table 6 the second column is calls, so car_hours then
  // carries the group's calls.
  const float cars = m.s(level, 1) * m.w(level, 1);
  const float car_hours = m.s(level, 2) * m.w(level, 2);
  // The group's average officer hours times its number of rows.
  const float officer_hours = m.s(level, 3) * m.w(level, 2);
  // Column 3 has its own weight, so the row count is taken from column 2. Officer hours of 448
  // over a weight of 16 average 28, and with two rows the total is 56.
  if (t == 2)
    textio::write_lines(printer.run.output, total_with_officer_hours, {cars, car_hours, officer_hours});
  else if (t == 4)
    textio::write_lines(printer.run.output, total_calls_delayed, {cars, car_hours});
  else
    textio::write_lines(printer.run.output, total_cars_and_hours, {cars, car_hours});
  // The TOTAL line keeps its columns; a total too wide for them follows in full.
  const std::array<float, 3> totals = {cars, car_hours, officer_hours};
  // This m counts columns and hides the matrices of the same name for the length of the loop. Its
  // columns run from 1, while totals is indexed from 0.
  for (int m = 1; m <= (t == 2 ? 3 : 2); ++m)
    textio::note_wide_figure(printer.run.output, "F6.1", totals[static_cast<std::size_t>(m - 1)],
                             "TOTAL " + std::string(table_column(t, m).heading), group_place(printer.run, labels));
  write_csv_total(printer, labels, {cars, car_hours, officer_hours});
  if (page_wanted(printer.run)) {
    // Under NO. CARS, CAR HOURS and (table 2) OFFICER HOURS, in the TOTAL line's F6.1.
    PageRow total{PageRow::Kind::total, ' ', "TOTAL", {printed_text("F6.1", cars), printed_text("F6.1", car_hours)}};
    if (t == 2) total.cells.push_back(printed_text("F6.1", officer_hours));
    // Pads the row with empty cells to the table's column count, so that table 2's three totals
    // become five cells and line up with the headings.
    total.cells.resize(static_cast<std::size_t>(k));
    printer.page_block.rows.push_back(std::move(total));
  }
}

// Works through day, tour and precinct, with matrix level 4 for a precinct's row, 3 for the tour,
// 2 for the day and 1 for the grand total. Each level is cleared when its group begins and closed
// by end_group when it ends, which carries the sums outward.
void day_first_table(TablePrinter& printer) {
  state::Run& run = printer.run;
  const int t = printer.table;
  const int mode = printer.mode;
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  const std::string label =
      mode == detail_mode ? run.keywords.level_word(workspace::precinct_level) : std::string(8, ' ');
  clear_level(printer.matrices, 1);
  int days_done = 0;
  int last_day = 0;
  // A slot of 0 ends the loop. last_day must take the entry found, or the same slot would come
  // back again.
  while (const int day_slot = next_slot(run, dir.loaded_day, dir.days_loaded, last_day)) {
    last_day = data.at(dir.loaded_day, day_slot);
    const std::string day_name = data.name(dir.day_names, last_day);
    // Also the n passed to nth_day below, so it has to be raised before the precincts are visited.
    ++days_done;
    clear_level(printer.matrices, 2);
    int tours_done = 0;
    int last_tour = 0;
    while (const int tour_slot = next_slot(run, dir.loaded_tour, dir.tours_loaded, last_tour)) {
      const int u = data.at(dir.loaded_tour, tour_slot);
      last_tour = u;
      const std::string tour_name = data.name(dir.tour_names, u);
      ++tours_done;
      clear_level(printer.matrices, 3);
      textio::write_lines(run.output, day_tour_heading,
                          {day_name, run.keywords.level_word(workspace::tour_level), tour_name});
      page_group(printer, "DAY " + name_text(day_name) + "; " +
                              name_text(run.keywords.level_word(workspace::tour_level)) + " " + name_text(tour_name));
      // With averages only, the column heading is printed once a day, above the first tour; in
      // detail mode every tour has its own.
      if (mode == detail_mode || tours_done == 1) print_header(printer, label);
      // A precinct that does not work the tour this day has no row and is not counted.
      int rows_done = 0;
      for (const int precinct : workspace::precincts(data, dir)) {
        const int day = nth_day(run, precinct, days_done);
        if (day == 0) continue;
        workspace::TourStep step;
        for (const workspace::TourStep worked : workspace::tours(data, dir, day)) {
          if (worked.tour != u) continue;
          step = worked;
          break;
        }
        if (step.record == 0) continue;
        ++rows_done;
        const char mark = row_mark(data.get(step.record, tr::status));
        clear_level(printer.matrices, 4);
        // The last argument is 1 even for the overlay tour, since all rows of this group belong to
        // the same tour and are averaged together. The overlay is held back one step later, when
        // end_group folds the tour into the day with roll 0.
        table_row(run, printer.matrices, t, precinct, day, step.record, u, 1);
        if (mode == detail_mode) {
          const std::string precinct_name = data.name(precinct + pr::name);
          print_row(printer, 4, mark, precinct_name, {trimmed(day_name), trimmed(tour_name), trimmed(precinct_name)});
        }
      }
      // The overlay tour's cars are counted in the tours it bridges: only its cars
      // and car hours reach the day. Any non-zero header digit means an overlay tour.
      const int roll = (dir.overlay_in_use != 0 && u == dir.tour_count) ? 0 : 1;
      end_group(printer, 3, rows_done, roll, {trimmed(day_name), trimmed(tour_name), ""});
    }
    // The closing line appears under the same condition as the AVERAGE and TOTAL lines that
    // end_group prints beneath it.
    if (tours_done > 1) {
      textio::write_lines(run.output, day_closing, {day_name});
      page_group(printer, "DAY: " + name_text(day_name));
    }
    end_group(printer, 2, tours_done, 1, {trimmed(day_name), "", ""});
    // Set only for the last table of the command. This comes after the day has been closed, so the
    // charts stand below the day's averages.
    if (printer.show != nullptr)
      for (const int precinct : workspace::precincts(data, dir)) {
        const int day = nth_day(run, precinct, days_done);
        if (day != 0 && shows_a_tour(run, day)) show_precinct_day(printer, precinct, day);
      }
  }
  if (days_done >= 2) {
    textio::write_lines(run.output, grand_heading);
    page_group(printer, "GRAND");
    end_group(printer, 1, days_done, 0, {});
  }
  // No further group line follows to flush the last rows, so they are written here.
  if (page_wanted(run)) flush_page_block(printer);
}

// Works through precinct, day and tour, with matrix level 4 for a tour's row, 3 for the
// precinct-day, 2 for the precinct and 1 for the grand total. Here the overlay tour shares a group
// with the tours it bridges, so it is held back at table_row and not when the group is folded.
void precinct_first_table(TablePrinter& printer) {
  state::Run& run = printer.run;
  const int t = printer.table;
  const int mode = printer.mode;
  const workspace::CurrentData& data = run.data;
  const std::string& precinct_word = run.keywords.level_word(workspace::precinct_level);
  const std::string label =
      mode == detail_mode ? run.keywords.level_word(workspace::tour_level) : std::string(8, ' ');
  clear_level(printer.matrices, 1);
  int precincts_done = 0;
  for (const int precinct : workspace::precincts(data, run.directory)) {
    const std::string precinct_name = data.name(precinct + pr::name);
    ++precincts_done;
    clear_level(printer.matrices, 2);
    int days_done = 0;
    for (const int day : workspace::days(data, run.directory, precinct)) {
      const std::string day_name = day_name_of(run, precinct, day);
      ++days_done;
      textio::write_lines(run.output, precinct_day_heading, {precinct_word, precinct_name, day_name});
      page_group(printer, name_text(precinct_word) + ": " + name_text(precinct_name) + "; DAY: " + name_text(day_name));
      if (mode == detail_mode || days_done == 1) print_header(printer, label);
      clear_level(printer.matrices, 3);
      int tours_done = 0;
      for (const workspace::TourStep step : workspace::tours(data, run.directory, day)) {
        const int status = data.get(step.record, tr::status);
        ++tours_done;
        clear_level(printer.matrices, 4);
        // The overlay tour's cars are counted in the tours it bridges.
        table_row(run, printer.matrices, t, precinct, day, step.record, step.tour, status == tr::overlay ? 0 : 1);
        if (mode == detail_mode) {
          const std::string tour_name = data.name(run.directory.tour_names, step.tour);
          print_row(printer, 4, row_mark(status), tour_name,
                    {trimmed(day_name), trimmed(tour_name), trimmed(precinct_name)});
        }
      }
      end_group(printer, 3, tours_done, 1, {trimmed(day_name), "", trimmed(precinct_name)});
      // A day without a shown tour gets no chart and no hourly lines, the same rule that
      // shows_a_tour applies in the day-first table.
      if (printer.show != nullptr && tours_done > 0) show_precinct_day(printer, precinct, day);
    }
    if (days_done > 1) {
      textio::write_lines(run.output, precinct_closing, {precinct_word, precinct_name});
      page_group(printer, name_text(precinct_word) + ": " + name_text(precinct_name));
    }
    end_group(printer, 2, days_done, 1, {"", "", trimmed(precinct_name)});
  }
  if (precincts_done >= 2) {
    textio::write_lines(run.output, grand_heading);
    page_group(printer, "GRAND");
    end_group(printer, 1, precincts_done, 0, {});
  }
  if (page_wanted(run)) flush_page_block(printer);
}

namespace {

// The cars axis of each precinct's charts: the same for all the days the DISP shows.
std::vector<std::pair<int, double>> cars_extents(const state::Run& run) {
  // Takes the largest extent over the days that have a shown tour, so a precinct's charts can be
  // compared by eye. A precinct without such a day is still listed, with 0.
  std::vector<std::pair<int, double>> extents;
  for (const int precinct : workspace::precincts(run.data, run.directory)) {
    double largest = 0;
    for (const int day : workspace::days(run.data, run.directory, precinct))
      if (shows_a_tour(run, day)) largest = std::max(largest, chart_cars_extent(run, day));
    extents.emplace_back(precinct, largest);
  }
  return extents;
}

// The DISP's line in the page's table of contents: the run's name, the car hours
// of the tours it showed and the per cent of their calls delayed.
std::string disp_summary(const state::Run& run) {
  const std::string name = run_name_text(run);
  const state::ShownPlan* plan = current_plan(run);
  // Without a current plan the totals are all zero: the line then reads 0.0 car hours, and neither
  // remark about delayed calls is added.
  const state::PlanTotals totals = plan != nullptr ? plan->totals : state::PlanTotals{};
  std::string summary = (name.empty() ? std::string("no run name") : name) + ": " +
                        printed_text("F12.1", static_cast<float>(totals.car_hours)) + " car hours";
  const bool all_evaluated = totals.evaluated_tours == totals.precinct_tours;
  // Guards the division. The quotient is printed as a per cent without a factor of 100, so
  // calls_delayed is a sum of per cents weighted by calls: 125 over 10 calls prints as 12.5.
  if (totals.calls > 0)
    summary += ", " + printed_text("F6.1", static_cast<float>(totals.calls_delayed / totals.calls)) +
               " % of calls delayed" + (all_evaluated ? "" : " where the model could evaluate the cars");
  else if (!all_evaluated)
    summary += ", calls delayed not evaluated: the cars reach the car limit of the model";
  return summary;
}

}  // namespace

// Reads T or A, the list of table numbers and the level qualifiers, then prints the tables in the
// order listed. Everything is read and checked before the first table, so a command that fails
// returns without printing part of its report.
void disp_command(state::Run& run) {
  const CommandLineText command = command_line_text(run);
  language::Item item = language::next_item(run.reader, language::ItemType::command_item);
  const bool t_or_a = item.result1 == language::letter_t || item.result1 == language::letter_a;
  if (item.type != language::ItemType::table_item || !t_or_a) {
    textio::write_lines(run.output, invalid_table_specification);
    return;
  }
  const int mode = item.result1 == language::letter_a ? averages_mode : detail_mode;
  item = language::next_item(run.reader, item.type);
  if (item.type != language::ItemType::number_list) {
    textio::write_lines(run.output, invalid_table_specification);
    return;
  }
  // The list itself stays in the workspace; these two values are its length and its place, from
  // which list_integer fetches the i-th number.
  const int table_list_count = item.result1;
  const int table_list = item.result2;
  const language::Qualifiers qualifiers = language::read_level_qualifiers(run.reader, language::next_item(run.reader, item.type));
  // The checks run from left to right and stop at the first that fails, so the selection is
  // prepared only once the qualifiers are known to end the line.
  if (!language::qualifiers_end_line(run.reader, qualifiers.end) ||
      !workspace::prepare_selection(run.data, run.directory, run.output) || !language::selection_matches(run.reader))
    return;
  // The levels named first decide; then the order the last READ made. Only the
  // first level matters, and a single precinct is always reported precinct first.
  const std::array<int, 3> order = language::order_levels(qualifiers.order, run.directory.level_order);
  const bool precinct_first = run.directory.precincts_loaded == 1 || order[0] == workspace::division_level;

  if (contents_wanted(run)) start_page_section(run, command);
  const std::string typed = command_text(run, command);
  // The charts and the hours follow the last table, precinct-day by precinct-day.
  int last_table = 0;
  // Finds the position in the list, not the number, of the last valid table. For the list 3, 5, 9
  // it is 2, because 9 is no table; 0 means that no table will be printed.
  for (int i = 1; i <= table_list_count; ++i) {
    const int v = language::list_integer(run.data, table_list, i);
    if (v >= 1 && v <= table_count) last_table = i;
  }
  // Printers hold a pointer to this, so it is declared outside the loop to outlive them.
  DispShow show;
  if (last_table != 0 && page_wanted(run)) show.cars_extent = cars_extents(run);
  // The plan must be open before the tables run, because show_precinct_day adds its days during
  // the last one.
  if (last_table != 0) start_shown_plan(run, typed);
  for (int i = 1; i <= table_list_count; ++i) {
    const int v = language::list_integer(run.data, table_list, i);
    if (v >= 1 && v <= table_count) {
      if (run.run_name_set == 1) textio::write_lines(run.output, run_name_line, {run.run_name});
      if (run.directory.database_title_set == 1)
        textio::write_lines(run.output, file_name_line, {run.directory.database_title});
      textio::write_lines(run.output, table_title, {titles[static_cast<std::size_t>(v)]});
      if (page_wanted(run)) add_page_heading(run, titles[static_cast<std::size_t>(v)]);
      // A new printer for each table, so that no sums, page rows or row label carry over from the
      // table before.
      TablePrinter printer{run, v, mode};
      printer.command_text = typed;
      // Compares positions, so a list that names the same table twice still shows each
      // precinct-day once.
      if (i == last_table && (plans_wanted(run) || run.hourly_csv.is_open())) printer.show = &show;
      if (precinct_first)
        precinct_first_table(printer);
      else
        day_first_table(printer);
    }
    // Printed for every number of the list, including one that is no table and was skipped.
    textio::write_lines(run.output, table_separator);
  }
  finish_shown_plan(run);
  // Comes after the plan is finished, since disp_summary takes its totals from the current plan.
  if (contents_wanted(run)) set_page_summary(run, last_table != 0 ? disp_summary(run) : "no table");
  run.hourly_csv.flush();
}

}  // namespace reports
