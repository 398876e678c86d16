#include <gtest/gtest.h>

#include "state/state.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace ws = workspace;
using truv_testing::Area;
using truv_testing::echo;
using truv_testing::run_session;
using truv_testing::Workbench;

bool has(std::string_view text, std::string_view part) { return truv_testing::contains(text, part); }
int count(std::string_view text, std::string_view part) { return truv_testing::occurrences(text, part); }

std::string maximum_size(int words) {
  std::string digits = std::to_string(words);
  return " Maximum size of CURRENT-DATA was " + std::string(5 - digits.size(), ' ') + digits + " Words";
}

// Five days, three tours and four period records: a day record of 51 + 3 x 13 + 4 x 9
// = 126 words, a precinct record of 13 + 5 x 126 = 643.
TEST(Read, StridesOfFiveDaysThreeToursFourPeriodRecords) {
  Area area;
  area.days = {"MON", "TUE", "WED", "THU", "FRI"};
  area.period_ends = {6, 12, 18, 24};
  area.tours = {{"A", 1, 2}, {"B", 3, 0}, {"C", 4, 0}};
  area.precincts = {{"P1", "D1"}};
  Workbench w(area.text(), "READ\n");
  EXPECT_EQ(126, w.run.directory.day_stride);
  EXPECT_EQ(643, w.run.directory.precinct_stride);
  EXPECT_EQ(4, w.run.directory.period_records);
  // Open-time tables: day names 40, day slots 5, periods 3 x 4, tour names 24,
  // tour periods and slots 3 x 3, tour hours 2 x 3, division names 16: DATA-START 113.
  EXPECT_EQ(113, w.run.data.data_start());
  // Then LOADED-DAY 5, LOADED-TOUR 3, the precinct 643, DIVISION-SELECTED 1.
  const truv_testing::Session s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_TRUE(has(s.report, maximum_size(113 + 5 + 3 + 643 + 1))) << s.report;
}

TEST(Read, SevenDaysThreeToursThreePeriodsAndTheStorageLimit) {
  Area area;
  area.days = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  area.precincts = {{"P1", "D1"}, {"P2", "D2"}};
  Workbench w(area.text(), "READ\n");
  EXPECT_EQ(117, w.run.directory.day_stride);
  EXPECT_EQ(832, w.run.directory.precinct_stride);
  // DATA-START: 56 + 7 + 9 + 24 + 9 + 6 + 16 words after word 1.
  const truv_testing::Session s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_TRUE(has(s.report, maximum_size(128 + 7 + 3 + 2 * 832 + 2))) << s.report;

  // Forty precincts of 832 words are more than 30000 words.
  area.division_limit = 40;
  area.precincts.clear();
  for (int p = 1; p <= 40; ++p) area.precincts.push_back({"P" + std::to_string(p), "D" + std::to_string(p)});
  // The READ is not carried out, and the run goes on without data.
  const truv_testing::Session big = run_session({area.text(), "READ\nLIST\nEND\n"});
  EXPECT_EQ(0, big.status);
  EXPECT_TRUE(has(big.report, "\n *** INSUFFICIENT STORAGE FOR TABLES OR DATA - EXECUTION TERMINATED\n"
                              "\n *** The command was not carried out: the loaded data are as they were before it.\n"))
      << big.report;
  EXPECT_TRUE(has(big.report, "\n *** No prior READ command - REENTER.\n")) << big.report;
  EXPECT_TRUE(has(big.report, "Maximum size"));

  // A larger workspace holds them: DATA-START 128 + 80 division names' words more than
  // above (a limit of 40 divisions), the lists, forty records and 40 division marks.
  const truv_testing::Session larger = run_session({area.text(), "READ\nEND\n", {}, {"--workspace-words=40000"}});
  EXPECT_EQ(0, larger.status) << larger.report;
  EXPECT_TRUE(has(larger.report, maximum_size(128 + 8 * 38 + 7 + 3 + 40 * 832 + 40))) << larger.report;
  // Past five digits, the figure keeps its digits.
  const truv_testing::Session huge = run_session({area.text(), "END\n", {}, {"--workspace-words", "200000"}});
  EXPECT_TRUE(has(huge.report, " Maximum size of CURRENT-DATA was    432 Words")) << huge.report;
}

