// MEET in whole sessions, compared line by line from the first command on, and
// its searches checked against the closed forms of the M/M/c queue.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "allocation/allocation.h"
#include "deployment/test_support.h"
#include "model/queueing.h"
#include "model/test_support.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
using deployment_test::after_list;
using deployment_test::command;
using deployment_test::end_of_input;
using deployment_test::from_first_command;
using deployment_test::marked;
using deployment_test::smoothing_car_limit_stop;
using truv_testing::Area;
using truv_testing::DayRow;
using truv_testing::expect_same_lines;
using truv_testing::TourRow;
using truv_testing::Workbench;

// Every period an M/M/c queue: one precinct without unavailability (effective cars
// = cars), area 4 and 40 street miles, MON only, tours DAY, EVE and NIGHT of one
// 8-hour period each (so a period's cars are its tour's), every call one car for
// 30 minutes. Calls an hour: 2 on DAY, 6 on EVE, 4 on NIGHT, the same every hour,
// so busy cars L = 1, 3 and 2. The minimum, the whole part of the peak load plus
// 1, is 2, 4 and 3 cars. READ loads 6 cars in every tour; speeds 20 and 10 miles
// an hour; priorities 20, 30 and 50 per cent (p2 of 0 in no_p2).
constexpr float service_hours = 0.5f;
constexpr float calls_an_hour[] = {2.0f, 6.0f, 4.0f};

Area queue_area(bool no_p2 = false, bool night_without_calls = false) {
  Area area;
  area.days = {"MON"};
  // A night without calls needs READ's checks off.
  area.error_checking = night_without_calls ? 1 : 0;
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [night_without_calls](int, int) {
    DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f * service_hours;
    for (int h = 0; h < 24; ++h)
      row.call_pattern[static_cast<std::size_t>(h)] = h < 8 ? 200 : h < 16 ? 600 : night_without_calls ? 0 : 400;
    return row;
  };
  area.tour = [no_p2](int, int, int) {
    TourRow row;
    row.cars = 6.0f;
    if (no_p2) {
      row.p1 = 0.5f;
      row.p2 = 0.0f;
    }
    return row;
  };
  return area;
}

std::string allocated(std::string_view total) { return "\n  " + std::string(total) + " Car Hours allocated.\n"; }

std::string listing(int day_cars, int eve_cars, int night_cars) {
  const auto row = [](std::string_view name, int cars, std::string_view rate) {
    const std::string c = std::to_string(cars) + ".0";
    const std::string field = std::string(4 - c.size(), ' ') + c;
    return std::string("      ") + std::string(name) + "  " + field + "  " + field + "  20.0  10.0  30.0   " +
           std::string(rate) + "   .200   .300   .500\n";
  };
  return command("LIST") + marked(R"(|
 PRECINCT: P1      ; Area=  4.0; Street Miles= 40.0; B2= .000; B1= .000|
|
   DAY: MON     ; Call Rate Param= 1.00; Service Time Param=30.00|
|
                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.|
                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3|
      TOUR      Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls|
)") + row("DAY     ", day_cars, "2.0") +
         row("EVE     ", eve_cars, "6.0") + row("NIGHT   ", night_cars, "4.0") + std::string(after_list);
}

struct Case {
  const char* name;
  std::string commands;  // after READ
  std::string expected;  // what they write
  Area area = queue_area();
};

std::string meet(std::string_view line, std::string_view total) { return command(line) + allocated(total); }
// The notice that follows a total too wide for its four columns.
std::string too_wide_total(std::string_view total) {
  return " *** Car Hours allocated of the selection is " + std::string(total) +
         ": too wide for its column, printed as ****.\n";
}

