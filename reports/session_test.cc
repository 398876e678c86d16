// Whole sessions: a DATABASE of reports/testdata, a command file, and the report
// the program writes, compared line by line. The expected tables are worked out
// by hand from the DATABASE (the arithmetic of sample rows is shown beside them),
// or from the closed forms of the M/M/c queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "model/test_support.h"
#include "reports/example_report.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

using truv_testing::contains;
using truv_testing::echo;
using truv_testing::expect_same_lines;
using truv_testing::run_session;
using truv_testing::Session;
using truv_testing::source_file;
using truv_testing::marked;
using truv_testing::after_disp;
using truv_testing::after_list;
using truv_testing::command;
using truv_testing::end_of_input;
using truv_testing::opening;
using truv_testing::padded;


Session session(std::string_view fixture, std::string_view commands, std::vector<std::string> arguments = {}) {
  return run_session({source_file("reports/testdata/" + std::string(fixture)), commands, {}, std::move(arguments)});
}

// single.db: one sector S1 (B1 .2, B2 .1), MON with 2 calls an hour and the overlay
// OVL working, TUE with 3 calls an hour and OVL off. Service 30 minutes times the
// pattern: 1.0 in hours 1-8, 1.4 in 9-12, 1.2 in 13-16, 0.9 in 17-24. Periods 1-4,
// 5-8, 9-12, 13-16, 17-24; EARLY covers period 1 alone, DAYTIME 2-3, NIGHT 4-5,
// OVL bridges periods 3 and 4.
//
// Per period, load B = calls x service hours (one car per call), cars N from the
// tours covering it, effective cars E = N (1 - B2) - B1 B:
//   MON  1: N 3, B 1.0, E 2.5   2: N 4, B 1.0, E 3.4   3: N 6, B 1.4, E 5.12
//        4: N 5, B 1.2, E 4.26  5: N 3, B 0.9, E 2.52
//   TUE  1: N 3, B 1.5, E 2.4   2: N 4, B 1.5, E 3.3   3: N 4, B 2.1, E 3.18
//        4: N 3, B 1.8, E 2.34  5: N 3, B 1.35, E 2.43
TEST(ListSession, LoadedInputsWithASinglePeriodTourAndTheOverlayRow) {
  const std::string list = "LIST";
  const Session s = session("single.db", "LIST\nHEADR SINGLE SECTOR PLAN\nREAD\nLIST\nLIST DAY SUN\nLIST 5\n");
  EXPECT_EQ(1, s.status);
  const std::string file_name = " File Name: " + padded("SINGLE SECTOR TEST AREA", 60) + "\n";
  // HEADR keeps the 60 columns after its word, the blank before the name included.
  const std::string run_name = "\n Run Name: " + padded(" SINGLE SECTOR PLAN", 60) + "\n";
  const std::string sector = "\n SECTOR  : S1      ; Area=  4.0; Street Miles= 40.0; B2= .100; B1= .200\n";
  // Average effective cars: EARLY MON 2.5; DAYTIME MON (3.4 x 4 + 5.12 x 4) / 8 = 4.26;
  // NIGHT MON (4.26 x 4 + 2.52 x 8) / 12 = 3.10. Service minutes: DAYTIME 60 x (0.5 x 4 + 0.7 x 4) / 8
  // = 36.0, NIGHT 60 x (0.6 x 4 + 0.45 x 8) / 12 = 30.0. Call rate: calls of the tour over its hours.
  const std::string days = marked(R"(|
   DAY: MON     ; Call Rate Param=50.00; Service Time Param=30.00|
|
                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.|
                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3|
      SHIFT     Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls|
      EARLY      3.0   2.5  22.0  11.0  30.0   2.0   .200   .300   .500|
      DAYTIME    4.0   4.3  20.0  10.0  36.0   2.0   .200   .300   .500|
      NIGHT      3.0   3.1  25.0  12.0  30.0   2.0   .100   .400   .500|
      OVL        2.0|
|
   DAY: TUE     ; Call Rate Param=75.00; Service Time Param=30.00|
|
                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.|
                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3|
      SHIFT     Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls|
      EARLY      3.0   2.4  22.0  11.0  30.0   3.0   .200   .300   .500|
      DAYTIME    4.0   3.2  20.0  10.0  36.0   3.0   .200   .300   .500|
      NIGHT      3.0   2.4  25.0  12.0  30.0   3.0   .100   .400   .500|
)");
  expect_same_lines(opening("SINGLE SECTOR TEST AREA") +
                        // Before READ: the File Name line, then nothing is loaded.
                        command(list) + file_name + "\n *** No prior READ command - REENTER.\n" +
                        std::string(after_list) + command("HEADR SINGLE SECTOR PLAN") + command("READ") +
                        command(list) + run_name + file_name + sector + days + std::string(after_list) +
                        // A day that is not loaded selects nothing, and is said.
                        command("LIST DAY SUN") + run_name + file_name +
                        "\n *** No DAY      loaded is named SUN - REENTER.\n" + std::string(after_list) +
                        // The headings come before the line is examined.
                        command("LIST 5") + run_name + file_name + "\n *** Invalid qualifier - REENTER\n" +
                        std::string(after_list) + std::string(end_of_input),
                    s.report);
}

