// ALOC and ADD as the planner meets them: a DATABASE, a command file and the exact
// report, compared line by line. The cars each command leaves are worked out by
// hand from the loads with Erlang's C formula (every call takes one car, so the
// model's all-busy probability is the M/M/c queue's), with the arithmetic beside
// the cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deployment/test_support.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
using deployment_test::spend;
using deployment_test::Day;
using deployment_test::flat_area;
using deployment_test::overlay_area;
using deployment_test::smoothing_car_limit_stop;
using truv_testing::Area;
using truv_testing::echo;
using truv_testing::expect_same_lines;
using truv_testing::run_session;
using truv_testing::Session;
using truv_testing::Workbench;
using truv_testing::marked;
using truv_testing::after_list;
using truv_testing::command;
using truv_testing::end_of_input;

// The model title and the information block printed when the DATABASE opens; a
// DATABASE that switches smoothing on says so in it.
std::string opening_with(std::string_view note) {
  return "\n\n\n                          TRUV\n\n\n\n Information about your input DATABASE:\n"
         "\n Error checking is ON for READ commands.\n" +
         std::string(note) + "  \n";
}
const std::string opening = opening_with("");

std::string f4_1(float cars) {
  char text[16];
  std::snprintf(text, sizeof text, "%4.1f", static_cast<double>(cars));
  return text;
}

// The flat area (deployment_test::flat_area): one precinct P1 without
// unavailability, one day MON, three tours of one 8-hour period each. A call
// takes one car for an hour, so a period's load is its calls per hour: DAY 1.0,
// EVE 2.0, NIGHT 0.5. The DATABASE deploys 4 cars in each tour: 96 car hours.
//
// Minimum cars, the whole load plus one: DAY 2, EVE 3, NIGHT 1; 8 x 6 = 48 car hours.
// Objective 1 over a tour of load a with n cars is 8 a C(n, a), so one more car
// gains a (C(n, a) - C(n + 1, a)) per car hour:
//   DAY   2->3 .2424   3->4 .0705   4->5 .0166
//   EVE   3->4 .5411   4->5 .2284   5->6 .0834   6->7 .0264
//   NIGHT 1->2 .2000   2->3 .0424
// From the minimum the cars go to EVE, DAY, EVE, NIGHT, EVE, DAY, ...
// Objective 2 (all calls) is 8 a W(n) minutes with the M/M/c wait W = C / (n - a)
// hours: per car hour EVE 3->4 53.33 - 10.43 = 42.9, NIGHT 1->2 30 - 2 = 28,
// DAY 2->3 20 - 2.73 = 17.3, then EVE 4->5 10.43 - 2.39 = 8.0.

// LIST of the flat area with the given cars.
std::string flat_list(float day, float eve, float night) {
  auto row = [](std::string_view name, float cars, std::string_view rate) {
    std::string text = "      " + std::string(name);
    text.resize(16, ' ');
    return text + f4_1(cars) + "  " + f4_1(cars) + "  20.0  10.0  60.0  " + std::string(rate) +
           "   .200   .300   .500\n";
  };
  return "\n PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .000; B1= .000\n"
         "\n   DAY: MON     ; Call Rate Param= 1.00; Service Time Param=60.00\n\n"
         "                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.\n"
         "                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3\n"
         "      TOUR      Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls\n" +
         row("DAY", day, " 1.0") + row("EVE", eve, " 2.0") + row("NIGHT", night, "  .5");
}

const std::string m1 = "\n *** Invalid number of car hours to allocate - REENTER\n";
const std::string m2 = "\n ***Invalid objective function - REENTER\n";
const std::string m3 = "\n ***Invalid objective fundtion parameter(s) - REENTER\n";
const std::string m4_48 = "\n ***    48 Car Hours allocated.\n";
const std::string no_shifts = "\n *** No shifts selected - REENTER\n";
const std::string too_large = "\n *** Number of car hours too large to count - REENTER\n";
const std::string after_objective =
    "\n *** Nothing may follow the objective: level qualifiers go before F - REENTER\n";