// The needs are worked out by hand from each standard; the tours' car hours are
// 8 x (DAY + EVE + NIGHT).
TEST(MeetSession, StandardsRaiseThePeriodsAndTheCarHoursAreReported) {
  const Case cases[] = {
      // Erlang's C: C(2, 1) = 1/3, C(3, 1) = .091; C(5, 3) = .236, C(6, 3) = .099;
      // C(4, 2) = .174, C(5, 2) = .060. Needs 3, 6 and 5: 112 car hours. The second
      // MEET starts from those cars, which already meet the standard.
      {"delayed calls, twice", "MEET C 7 10\nLIST\nMEET C 7 10\n",
       meet("MEET C 7 10", " 112") + listing(3, 6, 5) + meet("MEET C 7 10", " 112")},
      // Periods set by an earlier MEET keep cars beyond what a standard needs: 9 x 24.
      {"more cars than needed", "MEET C 6 9\nMEET C 7 10\n", meet("MEET C 6 9", " 216") + meet("MEET C 7 10", " 216")},
      // SET does not touch a period's standard: untouched since READ, the periods
      // start again from their minimum, and 9 cars become the needs 3, 6 and 5.
      {"cars of SET", "SET P 5 9\nMEET C 7 10\n", command("SET P 5 9") + meet("MEET C 7 10", " 112")},
      // At least 4 cars: the larger of the minimum and 4, READ's 6 cars or not.
      {"four cars", "MEET C 6 4\nLIST\n", meet("MEET C 6 4", "  96") + listing(4, 4, 4)},
      {"four cars after five", "MEET C 6 5\nMEET C 6 4\n", meet("MEET C 6 5", " 120") + meet("MEET C 6 4", " 120")},
      // Passed over: the minimum alone, 8 x (2 + 4 + 3).
      {"constraint 4", "MEET C 4 10\n", meet("MEET C 4 10", "  72")},
      // 100 L / n <= 40: n >= 2.5 L, so 3, 8 and 5 (at 5, 40 per cent exactly).
      {"busy time", "MEET C 1 40\n", meet("MEET C 1 40", " 128")},
      // Mean travel minutes (s = 40 / 4, street factor 9 / 8, root area 2, speed 20):
      // 1.125 x 2 x r x 60 / 20 = 6.75 r, with r = .711 / root(a) for a = n - L >= 2
      // free cars: a = 2 gives 3.39, a = 3 gives 2.77. Needs L + 3: 4, 6 and 5.
      {"travel time", "MEET C 2 3\n", meet("MEET C 2 3", " 120")},
      // Free cars e - L >= 2: 3, 5 and 4, each exactly.
      {"free cars", "MEET C 3 2\n", meet("MEET C 3 2", "  96")},
      // Patrol interval 60 / ((e - L) x 10 / 40) = 240 / (e - L) <= 30: e - L >= 8.
      {"patrol interval", "MEET C 5 30\n", meet("MEET C 5 30", " 240")},
      // From 1 car, below every period's load: without a free car there is no patrol
      // interval and cars are added, until 240 / (e - L) <= 60: L + 4, so 5, 7 and 6.
      {"patrol interval from too few cars", "MEET C (6 5) (1 60)\n", meet("MEET C (6 5) (1 60)", " 144")},
      // Cars whose free cars the model cannot evaluate are refused before any changes.
      {"beyond the car limit", "MEET C 6 29\nMEET C (7 6) (10 100000000000)\nLIST\n",
       command("MEET C 6 29") +
           "\n *** Constraint  6 value 29 needs 29.0 effective cars in PRECINCT P1 on DAY MON,\n"
           "     and the model evaluates fewer than 29 (--car-limit raises the limit) - REENTER\n" +
           command("MEET C (7 6) (10 100000000000)") +
           "\n *** Constraint  6 value 99999997952 needs 99999997952.0 effective cars in PRECINCT P1 on DAY MON,\n"
           "     and the model evaluates fewer than 29 (--car-limit raises the limit) - REENTER\n" +
           listing(6, 6, 6)},
      // No calls at NIGHT: no call waits, so the delay and response standards hold
      // at the minimum of 1 car, even at 0 minutes.
      {"no calls", "MEET C (7 10 13) (0 0 0) TOUR NIGHT\n", meet("MEET C (7 10 13) (0 0 0) TOUR NIGHT", "   8"),
       queue_area(false, true)},
      // No priority-2 calls: their averages hold at the minimum.
      {"no priority-2 calls", "MEET C (8 11) (0 0)\n", meet("MEET C (8 11) (0 0)", "  72"), queue_area(true)},
      // Refused commands change no car.
      {"constraint number", "MEET C 20 5\nMEET C (7 0) (10 5)\n",
       command("MEET C 20 5") + "\n *** Invalid constraint number :   20 - REENTER\n" + command("MEET C (7 0) (10 5)") +
           "\n *** Invalid constraint number :    0 - REENTER\n"},
      {"list lengths", "MEET C (1 2) 5\nLIST\n",
       command("MEET C (1 2) 5") + "\n *** Number of VALUES does not match number of CONSTRAINTS - REENTER\n" +
           listing(6, 6, 6)},
      {"values", "MEET C 1 X\n", command("MEET C 1 X") + "\n *** Invalid constraint value(s) - REENTER\n"},
      {"table letter", "MEET P 1 5\nMEET 7 10\n",
       command("MEET P 1 5") + "\n *** Invalid constraint specification - REENTER\n" + command("MEET 7 10") +
           "\n *** Invalid constraint specification - REENTER\n"},
      {"qualifier", "MEET C 7 10 FOR DAYS\n", command("MEET C 7 10 FOR DAYS") + "\n *** Invalid qualifier - REENTER\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const truv_testing::Session s = deployment_test::session(c.area.text(), "READ\n" + c.commands);
    expect_same_lines(command("READ") + c.expected + std::string(end_of_input), from_first_command(s.report));
  }
}

// A city of 12 precincts in three divisions of 5, 4 and 3, two days of three
// 8-hour tours. At least 20 cars in every period (standard 6, above every
// minimum) is 20 x 24 = 480 car hours a precinct-day: the divisions need 4800,
// 3840 and 2880, the city 11520, too wide for MEET's four columns. Its notice
// gives the whole, the sum of the divisions'; so do DISP's GRAND TOTAL lines.
TEST(MeetSession, ACityTotalBeyondFourColumnsIsGivenInFullAsTheSumOfItsDivisions) {
  truv_testing::Area city;
  city.division_limit = 3;
  city.precincts.clear();
  for (int p = 1; p <= 12; ++p)
    city.precincts.push_back({"P" + std::to_string(p), p <= 5 ? "D1" : p <= 9 ? "D2" : "D3"});
  const truv_testing::Session s = deployment_test::session(
      city.text(), "READ\nMEET C 6 20 DIVISION D1\nMEET C 6 20 DIVISION D2\nMEET C 6 20 DIVISION D3\n"
                   "MEET C 6 20\nDISP A 2\n");
  const std::string report = from_first_command(s.report);
  const auto total = [&](std::string_view line) {
    const std::size_t at = report.find(command(line));
    return report.substr(at + command(line).size(), report.find(" \n\n Command:", at + 1) - at - command(line).size());
  };
  expect_same_lines(allocated("4800"), total("MEET C 6 20 DIVISION D1"));
  expect_same_lines(allocated("3840"), total("MEET C 6 20 DIVISION D2"));
  expect_same_lines(allocated("2880"), total("MEET C 6 20 DIVISION D3"));
  expect_same_lines(allocated("****") + too_wide_total(std::to_string(4800 + 3840 + 2880)),
                    total("MEET C 6 20"));
  // 12 precincts x 2 days x 3 tours x 20 cars fit; their car hours, and the
  // officer hours of cars without extra officers, do not.
  EXPECT_TRUE(truv_testing::contains(
      report, "\n GRAND\n  \n  AVERAGE      20.0     160.0     160.0"))
      << report;
  EXPECT_TRUE(truv_testing::contains(
      report, "\n  TOTAL      1440.0    ******    ******\n"
              " *** TOTAL CAR HOURS of GRAND is 11520.0: too wide for its column, printed as ******.\n"
              " *** TOTAL OFFICER HOURS of GRAND is 11520.0: too wide for its column, printed as ******.\n"))
      << report;
}

// Priority 1 of queue_area: a call waits with Erlang's C, C(n, L), and its wait is
// exponential with rate n / S - lambda1 (lambda1 = 0.2 lambda), of mean Cobham's
// C / (n / S - lambda1); its travel is 6.75 r(n - L) minutes (as for standard 2).
// A tour's need is the first count from its minimum that meets the standard;
// the car hours are 8 x the needs.
double priority_one_wait(int n, double lambda) {  // minutes
  return 60 * deployment_test::erlang_c(n, lambda * service_hours) / (n / service_hours - 0.2 * lambda);
}
double priority_one_travel(int n, double lambda) { return 6.75 * model::travel_distance(n - lambda * service_hours); }
double priority_one_within(int n, double lambda, double target) {  // per cent
  const double x = (target - priority_one_travel(n, lambda)) / 60;
  if (x < 0) return 0;
  return 100 * (1 - deployment_test::erlang_c(n, lambda * service_hours) *
                        std::exp(-(n / service_hours - 0.2 * lambda) * x));
}

TEST(MeetSession, PriorityOneStandardsFollowCobhamAndErlangsDelayLaw) {
  const int minimum[] = {2, 4, 3};
  const auto car_hours = [&](const std::function<bool(int, double)>& met) {
    int cars = 0;
    for (int t = 0; t < 3; ++t) {
      int n = minimum[t];
      while (!met(n, calls_an_hour[t])) ++n;
      cars += n;
    }
    return std::to_string(8 * cars);
  };
  struct Standard {
    std::string commands;
    std::function<bool(int, double)> met;
  };
  const Standard standards[] = {
      {"MEET C 14 1", [](int n, double l) { return priority_one_wait(n, l) <= 1; }},
      {"MEET C 15 4", [](int n, double l) { return priority_one_wait(n, l) + priority_one_travel(n, l) <= 4; }},
      {"MEET C 16 90", [](int n, double l) { return priority_one_within(n, l, 10) >= 90; }},
      {"TARGET 6\nMEET C 16 97", [](int n, double l) { return priority_one_within(n, l, 6) >= 97; }},
  };
  for (const Standard& standard : standards) {
    SCOPED_TRACE(standard.commands);
    const truv_testing::Session s = deployment_test::session(queue_area().text(), "READ\n" + standard.commands + "\n");
    const std::string meet_line = standard.commands.substr(standard.commands.rfind('\n') + 1);
    const std::string total = car_hours(standard.met);
    EXPECT_TRUE(truv_testing::contains(s.report, command(meet_line) + allocated(std::string(4 - total.size(), ' ') + total)))
        << s.report;
  }
  // No priority-2 calls: their share is met at the minimum, even at 100 per cent.
  const truv_testing::Session none = deployment_test::session(queue_area(true).text(), "READ\nMEET C 17 100\n");
  EXPECT_TRUE(truv_testing::contains(none.report, meet("MEET C 17 100", "  72"))) << none.report;
  // More than every call cannot be reached: the search ends at the car limit.
  const truv_testing::Session beyond = deployment_test::session(queue_area().text(), "READ\nMEET C 19 101\n");
  EXPECT_TRUE(truv_testing::contains(beyond.report, std::string(truv_testing::not_carried_out))) << beyond.report;
}

// The council's question on the example area: MEET C 16 90 after READ leaves
// every period reaching at least 90 per cent of its priority-1 calls within the
// 10 minutes, and gives no tour a car it could do without: with one car fewer
// (everywhere but the tours the overlay tour shares periods with, whose cars it
// shares out) some period of the tour would fall below 90 per cent, or below its
// minimum.
TEST(MeetExample, TheCouncilsStandardGivesEveryPeriodTheFewestCarsThatReachNinetyPerCent) {
  Workbench w(truv_testing::source_file("example/area.db"), "READ\nMEET C 16 90\n");
  ASSERT_TRUE(truv_testing::contains(w.report(), " Car Hours allocated.")) << w.report();
  ws::CurrentData& data = w.run.data;
  const ws::Directory& dir = w.run.directory;
  const auto within = [&](int precinct, int day, int tour, int q, float cars) {
    const int period = ws::period_record(data, dir, day, q);
    const float e = allocation::effective_cars(cars, data.get(precinct, ws::pr::b1), data.get(precinct, ws::pr::b2),
                                               data.get(period, ws::pd::busy_cars));
    model::ResponseTimes times;
    times.add(w.run.evaluator, data,
              model::measure_range(data, ws::period_hours(data, dir, q), precinct, day, tour,
                                   model::period_dispatch(data, period), e, 1));
    return times.per_cent_within(1, w.run.targets);
  };
  int periods = 0, tours = 0;
  for (const int precinct : ws::precincts(data, dir)) {
    for (const int day : ws::days(data, dir, precinct)) {
      for (const ws::TourStep step : ws::tours(data, dir, day)) {
        const int status = data.get(step.record, ws::tr::status);
        if (status == ws::tr::overlay) continue;
        bool one_fewer_fails = false;
        for (const int q : ws::tour_periods(data, dir, step.tour)) {
          const int period = ws::period_record(data, dir, day, q);
          const float cars = data.get(period, ws::pd::actual_cars);
          EXPECT_GE(within(precinct, day, step.record, q, cars), 90.0f) << "precinct " << precinct << " period " << q;
          ++periods;
          const float busy = data.get(period, ws::pd::busy_cars);
          const float least = allocation::minimum_cars(data.get(period, ws::pd::peak_busy_cars),
                                                       data.get(precinct, ws::pr::b1), data.get(precinct, ws::pr::b2), busy);
          one_fewer_fails = one_fewer_fails || cars - 1 < least || within(precinct, day, step.record, q, cars - 1) < 90;
        }
        if (status == ws::tr::overlap_1 || status == ws::tr::overlap_2) continue;
        EXPECT_TRUE(one_fewer_fails) << "precinct " << precinct << " tour " << step.tour;
        ++tours;
      }
    }
  }
  // Ten precincts, seven days, three ordinary tours of two periods; the bridged
  // tours of the three overlay days are not counted among the tours.
  EXPECT_EQ(10 * 7 * 3 * 2, periods);
  EXPECT_EQ(10 * 7 * 3 - 10 * 3 * 2, tours);
}

TEST(MeetSession, BeforeAnyReadThereIsNothingToMeet) {
  const truv_testing::Session s = deployment_test::session(queue_area().text(), "MEET C 7 10\n");
  expect_same_lines(command("MEET C 7 10") + "\n *** No prior READ command - REENTER.\n" + std::string(end_of_input),
                    from_first_command(s.report));
}

// single.db (reports/testdata), whose tours are SHIFTs: the overlay OVL bridges
// DAYTIME and NIGHT on MON. No period's minimum is above 4 cars (the largest, TUE's
// third period: load 2.1, m = 3, CEILING((3 + .2 x 2.1) / .9) = 4), so MEET C 6 4
// gives each period 4: EARLY (4 hours), DAYTIME (8) and NIGHT (12) 4 cars each, 96
// car hours a day, and OVL none, since the bridged tours carry the shared periods'
// 4 cars: 192 for MON and TUE.
TEST(MeetSession, TheOverlayTourTakesWhatTheBridgedToursCannotCarry) {
  const truv_testing::Session s = truv_testing::run_session(
      {truv_testing::source_file("reports/testdata/single.db"),
       "READ\nMEET C 6 4 SHIFT OVL\nMEET C 6 4\nLIST DAY MON SHIFT OVL\n"});
  const std::string overlay_row = marked(R"( File Name: SINGLE SECTOR TEST AREA                                     |
|
 SECTOR  : S1      ; Area=  4.0; Street Miles= 40.0; B2= .100; B1= .200|
|
   DAY: MON     ; Call Rate Param=50.00; Service Time Param=30.00|
|
                      Avg.              Avg.  Avg.  Frac.  Frac.  Frac.|
                Act.  Eff.    Speed     Serv  Call  of P1  of P2  of P3|
      SHIFT     Cars  Cars  Resp  Ptl.  Time  Rate  Calls  Calls  Calls|
      OVL         .0|
)");
  // The overlay tour is met with the tours it bridges, or not at all.
  expect_same_lines(command("READ") + command("MEET C 6 4 SHIFT OVL") +
                        "\n *** Invalid overlay tour specification - REENTER.\n" + meet("MEET C 6 4", " 192") +
                        command("LIST DAY MON SHIFT OVL") + overlay_row + std::string(after_list) +
                        std::string(end_of_input),
                    from_first_command(s.report));
}

// A standard that no number of cars meets (a share of busy time, a travel time or
// a patrol interval of 0) or that needs more cars than the model can take (100
// free cars) stops at the car limit, which its message names, and is not carried
// out. A value below 0, which no figure of the standard ever is, is refused at once.
TEST(MeetSearch, AStandardNoCarsCanMeetStopsAtTheCarLimit) {
  const auto unmet = [](int c, std::string_view v) {
    return "\n *** Constraint " + std::string(c < 10 ? " " : "") + std::to_string(c) + " value " + std::string(v) +
           " is not met in PRECINCT P1 on DAY MON with fewer than 29 effective cars,\n"
           "     the most the model evaluates (--car-limit raises the limit).\n" +
           std::string(truv_testing::not_carried_out);
  };
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"MEET C 1 0", unmet(1, "0")},
      {"MEET C 2 0", unmet(2, "0")},
      {"MEET C 5 0", unmet(5, "0")},
      {"MEET C 3 100", unmet(3, "100")},
      {"MEET C 5 -1", "\n *** Constraint  5 cannot be met: its value -1 is below 0, and its figure never is - REENTER\n"},
      {"MEET C (3 7) (-1 -.5)",
       "\n *** Constraint  7 cannot be met: its value -.5 is below 0, and its figure never is - REENTER\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const truv_testing::Session s = deployment_test::session(queue_area().text(), "READ\n" + c.line + "\n");
    expect_same_lines(command("READ") + command(c.line) + c.message + std::string(end_of_input),
                      from_first_command(s.report));
  }
}