// Rows of table 1, period by period (hours h, calls C, load B, cars N, effective E):
// DAYTIME MON: call rate (8 + 8) / 8 = 2.0; service (1.0 x 4 x 60 + 1.4 x 4 x 60) / 16 = 36.0 minutes;
// CFS (1.0 x 4 + 1.4 x 4) x 100 / (4 x 4 + 4 x 6) = 24.0; NONCFS ((4 - 3.4) x 4 + (6 - 5.12) x 4) x 100 / 40
// = 14.8; cars available ((3.4 - 1.0) x 4 + (5.12 - 1.4) x 4) / 8 = 3.06.
// OVL MON takes periods 3 and 4: CFS (1.4 x 4 + 1.2 x 4) x 100 / (4 x 6 + 4 x 5) = 23.6; its cars and car
// hours (2, 2 x 8) reach the day's AVERAGE, its other columns do not (MON call rate (4 + 8 + 12) / 12).
// Table 2 DAYTIME MON: officer hours 1.1 x 32 = 35.2; uncommitted hours per car
// (3.4 - 1.0) x 4 / 4 + (5.12 - 1.4) x 4 / 6 = 4.88; per cent (4 x 4 x 2.4 / 4 + 4 x 4 x 3.72 / 6) x 100 / 32 = 61.0.
// Averages are the sums of the rows' weighted sums over the sums of their weights.
TEST(DispSession, OneSectorIsReportedPrecinctFirstWhateverTheQualifiers) {
  const std::string disp = "DISP T (1 2) DAY (MON TUE)";
  const Session s = session("single.db", "HEADR SINGLE SECTOR PLAN\nREAD\n" + disp + "\n");
  expect_same_lines(opening("SINGLE SECTOR TEST AREA") + command("HEADR SINGLE SECTOR PLAN") + command("READ") +
                        command(disp) + marked(R"( Run Name:  SINGLE SECTOR PLAN                                         |
 File Name: SINGLE SECTOR TEST AREA                                     |
|
|
 TABLE 1. PATROL CAR ACTIVITY DURING TOUR            |
|
 SECTOR  : S1      ; DAY: MON     |
|
                                           --- DURING THE TOUR ---AVG. |
             NO.   CAR     CALL    SERV    -PERCENT TIME BUSY--   CARS|
  SHIFT     CARS  HOURS    RATE    TIME    CFS   NONCFS   TOTAL  AVAIL|
|
  EARLY      3.0   12.0     2.0    30.0    33.3    16.7    50.0    1.5|
 *DAYTIME    4.0   32.0     2.0    36.0    24.0    14.8    38.8    3.1|
 *NIGHT      3.0   36.0     2.0    30.0    27.3    15.5    42.7    2.1|
 +OVL        2.0   16.0     2.0    39.0    23.6    14.7    38.4    3.4|
  |
  AVERAGE    3.0   24.0     2.0    32.0    26.7    15.3    42.0    2.3|
  TOTAL     12.0   96.0|
|
 SECTOR  : S1      ; DAY: TUE     |
|
                                           --- DURING THE TOUR ---AVG. |
             NO.   CAR     CALL    SERV    -PERCENT TIME BUSY--   CARS|
  SHIFT     CARS  HOURS    RATE    TIME    CFS   NONCFS   TOTAL  AVAIL|
|
  EARLY      3.0   12.0     3.0    30.0    50.0    20.0    70.0     .9|
  DAYTIME    4.0   32.0     3.0    36.0    45.0    19.0    64.0    1.4|
  NIGHT      3.0   36.0     3.0    30.0    50.0    20.0    70.0     .9|
  |
  AVERAGE    3.3   26.7     3.0    32.0    48.0    19.6    67.6    1.1|
  TOTAL     10.0   80.0|
|
 SECTOR  : S1      |
  |
  AVERAGE    3.1   25.1     2.5    32.0    36.4    17.3    53.6    1.7|
  TOTAL     22.0  176.0|
  |
  |
 Run Name:  SINGLE SECTOR PLAN                                         |
 File Name: SINGLE SECTOR TEST AREA                                     |
|
|
 TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR    |
|
 SECTOR  : S1      ; DAY: MON     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  SHIFT        CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  EARLY         3.0      12.0      12.0       2.0      50.0|
  DAYTIME       4.0      32.0      35.2       4.9      61.0|
  NIGHT         3.0      36.0      36.0       6.8      56.4|
  OVL           2.0      16.0      24.0       4.9      61.6|
  |
  AVERAGE       3.0      24.0      29.8       4.6      58.0|
  TOTAL        12.0      96.0     119.2|
|
 SECTOR  : S1      ; DAY: TUE     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  SHIFT        CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  EARLY         3.0      12.0      12.0       1.2      30.0|
  DAYTIME       4.0      32.0      35.2       2.9      36.0|
  NIGHT         3.0      36.0      36.0       3.6      30.0|
  |
  AVERAGE       3.3      26.7      31.7       2.6      32.4|
  TOTAL        10.0      80.0      95.2|
|
 SECTOR  : S1      |
  |
  AVERAGE       3.1      25.1      30.6       3.7      46.4|
  TOTAL        22.0     176.0     214.4|
  |
  |
)") + std::string(after_disp) + std::string(end_of_input),
                    s.report);
}

// several.db: precincts P1, P2 (division D1) and P3 (D2) without unavailability (E = N), four periods of 6
// hours, MORNING over periods 1-2 (4 cars), EVENING 3-4 (3 cars, 20 per cent extra officers), OVERLAP 2-3
// (2 cars), 24 minutes a call. Calls an hour: P1 MON 2 / TUE 3, P2 1 / 2, P3 3 / 1; the overlay works on
// MON in P1 and P2 only.
// Table 2, P1 MORNING MON: loads 0.8, cars 4 then 6: uncommitted (3.2 x 6 / 4 + 5.2 x 6 / 6) = 10.0 hours
// per car, (4 x 6 x 3.2 / 4 + 4 x 6 x 5.2 / 6) x 100 / 48 = 83.3 per cent. P3 MORNING MON: loads 1.2, cars 4:
// 2 x 2.8 x 6 / 4 = 8.4, 70.0 per cent.
TEST(DispSession, SeveralPrecinctsDayFirstOrPrecinctFirst) {
  const Session s = session("several.db",
                            "DISP T 1\nREAD\nDISP T 2 DAY MON TOUR MORNING\nDISP T 2 TOUR EVENING\n"
                            "DISP T 2 PRECINCT (P1 P2)\nDISP T 1 DAY MON TOUR (MORNING OVERLAP)\n");
  const std::string no_read = "\n *** No prior READ command - REENTER.\n";
  expect_same_lines(
      opening() + command("DISP T 1") + no_read + std::string(after_disp) + command("READ") +
          // DAY named first: day first, one day and one tour, so no day line and no GRAND.
          command("DISP T 2 DAY MON TOUR MORNING") + marked(R"(|
|
 TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR    |
|
 DAY MON     ; TOUR     MORNING |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  PRECINCT     CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  P1            4.0      48.0      48.0      10.0      83.3|
  P2            4.0      48.0      48.0      11.0      91.7|
  P3            4.0      48.0      48.0       8.4      70.0|
  |
  AVERAGE       4.0      48.0      48.0       9.8      81.7|
  TOTAL        12.0     144.0     144.0|
  |
  |
)") + std::string(after_disp) +
          // TOUR named first: day first as well; two days of one tour each, then the GRAND block.
          command("DISP T 2 TOUR EVENING") + marked(R"(|
|
 TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR    |
|
 DAY MON     ; TOUR     EVENING |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  PRECINCT     CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  P1            3.0      36.0      43.2       9.4      78.7|
  P2            3.0      36.0      43.2      10.7      89.3|
  P3            3.0      36.0      43.2       7.2      60.0|
  |
  AVERAGE       3.0      36.0      43.2       9.1      76.0|
  TOTAL         9.0     108.0     129.6|
|
 DAY TUE     ; TOUR     EVENING |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  PRECINCT     CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  P1            3.0      36.0      43.2       7.2      60.0|
  P2            3.0      36.0      43.2       8.8      73.3|
  P3            3.0      36.0      43.2      10.4      86.7|
  |
  AVERAGE       3.0      36.0      43.2       8.8      73.3|
  TOTAL         9.0     108.0     129.6|
|
 GRAND|
  |
  AVERAGE       3.0      36.0      43.2       9.0      74.7|
  TOTAL        18.0     216.0     259.2|
  |
  |
)") + std::string(after_disp) +
          // A PRECINCT list: precinct first.
          command("DISP T 2 PRECINCT (P1 P2)") + marked(R"(|
|
 TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR    |
|
 PRECINCT: P1      ; DAY: MON     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  TOUR         CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  MORNING       4.0      48.0      48.0      10.0      83.3|
  EVENING       3.0      36.0      43.2       9.4      78.7|
  OVERLAP       2.0      24.0      24.0      10.2      85.3|
  |
  AVERAGE       3.0      36.0      38.4       9.9      82.2|
  TOTAL         9.0     108.0     115.2|
|
 PRECINCT: P1      ; DAY: TUE     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  TOUR         CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  MORNING       4.0      48.0      48.0       8.4      70.0|
  EVENING       3.0      36.0      43.2       7.2      60.0|
  |
  AVERAGE       3.5      42.0      45.6       7.9      65.7|
  TOTAL         7.0      84.0      91.2|
|
 PRECINCT: P1      |
  |
  AVERAGE       3.2      38.4      41.3       9.0      75.0|
  TOTAL        16.0     192.0     206.4|
|
 PRECINCT: P2      ; DAY: MON     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  TOUR         CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  MORNING       4.0      48.0      48.0      11.0      91.7|
  EVENING       3.0      36.0      43.2      10.7      89.3|
  OVERLAP       2.0      24.0      24.0      11.1      92.7|
  |
  AVERAGE       3.0      36.0      38.4      10.9      91.1|
  TOTAL         9.0     108.0     115.2|
|
 PRECINCT: P2      ; DAY: TUE     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  TOUR         CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  MORNING       4.0      48.0      48.0       9.6      80.0|
  EVENING       3.0      36.0      43.2       8.8      73.3|
  |
  AVERAGE       3.5      42.0      45.6       9.3      77.1|
  TOTAL         7.0      84.0      91.2|
|
 PRECINCT: P2      |
  |
  AVERAGE       3.2      38.4      41.3      10.2      85.0|
  TOTAL        16.0     192.0     206.4|
|
 GRAND|
  |
  AVERAGE       3.2      38.4      41.3       9.6      80.0|
  TOTAL        32.0     384.0     412.8|
  |
  |
)") + std::string(after_disp) +
          // Marks: '*' for the tours the overlay bridges, '+' for the overlay; P3 does not work the overlay
          // on MON, so its MORNING is unmarked and it has no OVERLAP row. The OVERLAP group passes only
          // its cars and car hours to the day: the day's call rate is that of the MORNING rows.
          command("DISP T 1 DAY MON TOUR (MORNING OVERLAP)") + marked(R"(|
|
 TABLE 1. PATROL CAR ACTIVITY DURING TOUR            |
|
 DAY MON     ; TOUR     MORNING |
|
                                           --- DURING THE TOUR ---AVG. |
             NO.   CAR     CALL    SERV    -PERCENT TIME BUSY--   CARS|
  PRECINCT  CARS  HOURS    RATE    TIME    CFS   NONCFS   TOTAL  AVAIL|
|
 *P1         4.0   48.0     2.0    24.0    16.0      .0    16.0    4.2|
 *P2         4.0   48.0     1.0    24.0     8.0      .0     8.0    4.6|
  P3         4.0   48.0     3.0    24.0    30.0      .0    30.0    2.8|
  |
  AVERAGE    4.0   48.0     2.0    24.0    17.1      .0    17.1    3.9|
  TOTAL     12.0  144.0|
|
 DAY MON     ; TOUR     OVERLAP |
|
                                           --- DURING THE TOUR ---AVG. |
             NO.   CAR     CALL    SERV    -PERCENT TIME BUSY--   CARS|
  PRECINCT  CARS  HOURS    RATE    TIME    CFS   NONCFS   TOTAL  AVAIL|
|
 +P1         2.0   24.0     2.0    24.0    14.5      .0    14.5    4.7|
 +P2         2.0   24.0     1.0    24.0     7.3      .0     7.3    5.1|
  |
  AVERAGE    2.0   24.0     1.5    24.0    10.9      .0    10.9    4.9|
  TOTAL      4.0   48.0|
|
 DAY: MON     |
  |
  AVERAGE    3.2   38.4     2.0    24.0    17.1      .0    17.1    3.9|
  TOTAL     16.0  192.0|
  |
  |
)") +
          std::string(after_disp) + std::string(end_of_input),
      s.report);
}

