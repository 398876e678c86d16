// SET in whole sessions: a DATABASE, a command file and the report, compared line
// by line from the first command on, with the changes shown through LIST.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deployment/test_support.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
using deployment_test::after_list;
using deployment_test::command;
using deployment_test::end_of_input;
using deployment_test::from_first_command;
using deployment_test::marked;
using truv_testing::Area;
using truv_testing::DayRow;
using truv_testing::expect_same_lines;
using truv_testing::TourRow;
using truv_testing::Workbench;

// One precinct without unavailability (effective cars = cars), tours DAY, EVE and
// NIGHT of one 8-hour period each, 6 cars in every tour, 30 minutes a call, one
// car per call. MON: call-rate parameter 120 and a pattern of .04 every hour, so
// 4.8 calls and 2.4 busy cars an hour; TUE: parameter 80, pattern .10, 8 calls and
// 4 busy cars an hour. LIST shows a parameter of 100 or more as asterisks (F5.2),
// and gives it in full on the line after.
Area what_if_area(float monday_rate = 120.0f, int error_checking = 0) {
  Area area;
  area.error_checking = error_checking;
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [monday_rate](int, int d) {
    DayRow row;
    row.call_rate = d == 0 ? monday_rate : 80.0f;
    row.service_time = 30.0f;
    row.call_pattern = std::vector<int>(24, d == 0 ? 4 : 10);
    return row;
  };
  area.tour = [](int, int, int) {
    TourRow row;
    row.cars = 6.0f;
    return row;
  };
  return area;
}

constexpr std::string_view precinct_line =
    "|\n PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .000; B1= .000|\n";
constexpr std::string_view tour_heading = R"(|
                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.|
                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3|
      TOUR      Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls|
)";
std::string monday(std::string_view rate = "120.00") {
  return "|\n   DAY: MON     ; Call Rate Param=*****; Service Time Param=30.00|\n"
         " *** Call Rate Param of PRECINCT P1 on DAY MON is " +
         std::string(rate) + ": too wide for its column, printed as *****.|\n";
}
constexpr std::string_view tuesday = "|\n   DAY: TUE     ; Call Rate Param=80.00; Service Time Param=30.00|\n";

std::string day_block(std::string_view day, std::string_view rows) {
  return marked(day) + marked(tour_heading) + marked(rows);
}

// The loaded values, as READ leaves them.
const std::string monday_as_read = day_block(monday(), R"(      DAY        6.0   6.0  20.0  10.0  30.0   4.8   .200   .300   .500|
      EVE        6.0   6.0  20.0  10.0  30.0   4.8   .200   .300   .500|
      NIGHT      6.0   6.0  20.0  10.0  30.0   4.8   .200   .300   .500|
)");
const std::string tuesday_as_read = day_block(tuesday, R"(      DAY        6.0   6.0  20.0  10.0  30.0   8.0   .200   .300   .500|
      EVE        6.0   6.0  20.0  10.0  30.0   8.0   .200   .300   .500|
      NIGHT      6.0   6.0  20.0  10.0  30.0   8.0   .200   .300   .500|
)");

std::string list(std::string_view line, const std::string& blocks) {
  return command(line) + marked(precinct_line) + blocks + std::string(after_list);
}

std::string raise_lines(std::string_view precinct, std::string_view tour, std::string_view day, int cars) {
  const std::string pad_p = std::string(precinct) + std::string(8 - precinct.size(), ' ');
  const std::string pad_t = std::string(tour) + std::string(8 - tour.size(), ' ');
  const std::string pad_d = std::string(day) + std::string(8 - day.size(), ' ');
  return "\n *** Number of cars in PRECINCT " + pad_p + " for TOUR     " + pad_t + " on DAY " + pad_d +
         "\n *** Increased to " + std::string(cars < 10 ? "   " : "  ") + std::to_string(cars) +
         ". for TRUV calculations.\n";
}

struct Case {
  const char* name;
  std::string set_lines;  // the SET commands, each on its own line
  std::string expected;   // what they and the LIST after them write
  std::string list_line = "LIST";
};