TEST(Read, DaysLoadInDatabaseOrderWhateverTheListSays) {
  Area area;
  area.days = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  Workbench w(area.text(), "READ DAY (SUN SAT)\n");
  const ws::Directory& dir = w.run.directory;
  ASSERT_EQ(2, dir.days_loaded);
  EXPECT_EQ(6, w.run.data.at(dir.loaded_day, 1));
  EXPECT_EQ(7, w.run.data.at(dir.loaded_day, 2));
  EXPECT_EQ(1, w.run.data.at(dir.day_slot, 6));
  EXPECT_EQ(0, w.run.data.at(dir.day_slot, 1));
  Workbench twice(area.text(), "READ DAY (SUN SUN)\n");
  EXPECT_EQ(1, twice.run.directory.days_loaded);
}

TEST(Read, QualifiersSelectToursDivisionsAndPrecincts) {
  Area area;
  area.precincts = {{"P1", "D1"}, {"P2", "D2"}, {"P9", "D2"}, {"P4", "D1"}};
  Workbench w(area.text(), "READ TOUR EVE DIVISION (D1) PRECINCT P9 T\n");
  const ws::Directory& dir = w.run.directory;
  ASSERT_EQ(3, dir.precincts_loaded);
  ASSERT_EQ(1, dir.tours_loaded);
  EXPECT_EQ(2, w.run.data.at(dir.loaded_tour, 1));
  EXPECT_EQ(1, dir.period_records) << "only the loaded tour's periods get records";
  EXPECT_EQ(1, w.run.data.at(dir.period_slot, 2));
  EXPECT_EQ(0, w.run.data.at(dir.period_slot, 1));
  // The precincts of D1 and P9, in DATABASE order; the listed division first, then D2.
  const int p1 = dir.precinct_base;
  EXPECT_EQ("P1      ", w.run.data.name(p1));
  EXPECT_EQ("P9      ", w.run.data.name(p1 + dir.precinct_stride));
  EXPECT_EQ("P4      ", w.run.data.name(p1 + 2 * dir.precinct_stride));
  EXPECT_EQ(1, w.run.data.get(p1, ws::pr::division));
  EXPECT_EQ(2, w.run.data.get(p1 + dir.precinct_stride, ws::pr::division));
  EXPECT_EQ(2, dir.division_count);
  EXPECT_EQ((std::array<int, 3>{2, 3, 1}), dir.level_order);
}

// A refused READ as the session's first leaves nothing loaded; over data loaded
// before it, it is not carried out and those data stay as they were.
TEST(Read, FailedSelectionsKeepTheDataLoadedBefore) {
  Area area;
  struct Case {
    std::string command;
    std::string message;
  };
  const Case cases[] = {
      {"READ DAY XYZ", " *** DAY      XYZ      Not in data - REENTER"},
      {"READ DAY MON TOUR (EVE BAD)", " *** TOUR     BAD      Not in data - REENTER"},
      {"READ DIVISION (A B C)", " *** Too many DIVISIONS Specified - REENTER"},
      {"READ PRECINCT (A B C D)", " *** Too many PRECINCTS Specified - REENTER"},
      {"READ PRECINCT ZZZ", " *** No PRECINCT data selected - REENTER."},
      {"READ DAY 5", " *** Invalid DAY      specification - REENTER."},
      {"READ T PRECINCT P1", " *** Not understood: T PRECINCT P1 - REENTER."},
  };
  Workbench read(area.text(), "READ DAY MON PRECINCT P1\n");
  state::Snapshot loaded;
  state::take_snapshot(read.run, loaded);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Workbench first(area.text(), c.command + "\n");
    EXPECT_TRUE(has(first.report(), "\n" + c.message.substr(1) + "\n")) << first.report();
    EXPECT_EQ(0, first.run.directory.days_loaded);
    EXPECT_EQ(0, first.run.directory.precincts_loaded);
    EXPECT_EQ(first.run.data.data_start(), first.run.data.next_free());
    EXPECT_FALSE(ws::prepare_selection(first.run.data, first.run.directory, first.run.output));

    Workbench over(area.text(), "READ DAY MON PRECINCT P1\n" + c.command + "\n");
    EXPECT_TRUE(has(over.report(), "\n" + c.message.substr(1) +
                                       "\n\n*** The command was not carried out: the loaded data are as they were "
                                       "before it.\n"))
        << over.report();
    state::Snapshot after;
    state::take_snapshot(over.run, after);
    EXPECT_TRUE(state::same_loaded_data(loaded, after));
  }
}