// With a car limit of 1000, 500 cars in every hour are 12000 car hours, too wide
// for the total's four columns.
TEST(MeetSession, ATotalTooWideForItsColumnShowsAsterisks) {
  const truv_testing::Session s =
      truv_testing::run_session({queue_area().text(), "READ\nMEET C 6 500\nEND\n", {}, {"--car-limit", "1000"}});
  EXPECT_TRUE(truv_testing::contains(s.report, meet("MEET C 6 500", "****"))) << s.report;
}

// The car limit bounds the effective cars, as the evaluation does, not the cars
// on duty. One 24-hour tour of 20 busy cars (20 calls an hour of an hour each, one
// car per call) and B2 = 0.1: n cars leave 0.9 n free for calls, and the minimum is
// CEILING(21 / 0.9) = 24 cars. At most 5 per cent of calls finding all cars busy
// takes 32 cars on duty, 28.8 effective, by Erlang's C interpolated between whole
// cars as the model does: more than 28 on duty, fewer than 29 effective. A run with
// a car limit of 60 finds the same cars.
TEST(MeetSearch, TheCarLimitBoundsTheEffectiveCarsNotTheCarsOnDuty) {
  constexpr double load = 20.0;
  constexpr double b2 = 0.1;
  const auto per_cent_delayed = [](double effective) {
    const int whole = static_cast<int>(effective);
    const double w = whole + 1 - effective;
    const double upper = deployment_test::erlang_c(whole + 1, load);
    return 100.0 * (upper + (deployment_test::erlang_c(whole, load) - upper) * w);
  };
  int cars = 24;
  while (per_cent_delayed(cars * (1 - b2)) > 5.0) ++cars;
  ASSERT_EQ(32, cars);
  ASSERT_GT(cars, 28);
  ASSERT_LT(cars * (1 - b2), 29.0);

  Area area = deployment_test::one_car_area({24}, {100}, {{"ALL", 1, 0}}, {24.0f});
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, static_cast<float>(b2)}};
  const auto day = area.day;
  area.day = [day](int d, int p) {
    DayRow row = day(d, p);
    row.call_rate = static_cast<float>(load);
    return row;
  };
  for (const std::vector<std::string>& limit : {std::vector<std::string>{}, {"--car-limit", "60"}}) {
    const truv_testing::Session s =
        truv_testing::run_session({area.text(), "READ\nMEET C 7 5\nEND\n", {}, limit});
    EXPECT_EQ(0, s.status) << s.report;
    EXPECT_TRUE(truv_testing::contains(s.report, command("MEET C 7 5") + "\n   " + std::to_string(cars * 24) +
                                                     " Car Hours allocated.\n"))
        << s.report;
  }
}

