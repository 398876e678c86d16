// The CSV export: its lines and fields from rows set by hand, and the whole
// example session's export read back against the figures its report prints.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "reports/example_report.h"
#include "reports/hand_area.h"
#include "reports/reports.h"
#include "reports/tables.h"
#include "testing/csv_fields.h"
#include "testing/session.h"
#include "textio/textio.h"

namespace {

using reports_test::AreaHead;
using reports_test::HandArea;
using truv_testing::csv_fields;

// One row of table 2 (4 cars, 48 car hours, 52.8 officer hours, -0.25 hours and
// a third) exported with these names, and the file read back.
std::string exported_row(HandArea& area, const std::string& path, const std::string& run_name, std::string_view command,
                         std::string_view row, const reports::RowLabels& labels) {
  EXPECT_TRUE(reports::open_csv(area.run, path));
  area.run.run_name = run_name + std::string(60 - run_name.size(), ' ');
  area.run.run_name_set = 1;
  reports::TablePrinter t2{area.run, 2, reports::detail_mode};
  t2.command_text = command;
  t2.matrices.column_sums[4] = {0, 4, 48, 52.8f, -0.25f, 1.0f / 3};
  reports::print_row(t2, 4, ' ', row, labels);
  EXPECT_TRUE(reports::complete_exports(area.run, 0));
  return truv_testing::read_file(path);
}

TEST(CsvExport, RefusesAnExistingFileAndQuotesNamesThatWouldBreakTheLine) {
  const std::string directory = truv_testing::new_directory();
  const std::string existing = directory + "/existing.csv";
  truv_testing::write_file(existing, "kept\n");
  HandArea area(AreaHead{});
  EXPECT_FALSE(reports::open_csv(area.run, existing));
  EXPECT_EQ("kept\n", truv_testing::read_file(existing));

  area.run.command_count = 7;
  const std::string text = exported_row(area, directory + "/rows.csv", " NAME, \"Q\"", "DISP T 2, PRECINCT X", "A,B",
                                        {"MON", "DAY \"1\"", "A,B"});
  const std::string row = "7,2,MON,\"DAY \"\"1\"\"\",\"A,B\",\"A,B\",";
  // The run's name and the command as typed may hold commas too.
  const std::string tail = ",\"NAME, \"\"Q\"\"\",\"DISP T 2, PRECINCT X\",tour\n";
  EXPECT_EQ("command,table,day,tour,precinct,row,measure,unit,value,mark,run_name,command_text,row_kind\n" + row +
                "no_cars,cars,4," + tail + row + "car_hours,car hours,48," + tail + row + "officer_hours,hours,52.8," +
                tail + row + "uncomm_hrs_per_car,hours,-0.25," + tail + row +
                "percent_time_uncomm,per cent,0.33333334," + tail,
            text);
}

// A text field that a spreadsheet would take for a formula (it begins with =,
// +, -, @, a tab or a carriage return) starts with a ', quoted or not (a line end
// in a field is quoted); a number keeps its sign; and the run may keep its text
// fields as they are.
TEST(CsvExport, TextFieldsThatBeginAsFormulasGetAQuoteBeforeThem) {
  for (const bool as_is : {false, true}) {
    SCOPED_TRACE(as_is ? "as is" : "neutral");
    HandArea area(AreaHead{});
    area.run.csv_text_as_is = as_is;
    const std::vector<std::string> lines = truv_testing::lines_of(
        exported_row(area, truv_testing::new_directory() + "/rows.csv", "=HYPERLINK(\"http://x\",\"y\")", "\tDISP T 2",
                     "@SUM(A1)", {"+MON", "-1", "\rCR"}));
    ASSERT_EQ(6u, lines.size());
    const std::string q = as_is ? "" : "'";
    EXPECT_EQ("0,2," + q + "+MON," + q + "-1," + "\"" + q + "\rCR\"," + q +
                  "@SUM(A1),uncomm_hrs_per_car,hours,-0.25,,\"" + q + "=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"," + q +
                  "\tDISP T 2,tour",
              lines[4]);
  }
}

// Times go out in minutes, the patrol interval too; what the report shows as
// 99:99, and a value that is no number, go out empty and marked saturated.
TEST(CsvExport, TimesInMinutesAndSaturatedFieldsEmptyAndMarked) {
  const std::string path = truv_testing::new_directory() + "/rows.csv";
  HandArea area(AreaHead{});
  ASSERT_TRUE(reports::open_csv(area.run, path));
  reports::TablePrinter t3{area.run, 3, reports::detail_mode};
  // 59999.5 minutes rounds to 1000 hours, too wide for its field (***:00), yet is below 60000: a number.
  t3.matrices.column_sums[4] = {0, 4, 48, 59.5f, 60000, 9.0e35f, 59999.5f, std::nanf(""), 1.5f};
  reports::print_row(t3, 4, '*', "P1", {"MON", "DAY", "P1"});
  reports::TablePrinter t4{area.run, 4, reports::detail_mode};
  t4.matrices.column_sums[4] = {0, 4, 48, 12.5f, 12.5f, 12.5f, 12.5f, 2.05f};  // hours
  reports::print_row(t4, 4, '+', "P1", {"MON", "DAY", "P1"});
  t4.matrices.column_sums[4] = {0, std::numeric_limits<float>::infinity(), 48, 12.5f, 12.5f, 12.5f, 12.5f, 60000};
  reports::print_row(t4, 4, ' ', "P1", {"MON", "DAY", "P1"});
  ASSERT_TRUE(reports::complete_exports(area.run, 0));
  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(path));
  const std::vector<std::string> values = {
      "no_cars,cars,4,",
      "car_hours,car hours,48,",
      "prty2_delay_queue,minutes,59.5,",
      "prty2_delay_trvl,minutes,,saturated",
      "prty3_delay_queue,minutes,,saturated",
      "prty3_delay_trvl,minutes,59999.5,",
      "average_delay_queue,minutes,,saturated",
      "average_delay_trvl,minutes,1.5,",
      "no_cars,cars,4,",
      "car_hours,car hours,48,",
      "percent_delayed_prty1,per cent,12.5,",
      "percent_delayed_prty2,per cent,12.5,",
      "percent_delayed_prty3,per cent,12.5,",
      "percent_delayed_total,per cent,12.5,",
      "patrol_interval,minutes,123,",  // 2.05 hours; 60 times 2.05 is 123 in single precision
      "no_cars,cars,,saturated",
      "car_hours,car hours,48,",
      "percent_delayed_prty1,per cent,12.5,",
      "percent_delayed_prty2,per cent,12.5,",
      "percent_delayed_prty3,per cent,12.5,",
      "percent_delayed_total,per cent,12.5,",
      "patrol_interval,minutes,,saturated",
  };
  ASSERT_EQ(1 + values.size(), lines.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(std::string(i < 8 ? "0,3" : "0,4") + ",MON,DAY,P1,P1," + values[i] + ",,,tour", lines[i + 1]);
}

// A TOTAL line is a row of its own: the group's cars and car hours as printed,
// and table 2's officer hours.
TEST(CsvExport, TotalLinesAreRowsNamedTotal) {
  const std::string path = truv_testing::new_directory() + "/rows.csv";
  HandArea area(AreaHead{});
  ASSERT_TRUE(reports::open_csv(area.run, path));
  for (const int t : {1, 2}) {
    reports::TablePrinter printer{area.run, t, reports::averages_mode};
    // Two rows of 4 and 2 cars of an 8-hour tour; officer hours 40 and 16 (weights 8 hours each).
    printer.matrices.column_sums[3] = {0, 6, 48, 56 * 8, 0, 0, 0, 0, 0};
    printer.matrices.column_weights[3] = {0, 2, 2, 16, 1, 1, 1, 1, 1};
    reports::end_group(printer, 3, 2, 1, {"MON", "DAY", ""});
  }
  ASSERT_TRUE(reports::complete_exports(area.run, 0));
  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(path));
  // The AVERAGE rows (8 and 5 values), then TOTAL: 6 cars, 48 car hours, 2 x 28 officer hours.
  ASSERT_EQ(1u + 8 + 2 + 5 + 3, lines.size());
  EXPECT_EQ("0,1,MON,DAY,,AVERAGE,no_cars,cars,3,,,,average", lines[1]);
  EXPECT_EQ("0,1,MON,DAY,,TOTAL,no_cars,cars,6,,,,total", lines[9]);
  EXPECT_EQ("0,1,MON,DAY,,TOTAL,car_hours,car hours,48,,,,total", lines[10]);
  EXPECT_EQ("0,2,MON,DAY,,TOTAL,no_cars,cars,6,,,,total", lines[16]);
  EXPECT_EQ("0,2,MON,DAY,,TOTAL,car_hours,car hours,48,,,,total", lines[17]);
  EXPECT_EQ("0,2,MON,DAY,,TOTAL,officer_hours,hours,56,,,,total", lines[18]);
  EXPECT_NE(std::string::npos, area.report().find("  TOTAL         6.0      48.0      56.0\n"));
}