TEST(Read, DatabaseLevelWordsReplaceTheKeywords) {
  Area area;
  area.division_word = "BOROUGH";
  area.precinct_word = "DISTRICT";
  area.tour_word = "SHIFT";
  Workbench w(area.text(), "READ SHIFT EVE\nREAD SHIFT XYZ\nREAD TOUR EVE\nREAD DISTRICTS (P9)\n");
  const std::string report = w.report();
  EXPECT_TRUE(has(report, "\n*** SHIFT    XYZ      Not in data - REENTER\n")) << report;
  EXPECT_TRUE(has(report, "\n*** Invalid qualifier - REENTER\n")) << "TOUR is now only a name";
  EXPECT_TRUE(has(report, "\n*** No DISTRICT data selected - REENTER.\n"));
}

TEST(Read, MoreDivisionsThanDeclaredStopsTheRun) {
  Area area;
  area.division_limit = 1;
  const truv_testing::Session s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, "\n *** DATA BASE ERROR: MORE UNIQUE DIVISION NAMES THANDECLARED - EXECUTION TERMINATED\n"))
      << s.report;
}

TEST(Read, CallRateOfZeroWithChecksOnAndOff) {
  Area area;
  area.precincts = {{"P1", "D1"}, {"P2", "D1"}};
  area.day = [](int p, int d) {
    truv_testing::DayRow row;
    if (p == 0 && d == 1) row.call_rate = 0.0f;
    return row;
  };
  truv_testing::Session s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_EQ(24, count(s.report,
                      "\n *** Call rate in PRECINCT P1       is <= 0 for day TUE     \n"
                      "     PROGRAM WILL STOP AFTER ERROR CHECKS\n"))
      << s.report;
  EXPECT_FALSE(has(s.report, "Maximum size")) << "the run stops after the last precinct";

  area.error_checking = 1;
  s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(0, s.status);
  EXPECT_FALSE(has(s.report, "Call rate")) << s.report;
}

TEST(Read, PlausibilityChecksReportEveryFailureThenStop) {
  Area area;
  area.precincts = {{"P1", "D1", 4.0f, 10.0f, 1.5f, 0.1f}, {"P2", "D1"}};
  area.day = [](int p, int) {
    truv_testing::DayRow row;
    if (p == 1) row.service_pattern[5] = 400;  // more than three times hour 1
    return row;
  };
  area.tour = [](int p, int d, int t) {
    truv_testing::TourRow row;
    if (p == 1 && d == 0 && t == 1) row.k32 = 0.9f, row.k33 = 0.2f;  // one-car share below 0
    if (p == 1 && d == 1 && t == 2) row.p1 = 0.0f;                   // priority 1 unused in a later tour
    return row;
  };
  const truv_testing::Session s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report,
                  "\n *** An UNAVAILABILITY PARAMETER for PRECINCT P1      \n is out of range. The proper ranges are:\n"
                  "     -1<B1<1  AND  0<=B2<1\n     PROGRAM WILL STOP AFTER ERROR CHECKS.\n"));
  EXPECT_TRUE(has(s.report, "\n *** (Street miles)/Area <= 3 FOR PRECINCT P1      \n"
                            "     PROGRAM WILL STOP AFTER ERROR CHECKS.\n"));
  EXPECT_EQ(2, count(s.report, "\n *** Service Time Pattern for PRECINCT P2       on DAY "));
  EXPECT_TRUE(has(s.report, "\n *** Dispatch fractions for priority 1,2,or 3 in\n PRECINCT P2      "
                            "are negative or sum > 1 on DAY MON     \n"));
  EXPECT_TRUE(has(s.report, "\n *** Inconsistent use of priorities for\n PRECINCT P2       on DAY TUE     \n"
                            "     PROGRAM WILL STOP AFTER ERROR CHECKS.\n"));
  EXPECT_FALSE(has(s.report, "Number of cars")) << "no day is prepared once a check has failed";
}

Area overlay_area() {
  Area area;
  area.overlay = 1;
  area.period_ends = {6, 12, 18, 24};
  area.tours = {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}};
  area.precincts = {{"P1", "D1"}};
  area.day = [](int, int d) {
    truv_testing::DayRow row;
    row.overlay = d == 0 ? 1 : 0;
    return row;
  };
  area.tour = [](int, int d, int t) {
    truv_testing::TourRow row;
    row.cars = t == 2 ? 2.0f : 3.0f;
    row.k12 = t == 0 ? 0.25f : 0.0f;
    if (t == 2 && d == 1) row.blank = true;  // the overlay tour does not work on day 2
    return row;
  };
  return area;
}