// READ DAY (...) makes the day the first level, so a DISP without qualifiers is day first. In averages
// mode only group lines, the first column headings of each outer group and AVERAGE rows are printed; the
// OVERLAP tour that works on no TUE still prints its line.
TEST(DispSession, AveragesModeInTheOrderOfTheLastRead) {
  const Session s = session("several.db", "READ DAY (MON TUE)\nDISP A 1\nDISP A 2 PRECINCT P1\n");
  expect_same_lines(opening() + command("READ DAY (MON TUE)") + command("DISP A 1") +
                        marked(R"(|
|
 TABLE 1. PATROL CAR ACTIVITY DURING TOUR            |
|
 DAY MON     ; TOUR     MORNING |
|
                                           --- DURING THE TOUR ---AVG. |
             NO.   CAR     CALL    SERV    -PERCENT TIME BUSY--   CARS|
            CARS  HOURS    RATE    TIME    CFS   NONCFS   TOTAL  AVAIL|
|
  |
  AVERAGE    4.0   48.0     2.0    24.0    17.1      .0    17.1    3.9|
  TOTAL     12.0  144.0|
|
 DAY MON     ; TOUR     EVENING |
  |
  AVERAGE    3.0   36.0     2.0    24.0    21.8      .0    21.8    2.9|
  TOTAL      9.0  108.0|
|
 DAY MON     ; TOUR     OVERLAP |
  |
  AVERAGE    2.0   24.0     1.5    24.0    10.9      .0    10.9    4.9|
  TOTAL      4.0   48.0|
|
 DAY: MON     |
  |
  AVERAGE    3.1   37.5     2.0    24.0    19.2      .0    19.2    3.4|
  TOTAL     25.0  300.0|
|
 DAY TUE     ; TOUR     MORNING |
|
                                           --- DURING THE TOUR ---AVG. |
             NO.   CAR     CALL    SERV    -PERCENT TIME BUSY--   CARS|
            CARS  HOURS    RATE    TIME    CFS   NONCFS   TOTAL  AVAIL|
|
  |
  AVERAGE    4.0   48.0     2.0    24.0    20.0      .0    20.0    3.2|
  TOTAL     12.0  144.0|
|
 DAY TUE     ; TOUR     EVENING |
  |
  AVERAGE    3.0   36.0     2.0    24.0    26.7      .0    26.7    2.2|
  TOTAL      9.0  108.0|
|
 DAY TUE     ; TOUR     OVERLAP |
|
 DAY: TUE     |
  |
  AVERAGE    3.5   42.0     2.0    24.0    22.9      .0    22.9    2.7|
  TOTAL     21.0  252.0|
|
 GRAND|
  |
  AVERAGE    3.3   39.4     2.0    24.0    20.9      .0    20.9    3.0|
  TOTAL     46.0  552.0|
  |
  |
)") + std::string(after_disp) +
                        command("DISP A 2 PRECINCT P1") + marked(R"(|
|
 TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR    |
|
 PRECINCT: P1      ; DAY: MON     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
               CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  |
  AVERAGE       3.0      36.0      38.4       9.9      82.2|
  TOTAL         9.0     108.0     115.2|
|
 PRECINCT: P1      ; DAY: TUE     |
  |
  AVERAGE       3.5      42.0      45.6       7.9      65.7|
  TOTAL         7.0      84.0      91.2|
|
 PRECINCT: P1      |
  |
  AVERAGE       3.2      38.4      41.3       9.0      75.0|
  TOTAL        16.0     192.0     206.4|
  |
  |
)") +
                        std::string(after_disp) + std::string(end_of_input),
                    s.report);
}

// Any non-zero overlay digit of the header means an overlay tour, in day-first order too.
TEST(DispSession, OverlayDigitTwoReportsAsOne) {
  std::string database = source_file("reports/testdata/several.db");
  ASSERT_EQ('1', database[46]);
  const std::string commands = "READ\nDISP A 1 DAY MON\n";
  const Session one = run_session({database, commands});
  database[46] = '2';
  const Session two = run_session({database, commands});
  EXPECT_EQ(one.report, two.report);
  // The day's average call rate is the MORNING and EVENING rows' (2.0), not raised by the OVERLAP rows.
  EXPECT_NE(std::string::npos,
            two.report.find(" DAY: MON     \n  \n  AVERAGE    3.1   37.5     2.0    24.0    19.2      .0    19.2    3.4\n"));
}