TEST(AlocSession, EveryBudgetFormWithItsMessageAndTheCarsItLeaves) {
  struct Case {
    std::string_view command;
    std::string message;
    float day, eve, night;
  };
  const Case cases[] = {
      // Against the minimum total of 48: below it the minimum stays, with M4.
      {"ALOC 40 F 1", m4_48, 2, 3, 1},
      {"ALOC 48 F 1", "", 2, 3, 1},
      {"ALOC 72 F 1", "", 3, 5, 1},  // 24 spare: EVE, DAY, EVE
      {"ALOC 79 F 1", "", 3, 5, 1},  // 7 left over: NIGHT next, and it costs 8
      // A budget below 0, or beyond a word, is no budget: said of the number.
      {"ALOC -5 F 1", "\n *** The budget -5 is below 0: a budget is 0 car hours or more - REENTER.\n", 4, 4, 4},
      {"ALOC 99999999999 F 1",
       "\n *** The budget 99999999999 is more than a word holds: a budget is at most 2147483647 car hours"
       " - REENTER.\n",
       4, 4, 4},
      // ADD keeps the DATABASE's 4 cars a tour; nothing to add is no change.
      {"ADD 0 F 1", "", 4, 4, 4},
      {"ADD -.5 F 1", "\n *** The budget -.5 is below 0: a budget is 0 car hours or more - REENTER.\n", 4, 4, 4},
      {"ADD 16 F 1", "", 4, 6, 4},  // EVE 4->5 .2284, then EVE 5->6 .0834 over DAY 4->5 .0166
      // "*" is the 96 car hours deployed now: 48 spare, six passes.
      {"ALOC * F 1", "", 4, 6, 2},
      {"ALOC * 0 F 1", "", 4, 6, 2},
      {"ALOC * -40 F 1", "", 2, 4, 1},  // 56: one car, to EVE
      {"ALOC * 40 F 1", m1, 4, 4, 4},
      // "-*": 120 - 96 = 24 to add: EVE 5, 6 and 7 (.0264 over DAY's .0166); 80 - 96 adds nothing.
      {"ADD 120 -* F 1", "", 4, 7, 4},
      {"ADD 80 -* F 1", "", 4, 4, 4},
      {"ALOC FOR 72 CAR HOURS ON DAY MON F TO 1", "", 3, 5, 1},  // qualifier words are noise
      // Nothing may follow the objective; blanks and noise words may.
      {"ALOC 72 F 1 XYZ", after_objective, 4, 4, 4},
      {"ALOC 72 F 1 DAY MON", after_objective, 4, 4, 4},
      {"ADD 16 F 1 PRECINCT P1", after_objective, 4, 4, 4},
      {"ALOC 72 F 1 2", after_objective, 4, 4, 4},
      {"ALOC 72 F (3 1) (DAY)", after_objective, 4, 4, 4},
      {"ALOC 72 F 1 )", "\n *** Imvalid list format - REENTER.\n", 4, 4, 4},
      {"ALOC 72 F 1      ", "", 3, 5, 1},
      {"ALOC 72 F 1 HOURS", "", 3, 5, 1},
      {"ALOC 100 XYZ F 1", m1, 4, 4, 4},
      {"ALOC F 1", m1, 4, 4, 4},
      {"ALOC", m1, 4, 4, 4},
      // An empty name list has no first element: it is no "-*" and no "*".
      {"ALOC () F 1", m1, 4, 4, 4},
      {"ALOC 100 () F 1", m1, 4, 4, 4},
      // The list's own message comes first; then the budget is missing.
      {"ALOC (1 A) F 1", "\n *** Invalid NUMBER LIST format - REENTER.\n" + m1, 4, 4, 4},
      {"ALOC 100 DAY F 1", "\n *** Invalid DAY      specification - REENTER.\n", 4, 4, 4},
      {"ALOC 100 F", m2, 4, 4, 4},
      {"ALOC 100", m2, 4, 4, 4},
      {"ALOC 100 T 1", m2, 4, 4, 4},
      {"ALOC 100 F 5", m2, 4, 4, 4},
      {"ALOC 100 F 0", m2, 4, 4, 4},
      {"ALOC 100 F (2 4)", m3, 4, 4, 4},
      {"ALOC 100 F (3 -1)", m3, 4, 4, 4},
      {"ALOC 100 F (4 4)", m3, 4, 4, 4},
      {"ALOC 72 F (1 9)", "", 3, 5, 1},  // function 1 never reads its parameter
      // Objective 2 of all calls: EVE, NIGHT, DAY; the parameter 0 is the default.
      {"ALOC 72 F 2", "", 3, 4, 2},
      {"ALOC 72 F (2 0)", "", 3, 4, 2},
      // A selection without tours spends nothing.
      {"ALOC 100 PRECINCT NONE F 1", no_shifts, 4, 4, 4},
      {"ADD 8 DAY SUN F 1", no_shifts, 4, 4, 4},
      {"ADD -9999999999 -* F 1",
       "\n *** The budget -9999999999 is below 0: a budget is 0 car hours or more - REENTER.\n", 4, 4, 4},
  };
  for (const Case& c : cases) {
    const Session s = run_session({flat_area().text(), "READ\n" + std::string(c.command) + "\nLIST\n"});
    SCOPED_TRACE(c.command);
    expect_same_lines(opening + command("READ") + command(c.command) + std::string(c.message) + command("LIST") +
                          flat_list(c.day, c.eve, c.night) + std::string(after_list) + std::string(end_of_input),
                      s.report);
  }
}