TEST(Read, OverlayDayDigitSetsTheTourStatusesAndPeriodCars) {
  Workbench w(overlay_area().text(), "READ\n");
  ASSERT_EQ(2, w.run.directory.days_loaded) << w.report();
  const int precinct = w.run.directory.precinct_base;
  const int works = precinct + ws::pr::words;
  const int idle = works + w.run.directory.day_stride;
  const ws::CurrentData& data = w.run.data;
  EXPECT_EQ(ws::tr::overlap_1, data.get(ws::tour_record(w.run.directory, works, 1), ws::tr::status));
  EXPECT_EQ(ws::tr::overlap_2, data.get(ws::tour_record(w.run.directory, works, 2), ws::tr::status));
  EXPECT_EQ(ws::tr::overlay, data.get(ws::tour_record(w.run.directory, works, 3), ws::tr::status));
  EXPECT_EQ(ws::tr::ordinary, data.get(ws::tour_record(w.run.directory, idle, 1), ws::tr::status));
  EXPECT_EQ(ws::tr::ordinary, data.get(ws::tour_record(w.run.directory, idle, 2), ws::tr::status));
  EXPECT_EQ(ws::tr::not_worked, data.get(ws::tour_record(w.run.directory, idle, 3), ws::tr::status));
  EXPECT_EQ(-1.0f, data.get(ws::tour_record(w.run.directory, works, 1), ws::tr::bridge_gain));
  // Period 2 is covered by DAY (3 cars) and the overlay tour (2 cars), with DAY's dispatch.
  const int shared = ws::period_record(w.run.data, w.run.directory, works, 2);
  EXPECT_EQ(5.0f, data.get(shared, ws::pd::actual_cars));
  EXPECT_EQ(0.25f, data.get(shared, ws::pd::dispatch(1, 2)));
  EXPECT_EQ(3.0f, data.get(ws::period_record(w.run.data, w.run.directory, idle, 2), ws::pd::actual_cars));
  EXPECT_EQ(-1, data.get(shared, ws::pd::constraint));
  EXPECT_FLOAT_EQ(0.5f, data.get(shared, ws::pd::file_value));
  // With the checks on, the blank overlay record of day 2 is not a priority fault.
  EXPECT_FALSE(has(w.report(), "Inconsistent")) << w.report();
}

TEST(Read, OverlayTourWithoutItsBridgedTourStops) {
  const truv_testing::Session s = run_session({overlay_area().text(), "READ TOUR (EVE OVL)\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, "\n *** BLOCK 1 FOR OVERLAY TOUR     NOT FOUND - EXECUTION TERMINATED\n")) << s.report;
  const truv_testing::Session second = run_session({overlay_area().text(), "READ TOUR (DAY OVL)\nEND\n"});
  EXPECT_TRUE(has(second.report, "\n *** BLOCK 2 FOR OVERLAY TOUR     NOT FOUND - EXECUTION TERMINATED\n"));
  // Without the overlay tour its neighbours may be read alone.
  const truv_testing::Session alone = run_session({overlay_area().text(), "READ TOUR EVE\nEND\n"});
  EXPECT_EQ(0, alone.status) << alone.report;
}

TEST(Read, ValuesTheModelCannotUseAreRefusedWithChecksOff) {
  struct Case {
    std::string what;
    Area area;
    std::string message;
  };
  std::vector<Case> cases;
  Area base;
  base.error_checking = 1;
  base.precincts = {{"P1", "D1"}};
  Area b2 = base;
  b2.precincts[0].b2 = 1.0f;
  cases.push_back({"B2 of 1", b2, " *** B2 of PRECINCT P1       is 1 or more: no number of cars leaves a car free for calls.\n"});
  Area flat = base;
  flat.precincts[0].area = 0.0f;
  cases.push_back({"area 0", flat, " *** Area and street miles of PRECINCT P1       do not fit the travel model:\n"
                                   "     the area must be above 0 and (Street miles)/Area above 2.\n"});
  Area sparse = base;
  sparse.precincts[0].street_miles = 8.0f;  // 2 street miles per square mile
  cases.push_back({"street miles", sparse, " *** Area and street miles of PRECINCT P1       do not fit"});
  Area idle = base;
  idle.day = [](int, int d) {
    truv_testing::DayRow row;
    if (d == 1) row.service_pattern[6] = 0;
    return row;
  };
  cases.push_back({"service time 0", idle, " *** Service time in PRECINCT P1       is <= 0 for day TUE      from hour  7\n"});
  Area still = base;
  still.tour = [](int, int d, int t) {
    truv_testing::TourRow row;
    if (d == 0 && t == 2) row.patrol_speed = 0.0f;
    return row;
  };
  cases.push_back({"speed 0", still, " *** Response or patrol speed in PRECINCT P1       for TOUR     NIGHT    on DAY MON      is <= 0\n"});
  for (const Case& c : cases) {
    const truv_testing::Session s = run_session({c.area.text(), "READ\nEND\n"});
    EXPECT_EQ(1, s.status) << c.what;
    EXPECT_TRUE(has(s.report, "\n" + c.message)) << c.what << "\n" << s.report;
    EXPECT_TRUE(has(s.report, "PROGRAM WILL STOP AFTER ERROR CHECKS.\n")) << c.what;
  }
}

TEST(Read, UnreadableAndMiscountedFilesNameTheRecord) {
  Area area;
  area.precincts = {{"P1", "D1"}};
  std::string text = area.text();
  // The first tour data record of MON is record 11: header, day names, period map,
  // 3 tours, precinct, day parameters and two patterns come before it.
  const std::size_t at = text.find("4.000 20.00");
  ASSERT_NE(std::string::npos, at);
  text.replace(at, 5, "4x000");
  truv_testing::Session s = run_session({text, "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, ", record 11 (a tour data record), field 1, column 1: '4x000' is not a number - "
                            "EXECUTION TERMINATED\n"))
      << s.report;

  area.precinct_count = 2;
  s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, " ends before record 22 (a precinct record) - EXECUTION TERMINATED\n")) << s.report;

  area.precinct_count = 1;
  area.precincts = {{"P1", "D1"}, {"P2", "D1"}};
  s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, ", record 22: records follow the last precinct block")) << s.report;
}