TEST(DispSession, TableListsAndRefusedCommands) {
  const Session s = session("several.db",
                            "READ\nDISP T (2 2) PRECINCT P3 DAY TUE\nDISP T 7\nDISP T 1 1\nDISP P 1\nDISP T\n"
                            "DISP 1\nDISP A 2 DAY\n");
  const std::string invalid_table = "\n *** Invalid table specification - REENTER.\n";
  expect_same_lines(
      opening() + command("READ") +
          // Printed twice; one precinct and one day: no precinct line, no precinct AVERAGE, no GRAND.
          command("DISP T (2 2) PRECINCT P3 DAY TUE") + marked(R"(|
|
 TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR    |
|
 PRECINCT: P3      ; DAY: TUE     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  TOUR         CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  MORNING       4.0      48.0      48.0      10.8      90.0|
  EVENING       3.0      36.0      43.2      10.4      86.7|
  |
  AVERAGE       3.5      42.0      45.6      10.6      88.6|
  TOTAL         7.0      84.0      91.2|
  |
  |
|
|
 TABLE 2. TIME ALLOCATION: CARS STARTING THE TOUR    |
|
 PRECINCT: P3      ; DAY: TUE     |
|
                NO.      CAR     OFFICER    UNCOMM   % TIME          |
  TOUR         CARS     HOURS     HOURS    HRS/CAR   UNCOMM          |
|
  MORNING       4.0      48.0      48.0      10.8      90.0|
  EVENING       3.0      36.0      43.2      10.4      86.7|
  |
  AVERAGE       3.5      42.0      45.6      10.6      88.6|
  TOTAL         7.0      84.0      91.2|
  |
  |
)") + std::string(after_disp) +
          // A table number outside 1..5 prints the two separator lines only.
          command("DISP T 7") + "  \n  \n" + std::string(after_disp) +
          // A second number list where a level word belongs.
          command("DISP T 1 1") + "\n *** Invalid qualifier - REENTER\n" + std::string(after_disp) +
          command("DISP P 1") + invalid_table + std::string(after_disp) + command("DISP T") + invalid_table +
          std::string(after_disp) + command("DISP 1") + invalid_table + std::string(after_disp) +
          command("DISP A 2 DAY") + "\n *** Invalid DAY      specification - REENTER.\n" + std::string(after_disp) +
          std::string(end_of_input),
      s.report);
}

using model_test::erlang_c;

// One tour of flat.db as an M/M/c queue: c cars, calls an hour, 1.5 hours a call; priorities
// 0.2, 0.3, 0.5; 40 street miles on 4 square miles; response speed 20, patrol speed 10.
struct Queue {
  int cars;
  double calls;
  static constexpr double service = 1.5, f1 = 0.2, f2 = 0.3;
  double load() const { return calls * service; }
  double capacity() const { return cars / service; }
  double erlang() const { return erlang_c(cars, load()); }
  // Cobham's non-preemptive priority wait in minutes, from the shares of the classes ahead and through.
  double wait(double ahead, double through) const {
    return 60 * erlang() / capacity() / ((1 - calls * ahead / capacity()) * (1 - calls * through / capacity()));
  }
  double all_calls_wait() const { return 60 * erlang() / (capacity() - calls); }
  // Travel minutes: the street factor (s - 1) / (s - 2) with s = 10, the root of the area, the distance
  // for the cars left free, at the response speed.
  double travel() const {
    const double free = cars - load();
    const double distance = free >= 2 ? 0.711 / std::sqrt(free) : free >= 1 ? 0.598 / std::sqrt(free) + 0.08 : 0.678;
    return 9.0 / 8.0 * 2.0 * distance / 20 * 60;
  }
  double patrol_interval() const { return 40 / ((cars - load()) * 10); }  // hours
  // A priority-1 call (one car each) waits beyond x hours with the chance C exp(-(c / S - lambda1) x),
  // and is reached within a target of t minutes when it waits no more than t less its travel.
  double rate_one() const { return capacity() - calls * f1; }
  double within(double target) const {
    return 100 * (1 - erlang() * std::exp(-rate_one() * (target - travel()) / 60));
  }
  double within_ten() const { return within(10); }
  double ninetieth_one() const {
    return erlang() > 0.1 ? travel() + 60 * std::log(erlang() / 0.1) / rate_one() : travel();
  }
};

// The rows of the CSV export, in order: the values of one printed row (or TOTAL
// line) by measure, with their groups. No name of flat.db needs quoting.
struct CsvRow {
  std::string command, table, day, tour, precinct, name;
  std::map<std::string, std::string> units;
  std::map<std::string, double> values;
  double value(const std::string& measure) const { return values.at(measure); }
};

std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::vector<CsvRow> csv_rows(const std::string& text, std::string_view disp = "DISP T (1 3 4 5)") {
  std::vector<CsvRow> rows;
  const std::vector<std::string> lines = truv_testing::lines_of(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = csv_fields(lines[i]);
    EXPECT_EQ(13u, f.size()) << lines[i];
    if (f.size() != 13) continue;
    const bool same_row = !rows.empty() && rows.back().command == f[0] && rows.back().table == f[1] &&
                          rows.back().day == f[2] && rows.back().tour == f[3] && rows.back().precinct == f[4] &&
                          rows.back().name == f[5] && rows.back().values.count(f[6]) == 0;
    if (!same_row) rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], {}, {}});
    double v = 0;
    EXPECT_EQ(std::errc(), std::from_chars(f[8].data(), f[8].data() + f[8].size(), v).ec) << lines[i];
    EXPECT_EQ("", f[9]) << "no value of flat.db is saturated: " << lines[i];
    EXPECT_EQ("", f[10]) << "no HEADR named the run";
    EXPECT_EQ(disp, f[11]) << lines[i];
    EXPECT_EQ(f[5] == "TOTAL" ? "total" : f[5] == "AVERAGE" ? "average" : "tour", f[12]) << lines[i];
    rows.back().units[f[6]] = f[7];
    rows.back().values[f[6]] = v;
  }
  return rows;
}

