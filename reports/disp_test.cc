#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reports/hand_area.h"
#include "reports/reports.h"
#include "reports/tables.h"
#include "testing/session.h"

namespace {

using reports_test::AreaHead;
using reports_test::HandArea;

// A saturated or long delay keeps the columns of the times around it.
TEST(PrintRow, TimeFieldsKeepTheirColumns) {
  HandArea area(AreaHead{});
  reports::TablePrinter t3{area.run, 3, reports::detail_mode};
  t3.matrices.column_sums[4] = {0, 4, 48, 59.5f, 0.4f, 754, 60000, 9.0e35f, 60000};
  reports::print_row(t3, 4, '*', "P1", {});
  reports::TablePrinter t4{area.run, 4, reports::detail_mode};
  t4.matrices.column_sums[4] = {0, 4, 48, 12.5f, 12.5f, 12.5f, 12.5f, 1000};
  reports::print_row(t4, 4, '+', "P1", {});
  t4.matrices.column_sums[4][7] = 60000;
  reports::print_row(t4, 4, ' ', "P1", {});
  reports::TablePrinter t5{area.run, 5, reports::detail_mode};
  t5.matrices.column_sums[4] = {0, 4, 48, 1, 1.5f, 2, 1.26f, 60000, 61};
  reports::print_row(t5, 4, ' ', "AVERAGE", {});
  // Under the headings "  CARS  HOURS   QUEUE   +TRVL   QUEUE   +TRVL   QUEUE      +TRVL" and
  // "   CARS    HOURS   PRTY1     PRTY2     PRTY3     TOTAL    INTERVAL".
  EXPECT_EQ(" *P1         4.0   48.0    1:00    0:00   12:34   99:99   99:99   99:99:99\n"
            " +P1          4.0     48.0    12.5      12.5      12.5      12.5    ***:00\n"
            "  P1          4.0     48.0    12.5      12.5      12.5      12.5     99:99\n"
            "  AVERAGE    4.0   48.0     1.0    1.5    2.0    1.3    99:99    1:01\n",
            area.report());
}

TEST(CsvExport, RefusesAnExistingFileAndQuotesNamesThatWouldBreakTheLine) {
  const std::string directory = truv_testing::new_directory();
  const std::string existing = directory + "/existing.csv";
  truv_testing::write_file(existing, "kept\n");
  HandArea area(AreaHead{});
  EXPECT_FALSE(reports::open_csv(area.run, existing));
  EXPECT_EQ("kept\n", truv_testing::read_file(existing));

  const std::string path = directory + "/rows.csv";
  ASSERT_TRUE(reports::open_csv(area.run, path));
  area.run.command_count = 7;
  reports::TablePrinter t2{area.run, 2, reports::detail_mode};
  t2.matrices.column_sums[4] = {0, 4, 48, 52.8f, -0.25f, 1.0f / 3};
  reports::print_row(t2, 4, ' ', "A,B", {"MON", "DAY \"1\"", "A,B"});
  area.run.csv.close();
  const std::string row = "7,2,MON,\"DAY \"\"1\"\"\",\"A,B\",\"A,B\",";
  EXPECT_EQ("command,table,day,tour,precinct,row,measure,unit,value,mark\n" + row + "no_cars,cars,4,\n" + row +
                "car_hours,car hours,48,\n" + row + "officer_hours,hours,52.8,\n" + row +
                "uncomm_hrs_per_car,hours,-0.25,\n" + row + "percent_time_uncomm,per cent,0.33333334,\n",
            truv_testing::read_file(path));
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
  area.run.csv.close();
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
    EXPECT_EQ(std::string(i < 8 ? "0,3" : "0,4") + ",MON,DAY,P1,P1," + values[i], lines[i + 1]);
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
  area.run.csv.close();
  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(path));
  // The AVERAGE rows (8 and 5 values), then TOTAL: 6 cars, 48 car hours, 2 x 28 officer hours.
  ASSERT_EQ(1u + 8 + 2 + 5 + 3, lines.size());
  EXPECT_EQ("0,1,MON,DAY,,TOTAL,no_cars,cars,6,", lines[9]);
  EXPECT_EQ("0,1,MON,DAY,,TOTAL,car_hours,car hours,48,", lines[10]);
  EXPECT_EQ("0,2,MON,DAY,,TOTAL,no_cars,cars,6,", lines[16]);
  EXPECT_EQ("0,2,MON,DAY,,TOTAL,car_hours,car hours,48,", lines[17]);
  EXPECT_EQ("0,2,MON,DAY,,TOTAL,officer_hours,hours,56,", lines[18]);
  EXPECT_NE(std::string::npos, area.report().find("  TOTAL         6.0      48.0      56.0\n"));
}

// Every path of LIST and DISP gives back the lists its line took.
TEST(Commands, GiveTheirListsBackOnEveryPath) {
  HandArea area(AreaHead{});
  for (const char* line : {"LIST DAY (MON TUE)", "LIST 5", "LIST DAY", "DISP T (1 2) DAY MON", "DISP A 2 TOUR (DAY)",
                           "DISP P 1", "DISP T", "DISP T 1 1", "DISP T (1) PRECINCT"})
    area.command(line);
  area.run.directory.days_loaded = 0;  // as after a READ that failed
  area.command("LIST PRECINCT P1");
  area.command("DISP T 1 PRECINCT P1");
  EXPECT_NE(std::string::npos, area.report().find(" *** No prior READ command - REENTER.\n"));
}

}  // namespace