TEST(Open, HeadsThatBreakTheFormatAreRefused) {
  struct Case {
    std::string what;
    Area area;
    std::string message;
  };
  std::vector<Case> cases;
  Area periods;
  periods.period_ends = {8, 8, 24};
  cases.push_back({"periods", periods, ", record 3: period 2 ends at hour 8; the periods must end at increasing hours"});
  Area tours;
  tours.tours = {{"DAY", 1, 0}, {"EVE", 4, 0}, {"NIGHT", 3, 0}};
  cases.push_back({"tour", tours, ", record 5: tour EVE      must have a first period within 1 to 3"});
  Area shared;
  shared.tours = {{"DAY", 1, 2}, {"EVE", 2, 3}, {"NIGHT", 3, 0}};
  cases.push_back({"shared", shared, ", record 5: tour EVE      shares period 2 with tour DAY"});
  Area overlay = overlay_area();
  overlay.tours = {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 4}};
  cases.push_back({"overlay", overlay, ", record 6: the overlay OVL      must cover the last period of one tour"});
  // Heads no command could use.
  const std::string empty = ", record 1: the header must count at least one day, one tour, one precinct";
  Area no_days;
  no_days.days.clear();
  cases.push_back({"no days", no_days, empty});
  Area no_tours;
  no_tours.tours.clear();
  cases.push_back({"no tours", no_tours, empty});
  Area no_precincts;
  no_precincts.precincts.clear();
  cases.push_back({"no precincts", no_precincts, empty});
  Area lower;
  lower.tour_word = "Tour";
  cases.push_back({"lower case", lower, ", record 1: the level word 'Tour    ' cannot be typed in a command"});
  Area command;
  command.division_word = "END";
  cases.push_back({"a command", command, ", record 1: the level word 'END' is a word of the command language"});
  Area qualifier;
  qualifier.precinct_word = "HOURS";
  cases.push_back({"a qualifier", qualifier, ", record 1: the level word 'HOURS' is a word of the command language"});
  Area twice;
  twice.tour_word = "DAY";
  cases.push_back({"the day level", twice, ", record 1: the level word 'DAY' is a word of the command language"});
  Area clock;
  clock.clock_hour = 24;
  cases.push_back({"a clock hour", clock, ", record 1: the clock hour at which hour 1 begins (columns 55-56) must be 0 to 23"});
  for (const Case& c : cases) {
    const truv_testing::Session s = run_session({c.area.text(), "END\n"});
    EXPECT_EQ(1, s.status) << c.what;
    EXPECT_TRUE(has(s.report, c.message)) << c.what << "\n" << s.report;
  }
}

}  // namespace