// Objective 4 counts the calls not reached within the run's targets: with
// targets beyond every delay none is missed whatever the cars, every gain is 0
// and the 24 spare car hours go to the first tour, three cars of DAY.
TEST(AlocSession, CallsNotReachedAreCountedAgainstTheRunsTargets) {
  const Session s = run_session({flat_area().text(), "TARGET 9999\nREAD\nALOC 72 F 4\nLIST\n"});
  expect_same_lines(opening + command("TARGET 9999") + command("READ") + command("ALOC 72 F 4") + command("LIST") +
                        flat_list(5, 3, 1) + std::string(after_list) + std::string(end_of_input),
                    s.report);
}

// An objective that ends in column 80 ends the line: the test for words after it
// does not read the next command's line.
TEST(AlocSession, AnObjectiveInTheLastColumnLeavesTheNextLineToTheNextCommand) {
  std::string aloc = "ALOC 72";
  aloc.resize(77, ' ');
  aloc += "F 1";
  ASSERT_EQ(80u, aloc.size());
  const Session s = run_session({flat_area().text(), "READ\n" + aloc + "\nLIST\n"});
  expect_same_lines(opening + command("READ") + command(aloc) + command("LIST") + flat_list(3, 5, 1) +
                        std::string(after_list) + std::string(end_of_input),
                    s.report);
}

// The command line is read and checked before the loaded data are looked at.
TEST(AlocSession, BeforeAnyReadNothingIsAllocated) {
  const Session s = run_session({flat_area().text(), "ALOC 100 F 1\nADD 8 F 1\nALOC 100 F (2 4)\n"});
  expect_same_lines(opening + command("ALOC 100 F 1") + "\n *** No prior READ command - REENTER.\n" +
                        command("ADD 8 F 1") + "\n *** No prior READ command - REENTER.\n" +
                        command("ALOC 100 F (2 4)") + m3 + std::string(end_of_input),
                    s.report);
}