// A time as the report prints it, from minutes: H:MM, or H:MM:SS for the
// average delay with travel; 99:99 (99:99:99) is the saturated field.
std::string printed_time(float minutes, bool seconds) {
  const auto two = [](int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
  if (!seconds) {
    const int m = static_cast<int>(minutes + 0.5f);
    return std::to_string(m / 60) + ":" + two(m % 60);
  }
  const int s = static_cast<int>(60.0f * minutes + 0.5f);
  return std::to_string(s / 3600) + ":" + two((s / 60) % 60) + ":" + two(s % 60);
}

// The example session with --csv: its lines, in order, are the values of the
// rows the report prints, in order; each value printed as the report prints its
// column gives the report's figure, and a saturated mark stands exactly where
// the report shows 99:99.
TEST(CsvSession, TheExampleSessionsValuesAreTheFiguresItsReportPrints) {
  const std::string path = truv_testing::new_directory() + "/rows.csv";
  const truv_testing::Session s = reports_test::example_session({"--csv", path});
  ASSERT_EQ(0, s.status) << s.screen;
  std::vector<reports_test::PrintedRow> printed;
  for (const reports_test::PrintedRow& row : reports_test::printed_rows(s.report))
    if (row.word == "DISP") printed.push_back(row);

  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(path));
  ASSERT_FALSE(lines.empty());
  // The time columns and their fields; every other column prints as F5.1 (a TOTAL line as F6.1).
  const std::set<std::string> hh_mm = {"prty2_delay_queue", "prty2_delay_trvl", "prty3_delay_queue",
                                       "prty3_delay_trvl",  "average_delay_queue", "prty1_delay_queue",
                                       "prty1_delay_trvl",  "patrol_interval"};
  std::size_t at = 1;
  int saturated = 0;
  for (const reports_test::PrintedRow& row : printed) {
    const std::string what = "command " + std::to_string(row.command) + " table " + std::to_string(row.table) +
                             " row " + row.name;
    for (std::size_t m = 0; m < row.figures.size(); ++m, ++at) {
      ASSERT_LT(at, lines.size()) << what;
      const std::vector<std::string> f = csv_fields(lines[at]);
      ASSERT_EQ(13u, f.size()) << lines[at];
      EXPECT_EQ(row.name == "TOTAL" ? "total" : row.name == "AVERAGE" ? "average" : "tour", f[12]) << what;
      EXPECT_TRUE(f[11].starts_with("DISP ")) << f[11];
      EXPECT_TRUE(f[10].starts_with("METRO CITY: ")) << f[10];
      EXPECT_EQ(std::to_string(row.command), f[0]) << what;
      EXPECT_EQ(std::to_string(row.table), f[1]) << what;
      EXPECT_EQ(row.name, f[5]) << what;
      if (f[9] == "saturated") {
        ++saturated;
        EXPECT_EQ("", f[8]) << what;
        EXPECT_TRUE(row.figures[m] == "99:99" || row.figures[m] == "99:99:99") << what << " " << f[6];
        continue;
      }
      EXPECT_EQ("", f[9]) << what;
      float value = 0;
      ASSERT_EQ(std::errc(), std::from_chars(f[8].data(), f[8].data() + f[8].size(), value).ec) << lines[at];
      std::string expected;
      if (f[6] == "average_delay_trvl") expected = printed_time(value, true);
      else if (hh_mm.count(f[6]) != 0) expected = printed_time(value, false);
      else expected = reports::printed_text(row.name == "TOTAL" ? "F6.1" : "F5.1", value);
      EXPECT_EQ(row.figures[m], expected) << what << " " << f[6] << " " << f[8];
    }
  }
  EXPECT_EQ(lines.size(), at) << "a line for every printed figure, and no more";
  // The report's three rows of table 5 with two saturated delays each.
  EXPECT_EQ(6, saturated);
  EXPECT_EQ(6, truv_testing::occurrences(s.report, "99:99"));
}

}  // namespace