namespace {

// With the checks off, a refused value stops the run without switching the checks
// on: the later tour, consistent with the first, is not reported as inconsistent.
TEST(Read, ARefusalLeavesTheChecksOffAsTheDatabaseSetsThem) {
  Area area;
  area.error_checking = 1;
  area.precincts = {{"P1", "D1"}};
  area.tour = [](int, int d, int t) {
    truv_testing::TourRow row;
    if (d == 0 && t == 0) row.response_speed = 0.0f;
    return row;
  };
  const truv_testing::Session s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, " *** Response or patrol speed in PRECINCT P1       for TOUR     DAY      on DAY MON")) << s.report;
  EXPECT_FALSE(has(s.report, "Inconsistent")) << s.report;
  EXPECT_FALSE(has(s.report, "Service Time Pattern")) << s.report;
}

// The period records are numbered in tour order; each keeps its own period's value.
TEST(Read, EachPeriodRecordKeepsItsOwnPeriodsValue) {
  Area area;
  area.precincts = {{"P1", "D1"}};
  area.tours = {{"EVE", 2, 0}, {"DAY", 1, 0}, {"NIGHT", 3, 0}};
  area.period_values = {0.1f, 0.2f, 0.3f};
  Workbench w(area.text(), "READ\n");
  const ws::Directory& dir = w.run.directory;
  ASSERT_EQ(2, w.run.data.at(dir.period_slot, 1)) << "EVE's period comes first";
  const int day = ws::day_record(dir, dir.precinct_base, 1);
  for (int p = 1; p <= 3; ++p)
    EXPECT_FLOAT_EQ(0.1f * static_cast<float>(p),
                    w.run.data.get(ws::period_record(w.run.data, dir, day, p), ws::pd::file_value))
        << "period " << p;
}

TEST(Open, ARemarkAfterThePeriodMapIsNotRead) {
  Area area;
  area.period_map_remark = "hours 1-8, 9-16, 17-24";
  const truv_testing::Session s = run_session({area.text(), "END\n"});
  EXPECT_EQ(0, s.status) << s.report;
}

// A negative area fails the street-miles check (its ratio is negative) and the
// travel model's own refusal: both say so.
TEST(Read, ANegativeAreaWithChecksOnGivesBothMessages) {
  Area area;
  area.precincts = {{"P1", "D1", -4.0f, 40.0f, 0.1f, 0.1f}};
  const truv_testing::Session s = run_session({area.text(), "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, "\n *** (Street miles)/Area <= 3 FOR PRECINCT P1      \n")) << s.report;
  EXPECT_TRUE(has(s.report, "\n *** Area and street miles of PRECINCT P1       do not fit the travel model:\n"))
      << s.report;
  // A positive area with too few street miles gets the check's message alone.
  area.precincts = {{"P1", "D1", 4.0f, 8.0f, 0.1f, 0.1f}};
  const truv_testing::Session sparse = run_session({area.text(), "READ\nEND\n"});
  EXPECT_TRUE(has(sparse.report, "(Street miles)/Area <= 3")) << sparse.report;
  EXPECT_FALSE(has(sparse.report, "do not fit the travel model")) << sparse.report;
}

}  // namespace

namespace {

// A division name the DATABASE does not have is a typo in the command, not a
// fault of the DATABASE: it is answered as an unknown day is, and the data loaded
// before stay loaded.
TEST(Read, AnUnknownDivisionIsAnsweredAndLosesNothing) {
  Area area;  // P1 and P2 in D1, P3 in D2; at most 2 divisions
  Workbench w(area.text(), "READ PRECINCT (P1 P2)\nREAD DIVISION (D9) PRECINCT (P1 P3)\nLIST DAY MON\n");
  EXPECT_EQ(1, w.status) << "the command input ended";
  const std::string report = w.report();
  EXPECT_TRUE(has(report, "\n*** DIVISION D9       Not in data - REENTER\n")) << report;
  EXPECT_FALSE(has(report, "DATA BASE ERROR")) << report;
  EXPECT_EQ(2, w.run.directory.precincts_loaded);
  EXPECT_EQ(2, count(report, "\nPRECINCT: P")) << "LIST still finds the two precincts of the first READ\n" << report;
  // Named beside an unknown day, the day is answered first, as READ has always done.
  Workbench day(area.text(), "READ\nREAD DAY XYZ DIVISION D9\n");
  EXPECT_TRUE(has(day.report(), "\n*** DAY      XYZ      Not in data - REENTER\n")) << day.report();
  EXPECT_FALSE(has(day.report(), "D9       Not in data")) << day.report();
  EXPECT_EQ(3, day.run.directory.precincts_loaded);
}

}  // namespace

namespace {

// A value can be a number and still make the model's figures overflow: each is
// refused, checks on or off, and no table ever shows the infinity or the NaN.
TEST(Read, ValuesWhoseFiguresOverflowAreRefused) {
  Area area;
  area.error_checking = 1;
  area.days = {"MON"};
  area.precincts = {{"P1", "D1"}};
  const std::string text = area.text();
  // The precinct record, MON's day parameters and DAY's tour data of one precinct.
  const std::string precinct = "P1       D1        4.000 40.00";
  const std::string day = "\n2.000 30.00 0\n";
  const std::string tour = "\n4.000 20.00 10.00";
  struct Case {
    std::string what, from, to, message;
  };
  const Case cases[] = {
      {"a tiny area", precinct, "P1       D1        1E-38 40.00",
       " *** The area and street miles of PRECINCT P1      \n     give a figure too large or too small"},
      {"cars beyond a number's hours", tour, "\n 1E38 20.00 10.00",
       " *** The cars, extra officers or speeds of PRECINCT P1       for TOUR     DAY      on DAY MON     \n"},
      {"a crawling speed", tour, "\n4.000 1E-38 10.00", " *** The cars, extra officers or speeds of PRECINCT P1"},
      {"a call rate beyond counting", day, "\n 1E38 30.00 0\n",
       " *** The calls and service time of PRECINCT P1       on DAY MON      from hour  1\n"},
  };
  for (const Case& c : cases) {
    std::string changed = text;
    const std::size_t at = changed.find(c.from);
    ASSERT_NE(std::string::npos, at) << c.what;
    changed.replace(at, c.from.size(), c.to);
    const truv_testing::Session s = run_session({changed, "READ\nDISP T (1 2 3 4 5)\nEND\n"});
    EXPECT_EQ(1, s.status) << c.what << "\n" << s.report;
    EXPECT_TRUE(has(s.report, c.message)) << c.what << "\n" << s.report;
    EXPECT_TRUE(has(s.report, "     PROGRAM WILL STOP AFTER ERROR CHECKS.\n")) << c.what;
    EXPECT_FALSE(has(s.report, "TABLE 1")) << c.what;
  }
}

}  // namespace

namespace {

std::string with_line_ends(const std::string& text, std::string_view end) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += end;
    else out += c;
  }
  return out;
}