// flat.db: precincts F1 and F2 without unavailability, one day with the same calls every hour (1.36
// in F1, 0.8 in F2) and 90 minutes a call, one car per call. DAY, hours 1-12, has 4 cars in F1 and 2
// in F2; NIGHT, hours 13-24, 3 cars in both. So every row is an M/M/c queue.
TEST(CsvSession, EveryPrintedValueUnroundedAsTheMmcQueueGivesIt) {
  const std::string path = truv_testing::new_directory() + "/rows.csv";
  const std::string commands = "READ\nDISP T (1 3 4 5)\n";
  const Session s = session("flat.db", commands, {"--csv", path});
  // Without the option the report is the same.
  EXPECT_EQ(session("flat.db", commands).report, s.report);
  // The printed rows of tables 3 and 4 for F1, from the same closed forms: DAY waits 6.18, 11.33 and
  // 8.44 minutes (priorities 2, 3, all), travel 3.42; NIGHT 24.38, 65.82, 43.44, travel 4.58; calls
  // delayed 18.4 and 46.3 per cent; patrol intervals 40 / (1.96 x 10) and 40 / (0.96 x 10) hours.
  for (const char* row : {"  DAY        4.0   48.0    0:06    0:10    0:11    0:15    0:08    0:11:52\n",
                          "  NIGHT      3.0   36.0    0:24    0:29    1:06    1:10    0:43    0:48:01\n",
                          "  DAY         4.0     48.0    18.4      18.4      18.4      18.4      2:02\n",
                          "  NIGHT       3.0     36.0    46.3      46.3      46.3      46.3      4:10\n",
                          "  TOTAL      12.0    144.0\n"})
    EXPECT_NE(std::string::npos, s.report.find(row)) << row;

  const std::string text = truv_testing::read_file(path);
  EXPECT_EQ("command,table,day,tour,precinct,row,measure,unit,value,mark,run_name,command_text,row_kind",
            truv_testing::lines_of(text)[0]);
  const std::vector<CsvRow> rows = csv_rows(text);
  // Per table 4 tour rows, 2 precinct AVERAGE rows and the whole table's, each AVERAGE with its TOTAL.
  ASSERT_EQ(4u * 10, rows.size());
  const std::map<std::pair<std::string, std::string>, Queue> queues = {
      {{"F1", "DAY"}, {4, 1.36}}, {{"F1", "NIGHT"}, {3, 1.36}}, {{"F2", "DAY"}, {2, 0.8}}, {{"F2", "NIGHT"}, {3, 0.8}}};
  // The measures of each table, in printed order, and their units.
  const std::map<std::string, std::vector<std::pair<std::string, std::string>>> measures = {
      {"1", {{"no_cars", "cars"}, {"car_hours", "car hours"}, {"call_rate", "calls"}, {"serv_time", "minutes"},
             {"percent_busy_cfs", "per cent"}, {"percent_busy_noncfs", "per cent"},
             {"percent_busy_total", "per cent"}, {"avg_cars_avail", "cars"}}},
      {"3", {{"no_cars", "cars"}, {"car_hours", "car hours"}, {"prty2_delay_queue", "minutes"},
             {"prty2_delay_trvl", "minutes"}, {"prty3_delay_queue", "minutes"}, {"prty3_delay_trvl", "minutes"},
             {"average_delay_queue", "minutes"}, {"average_delay_trvl", "minutes"}}},
      {"4", {{"no_cars", "cars"}, {"car_hours", "car hours"}, {"percent_delayed_prty1", "per cent"},
             {"percent_delayed_prty2", "per cent"}, {"percent_delayed_prty3", "per cent"},
             {"percent_delayed_total", "per cent"}, {"patrol_interval", "minutes"}}},
      {"5", {{"no_cars", "cars"}, {"car_hours", "car hours"}, {"avg_cars_per_cfs_prty1", "cars"},
             {"avg_cars_per_cfs_prty2", "cars"}, {"avg_cars_per_cfs_prty3", "cars"},
             {"avg_cars_per_cfs_total", "cars"}, {"prty1_delay_queue", "minutes"}, {"prty1_delay_trvl", "minutes"}}},
  };
  int tour_rows = 0;
  for (const CsvRow& r : rows) {
    const std::string what = "table " + r.table + " " + r.precinct + " " + r.tour + " " + r.name;
    EXPECT_EQ("2", r.command) << "the DISP is the run's second command";
    if (r.name == "TOTAL") {
      // The cars and car hours of a precinct's two tours, or of all four rows.
      const bool all = r.precinct.empty();
      const double cars = all ? 4 + 3 + 2 + 3 : r.precinct == "F1" ? 4 + 3 : 2 + 3;
      EXPECT_EQ(2u, r.values.size()) << what;
      EXPECT_NEAR(cars, r.value("no_cars"), 1e-5) << what;
      EXPECT_NEAR(cars * 12, r.value("car_hours"), 1e-4) << what;
      continue;
    }
    std::vector<std::pair<std::string, std::string>> units(r.units.begin(), r.units.end());
    std::vector<std::pair<std::string, std::string>> expected = measures.at(r.table);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, units) << what;
    if (r.name == "AVERAGE") {
      // A precinct's tours (MON, no tour, the precinct), then the whole table (no labels at all).
      EXPECT_TRUE((r.day == "MON" && r.tour.empty() && !r.precinct.empty()) ||
                  (r.day.empty() && r.tour.empty() && r.precinct.empty()))
          << what;
      continue;
    }
    ++tour_rows;
    EXPECT_EQ("MON", r.day);
    EXPECT_EQ(r.tour, r.name);  // precinct first: the rows are tours
    const Queue& q = queues.at({r.precinct, r.tour});
    EXPECT_NEAR(q.cars, r.value("no_cars"), 1e-6) << what;
    EXPECT_NEAR(q.cars * 12, r.value("car_hours"), 1e-6) << what;
    if (r.table == "1") {
      EXPECT_NEAR(q.calls, r.value("call_rate"), 1e-5) << what;
      EXPECT_NEAR(90, r.value("serv_time"), 1e-3) << what;
      EXPECT_NEAR(100 * q.load() / q.cars, r.value("percent_busy_cfs"), 1e-3) << what;
      EXPECT_NEAR(0, r.value("percent_busy_noncfs"), 1e-4) << what;
      EXPECT_NEAR(q.cars - q.load(), r.value("avg_cars_avail"), 1e-5) << what;
    } else if (r.table == "3") {
      EXPECT_NEAR(q.wait(Queue::f1, Queue::f1 + Queue::f2), r.value("prty2_delay_queue"), 1e-3) << what;
      EXPECT_NEAR(q.wait(Queue::f1 + Queue::f2, 1), r.value("prty3_delay_queue"), 1e-3) << what;
      EXPECT_NEAR(q.all_calls_wait(), r.value("average_delay_queue"), 1e-3) << what;
      for (const char* c : {"prty2_delay", "prty3_delay", "average_delay"})
        EXPECT_NEAR(q.travel(), r.value(std::string(c) + "_trvl") - r.value(std::string(c) + "_queue"), 1e-3)
            << what << " " << c;
    } else if (r.table == "4") {
      for (const char* c : {"prty1", "prty2", "prty3", "total"})
        EXPECT_NEAR(100 * q.erlang(), r.value(std::string("percent_delayed_") + c), 1e-3) << what;
      // Hours in the table, minutes in the export.
      EXPECT_NEAR(60 * q.patrol_interval(), r.value("patrol_interval"), 1e-3) << what;
    } else {
      for (const char* c : {"prty1", "prty2", "prty3", "total"})
        EXPECT_NEAR(1, r.value(std::string("avg_cars_per_cfs_") + c), 1e-6) << what;
      EXPECT_NEAR(q.wait(0, Queue::f1), r.value("prty1_delay_queue"), 1e-3) << what;
      EXPECT_NEAR(q.travel(), r.value("prty1_delay_trvl") - r.value("prty1_delay_queue"), 1e-3) << what;
    }
  }
  EXPECT_EQ(4 * 4, tour_rows);
  // The whole table averages weighted by calls: each row has its calls an hour over 12 hours.
  double delayed = 0, waited = 0, calls = 0;
  for (const auto& [key, q] : queues) {
    delayed += 100 * q.erlang() * q.calls;
    waited += q.all_calls_wait() * q.calls;
    calls += q.calls;
  }
  const CsvRow& grand_3 = rows[18];
  ASSERT_EQ("3,,,,AVERAGE", grand_3.table + "," + grand_3.day + "," + grand_3.tour + "," + grand_3.precinct + "," +
                                grand_3.name);
  EXPECT_NEAR(waited / calls, grand_3.value("average_delay_queue"), 1e-3);
  ASSERT_EQ("4,AVERAGE", rows[28].table + "," + rows[28].name);
  EXPECT_NEAR(delayed / calls, rows[28].value("percent_delayed_prty1"), 1e-3);
  // F1's average patrol interval weights its two tours by their 12 hours each.
  ASSERT_EQ("4,F1,AVERAGE", rows[22].table + "," + rows[22].precinct + "," + rows[22].name);
  EXPECT_NEAR(60 * (queues.at({"F1", "DAY"}).patrol_interval() + queues.at({"F1", "NIGHT"}).patrol_interval()) / 2,
              rows[22].value("patrol_interval"), 1e-3);
}

}  // namespace

