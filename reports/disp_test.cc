#include <gtest/gtest.h>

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