// After ALOC 72 F 1 (DAY 3, EVE 5, NIGHT 1) LIST shows the cars and DISP's table 4
// the calls they delay: 100 C(3, 1) = 9.1 %, 100 C(5, 2) = 6.0 %, 100 C(1, .5) = 50.0 %;
// on average the calls delayed over all calls, 8 x (1 x .0909 + 2 x .0597 + .5 x .5) / (8 x 3.5)
// = (.7273 + .9552 + 2.0) / 28 = 13.2 %.
// The patrol interval is the street miles over the free cars times the patrol
// speed: 40 / (2 x 10) = 2:00, 40 / (3 x 10) = 1:20, 40 / (.5 x 10) = 8:00, and on average
// (2 + 1.333 + 8) / 3 = 3.778 hours, 3:47.
TEST(AlocSession, ListAndDispShowTheAllocatedCars) {
  const Session s = run_session({flat_area().text(), "READ\nALOC 72 F 1\nLIST\nDISP T 4\n"});
  expect_same_lines(opening + command("READ") + command("ALOC 72 F 1") + command("LIST") + flat_list(3, 5, 1) +
                        std::string(after_list) + command("DISP T 4") + marked(R"(|
|
 TABLE 4. CALLS DELAYED AND PATROL INTERVAL          |
|
 PRECINCT: P1      ; DAY: MON     |
|
              NO.     CAR    ---- PERCENT  OF CALLS DELAYED ----    PATROL|
  TOUR       CARS    HOURS   PRTY1     PRTY2     PRTY3     TOTAL    INTERVAL|
|
  DAY         3.0     24.0     9.1       9.1       9.1       9.1      2:00|
  EVE         5.0     40.0     6.0       6.0       6.0       6.0      1:20|
  NIGHT       1.0      8.0    50.0      50.0      50.0      50.0      8:00|
  |
  AVERAGE     3.0     24.0    13.2      13.2      13.2      13.2      3:47|
  TOTAL       9.0     72.0|
  |
  |
|
|
)") + std::string(end_of_input),
                    s.report);
}

// Cars beyond what the queueing model can evaluate: ADD 1000 would put about 40
// cars into each tour. The car limit ends the command on its way there: it is not
// carried out, the cars stay as they were, and the run goes on to END.
TEST(AlocSession, ABudgetBeyondTheCarLimitIsNotCarriedOut) {
  const Session s = run_session({flat_area().text(), "READ\nLIST\nADD 1000 F 1\nLIST\nEND\n"});
  EXPECT_EQ(0, s.status);
  const std::string list = command("LIST") + flat_list(4, 4, 4) + std::string(after_list);
  const std::string expected = opening + command("READ") + list + command("ADD 1000 F 1") +
                               smoothing_car_limit_stop() + std::string(truv_testing::not_carried_out) + list +
                               command("END");
  expect_same_lines(expected, s.report.substr(0, expected.size()));
  EXPECT_TRUE(truv_testing::contains(s.report.substr(expected.size()), "Maximum size of CURRENT-DATA")) << s.report;
}

// The overlay area (deployment_test::overlay_area): DAY covers periods 1 (hours
// 1-4) and 2 (5-8), EVE 3 (9-16) and 4 (17-24), the overlay tour OVL periods 2
// and 3: 8, 16 and 12 hours. One call an hour per busy car: loads 1.5, 4.5, 3.5
// and 2.5, so the periods need 2, 5, 4 and 3 cars. The DATABASE deploys DAY 4,
// EVE 4, OVL 2.
//
// Minimum: DAY its own first period's 2, EVE its own last period's 3, OVL
// max(4 - 3, 5 - 2, 0) = 3; two of them are surplus in period 3, and DAY is the
// shorter tour, so they move to DAY: DAY 4, OVL 1, EVE 3, 8 x 4 + 12 x 1 + 16 x 3
// = 92 car hours. The periods hold 4, 5, 4 and 3 cars.