namespace {

// Table 6 of flat.db in the CSV export: every hour of a tour is the same M/M/c queue, so a tour's
// priority-1 share within the 10 minutes of the default targets and its 90th percentile are one
// hour's, from Erlang's delay law; its calls are 12 hours' worth; a TOTAL has the cars and the calls.
TEST(CsvSession, TableSixIsTheServiceLevelOfTheMmcQueue) {
  const std::string path = truv_testing::new_directory() + "/rows.csv";
  session("flat.db", "READ\nDISP T 6\n", {"--csv", path});
  const std::vector<CsvRow> rows = csv_rows(truv_testing::read_file(path), "DISP T 6");
  const std::map<std::pair<std::string, std::string>, Queue> queues = {
      {{"F1", "DAY"}, {4, 1.36}}, {{"F1", "NIGHT"}, {3, 1.36}}, {{"F2", "DAY"}, {2, 0.8}}, {{"F2", "NIGHT"}, {3, 0.8}}};
  std::vector<std::pair<std::string, std::string>> expected = {
      {"no_cars", "cars"},           {"calls", "calls"},
      {"within_target_p1", "per cent"}, {"within_target_p2", "per cent"}, {"within_target_p3", "per cent"},
      {"within_target_all", "per cent"}, {"response_p90_p1", "minutes"}, {"response_p90_p2", "minutes"},
      {"response_p90_p3", "minutes"},   {"response_p90_all", "minutes"}};
  std::sort(expected.begin(), expected.end());
  int tours = 0;
  for (const CsvRow& r : rows) {
    const std::string what = r.precinct + " " + r.tour + " " + r.name;
    if (r.name == "TOTAL") {
      EXPECT_EQ(2u, r.values.size()) << what;
      const double calls = r.precinct.empty() ? 24 * (1.36 + 0.8) : 24 * (r.precinct == "F1" ? 1.36 : 0.8);
      EXPECT_NEAR(calls, r.value("calls"), 1e-4) << what;
      continue;
    }
    const std::vector<std::pair<std::string, std::string>> units(r.units.begin(), r.units.end());
    EXPECT_EQ(expected, units) << what;
    if (r.name == "AVERAGE") continue;
    ++tours;
    const Queue& q = queues.at({r.precinct, r.tour});
    EXPECT_NEAR(12 * q.calls, r.value("calls"), 1e-4) << what;
    EXPECT_NEAR(q.within_ten(), r.value("within_target_p1"), 1e-3) << what;
    EXPECT_NEAR(q.ninetieth_one(), r.value("response_p90_p1"), 1e-3) << what;
  }
  EXPECT_EQ(4, tours);
}

// flat.db with --hourly-csv: a line for every hour of both precincts' day, each hour the M/M/c queue
// of its tour's cars (DAY hours 1-12, NIGHT 13-24), whatever tables the DISP prints; the report is the
// same as without the option. A DISP with no table writes no hour. The service levels end each line,
// priority 1's from Erlang's delay law, with the run's targets.
TEST(HourlyCsvSession, EveryHourIsTheQueueOfItsToursCars) {
  const std::string path = truv_testing::new_directory() + "/hours.csv";
  const std::string commands = "HEADR  FLAT, AS READ\nREAD\nDISP T 1\nDISP T 9\n";
  const Session s = session("flat.db", commands, {"--hourly-csv", path});
  EXPECT_EQ(session("flat.db", commands).report, s.report);
  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(path));
  ASSERT_EQ(1u + 2 * 24, lines.size());
  EXPECT_EQ("command,run_name,day,precinct,hour,clock_hour,tour,calls,service_minutes,load,cars,effective_cars,"
            "percent_delayed,queue_delay,travel_minutes,mark,within_target_p1,within_target_p2,within_target_p3,"
            "within_target_all,response_p90_p1,response_p90_p2,response_p90_p3,response_p90_all,target_p1,target_p2,"
            "target_p3",
            lines[0]);
  const std::map<std::pair<std::string, std::string>, Queue> queues = {
      {{"F1", "DAY"}, {4, 1.36}}, {{"F1", "NIGHT"}, {3, 1.36}}, {{"F2", "DAY"}, {2, 0.8}}, {{"F2", "NIGHT"}, {3, 0.8}}};
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The run's name holds a comma: it is quoted.
    ASSERT_TRUE(lines[i].starts_with("3,\"FLAT, AS READ\",MON,")) << lines[i];
    const std::vector<std::string> f = csv_fields(lines[i].substr(std::string("3,\"FLAT, AS READ\",").size()));
    ASSERT_EQ(25u, f.size()) << lines[i];
    const std::string precinct = f[1];
    const int hour = std::stoi(f[2]);
    EXPECT_EQ(precinct == "F1" ? i : i - 24, static_cast<std::size_t>(hour)) << "the hours in order";
    EXPECT_EQ(std::to_string(hour - 1), f[3]) << "hour 1 begins at midnight";
    const std::string tour = hour <= 12 ? "DAY" : "NIGHT";
    EXPECT_EQ(tour, f[4]);
    const Queue& q = queues.at({precinct, tour});
    const std::vector<double> expected = {q.calls,      90, q.load(),         double(q.cars), double(q.cars),
                                          100 * q.erlang(), q.all_calls_wait(), q.travel()};
    for (std::size_t m = 0; m < expected.size(); ++m)
      EXPECT_NEAR(expected[m], std::stod(f[5 + m]), 1e-3) << lines[i] << " field " << m;
    EXPECT_EQ("", f[13]) << lines[i];
    EXPECT_NEAR(q.within_ten(), std::stod(f[14]), 1e-3) << lines[i];
    EXPECT_NEAR(q.ninetieth_one(), std::stod(f[18]), 1e-3) << lines[i];
    for (std::size_t m = 22; m <= 24; ++m) EXPECT_EQ("10", f[m]) << lines[i];
  }
}