// A long search knows an unmet standard before it adds the cars: with B2 = 0.7 the
// first period (1 busy car) starts from CEILING(2 / 0.3) = 7 cars, and 96 cars on
// duty are the most below 29 effective, some 89 counts away. No count meets an
// average response time of 0 minutes, whose travel alone takes longer: the
// standard is tried with the 7 cars and with the 96 of the last count, 8 hours
// each, and the command stops at the car limit without the counts between.
TEST(MeetSearch, AnUnmetStandardIsKnownFromTheLastCountOfALongSearch) {
  Area area = queue_area();
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.7f}};
  Workbench w(area.text(), "READ\nMEET C 13 0\n");
  EXPECT_TRUE(truv_testing::contains(w.report(), "Constraint 13 value 0 is not met in PRECINCT P1 on DAY MON"))
      << w.report();
  EXPECT_EQ(2 * 8, w.run.evaluator.cache().evaluations);
}

struct Period {
  int cars;
  int constraint;
};

std::vector<Period> periods_after(const std::string& commands) {
  Workbench w(queue_area().text(), "READ\n" + commands);
  const ws::Directory& dir = w.run.directory;
  const int day = ws::day_record(dir, dir.precinct_base, 1);
  std::vector<Period> periods;
  for (int q = 1; q <= 3; ++q) {
    const int r = ws::period_record(w.run.data, dir, day, q);
    const float cars = w.run.data.get(r, ws::pd::actual_cars);
    EXPECT_EQ(std::trunc(cars), cars) << "period " << q;
    periods.push_back({static_cast<int>(cars), w.run.data.get(r, ws::pd::constraint)});
  }
  return periods;
}