// LIST of the overlay area: the average effective cars of a tour weigh its
// periods by their hours.
std::string overlay_list(std::string_view day_row, std::string_view eve_row, std::string_view overlay_row,
                         std::string_view fractions = "   .200   .300   .500") {
  return "\n PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .000; B1= .000\n"
         "\n   DAY: MON     ; Call Rate Param= 1.00; Service Time Param=60.00\n\n"
         "                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.\n"
         "                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3\n"
         "      TOUR      Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls\n"
         "      DAY       " + std::string(day_row) + "  20.0  10.0  60.0   3.0" + std::string(fractions) + "\n" +
         "      EVE       " + std::string(eve_row) + "  20.0  10.0  60.0   3.0" + std::string(fractions) + "\n" +
         "      OVL        " + std::string(overlay_row) + "\n";
}

// From the minimum (periods 4, 5, 4, 3) the gains per car hour of objective 1, with
// 4 x 1.5 C(n, 1.5) and so on for the periods (h x load x C(n, load)):
//   cars DAY 4 OVL 1 EVE 3: DAY .808, EVE 1.108, OVL 1.351 (bridge .665): OVL gets a car
//   DAY 4 OVL 2 EVE 3:      DAY .501, EVE .829, OVL .774, bridge .665: EVE
//   DAY 4 OVL 2 EVE 4:      DAY .501, EVE .414, OVL .543, bridge .343: OVL
//   DAY 4 OVL 3 EVE 4:      DAY .296, EVE .318, OVL .278, bridge .343: the bridge move,
//                           one OVL car becomes a car in DAY and one in EVE, for 8 + 16 - 12 = 12
//   DAY 5 OVL 2 EVE 5:      DAY .267, EVE .185, OVL .278: OVL again, but its 12 car hours
//                           do not fit into the 8 that are left, though DAY's 8 would.
// ALOC 152 thus spends 12 + 16 + 12 + 12 = 52 of its 60 spare car hours.
TEST(AlocSession, TheOverlayTourTakesCarsAndGivesThemToItsBridgedToursInABridgeMove) {
  const Session s = run_session({overlay_area().text(), "READ\nALOC 0 F 1\nLIST\nALOC 152 F 1\nLIST\n"});
  expect_same_lines(opening + command("READ") + command("ALOC 0 F 1") + "\n ***    92 Car Hours allocated.\n" +
                        // DAY (4 x 4 + 5 x 4) / 8 = 4.5, EVE (4 x 8 + 3 x 8) / 16 = 3.5 effective cars.
                        command("LIST") + overlay_list(" 4.0   4.5", " 3.0   3.5", "1.0") + std::string(after_list) +
                        // Periods 5, 7, 7, 5: 6.0 on average in both tours.
                        command("ALOC 152 F 1") + command("LIST") + overlay_list(" 5.0   6.0", " 5.0   6.0", "2.0") +
                        std::string(after_list) + std::string(end_of_input),
                    s.report);
}

// With no priority-1 calls their delay is 0 whatever the cars, so moving an
// overlay car into DAY never makes the objective worse. The rebalancing starts
// from the difference of the periods' minima, (5 - 2) - (4 - 3) = 2, although the
// minimum deployment has moved those two cars already: the first move takes OVL
// from 1 car to none (DAY 5), and there it stops, where a second would have left
// OVL with -1 cars. The minimum total was counted before the move: 92.
TEST(AlocSession, RebalancingLeavesTheOverlayTourNoFewerThanNoCars) {
  const std::string aloc = "ALOC 0 F (2 1)";
  const Session s = run_session({overlay_area(0.0f).text(), "READ\n" + aloc + "\nLIST\n"});
  // Periods 5, 5, 3, 3.
  expect_same_lines(opening + command("READ") + command(aloc) + "\n ***    92 Car Hours allocated.\n" +
                        command("LIST") + overlay_list(" 5.0   5.0", " 3.0   3.0", " .0", "   .000   .300   .700") +
                        std::string(after_list) + std::string(end_of_input),
                    s.report);
}