// flat.db's plans with --plans-csv: a line for each DISP that printed a table, its figures summed
// over the four M/M/c tours as the closed forms give them (each tour 12 hours, so its calls weigh as
// its calls an hour), and its differences from the baseline, command 4. Command 3 shows the same plan;
// after SET lowers F2's calls by a quarter, to 0.6 an hour, command 6 another, whose F2 NIGHT responds
// within 10 minutes (6.3; 10.6 before). Command 8 shows it again under TARGET (5 10 20): priority 1's
// share is that of 5 minutes, and a precinct-tour's average response is held to its calls' target,
// .2 x 5 + .3 x 10 + .5 x 20 = 14 minutes. The share of all calls is the calls-weighted mean of the
// hours of the hourly CSV file. The report is the same as without the options.
TEST(PlansCsvSession, EachDispsPlanIsItsQueuesAgainstTheBaseline) {
  const std::string folder = truv_testing::new_directory();
  const std::string commands = "HEADR  FLAT, AS READ\nREAD\nDISP T 1\nDISP A 4\nSET P 3 *.75 PRECINCT F2\n"
                               "DISP T 3 PRECINCT (F1 F2)\nTARGET (5 10 20)\nDISP T 1\nDISP T 9\n";
  const Session s = session("flat.db", commands,
                            {"--plans-csv", folder + "/plans.csv", "--hourly-csv", folder + "/hours.csv", "--baseline",
                             "4"});
  EXPECT_EQ(session("flat.db", commands).report, s.report);
  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(folder + "/plans.csv"));
  ASSERT_EQ(5u, lines.size()) << "DISP T 9 printed no table";
  EXPECT_EQ("command,run_name,command_text,baseline_command,mark,car_hours,car_hours_difference,"
            "average_response_minutes,average_response_minutes_difference,priority_1_response_minutes,"
            "priority_1_response_minutes_difference,percent_delayed,percent_delayed_difference,precinct_tours,"
            "precinct_tours_difference,tours_within_target,tours_within_target_difference,within_target_p1,"
            "within_target_p1_difference,within_target_all,within_target_all_difference,target_p1,"
            "target_p1_difference,target_p2,target_p2_difference,target_p3,target_p3_difference",
            lines[0]);
  // By command: the calls-weighted share of all calls within target, from the hours.
  std::map<std::string, std::pair<double, double>> all_calls;
  for (const std::string& line : truv_testing::lines_of(truv_testing::read_file(folder + "/hours.csv"))) {
    if (line.starts_with("command")) continue;
    const std::vector<std::string> f = csv_fields(line.substr(line.find("\",") + 2));
    const double calls = std::stod(f[5]);
    auto& [within, weight] = all_calls[line.substr(0, line.find(','))];
    within += calls * std::stod(f[17]);
    weight += calls;
  }
  // Car hours, average response of all calls and of priority 1 (queue and travel, minutes), per cent
  // delayed, precinct-tours, those within their target, the share of priority-1 calls within theirs,
  // and the three targets.
  constexpr std::size_t measures = 11;
  struct Targets {
    double p1, tour, p2, p3;
  };
  const auto plan = [](double f2_calls, const Targets& t) {
    std::array<double, measures> figures{};
    double calls = 0;
    for (const Queue& q : {Queue{4, 1.36}, Queue{3, 1.36}, Queue{2, f2_calls}, Queue{3, f2_calls}}) {
      calls += q.calls;
      figures[0] += 12 * q.cars;
      figures[1] += q.calls * (q.all_calls_wait() + q.travel());
      figures[2] += q.calls * (q.wait(0, Queue::f1) + q.travel());
      figures[3] += q.calls * 100 * q.erlang();
      figures[4] += 1;
      figures[5] += q.all_calls_wait() + q.travel() <= t.tour ? 1 : 0;
      figures[6] += q.calls * q.within(t.p1);
    }
    for (const std::size_t m : {1, 2, 3, 6}) figures[m] /= calls;
    figures[8] = t.p1;
    figures[9] = t.p2;
    figures[10] = t.p3;
    return figures;
  };
  const Targets ten{10, 10, 10, 10};
  const std::array<double, measures> before = plan(0.8, ten), after = plan(0.6, ten),
                                     targeted = plan(0.6, {5, 14, 10, 20});
  ASSERT_EQ(1, after[5] - before[5]);
  ASSERT_GT(targeted[5], after[5]) << "a tour between 10 and 14 minutes";
  const std::pair<std::string, std::array<double, measures>> rows[] = {
      {"3,\"FLAT, AS READ\",DISP T 1,4,,", before},
      {"4,\"FLAT, AS READ\",DISP A 4,4,,", before},
      {"6,\"FLAT, AS READ\",DISP T 3 PRECINCT (F1 F2),4,,", after},
      {"8,\"FLAT, AS READ\",DISP T 1,4,,", targeted},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    auto [head, figures] = rows[i];
    ASSERT_TRUE(lines[i + 1].starts_with(head)) << lines[i + 1];
    const std::vector<std::string> f = csv_fields(lines[i + 1].substr(head.size()));
    ASSERT_EQ(2 * measures, f.size()) << lines[i + 1];
    const auto share = [&](const std::string& command) {
      return all_calls.at(command).first / all_calls.at(command).second;
    };
    figures[7] = share(head.substr(0, 1));
    for (std::size_t m = 0; m < measures; ++m) {
      EXPECT_NEAR(figures[m], std::stod(f[2 * m]), 1e-3) << lines[i + 1] << " measure " << m;
      const double base = m == 7 ? share("4") : before[m];
      EXPECT_NEAR(figures[m] - base, std::stod(f[2 * m + 1]), 1e-3) << lines[i + 1] << " difference " << m;
    }
  }
}

// An hour whose calls are more than its cars serve has its queue delay empty and marked, as the
// tables show it 99:99: in the example only AIRPORT's Saturday evening, whose table 5 row shows
// 99:99. An hour outside the tours READ loaded is there without figures.
TEST(HourlyCsvSession, SaturatedAndUnloadedHoursAreMarked) {
  const std::string path = truv_testing::new_directory() + "/hours.csv";
  const Session example = reports_test::example_session({"--hourly-csv", path});
  ASSERT_EQ(0, example.status);
  EXPECT_TRUE(contains(example.report, " *EVENING    5.0   40.0     1.5    1.2    1.0    1.2    99:99   99:99"));
  int saturated = 0;
  for (const std::string& line : truv_testing::lines_of(truv_testing::read_file(path))) {
    const std::vector<std::string> f = csv_fields(line);
    if (f[15] != "saturated") continue;
    ++saturated;
    EXPECT_TRUE(line.starts_with("6,METRO CITY: THE PRESENT DEPLOYMENT,SAT,AIRPORT,")) << line;
    EXPECT_EQ("EVENING", f[6]) << line;
    EXPECT_EQ("", f[13]) << line;
    EXPECT_EQ("100", f[12]) << "all cars are busy: " << line;
    // None of its calls is reached, and no percentile is a time.
    EXPECT_TRUE(line.ends_with(",saturated,0,0,0,0,,,,,10,10,10")) << line;
  }
  EXPECT_GE(saturated, 1);

  const std::string read_some = truv_testing::new_directory() + "/hours.csv";
  // several.db: MORNING holds hours 1-12.
  session("several.db", "READ TOUR MORNING\nDISP T 1 PRECINCT P3 DAY MON\n", {"--hourly-csv", read_some});
  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(read_some));
  ASSERT_EQ(1u + 24, lines.size());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int hour = std::stoi(csv_fields(lines[i])[4]);
    if (hour > 12)
      EXPECT_TRUE(lines[i].ends_with("," + std::to_string(hour) + "," + std::to_string(hour - 1) +
                                     ",,,,,,,,,,not_loaded,,,,,,,,,10,10,10"))
          << lines[i];
    else
      EXPECT_EQ("", csv_fields(lines[i])[15]) << lines[i];
  }
}