TEST(MeetSearch, EachPeriodRecordsTheStandardThatLastRaisedIt) {
  struct Case {
    std::string commands;
    std::vector<int> constraints;
  };
  const Case cases[] = {
      {"", {-1, -1, -1}},                // untouched since READ
      {"MEET C 4 10\n", {0, 0, 0}},      // set to the minimum, raised by none
      // DAY: 2 raised to 4 by 6, which 7 finds enough; EVE: its minimum is 4, and 7
      // raises it to 6; NIGHT: 3 to 4 by 6, then to 5 by 7.
      {"MEET C (6 7) (4 10)\n", {6, 7, 7}},
      // A later MEET that raises nothing leaves the records.
      {"MEET C (6 7) (4 10)\nMEET C 6 2\n", {6, 7, 7}},
  };
  for (const Case& c : cases) {
    const std::vector<Period> periods = periods_after(c.commands);
    for (int q = 1; q <= 3; ++q)
      EXPECT_EQ(c.constraints[static_cast<std::size_t>(q - 1)], periods[static_cast<std::size_t>(q - 1)].constraint)
          << c.commands << " period " << q;
  }
}

// The standards of calls delayed (7), of the average delay of a call (10) and of
// its average response time (13) on the M/M/c periods: every period meets the
// standard, and one car fewer in a period the standard raised would not. The
// fewest cars are found from the closed forms: Erlang's C for the share of calls
// that find all cars busy, the M/M/c wait C / (c mu - lambda) for the mean delay
// of all calls, and for the response that wait plus the travel minutes with
// c - lambda S cars free: 1.125 x 2 x r / 20 x 60 = 6.75 r (street factor 9 / 8,
// root area 2, speed 20), with r = .711 / root(a) for a >= 2 free cars, .598 /
// root(a) + .08 from 1 to 2, .678 below 1.
TEST(MeetSearch, TheFewestCarsMeetTheStandardByTheClosedForms) {
  struct Case {
    std::string line;
    int constraint;
    double value;
    std::function<double(int cars, double lambda)> quantity;  // infinite when the queue grows without bound
  };
  const auto saturated = [](int cars, double lambda) { return lambda * service_hours >= cars; };
  const auto travel_minutes = [](int c, double lambda) {
    const double a = c - lambda * service_hours;
    const double r = a < 1 ? 0.678 : a < 2 ? 0.598 / std::sqrt(a) + 0.08 : 0.711 / std::sqrt(a);
    return 6.75 * r;
  };
  const Case cases[] = {
      {"MEET C 7 10\n", 7, 10.0,
       [&](int c, double lambda) {
         return saturated(c, lambda) ? 100.0 : 100.0 * model_test::erlang_c(c, lambda * service_hours);
       }},
      {"MEET C 10 3\n", 10, 3.0,
       [&](int c, double lambda) {
         return saturated(c, lambda) ? std::numeric_limits<double>::infinity()
                                     : 60.0 * model_test::mmc_wait(c, lambda, service_hours);
       }},
      {"MEET C 13 5.5\n", 13, 5.5,
       [&](int c, double lambda) {
         return saturated(c, lambda) ? std::numeric_limits<double>::infinity()
                                     : 60.0 * model_test::mmc_wait(c, lambda, service_hours) + travel_minutes(c, lambda);
       }},
  };
  for (const Case& c : cases) {
    const std::vector<Period> periods = periods_after(c.line);
    for (int q = 1; q <= 3; ++q) {
      const double lambda = calls_an_hour[q - 1];
      // The fewest cars from the minimum on (the whole part of the load plus 1).
      int fewest = static_cast<int>(lambda * service_hours) + 1;
      while (c.quantity(fewest, lambda) > c.value) ++fewest;
      const Period p = periods[static_cast<std::size_t>(q - 1)];
      SCOPED_TRACE(c.line + " period " + std::to_string(q));
      EXPECT_EQ(fewest, p.cars);
      EXPECT_LE(c.quantity(p.cars, lambda), c.value);
      EXPECT_EQ(c.constraint, p.constraint);
      EXPECT_GT(c.quantity(p.cars - 1, lambda), c.value);
    }
  }
}

}  // namespace