// Four periods of 6 hours, every tour 12 hours long; loads 1.5, 4.5, 3.0 and 2.6
// need 2, 5, 4 and 3 cars. Minimum: DAY 2, EVE 3, OVL max(4 - 3, 5 - 2, 0) = 3,
// 12 x 8 = 96 car hours; DAY is not shorter, so the minimum keeps them. Two
// overlay cars are surplus in period 3 (6 cars for a need of 4), and the
// rebalancing weighs moving one into DAY (objective 1, h x load x C(n, load)):
//   before 6 x 1.5 C(2, 1.5) + 6 x 3 C(6, 3) = 7.57, after 6 x 1.5 C(3, 1.5) + 6 x 3 C(5, 3) = 6.38: moved;
//   before 6.38, after 6 x 1.5 C(4, 1.5) + 6 x 3 C(4, 3) = 9.84: not.
// DAY 3, OVL 2, EVE 3, periods 3, 5, 5, 3: 4.0 effective cars on average in DAY and EVE.
// The surplus is the same whether the DATABASE lists DAY or EVE first.
TEST(AlocSession, RebalancingMovesASurplusOverlayCarWhicheverBridgedTourIsListedFirst) {
  const std::string day_row = "      DAY        3.0   4.0  20.0  10.0  60.0   3.0   .200   .300   .500\n";
  const std::string eve_row = "      EVE        3.0   4.0  20.0  10.0  60.0   2.8   .200   .300   .500\n";
  const std::vector<int> loads = {150, 450, 300, 260};
  struct Case {
    std::vector<truv_testing::TourHead> tours;
    std::vector<float> cars;
    std::string rows;
  };
  const Case cases[] = {
      {{{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}}, {4, 4, 2}, day_row + eve_row},
      {{{"EVE", 3, 4}, {"DAY", 1, 2}, {"OVL", 2, 3}}, {4, 4, 2}, eve_row + day_row},
  };
  for (const Case& c : cases) {
    const Area area = deployment_test::one_car_area({6, 12, 18, 24}, loads, c.tours, c.cars, 1);
    const Session s = run_session({area.text(), "READ\nALOC 0 F 1\nLIST\n"});
    SCOPED_TRACE(c.tours[0].name + " first");
    expect_same_lines(opening + command("READ") + command("ALOC 0 F 1") + "\n ***    96 Car Hours allocated.\n" +
                          command("LIST") +
                          "\n PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .000; B1= .000\n"
                          "\n   DAY: MON     ; Call Rate Param= 1.00; Service Time Param=60.00\n\n"
                          "                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.\n"
                          "                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3\n"
                          "      TOUR      Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls\n" +
                          c.rows + "      OVL        2.0\n" + std::string(after_list) + std::string(end_of_input),
                      s.report);
  }
}

TEST(AlocSession, TheOverlayTourWithOnlyOneOfItsBridgedToursIsRefused) {
  const std::string aloc = "ALOC 100 TOUR (DAY OVL) F 1";
  const Session s = run_session({overlay_area().text(), "READ\n" + aloc + "\nLIST\n"});
  // DAY (4 x 4 + 6 x 4) / 8 = 5.0 and EVE (6 x 8 + 4 x 8) / 16 = 5.0 effective cars, as READ left them.
  expect_same_lines(opening + command("READ") + command(aloc) +
                        "\n *** Invalid overlay tour specification - REENTER.\n" + command("LIST") +
                        overlay_list(" 4.0   5.0", " 4.0   5.0", "2.0") + std::string(after_list) +
                        std::string(end_of_input),
                    s.report);
}