// Totals too wide for their columns: the line stays as it is, and the total
// follows in full. P1's Monday with 500 cars in each 8-hour tour (12000 car
// hours) and 100 times its 2 calls an hour: LIST's call rates, 200 an hour, and
// the day's TOTAL of table 2 (officer hours = car hours without extra officers).
TEST(DispSession, TotalsTooWideForTheirColumnsFollowInFull) {
  // The car limit raised past the 500 cars: within the default limit no such
  // deployment can be made.
  const Session s = run_session({truv_testing::Area().text(),
                                 "READ PRECINCT P1 DAY MON\nMEET C 6 500\nSET P 3 *100\nLIST\nDISP T 2\n",
                                 {},
                                 {"--car-limit", "600"}});
  const std::string notice = ": too wide for its column, printed as ";
  EXPECT_TRUE(contains(s.report, "\n   DAY: MON     ; Call Rate Param=*****; Service Time Param=30.00\n"
                                 " *** Call Rate Param of PRECINCT P1 on DAY MON is 200.00" + notice + "*****.\n\n"))
      << s.report;
  EXPECT_TRUE(contains(s.report, "\n      EVE       ****  ****  20.0  10.0  30.0  ****   .200   .300   .500\n"
                                 " *** Avg. Call Rate of PRECINCT P1 on DAY MON, TOUR EVE is 200.0" + notice + "****.\n"))
      << s.report;
  EXPECT_TRUE(contains(s.report, "\n  TOTAL      1500.0    ******    ******\n"
                                 " *** TOTAL CAR HOURS of PRECINCT P1 on DAY MON is 12000.0" + notice + "******.\n"
                                 " *** TOTAL OFFICER HOURS of PRECINCT P1 on DAY MON is 12000.0" + notice + "******.\n"))
      << s.report;
}

// A DATABASE whose day begins at 07:00: LIST says so under its headings, and the
// hourly export gives each hour the clock hour it begins at, from 7 round to 6.
TEST(HourlyCsvSession, HoursAreGivenTheirClockHours) {
  truv_testing::Area area;
  area.clock_hour = 7;
  area.precincts = {{"P1", "D1"}};
  const std::string path = truv_testing::new_directory() + "/hours.csv";
  const Session s = run_session({area.text(), "READ DAY MON\nLIST\nDISP T 1\n", {}, {"--hourly-csv", path}});
  EXPECT_TRUE(contains(s.report, command("LIST") + " Hour 1 begins at 07:00.\n\n PRECINCT: P1 ")) << s.report;
  const std::vector<std::string> lines = truv_testing::lines_of(truv_testing::read_file(path));
  ASSERT_EQ(1u + 24, lines.size());
  for (int hour = 1; hour <= 24; ++hour) {
    const std::vector<std::string> f = csv_fields(lines[static_cast<std::size_t>(hour)]);
    EXPECT_EQ(std::to_string(hour), f[4]);
    EXPECT_EQ(std::to_string(hour <= 17 ? hour + 6 : hour - 18), f[5]) << lines[static_cast<std::size_t>(hour)];
  }
}

// After a MEET that met its standards, the charts of the precinct-days it selected draw its per cent
// and minutes standards (not its cars); other precinct-days, a refused MEET and a READ draw none.
TEST(PageSession, TheStandardsOfAMeetAreDrawnOnTheChartsThatFollow) {
  const std::string path = truv_testing::new_directory() + "/page.html";
  const Session s = session("several.db",
                            "READ\nMEET C 20 5\nDISP T 1 PRECINCT P1 DAY MON\nMEET C (6 7 13) (2 10 12.5) PRECINCT P1 "
                            "DAY MON\nDISP T 1 PRECINCT (P1 P2) DAY MON\nREAD\nDISP T 1 PRECINCT P1 DAY MON\n",
                            {"--html", path});
  const std::string page = truv_testing::read_file(path);
  const auto section = [&](int command) {
    const std::size_t start = page.find("<section class=\"command\" id=\"command-" + std::to_string(command) + "\"");
    return page.substr(start, page.find("</section>", start) - start);
  };
  EXPECT_EQ(0, truv_testing::occurrences(section(3), "class=\"standard\"")) << "MEET C 20 5 was refused";
  const std::string after = section(5);
  const std::size_t p2 = after.find("<figcaption>Command 5: PRECINCT P2, DAY MON");
  ASSERT_NE(std::string::npos, p2);
  const std::string p1_chart = after.substr(0, p2);
  EXPECT_TRUE(contains(p1_chart, "<g class=\"standard\" data-constraint=\"7\" data-value=\"10\">"));
  EXPECT_TRUE(contains(p1_chart, "<g class=\"standard\" data-constraint=\"13\" data-value=\"12.5\">"));
  EXPECT_TRUE(contains(p1_chart, "MEET C 7: calls delayed at most 10 % (command 4)"));
  EXPECT_FALSE(contains(p1_chart, "data-constraint=\"6\""));
  EXPECT_FALSE(contains(after.substr(p2), "class=\"standard\"")) << "the MEET did not select P2";
  EXPECT_EQ(0, truv_testing::occurrences(section(7), "class=\"standard\"")) << "READ discards the standards";
}

// Each chart follows the tables of its own precinct-day, and the charts of a precinct's days in one
// command share their cars axis.
TEST(PageSession, ChartsFollowTheirPrecinctDaysTablesOnACommonCarsAxis) {
  const std::string path = truv_testing::new_directory() + "/page.html";
  session("several.db", "READ\nDISP T (1 2) PRECINCT P1\nDISP T 1 DAY (MON TUE)\n", {"--html", path});
  const std::string page = truv_testing::read_file(path);
  const std::string precinct_first = page.substr(0, page.find("id=\"command-3\""));
  // Table 1 has no chart; table 2's block of P1 MON, then its chart, then P1 TUE's block and chart.
  const std::size_t table_2 = precinct_first.find("<h3>TABLE 2.");
  const std::size_t mon_block = precinct_first.find("<caption>PRECINCT: P1; DAY: MON</caption>", table_2);
  const std::size_t mon_chart = precinct_first.find("<figcaption>Command 2: PRECINCT P1, DAY MON");
  const std::size_t tue_block = precinct_first.find("<caption>PRECINCT: P1; DAY: TUE</caption>", table_2);
  const std::size_t tue_chart = precinct_first.find("<figcaption>Command 2: PRECINCT P1, DAY TUE");
  ASSERT_NE(std::string::npos, tue_chart);
  EXPECT_LT(table_2, mon_block);
  EXPECT_LT(mon_block, mon_chart);
  EXPECT_LT(mon_chart, tue_block);
  EXPECT_LT(tue_block, tue_chart);
  // Day first: MON's charts of P1, P2 and P3 after the closing block of MON, before TUE's first block.
  const std::string day_first = page.substr(page.find("id=\"command-3\""));
  const std::size_t mon_closing = day_first.find("<caption>DAY: MON</caption>");
  const std::size_t tue_first = day_first.find("<caption>DAY TUE; TOUR MORNING</caption>");
  for (const char* p : {"P1", "P2", "P3"}) {
    const std::size_t chart = day_first.find("<figcaption>Command 3: PRECINCT " + std::string(p) + ", DAY MON");
    EXPECT_LT(mon_closing, chart) << p;
    EXPECT_LT(chart, tue_first) << p;
  }
  // P1 has 6 cars on MON at most, 4 on TUE: both its charts run to the same top.
  const std::regex top("data-precinct=\"P1\"[^>]*data-cars-top=\"([0-9.]+)\"");
  std::vector<std::string> tops;
  for (auto m = std::sregex_iterator(page.begin(), page.end(), top); m != std::sregex_iterator(); ++m)
    tops.push_back((*m)[1]);
  ASSERT_EQ(4u, tops.size());
  for (const std::string& t : tops) EXPECT_EQ(tops[0], t);
}

}  // namespace