TEST(SetSession, ChangesWithinTheSelectionShownThroughList) {
  const Case cases[] = {
      // 240 / 120 = 2: every hourly call of MON doubles, 4.8 to 9.6; 4.8 busy cars are
      // still fewer than 6. TUE keeps its values.
      {"call rate doubled", "SET P 3 240 DAY MON\n",
       command("SET P 3 240 DAY MON") +
           list("LIST", day_block(monday("240.00"), R"(      DAY        6.0   6.0  20.0  10.0  30.0   9.6   .200   .300   .500|
      EVE        6.0   6.0  20.0  10.0  30.0   9.6   .200   .300   .500|
      NIGHT      6.0   6.0  20.0  10.0  30.0   9.6   .200   .300   .500|
)") + tuesday_as_read)},
      // The same, against the value it changes: *2 doubles 120.
      {"call rate times 2", "SET P 3 *2 DAY MON\n",
       command("SET P 3 *2 DAY MON") +
           list("LIST DAY MON", day_block(monday("240.00"), R"(      DAY        6.0   6.0  20.0  10.0  30.0   9.6   .200   .300   .500|
      EVE        6.0   6.0  20.0  10.0  30.0   9.6   .200   .300   .500|
      NIGHT      6.0   6.0  20.0  10.0  30.0   9.6   .200   .300   .500|
)")),
       "LIST DAY MON"},
      // In list order, each from what the one before made: (6 + 1) x 2 = 14 cars on
      // EVE every day, and its priority-2 fraction .3 - .1, which leaves .6 to priority 3.
      {"relative values in list order", "SET P (5 5 9) (+1 *2 -.1) TOUR EVE\n",
       command("SET P (5 5 9) (+1 *2 -.1) TOUR EVE") +
           list("LIST DAY TUE", day_block(tuesday, R"(      DAY        6.0   6.0  20.0  10.0  30.0   8.0   .200   .300   .500|
      EVE       14.0  14.0  20.0  10.0  30.0   8.0   .200   .200   .600|
      NIGHT      6.0   6.0  20.0  10.0  30.0   8.0   .200   .300   .500|
)")),
       "LIST DAY TUE"},
      // B1 may be below 0, so its minus sign is the value's own: B1 = -.1, while B2
      // gets 0 + .05. E = 6 (1 - B2) - B1 L: MON 5.7 + .24 = 5.94, TUE 5.7 + .4 = 6.1.
      {"a negative B1", "SET P (1 2) (-.1 +.05)\n",
       command("SET P (1 2) (-.1 +.05)") + command("LIST") + marked(R"(|
 PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .050; B1=-.100|
)") + day_block(monday(), R"(      DAY        6.0   5.9  20.0  10.0  30.0   4.8   .200   .300   .500|
      EVE        6.0   5.9  20.0  10.0  30.0   4.8   .200   .300   .500|
      NIGHT      6.0   5.9  20.0  10.0  30.0   4.8   .200   .300   .500|
)") + day_block(tuesday, R"(      DAY        6.0   6.1  20.0  10.0  30.0   8.0   .200   .300   .500|
      EVE        6.0   6.1  20.0  10.0  30.0   8.0   .200   .300   .500|
      NIGHT      6.0   6.1  20.0  10.0  30.0   8.0   .200   .300   .500|
)") + std::string(after_list)},
      // Priority fractions that add up to 1 on every tour of the day leave no priority-3
      // calls, and the tours still agree on the priorities they have calls of.
      {"fractions adding up to 1", "SET P (8 9) (.5 .5) DAY MON\n",
       command("SET P (8 9) (.5 .5) DAY MON") +
           list("LIST DAY MON", day_block(monday(), R"(      DAY        6.0   6.0  20.0  10.0  30.0   4.8   .500   .500   .000|
      EVE        6.0   6.0  20.0  10.0  30.0   4.8   .500   .500   .000|
      NIGHT      6.0   6.0  20.0  10.0  30.0   4.8   .500   .500   .000|
)")),
       "LIST DAY MON"},
      // Halved to 2.4 by 60 / 120, doubled back by 120 / 60: the day ends as it was read.
      {"there and back", "SET P (3 3) (60 120) DAY MON\n",
       command("SET P (3 3) (60 120) DAY MON") + list("LIST DAY MON", monday_as_read), "LIST DAY MON"},
      // Service 30 minutes to 45 on TUE: 1.5 times the hourly service, 6 busy cars in
      // every hour, which 6 cars do not exceed: each tour is raised to 7.
      {"service time raised", "SET P 4 45 DAY TUE\n",
       command("SET P 4 45 DAY TUE") + raise_lines("P1", "DAY", "TUE", 7) + raise_lines("P1", "EVE", "TUE", 7) +
           raise_lines("P1", "NIGHT", "TUE", 7) +
           list("LIST DAY TUE",
                day_block("|\n   DAY: TUE     ; Call Rate Param=80.00; Service Time Param=45.00|\n",
                          R"(      DAY        7.0   7.0  20.0  10.0  45.0   8.0   .200   .300   .500|
      EVE        7.0   7.0  20.0  10.0  45.0   8.0   .200   .300   .500|
      NIGHT      7.0   7.0  20.0  10.0  45.0   8.0   .200   .300   .500|
)")),
       "LIST DAY TUE"},
      // 4 cars on EVE every day: enough for MON's 2.4 busy cars, not for TUE's 4.0
      // (4 does not exceed 4.0001), so TUE's EVE is raised to 5 and says so; with
      // report 0 the cars that were input are not shown.
      {"cars too few", "SET P 5 4 ON TOUR EVE\n",
       command("SET P 5 4 ON TOUR EVE") + raise_lines("P1", "EVE", "TUE", 5) +
           list("LIST", day_block(monday(), R"(      DAY        6.0   6.0  20.0  10.0  30.0   4.8   .200   .300   .500|
      EVE        4.0   4.0  20.0  10.0  30.0   4.8   .200   .300   .500|
      NIGHT      6.0   6.0  20.0  10.0  30.0   4.8   .200   .300   .500|
)") + day_block(tuesday, R"(      DAY        6.0   6.0  20.0  10.0  30.0   8.0   .200   .300   .500|
      EVE        5.0   5.0  20.0  10.0  30.0   8.0   .200   .300   .500|
      NIGHT      6.0   6.0  20.0  10.0  30.0   8.0   .200   .300   .500|
)"))},
      // B1 and B2 belong to the precinct, so every day's effective cars change:
      // E = 6 (1 - B2) - B1 L, MON 5.7 - 0.24 = 5.46, TUE 5.7 - 0.4 = 5.3. Speeds and
      // priority fractions change only on the selected tour and day: P3 = 1 - .6.
      {"precinct and tour parameters", "SET P (1 2 6 7 8 9) (0.1 0.05 30 15 0.25 0.35) DAY TUE TOUR NIGHT\n",
       command("SET P (1 2 6 7 8 9) (0.1 0.05 30 15 0.25 0.35) DAY TUE TOUR NIGHT") + command("LIST") +
           marked(R"(|
 PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .050; B1= .100|
)") + day_block(monday(), R"(      DAY        6.0   5.5  20.0  10.0  30.0   4.8   .200   .300   .500|
      EVE        6.0   5.5  20.0  10.0  30.0   4.8   .200   .300   .500|
      NIGHT      6.0   5.5  20.0  10.0  30.0   4.8   .200   .300   .500|
)") + day_block(tuesday, R"(      DAY        6.0   5.3  20.0  10.0  30.0   8.0   .200   .300   .500|
      EVE        6.0   5.3  20.0  10.0  30.0   8.0   .200   .300   .500|
      NIGHT      6.0   5.3  30.0  15.0  30.0   8.0   .250   .350   .400|
)") + std::string(after_list)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const truv_testing::Session s =
        deployment_test::session(what_if_area().text(), "READ\n" + c.set_lines + c.list_line + "\n");
    expect_same_lines(command("READ") + c.expected + std::string(end_of_input), from_first_command(s.report));
  }
}

// Smoothing on in the DATABASE. Precincts P1 and P2 alike: MON only, 30 minutes a
// call; DAY (hours 1-8) has 4 calls an hour but 12 in hour 4, so 2 busy cars an
// hour and 6 in hour 4; EVE and NIGHT 4 calls every hour. 3 cars in every tour.
// With smoothing exactly 1 DAY's threshold is the larger of its average load plus
// .0001, (7 x 2 + 6) / 8 + .0001 = 2.5001, and its last hour's 2: 3 cars will do.
// With any other digit the peak decides: 6.0001 needs 7 cars.
Area smoothing_area() {
  Area area;
  area.smoothing = 1;
  area.days = {"MON"};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}, {"P2", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [](int, int) {
    DayRow row;
    row.call_rate = 50.0f;
    row.service_time = 30.0f;
    row.call_pattern = std::vector<int>(24, 8);
    row.call_pattern[3] = 24;
    return row;
  };
  area.tour = [](int, int, int) {
    TourRow row;
    row.cars = 3.0f;
    return row;
  };
  return area;
}

TEST(SetSession, TheSmoothingSwitchIsTruncatedAndPreparesEveryLoadedPrecinct) {
  const std::string smoothing_list = day_block(
      "|\n   DAY: MON     ; Call Rate Param=50.00; Service Time Param=30.00|\n",
      R"(      DAY        3.0   3.0  20.0  10.0  30.0   5.0   .200   .300   .500|
      EVE        3.0   3.0  20.0  10.0  30.0   4.0   .200   .300   .500|
      NIGHT      3.0   3.0  20.0  10.0  30.0   4.0   .200   .300   .500|
)");
  const std::string raised_list = day_block(
      "|\n   DAY: MON     ; Call Rate Param=50.00; Service Time Param=30.00|\n",
      R"(      DAY        7.0   7.0  20.0  10.0  30.0   5.0   .200   .300   .500|
      EVE        3.0   3.0  20.0  10.0  30.0   4.0   .200   .300   .500|
      NIGHT      3.0   3.0  20.0  10.0  30.0   4.0   .200   .300   .500|
)");
  const truv_testing::Session s = deployment_test::session(
      smoothing_area().text(), "READ\nSET P 11 1.9\nLIST PRECINCT P1\nSET P 11 0 PRECINCT P2\nLIST PRECINCT P1\n");
  // 1.9 is 1, not 2: no raise. Then 0, given for P2 alone, prepares P1 as well.
  expect_same_lines(command("READ") + command("SET P 11 1.9") + list("LIST PRECINCT P1", smoothing_list) +
                        command("SET P 11 0 PRECINCT P2") + raise_lines("P1", "DAY", "MON", 7) +
                        raise_lines("P2", "DAY", "MON", 7) + list("LIST PRECINCT P1", raised_list) +
                        std::string(end_of_input),
                    from_first_command(s.report));
}

std::string relative_refusal(std::string_view parameter, std::string_view place, std::string_view value,
                             std::string_view why) {
  return "\n *** Parameter '" + std::string(parameter) + "' of " + std::string(place) + " would be " +
         std::string(value) + ":\n     the value " + std::string(why) + " - REENTER.\n";
}

// A refused SET leaves the loaded data as they were: the LIST after it is the LIST before it.
TEST(SetSession, RefusedCommandsChangeNothing) {
  struct Refusal {
    std::string line;
    std::string message;
  };
  const Refusal refusals[] = {
      {"SET P 12 1", "\n *** Parameter '12' invalid - REENTER.\n"},
      {"SET P 0 1", "\n *** Parameter ' 0' invalid - REENTER.\n"},
      {"SET P (5 12 13) (1 2 3)", "\n *** Parameter '12' invalid - REENTER.\n"},  // the first one found
      {"SET P (1 2) 0.1", "\n *** Number of VALUES does not match number of PARAMS - REENTER\n"},
      {"SET P 1 X", "\n *** Invalid parameter value - REENTER.\n"},
      {"SET C 1 0.1", "\n *** Invalid parameter specification - REENTER\n"},
      {"SET P X 1", "\n *** Invalid parameter specification - REENTER\n"},
      {"SET P 5 4 FOR DAYS", "\n *** Invalid qualifier - REENTER\n"},
      // "1E12" is the number 1 followed by the name E12, which is no qualifier.
      {"SET P 5 1E12", "\n *** Invalid qualifier - REENTER\n"},
      // Values the loaded data could not be kept sound with.
      {"SET P 5 1000000000000", "\n *** Parameter ' 5' value does not fit a word - REENTER.\n"},
      // B1 and B2 beyond the ranges READ's checks take.
      {"SET P 2 1", "\n *** Parameter ' 2' value must lie in 0 to .999 - REENTER.\n"},
      {"SET P 2 1.5", "\n *** Parameter ' 2' value must lie in 0 to .999 - REENTER.\n"},
      {"SET P 1 1.5", "\n *** Parameter ' 1' value must lie in -.999 to .999 - REENTER.\n"},
      {"SET P 1 -1", "\n *** Parameter ' 1' value must lie in -.999 to .999 - REENTER.\n"},
      {"SET P 3 0", "\n *** Parameter ' 3' value must be above 0 - REENTER.\n"},
      // Cars: no count far beyond any car limit.
      {"SET P 5 1000000",
       "\n *** Parameter ' 5' value makes more cars or busy cars than the model can count - REENTER.\n"},
      // 120 000 000 / 120 = a million times MON's 2.4 busy cars an hour.
      {"SET P 3 120000000 DAY MON",
       "\n *** Parameter ' 3' value makes more cars or busy cars than the model can count - REENTER.\n"},
      {"SET P 4 30000000",
       "\n *** Parameter ' 4' value makes more cars or busy cars than the model can count - REENTER.\n"},
      // Each value can be counted alone, but 2400 busy cars with a B2 of .999 need
      // (2400 + 1) / .001, some 2.4 million cars: the first value with which the
      // day cannot be counted is named.
      {"SET P (3 2) (120000 .999) DAY MON",
       "\n *** Parameter ' 2' value makes more cars or busy cars than the model can count - REENTER.\n"},
      {"SET P (2 3) (.999 120000) DAY MON",
       "\n *** Parameter ' 3' value makes more cars or busy cars than the model can count - REENTER.\n"},
      // Priority fractions: each in 0 to 1 (15 typed for .15), and the two together
      // no more than 1 on any tour changed, with the other fraction as it stands.
      {"SET P 8 15", "\n *** Parameter ' 8' value must lie in 0 to 1 - REENTER.\n"},
      {"SET P 8 1.5", "\n *** Parameter ' 8' value must lie in 0 to 1 - REENTER.\n"},
      {"SET P 8 .75 TOUR EVE",
       "\n *** Parameter ' 8' value makes the priority-1 and priority-2 fractions of a tour add up to more than 1"
       " - REENTER.\n"},
      {"SET P (8 9) (.6 .6)",
       "\n *** Parameter ' 9' value makes the priority-1 and priority-2 fractions of a tour add up to more than 1"
       " - REENTER.\n"},
      // The last value of a fraction counts: .9 and then .2 with P2's .3 is 1.1.
      {"SET P (8 8) (.1 .9)",
       "\n *** Parameter ' 8' value makes the priority-1 and priority-2 fractions of a tour add up to more than 1"
       " - REENTER.\n"},
      // READ's rule: the tours of a day have calls of the same priorities.
      {"SET P 8 0 TOUR EVE",
       "\n *** Parameter ' 8' value leaves a priority of calls on some tours of a day and not on others - REENTER.\n"},
      {"SET P (8 9) (.5 .5) TOUR NIGHT",
       "\n *** Parameter ' 9' value leaves a priority of calls on some tours of a day and not on others - REENTER.\n"},
      {"SET P 4 0", "\n *** Parameter ' 4' value must be above 0 - REENTER.\n"},
      {"SET P 6 0", "\n *** Parameter ' 6' value must be above 0 - REENTER.\n"},
      {"SET P 11 10", "\n *** Parameter '11' value must lie in 0 to 9 - REENTER.\n"},
      // A number whose figures overflow: a speed so slow that the travel minutes pass every number.
      {"SET P 7 .00000000000000000000000000000000000001",
       "\n *** Parameter ' 7' value makes a figure too large or too small for any number of the model - REENTER.\n"},
      // One refused value refuses the whole command: the 4 cars are not set either.
      {"SET P (5 6) (4 0)", "\n *** Parameter ' 6' value must be above 0 - REENTER.\n"},
      // Values against the values they change: each word changed is checked, and
      // the first refused is named with what it would be. A minus sign subtracts.
      {"SET P 2 -.1", relative_refusal(" 2", "PRECINCT P1", "-.1", "must lie in 0 to .999")},
      {"SET P 3 -120", relative_refusal(" 3", "PRECINCT P1 on DAY MON", "0", "must be above 0")},
      {"SET P 4 *0 DAY TUE", relative_refusal(" 4", "PRECINCT P1 on DAY TUE", "0", "must be above 0")},
      {"SET P 5 -7", relative_refusal(" 5", "PRECINCT P1 on DAY MON, TOUR DAY", "-1", "must not be below 0")},
      {"SET P 5 +1000000 TOUR EVE", relative_refusal(" 5", "PRECINCT P1 on DAY MON, TOUR EVE", "1000006",
                                                     "makes more cars or busy cars than the model can count")},
      {"SET P 7 -10", relative_refusal(" 7", "PRECINCT P1 on DAY MON, TOUR DAY", "0", "must be above 0")},
      {"SET P 8 *6", relative_refusal(" 8", "PRECINCT P1 on DAY MON, TOUR DAY", "1.2", "must lie in 0 to 1")},
      {"SET P 11 -.5", relative_refusal("11", "the run", "-.5", "must lie in 0 to 9")},
      // A later value of a parameter changes what the earlier one made: 2 x 0.
      {"SET P (3 3) (*2 *0)", relative_refusal(" 3", "PRECINCT P1 on DAY MON", "0", "must be above 0")},
      // B1 may be below 0: its minus sign is the value's; "+" with a minus subtracts.
      {"SET P 1 +-1", relative_refusal(" 1", "PRECINCT P1", "-1", "must lie in -.999 to .999")},
      // The checks of the values as they stand apply to the values made.
      {"SET P 3 *1000000 DAY MON",
       "\n *** Parameter ' 3' value makes more cars or busy cars than the model can count - REENTER.\n"},
      {"SET P (8 9) (+.3 +.3) TOUR EVE",
       "\n *** Parameter ' 9' value makes the priority-1 and priority-2 fractions of a tour add up to more than 1"
       " - REENTER.\n"},
      {"SET P (5 8) (+1 *6)", relative_refusal(" 8", "PRECINCT P1 on DAY MON, TOUR DAY", "1.2", "must lie in 0 to 1")},
      {"SET P 5 *3000000000", "\n *** Parameter ' 5' value does not fit a word - REENTER.\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    const truv_testing::Session s =
        deployment_test::session(what_if_area().text(), "READ\nLIST DAY MON\n" + r.line + "\nLIST DAY MON\n");
    const std::string listing = list("LIST DAY MON", monday_as_read);
    expect_same_lines(command("READ") + listing + command(r.line) + r.message + listing + std::string(end_of_input),
                      from_first_command(s.report));
  }
}

// READ takes a call-rate parameter of 0 when its checks are off; the hourly calls
// are then 0 and cannot be rescaled to a new level.
TEST(SetSession, ADayParameterOfZeroIsNotRescaled) {
  const truv_testing::Session s =
      deployment_test::session(what_if_area(0.0f, 1).text(), "READ\nSET P 3 60 DAY MON\nLIST DAY MON\n");
  expect_same_lines(
      command("READ") + command("SET P 3 60 DAY MON") +
          marked(R"(|
 *** Parameter ' 3' of PRECINCT P1       on DAY MON      is 0:|
     its hourly values cannot be rescaled - REENTER.|
)") + list("LIST DAY MON",
           day_block("|\n   DAY: MON     ; Call Rate Param=  .00; Service Time Param=30.00|\n",
                     R"(      DAY        6.0   6.0  20.0  10.0  30.0    .0   .200   .300   .500|
      EVE        6.0   6.0  20.0  10.0  30.0    .0   .200   .300   .500|
      NIGHT      6.0   6.0  20.0  10.0  30.0    .0   .200   .300   .500|
)")) + std::string(end_of_input),
      from_first_command(s.report));
}

TEST(SetSession, BeforeAnyReadNothingIsLoadedToChange) {
  const truv_testing::Session s = deployment_test::session(what_if_area().text(), "SET P 5 4\nSET P 12 1\n");
  // The parameter numbers are read before the selection is made.
  expect_same_lines(command("SET P 5 4") + "\n *** No prior READ command - REENTER.\n" + command("SET P 12 1") +
                        "\n *** Parameter '12' invalid - REENTER.\n" + std::string(end_of_input),
                    from_first_command(s.report));
}

// MON has the overlay tour OVL (periods 2 and 3) working, TUE not.
Area overlay_area() {
  Area area;
  area.overlay = 1;
  area.period_ends = {6, 12, 18, 24};
  area.tours = {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}};
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [](int, int d) {
    DayRow row;
    row.overlay = d == 0 ? 1 : 0;
    return row;
  };
  return area;
}

TEST(SetWords, TourParametersReachTheSelectedWorkingToursOnly) {
  // The extra officers may be below 0: a minus sign gives the value, it does not subtract.
  Workbench w(overlay_area().text(),
              "READ\nSET P (5 10) (7 25) DAY TUE\nSET P 10 15 DAY MON TOUR OVL\nSET P 10 -5 DAY TUE TOUR EVE\n");
  const ws::Directory& dir = w.run.directory;
  const ws::CurrentData& data = w.run.data;
  const auto tour = [&](int day_position, int slot) {
    return ws::tour_record(dir, ws::day_record(dir, dir.precinct_base, day_position), slot);
  };
  EXPECT_EQ(4.0f, data.get(tour(1, 1), ws::tr::actual_cars)) << "MON was not selected";
  EXPECT_EQ(7.0f, data.get(tour(2, 1), ws::tr::actual_cars));
  EXPECT_EQ(25.0f, data.get(tour(2, 1), ws::tr::extra));
  EXPECT_EQ(-5.0f, data.get(tour(2, 2), ws::tr::extra));
  // OVL does not work on TUE: its record there keeps what the DATABASE gave it.
  EXPECT_EQ(4.0f, data.get(tour(2, 3), ws::tr::actual_cars));
  EXPECT_EQ(0.0f, data.get(tour(2, 3), ws::tr::extra));
  EXPECT_EQ(15.0f, data.get(tour(1, 3), ws::tr::extra));
  EXPECT_EQ(0.0f, data.get(tour(1, 1), ws::tr::extra));
}

TEST(SetWords, TheSmoothingSwitchTakesTheWholePartOfADigit) {
  struct Case {
    std::string line;
    int smoothing;
  };
  const Case cases[] = {
      {"SET P 11 1.9", 1},
      {"SET P 11 9", 9},
      {"SET P 11 0", 0},
      {"SET P 11 9.5", 1},              // refused: the DATABASE's 1 stays
      {"SET P 11 0 PRECINCT NONE", 1},  // stored per selected precinct: none, no change
  };
  for (const Case& c : cases) {
    Workbench w(smoothing_area().text(), "READ\n" + c.line + "\n");
    EXPECT_EQ(c.smoothing, w.run.data.smoothing_on()) << c.line;
  }
}

}  // namespace