// The minimum rule through ALOC, on two precincts whose calls take one car for an
// hour (a period's load is its calls per hour) and whose tours have one 8-hour
// period each. The minimum is m = the whole peak load plus 1, then
// CEILING((m + B1 x average load) / (1 - B2)) cars; with smoothing the average
// load stands for the peak.
//   P1, no unavailability: DAY load 2.5 -> 3 cars; EVE 3.0 -> 4 (a whole peak is
//   exceeded by one more); NIGHT 3.5 for four hours and .5 for four, average 2.0:
//   4 cars, with smoothing 3.
//   P2, B1 .1, B2 .2: DAY 2.5 for four hours and 1.5 for four, peak 2.5, average
//   2.0: m = 3, CEILING((3 + .2) / .8) = 4 cars, E(4) = 4 (1 - (.2 / 4 + .2)) = 3.0
//   effective; EVE and NIGHT 1.0: m = 2, CEILING(2.1 / .8) = 3 cars, E(3) =
//   3 (1 - (.1 / 3 + .2)) = 2.3.
// Car hours: 8 x (3 + 4 + 4) + 8 x (4 + 3 + 3) = 168, with smoothing 160.
Area minimum_rule_area(int smoothing) {
  Area area;
  area.smoothing = smoothing;
  area.days = {"MON"};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}, {"P2", "D1", 4.0f, 40.0f, 0.1f, 0.2f}};
  area.day = [](int p, int) {
    truv_testing::DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f;
    // Per four hours, P1 then P2.
    const int loads[2][6] = {{250, 250, 300, 300, 350, 50}, {250, 150, 100, 100, 100, 100}};
    for (int h = 0; h < 24; ++h) row.call_pattern[static_cast<std::size_t>(h)] = loads[p][h / 4];
    return row;
  };
  area.tour = [](int, int, int) {
    truv_testing::TourRow row;
    row.cars = 5.0f;
    return row;
  };
  return area;
}

// 25 precincts over a week, each hour with 50 calls of 30 minutes: a load of 25
// busy cars, and a minimum of int(25 + 1.0001) = 26 cars in every period (no
// unavailability), 26 x 24 = 624 car hours a precinct-day, 624 x 175 = 109200 in
// all, too wide for the five columns of ALOC's note and given in full after it.
TEST(AlocSession, AMinimumBeyondFiveColumnsIsGivenInFull) {
  Area area;
  area.days = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  area.precincts.clear();
  for (int p = 1; p <= 25; ++p) area.precincts.push_back({"P" + std::to_string(p), "D1", 4.0f, 40.0f, 0.0f, 0.0f});
  area.day = [](int, int) {
    truv_testing::DayRow row;
    row.call_rate = 50.0f;
    return row;
  };
  const Session s = run_session({area.text(), "READ\nALOC 1 F 1\n", {}, {"--workspace-words", "100000"}});
  EXPECT_TRUE(truv_testing::contains(s.report, command("ALOC 1 F 1") +
                                                   "\n *** ***** Car Hours allocated.\n"
                                                   " *** Car Hours allocated of the selection is 109200: too wide for"
                                                   " its column, printed as *****.\n"))
      << s.report;
}

TEST(AlocSession, TheMinimumRuleGivesEachPeriodMoreFreeCarsThanItsLoad) {
  struct Case {
    int smoothing;
    std::string_view opening_note;
    std::string_view total;
    std::string_view p1_night;
  };
  const Case cases[] = {
      {0, "", "  168", "      NIGHT      4.0   4.0"},
      {1, "\n Your DATABASE sets the program to perform SMOOTHING between hours.\n", "  160",
       "      NIGHT      3.0   3.0"},
  };
  for (const Case& c : cases) {
    const Session s = run_session({minimum_rule_area(c.smoothing).text(), "READ\nALOC 0 F 1\nLIST\n"});
    const std::string heads = marked(R"(|
                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.|
                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3|
      TOUR      Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls|
)");
    const std::string fractions = "   .200   .300   .500\n";
    expect_same_lines(opening_with(c.opening_note) + command("READ") + command("ALOC 0 F 1") +
                          "\n *** " + std::string(c.total) + " Car Hours allocated.\n" + command("LIST") +
                          "\n PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .000; B1= .000\n"
                          "\n   DAY: MON     ; Call Rate Param= 1.00; Service Time Param=60.00\n" +
                          heads + "      DAY        3.0   3.0  20.0  10.0  60.0   2.5" + fractions +
                          "      EVE        4.0   4.0  20.0  10.0  60.0   3.0" + fractions + std::string(c.p1_night) +
                          "  20.0  10.0  60.0   2.0" + fractions +
                          "\n PRECINCT: P2      ; Area=  4.0; Street Miles= 40.0; B2= .200; B1= .100\n"
                          "\n   DAY: MON     ; Call Rate Param= 1.00; Service Time Param=60.00\n" +
                          heads + "      DAY        4.0   3.0  20.0  10.0  60.0   2.0" + fractions +
                          "      EVE        3.0   2.3  20.0  10.0  60.0   1.0" + fractions +
                          "      NIGHT      3.0   2.3  20.0  10.0  60.0   1.0" + fractions + std::string(after_list) +
                          std::string(end_of_input),
                      s.report);
  }
}