// Files from other systems: a byte-order mark before the first line and line
// ends of CR LF or a lone CR read as the same lines.
TEST(Read, FilesFromOtherSystemsReadTheSame) {
  Area area;
  const truv_testing::Session plain = run_session({area.text(), "READ\nLIST\nEND\n"});
  ASSERT_EQ(0, plain.status) << plain.report;
  for (const std::string_view end : {"\r\n", "\r"}) {
    const std::string bom = "\xEF\xBB\xBF";
    const truv_testing::Session other = run_session(
        {bom + with_line_ends(area.text(), end), bom + with_line_ends("READ\nLIST\nEND\n", end)});
    EXPECT_EQ(0, other.status) << other.report;
    EXPECT_EQ(plain.report, other.report) << (end == "\r" ? "CR" : "CR LF");
  }
}

TEST(Read, ATabInARecordIsRefusedWithItsColumn) {
  Area area;
  std::string text = area.text();
  const std::size_t at = text.find("P2       D1");
  ASSERT_NE(std::string::npos, at);
  text.replace(at + 2, 7, "\t");  // "P2<TAB>D1": the division would be read from column 10 on
  const truv_testing::Session s = run_session({text, "READ\nEND\n"});
  EXPECT_EQ(1, s.status);
  EXPECT_TRUE(has(s.report, "record 22: a tab in column 3 (a precinct record): fixed-column records need spaces - "
                            "EXECUTION TERMINATED\n"))
      << s.report;
}

}  // namespace

namespace {

// A city of more than 999 precincts: the count's fourth digit takes the blank
// column before it, and the file reads (with a workspace large enough) and
// writes back so.
TEST(Read, ACityOfMoreThan999Precincts) {
  Area area;
  area.days = {"MON"};
  area.period_ends = {24};
  area.tours = {{"ALL", 1, 0}};
  area.division_limit = 1;
  area.precincts.clear();
  for (int p = 1; p <= 1200; ++p) area.precincts.push_back({"P" + std::to_string(p), "D1"});
  const std::string text = area.text();
  ASSERT_EQ("DIVISION  PRECINCT  TOUR      11200   1  1  1 0 0 0 0", text.substr(0, text.find('\n')));
  const std::string big = truv_testing::new_directory() + "/big.db";
  const truv_testing::Session s =
      run_session({text, "READ\nWRITE 21\nEND\n", big + "\n", {"--workspace-words", "150000"}});
  EXPECT_EQ(0, s.status) << s.report.substr(0, 2000);
  const std::string written = truv_testing::read_file(big);
  EXPECT_EQ(text.substr(0, text.find('\n')) + " ", written.substr(0, written.find('\n')));
}

}  // namespace