namespace {

// After ALOC the periods start from ALOC's cars (its periods are no longer
// untouched since READ), and MEET never takes a car away: every tour keeps at
// least its cars and reaches what the standard needs (3, 6 and 5 for at most 10
// per cent delayed, as above), and the total is the car hours of those tours.
TEST(MeetSession, AfterAlocNoPeriodLosesACar) {
  truv_testing::Workbench before(queue_area().text(), "READ\nALOC 200 F 1\n");
  truv_testing::Workbench after(queue_area().text(), "READ\nALOC 200 F 1\nMEET C 7 10\n");
  const deployment_test::Day allocated{before}, met{after};
  const float needs[] = {3, 6, 5};
  float car_hours = 0;
  for (int slot = 1; slot <= 3; ++slot) {
    EXPECT_GE(met.cars(slot), allocated.cars(slot)) << "tour " << slot;
    EXPECT_GE(met.cars(slot), needs[slot - 1]) << "tour " << slot;
    EXPECT_EQ(0, allocated.period_word(slot, workspace::pd::constraint)) << "ALOC set the period";
    car_hours += 8 * met.cars(slot);
  }
  // On the screen, without the control column: a blank, then the total in I4.
  EXPECT_TRUE(truv_testing::contains(
      after.report(), "\n " + textio::format_line("I4", {static_cast<int>(car_hours)}) + " Car Hours allocated.\n"))
      << after.report();
}

}  // namespace