// Car counts set far beyond any DATABASE's (as SET may): 3 tours x 10^9 cars x 8
// hours do not fit a whole number of one word. The command says so and changes
// nothing: the periods were not even measured.
TEST(AlocCommand, CarHoursBeyondAWordAreRefusedAndChangeNothing) {
  Workbench w(flat_area().text(), "READ\n");
  Day day{w};
  for (int slot = 1; slot <= 3; ++slot) w.run.data.set(day.tour(slot), ws::tr::actual_cars, 1.0e9f);
  for (const std::string_view aloc : {"ALOC * F 1", "ALOC * -40 F 1", "ADD 100 -* F 1"}) {
    const deployment_test::Outcome outcome = spend(w, aloc);
    EXPECT_EQ(-1, outcome.status) << aloc;
    EXPECT_EQ("\n*** Number of car hours too large to count - REENTER\n", outcome.screen) << aloc;
  }
  EXPECT_EQ(1.0e9f, day.cars(1));
  EXPECT_EQ(4.0f, day.period_cars(1));
  EXPECT_EQ(-1, day.period_word(1, ws::pd::constraint));
}

// The example area's DATABASE deploys 1631 cars in tours of 8 hours (the overlay
// tour's on the days it works), and READ raises AIRPORT's EVENING on SAT by one:
// 1632 cars, 13056 car hours. ADD 1000 -* would add 1000 - 13056: nothing.
// ADD 13100 -* adds 44: five cars of 8 hours, and 4 car hours are left.
TEST(AlocCommand, AddUpToATotalBringsTheSelectionUpToItOrLeavesIt) {
  Workbench w(truv_testing::source_file("example/area.db"), "READ\n");
  auto deployed = [&w] {
    int hours = 0;
    for (const int precinct : ws::precincts(w.run.data, w.run.directory))
      for (const int day : ws::days(w.run.data, w.run.directory, precinct))
        for (const ws::TourStep step : ws::tours(w.run.data, w.run.directory, day))
          hours += 8 * static_cast<int>(w.run.data.get(step.record, ws::tr::actual_cars));
    return hours;
  };
  ASSERT_EQ(13056, deployed());
  EXPECT_EQ("", spend(w, "ADD 1000 -* F 1").screen);
  EXPECT_EQ(13056, deployed());
  EXPECT_EQ("", spend(w, "ADD 13100 -* F 1").screen);
  EXPECT_EQ(13096, deployed());
}

// B2 of 1 leaves no car free for calls, and the minimum rule would divide by
// 1 - B2 = 0 (READ refuses such a B2; SET may set it).
TEST(AlocCommand, APrecinctWhoseB2LeavesNoCarFreeHasNoMinimum) {
  Workbench w(flat_area().text(), "READ\n");
  Day day{w};
  w.run.data.set(day.precinct(), ws::pr::b2, 1.0f);
  const deployment_test::Outcome outcome = spend(w, "ALOC 100 F 1");
  EXPECT_EQ("\n*** B2 of PRECINCT P1       leaves no car free for calls - REENTER\n", outcome.screen);
  EXPECT_EQ(4.0f, day.cars(1));
  EXPECT_EQ(4.0f, day.period_cars(1));
  EXPECT_EQ(-1, day.period_word(1, ws::pd::constraint));
}

}  // namespace