namespace {

// Figures that are numbers and yet make more busy cars than a single-precision
// count of cars can step through (a call rate of 5E20 with the checks on, a
// fraction of 7E15 of priority-1 calls answered by 2 cars with them off: some 1E20
// busy cars, a raise that starts from a negative count and never moves): READ
// refuses them before model preparation, and the run stops after the checks.
TEST(Read, FiguresBeyondCountingCarsAreRefusedAtOnce) {
  for (const std::string_view file : {"database/testdata/huge_call_rate.db", "database/testdata/huge_dispatch_fraction.db"}) {
    SCOPED_TRACE(file);
    const truv_testing::Session s = run_session({truv_testing::source_file(file), "READ\nEND\n"});
    EXPECT_EQ(1, s.status);
    const std::string checks = file.find("call_rate") != std::string_view::npos ? "ON" : "OFF";
    truv_testing::expect_same_lines(
        "\n\n\n                          TRUV\n\n\n\n Information about your input DATABASE:\n\n"
        " Error checking is " + checks + " for READ commands.\n  \n" +
            truv_testing::command("READ") +
            "\n *** The calls, service times, dispatch fractions and cars of PRECINCT P1       for TOUR     DAY      "
            "on DAY MON     \n"
            "     need a million cars or more, more than the model can count.\n"
            "     PROGRAM WILL STOP AFTER ERROR CHECKS.\n",
        s.report);
  }
}

}  // namespace

namespace {

// READ over data that commands have worked on, on DATABASEs made for its
// failures: the overlay tour without the tour it bridges to, a day that fails
// the checks, a record that holds no number. Each READ is not carried out, the
// data worked on stay as they were (the two LISTs agree, SET's cars in them),
// and the session goes on to END.
TEST(Read, AFailedReadOverWorkedDataKeepsThem) {
  Area bad_day;
  bad_day.day = [](int p, int d) {
    truv_testing::DayRow row;
    if (p == 1 && d == 1) row.call_rate = 0.0f;  // P2 on TUE
    return row;
  };
  std::string bad_record = Area{}.text();
  const std::size_t third = bad_record.find("P3 ");
  ASSERT_NE(std::string::npos, third);
  // A response speed of P3's, in a block that a READ of P1 and P2 skips unread.
  bad_record.replace(bad_record.find("20.0", third), 4, "2x.0");
  struct Case {
    std::string what;
    std::string database;
    std::string first;     // the READ that loads what the commands work on
    std::string failing;
    std::string message;
  };
  const Case cases[] = {
      {"overlay", overlay_area().text(), "READ", "READ TOUR (DAY OVL)",
       " *** BLOCK 2 FOR OVERLAY TOUR     NOT FOUND - EXECUTION TERMINATED\n"},
      {"checks", bad_day.text(), "READ DAY MON", "READ",
       " *** Call rate in PRECINCT P2       is <= 0 for day TUE     \n"},
      {"record", bad_record, "READ PRECINCT (P1 P2)", "READ PRECINCT P3", " *** DATA BASE ERROR: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const truv_testing::Session s =
        run_session({c.database, c.first + "\nSET P 5 7\nLIST\n" + c.failing + "\nLIST\nEND\n"});
    EXPECT_EQ(0, s.status) << s.report;
    const std::size_t failing = s.report.find(echo(c.failing));
    const std::size_t second_list = s.report.find(echo("LIST"), failing);
    ASSERT_NE(std::string::npos, second_list) << s.report;
    const std::string reply = s.report.substr(failing, second_list - failing);
    EXPECT_TRUE(has(reply, "\n" + c.message)) << reply;
    EXPECT_TRUE(has(reply, truv_testing::not_carried_out)) << reply;
    const std::size_t first_list = s.report.find(echo("LIST"));
    const std::string listed = s.report.substr(first_list, failing - first_list);
    EXPECT_TRUE(has(listed, "   7.0")) << listed;
    const std::size_t end = s.report.find(echo("END"));
    truv_testing::expect_same_lines(listed, s.report.substr(second_list, end - second_list));
  }
}

}  // namespace
