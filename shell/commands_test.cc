// The command loop in whole sessions on the example area: a command is carried
// out whole or not at all, UNDO takes the loaded data back, HELP agrees with the
// command reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/help.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

using truv_testing::command;
using truv_testing::contains;
using truv_testing::expect_same_lines;
using truv_testing::not_carried_out;
using truv_testing::occurrences;
using truv_testing::read_file;
using truv_testing::run_session;
using truv_testing::Session;
using truv_testing::source_file;

const std::string& example_area() {
  static const std::string area = source_file("example/area.db");
  return area;
}

// The part of a report from the n-th (from 1) heading of command `from` up to
// the next heading of command `to` after it.
std::string between(const std::string& report, std::string_view from, int n, std::string_view to) {
  std::size_t at = 0;
  for (int i = 1; i <= n; ++i) {
    at = report.find(command(from), i == 1 ? 0 : at + 1);
    if (at == std::string::npos) return "<" + std::string(from) + " not found>";
  }
  const std::size_t end = report.find(command(to), at + command(from).size());
  return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// What the n-th (from 1) command `line` wrote, up to the next command.
std::string reply(const std::string& report, std::string_view line, int n = 1) {
  std::size_t at = std::string::npos;
  for (int i = 1; i <= n; ++i) {
    at = report.find(command(line), at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return "<" + std::string(line) + " not found>";
  }
  at += command(line).size();
  return report.substr(at, report.find(" \n\n Command:\n", at) - at);
}

// The loaded data as a planner sees them: LIST, the five tables of DISP, and the
// DATABASE that WRITE makes of them (its questions are answered on the keyboard).
constexpr std::string_view look = "LIST\nDISP T (1 2 3 4 5)\nWRITE 21\n";

struct Looks {
  Session session;
  std::string before, after;  // the report of the look before and after the command
  std::string message;        // what the command wrote
  std::string written_before, written_after;  // the two files WRITE made
};

Looks look_around(std::string_view line, std::vector<std::string> arguments = {}, std::string_view setup = "READ") {
  const std::string files = truv_testing::new_directory();
  const std::string keyboard = files + "/before.db\n\n" + files + "/after.db\n\n";
  Looks l;
  l.session = run_session({example_area(),
                           std::string(setup) + "\n" + std::string(look) + std::string(line) + "\n" + std::string(look) +
                               "END\n",
                           keyboard, std::move(arguments)});
  const std::string& report = l.session.report;
  l.before = between(report, "LIST", 1, line);
  l.after = between(report, "LIST", 2, "END");
  l.message = reply(report, line);
  l.written_before = read_file(files + "/before.db");
  l.written_after = read_file(files + "/after.db");
  return l;
}

// Each command is refused or not carried out, the session goes on to END with
// status 0, and LIST, DISP and WRITE show the same data before and after it.
TEST(WholeOrNothing, RefusedAndAbandonedCommandsLeaveTheLoadedDataAsTheyWere) {
  struct Case {
    std::string_view line;
    std::string message;  // exact; empty: the command was refused or not carried out, either
  };
  const std::string fractions =
      "\n *** Parameter ' 9' value makes the priority-1 and priority-2 fractions of a tour add up to more than 1"
      " - REENTER.\n";
  const Case cases[] = {
      {"SET P 8 15", "\n *** Parameter ' 8' value must lie in 0 to 1 - REENTER.\n"},
      {"SET P 8 1.5", "\n *** Parameter ' 8' value must lie in 0 to 1 - REENTER.\n"},
      // Against the values they change: .45 - .5 on HARBOR's first tour, with the
      // cars raised by 1 first, which are then not raised either.
      {"SET P (5 9) (+1 -.5)",
       "\n *** Parameter ' 9' of PRECINCT HARBOR on DAY MON, TOUR MIDNIGHT would be -.05:\n"
       "     the value must lie in 0 to 1 - REENTER.\n"},
      {"SET P (8 9) (.6 .6)", fractions},
      {"ALOC 800 F 3 DAY FRI DIVISION CENTRAL",
       "\n *** Nothing may follow the objective: level qualifiers go before F - REENTER\n"},
      // Beyond what the model can evaluate: the car limit, or a refusal made sooner.
      {"ALOC 10000000 F 3", ""},
      {"MEET C 2 1.5", ""},
      // The car limit part-way through a MEET that has raised the cars of many periods.
      {"MEET C 1 0", ""},
      // The raise of model preparation beyond the car limit, after the raises of other precincts.
      {"SET P 3 60", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Looks l = look_around(c.line);
    EXPECT_EQ(0, l.session.status);
    if (!c.message.empty()) {
      expect_same_lines(c.message, l.message);
    } else {
      EXPECT_TRUE(l.message.ends_with(not_carried_out) || contains(l.message, " - REENTER")) << l.message;
    }
    EXPECT_GT(l.before.size(), 10000u);
    expect_same_lines(l.before, l.after);
    EXPECT_FALSE(l.written_before.empty());
    EXPECT_EQ(l.written_before, l.written_after);
  }
}

// The slips a planner makes, each refused with a message that names what was
// wrong, or not carried out: the loaded data are as before it, LIST, the five
// tables and WRITE show them the same, and the session ends at END with status 0.
TEST(WholeOrNothing, SlipsAreRefusedAndChangeNothing) {
  struct Case {
    std::string line;
    std::string message;  // exact
  };
  const std::string not_loaded = "\n *** The command was not carried out: the loaded data are as they were before it.\n";
  const auto not_understood = [](std::string_view rest) {
    return "\n *** Not understood: " + std::string(rest) + " - REENTER.\n";
  };
  const auto beyond_the_limit = [](std::string_view what, std::string_view cars) {
    return "\n *** " + std::string(what) + " gives " + std::string(cars) +
           " effective cars in PRECINCT HARBOR on DAY MON,\n"
           "     and the model evaluates fewer than 29 (--car-limit raises the limit) - REENTER.\n";
  };
  // LIST shows its headings before it reads its line; DISP and LIST end with their lines.
  const std::string file_name =
      " File Name: " + truv_testing::padded("METRO CITY PATROL AREA, TEN PRECINCTS, EXAMPLE PLAN", 60) + "\n";
  const std::string after_list(truv_testing::after_list), after_disp(truv_testing::after_disp);
  std::string past_80 = "SET P 5 12";
  past_80.resize(81, ' ');
  std::string cut_list = "SET P 5 12 PRECINCT (MARKET";
  cut_list.insert(20, 80 - cut_list.size() - 6, ' ');
  cut_list.resize(80, ' ');
  cut_list.replace(74, 6, "HARBOR");
  const Case cases[] = {
      // Words after the qualifiers: a table letter, a level word out of place.
      {"SET P 5 12 T (DAY) P HARBOR", not_understood("T (DAY) P HARBOR")},
      {"SET P 5 12 A PRECINCT HARBOR", not_understood("A PRECINCT HARBOR")},
      {"SET P 5 12 F 3 PRECINCT HARBOR", not_understood("F 3 PRECINCT HARBOR")},
      {"SET P 5 12 C DAY MON TUE", not_understood("C DAY MON TUE")},
      {"SET P 3 8 DAY MON P 3 9", not_understood("P 3 9")},
      {"MEET C 7 10 F DAY MON", not_understood("F DAY MON")},
      {"LIST T PRECINCT HARBOR", file_name + not_understood("T PRECINCT HARBOR") + after_list},
      {"DISP T 1 A PRECINCT HARBOR", not_understood("A PRECINCT HARBOR") + after_disp},
      {"READ T PRECINCT HARBOR", not_understood("T PRECINCT HARBOR") + not_loaded},
      {"HELP ALOC 5", not_understood("5")},
      {"HELP END DAY MON", not_understood("DAY MON")},
      // Text beyond column 80, and a list still open in it.
      {past_80 + "PRECINCT HARBOR", "\n *** Text beyond column 80 is not read: PRECINCT HARBOR - REENTER.\n" + not_loaded},
      {cut_list, "\n *** Invalid NAME LIST element - REENTER.\n\n *** Invalid PRECINCT specification - REENTER.\n"},
      // Names that match nothing loaded.
      {"SET P 5 12 PRECINCT HARBR", "\n *** No PRECINCT loaded is named HARBR - REENTER.\n"},
      {"SET P 3 9 DAY MONDAY", "\n *** No DAY      loaded is named MONDAY - REENTER.\n"},
      {"MEET C 7 10 DIVISION NORHT", "\n *** No DIVISION loaded is named NORHT - REENTER.\n"},
      {"LIST DAY (SAT SUNDAY)", file_name + "\n *** No DAY      loaded is named SAT or SUNDAY - REENTER.\n" + after_list},
      // READ over the loaded data: they stay.
      {"READ TOUR (DAY OVERLAP)",
       "\n *** BLOCK 2 FOR OVERLAY TOUR     NOT FOUND - EXECUTION TERMINATED\n" + not_loaded},
      {"READ DAY (MON XYZ)", "\n *** DAY      XYZ      Not in data - REENTER\n" + not_loaded},
      // Standards, cars and budgets no deployment the model evaluates can have.
      {"MEET C 6 33",
       "\n *** Constraint  6 value 33 needs 30.0 effective cars in PRECINCT HARBOR on DAY MON,\n"
       "     and the model evaluates fewer than 29 (--car-limit raises the limit) - REENTER\n"},
      {"SET P 5 45", beyond_the_limit("Parameter ' 5' value 45", "41.0")},
      {"MEET C 7 -5", "\n *** Constraint  7 cannot be met: its value -5 is below 0, and its figure never is - REENTER\n"},
      {"ALOC -100 F 3", "\n *** The budget -100 is below 0: a budget is 0 car hours or more - REENTER.\n"},
      {"ALOC 99999999999 F 3",
       "\n *** The budget 99999999999 is more than a word holds: a budget is at most 2147483647 car hours - "
       "REENTER.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Looks l = look_around(c.line, {}, "READ DAY MON PRECINCT (HARBOR MARKET)");
    EXPECT_EQ(0, l.session.status);
    expect_same_lines(c.message, l.message);
    EXPECT_TRUE(contains(l.before, "PRECINCT: HARBOR")) << l.before;
    expect_same_lines(l.before, l.after);
    EXPECT_FALSE(l.written_before.empty());
    EXPECT_EQ(l.written_before, l.written_after);
  }
}

// With the present car limit these are not carried out; the loaded words, the
// fill marks and the directory are those of the READ alone.
TEST(WholeOrNothing, EveryWordOfTheWorkspaceIsPutBack) {
  truv_testing::Workbench read(example_area(), "READ\n");
  state::Snapshot expected;
  state::take_snapshot(read.run, expected);
  for (const std::string_view line : {"MEET C 1 0", "SET P 3 60", "ADD 100000 F 2", "DISP T 3"}) {
    SCOPED_TRACE(line);
    truv_testing::Workbench w(example_area(), "READ\n" + std::string(line) + "\n");
    state::Snapshot after;
    state::take_snapshot(w.run, after);
    EXPECT_TRUE(state::same_loaded_data(expected, after));
    EXPECT_EQ(w.run.data.scratch_base(), read.run.data.scratch_base());
  }
}

// A READ that fills the workspace is not carried out: the data loaded before it
// stay loaded, and LIST shows them.
TEST(WholeOrNothing, AReadBeyondTheWorkspaceKeepsTheDataLoadedBefore) {
  truv_testing::Area area;
  area.days = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  area.division_limit = 40;
  for (int p = 1; p <= 40; ++p) area.precincts.push_back({"P" + std::to_string(p), "D" + std::to_string(p)});
  const Session s = run_session({area.text(), "READ PRECINCT P1 DAY MON\nLIST\nREAD\nLIST\nEND\n"});
  ASSERT_TRUE(contains(s.report, command("READ"))) << s.report;
  EXPECT_EQ(0, s.status);
  expect_same_lines("\n *** INSUFFICIENT STORAGE FOR TABLES OR DATA - EXECUTION TERMINATED\n" +
                        std::string(not_carried_out),
                    reply(s.report, "READ"));
  const std::string first = between(s.report, "LIST", 1, "READ");
  EXPECT_TRUE(contains(first, "PRECINCT: P1")) << first;
  expect_same_lines(first, between(s.report, "LIST", 2, "END"));
}

// An area whose DAY tour in P1 has 35 cars: table 3 evaluates them and meets the
// car limit part-way through the DISP.
TEST(WholeOrNothing, ADispAtTheCarLimitIsNotCarriedOut) {
  truv_testing::Area area;
  area.tour = [](int p, int, int t) {
    truv_testing::TourRow row;
    if (p == 0 && t == 0) row.cars = 35;
    return row;
  };
  const Session s = run_session({area.text(), "READ\nLIST\nDISP T (1 3)\nLIST\nEND\n"});
  EXPECT_EQ(0, s.status);
  EXPECT_TRUE(reply(s.report, "DISP T (1 3)").ends_with(not_carried_out)) << reply(s.report, "DISP T (1 3)");
  expect_same_lines(reply(s.report, "LIST", 1), reply(s.report, "LIST", 2));
}

// At the keyboard a command not carried out leaves the prompt for the next.
TEST(WholeOrNothing, TheSessionGoesOnAtTheKeyboard) {
  std::istringstream keyboard("CON\nCON\nREAD PRECINCT HARBOR DAY MON\nMEET C 1 0\nLIST\nEND\n");
  std::ostringstream screen, errors;
  const int status = truv_testing::run_program({"--database", TRUV_SOURCE_DIR "/example/area.db"}, keyboard,
                                               screen, errors);
  EXPECT_EQ(0, status) << errors.str();
  EXPECT_EQ(1, occurrences(screen.str(), "The command was not carried out")) << screen.str();
  EXPECT_TRUE(contains(screen.str(), "PRECINCT: HARBOR")) << screen.str();
  EXPECT_TRUE(contains(screen.str(), "Maximum size of CURRENT-DATA")) << screen.str();
}

constexpr std::string_view undone = "\n *** UNDO: the loaded data are as they were before command ";
constexpr std::string_view nothing_to_undo = "\n *** Nothing to undo - REENTER.\n";

TEST(Undo, TakesBackSetAndAlocOneAtATimeAndThenTheRead) {
  const std::string look_twice = "LIST\nDISP T (1 3)\n";
  // The SET goes on on a second line: UNDO names it with both.
  const std::string commands = "READ DIVISION CENTRAL\n" + look_twice +
                               "SET P 5 12 DAY (MON &\n  TUE)   TOUR (DAY)\nSET P 8 15\n" +
                               look_twice + "ALOC 800 DAY FRI F 3\n" + look_twice + "UNDO\n" + look_twice + "UNDO\n" +
                               look_twice + "UNDO\nLIST\nUNDO\nEND\n";
  const Session s = run_session({example_area(), commands});
  EXPECT_EQ(0, s.status);
  const std::string& r = s.report;
  const std::string after_read = between(r, "LIST", 1, "SET P 5 12 DAY (MON &");
  const std::string after_set = between(r, "LIST", 2, "ALOC 800 DAY FRI F 3");
  const std::string after_aloc = between(r, "LIST", 3, "UNDO");
  EXPECT_NE(after_read, after_set);
  EXPECT_NE(after_set, after_aloc);
  // The refused SET P 8 15 (command 5) is not undone: the first UNDO takes back the ALOC.
  expect_same_lines(std::string(undone) + "8, ALOC 800 DAY FRI F 3\n", reply(r, "UNDO", 1));
  expect_same_lines(after_set, between(r, "LIST", 4, "UNDO"));
  // Twice in a row: then the SET, and LIST and DISP are as after the READ.
  expect_same_lines(std::string(undone) + "4, SET P 5 12 DAY (MON & TUE)   TOUR (DAY)\n", reply(r, "UNDO", 2));
  expect_same_lines(after_read, between(r, "LIST", 5, "UNDO"));
  expect_same_lines(std::string(undone) + "1, READ DIVISION CENTRAL\n", reply(r, "UNDO", 3));
  EXPECT_TRUE(contains(reply(r, "LIST", 6), "\n *** No prior READ command - REENTER.\n"));
  expect_same_lines(std::string(nothing_to_undo), reply(r, "UNDO", 4));
}

TEST(Undo, NothingToUndoAndNothingAfterIt) {
  const Session s = run_session({example_area(), "UNDO\nREAD PRECINCT HARBOR\nHEADR PLAN\nLIST\nDISP T 1\n"
                                                 "UNDO 2\nUNDO\nUNDO\nEND\n"});
  EXPECT_EQ(0, s.status);
  const std::string& r = s.report;
  expect_same_lines(std::string(nothing_to_undo), reply(r, "UNDO", 1));
  expect_same_lines("\n *** Nothing may follow UNDO - REENTER.\n", reply(r, "UNDO 2"));
  // HEADR, LIST and DISP changed nothing to undo; the READ is undone.
  expect_same_lines(std::string(undone) + "2, READ PRECINCT HARBOR\n", reply(r, "UNDO", 2));
  expect_same_lines(std::string(nothing_to_undo), reply(r, "UNDO", 3));
}

// TARGET is run state: UNDO takes it back, a refused one changes nothing and
// leaves nothing to undo, and a command the car limit stops keeps it.
TEST(Undo, TakesBackATargetAsItTakesBackTheLoadedData) {
  const std::string disp = "DISP T 6";
  const Session s = run_session({example_area(), "READ PRECINCT HARBOR DAY MON\n" + disp + "\nTARGET (5 8 12)\n" +
                                                     disp + "\nTARGET 0\nTARGET (1 2)\nMEET C 1 0\n" + disp +
                                                     "\nUNDO\n" + disp + "\nTARGET\nUNDO\nEND\n"});
  EXPECT_EQ(0, s.status);
  const std::string& r = s.report;
  const std::string before = reply(r, disp, 1);
  EXPECT_NE(before, reply(r, disp, 2)) << "the targets reach the table";
  expect_same_lines(reply(r, disp, 2), reply(r, disp, 3));
  EXPECT_TRUE(contains(reply(r, "MEET C 1 0"), std::string(not_carried_out)));
  expect_same_lines(std::string(undone) + "3, TARGET (5 8 12)\n", reply(r, "UNDO", 1));
  expect_same_lines(before, reply(r, disp, 4));
  expect_same_lines("\n Response targets in minutes: PRTY1   10.0, PRTY2   10.0, PRTY3   10.0\n", reply(r, "TARGET"));
  expect_same_lines(std::string(undone) + "1, READ PRECINCT HARBOR DAY MON\n", reply(r, "UNDO", 2));
}

// Twenty steps are kept: of 25 SETs of the response speed (11 to 35 miles an
// hour, commands 2 to 26) the first five stay when all are undone.
TEST(Undo, GoesBackTwentySteps) {
  std::string commands = "READ PRECINCT HARBOR DAY MON TOUR (DAY)\n";
  for (int speed = 11; speed <= 35; ++speed) commands += "SET P 6 " + std::to_string(speed) + "\n";
  for (int i = 1; i <= 21; ++i) commands += "UNDO\n";
  commands += "LIST\nEND\n";
  const Session s = run_session({example_area(), commands});
  EXPECT_EQ(0, s.status);
  EXPECT_EQ(20, occurrences(s.report, undone));
  expect_same_lines(std::string(undone) + "7, SET P 6 16\n", reply(s.report, "UNDO", 20));
  expect_same_lines(std::string(nothing_to_undo), reply(s.report, "UNDO", 21));
  EXPECT_TRUE(contains(reply(s.report, "LIST"), "  15.0  11.0")) << reply(s.report, "LIST");
}

// The call-rate parameter of every precinct and day of a DATABASE text, as its
// day parameter records hold them, found by counting the records.
struct DayRate {
  std::string precinct;
  std::string day;
  float rate = 0.0f;
};
std::vector<DayRate> call_rates(const std::string& database) {
  const std::vector<std::string> records = truv_testing::lines_of(database);
  const std::string& header = records[0];
  const int precincts = std::stoi(header.substr(31, 4));
  const int days = std::stoi(header.substr(36, 3));
  const int tours = std::stoi(header.substr(43, 2));
  std::size_t r = header[52] == '0' ? 1 : 2;
  std::vector<std::string> day_names;
  for (int d = 0; d < days; ++d) {
    if (d > 0 && d % 10 == 0) ++r;
    day_names.push_back(records[r].substr(static_cast<std::size_t>(8 * (d % 10)), 8));
  }
  r += 2 + static_cast<std::size_t>(tours);  // the last day-name record, the period map, the tours
  std::vector<DayRate> rates;
  for (int p = 0; p < precincts; ++p) {
    const std::string precinct = records[r++].substr(0, 8);
    for (int d = 0; d < days; ++d) {
      rates.push_back({precinct, day_names[static_cast<std::size_t>(d)], std::stof(records[r].substr(0, 5))});
      r += 4 + static_cast<std::size_t>(tours);
    }
  }
  return rates;
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The real value the command language gives a number of digits and a point:
// the whole part, then each decimal added as digit / 10^i, in single precision.
float command_language_real(std::string_view text) {
  float real = 0.0f;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != '.'; ++i) real = real * 10.0f + static_cast<float>(text[i] - '0');
  float scale = 1.0f;
  for (++i; i < text.size(); ++i) {
    scale *= 10.0f;
    real += static_cast<float>(text[i] - '0') / scale;
  }
  return real;
}

// A number typed as near `value` as the command language reads numbers: the
// decimals are added one by one, each rounded to single precision, so that not
// every single-precision value can be typed. Of the texts of one to nine
// decimals and those with the last decimal moved, the one read nearest (the
// shortest of equals), which is the value itself where it can be typed.
std::string typed_as(float value) {
  std::string best;
  float best_distance = std::numeric_limits<float>::infinity();
  for (int places = 1; places <= 9; ++places) {
    std::array<char, 64> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), double(value),
                                       std::chars_format::fixed, places);
    const std::string text(digits.data(), written.ptr);
    for (char last = '0'; last <= '9'; ++last) {
      const std::string nudged = text.substr(0, text.size() - 1) + last;
      const float distance = std::fabs(command_language_real(nudged) - value);
      if (distance < best_distance) {
        best = nudged;
        best_distance = distance;
      }
    }
  }
  return best;
}

// The planner's what-if of 15 per cent more calls: one relative SET stands for an
// absolute SET of every precinct's every day, 1.15 times its call-rate parameter,
// as LIST, the five tables and WRITE show; and one UNDO takes it all back.
TEST(RelativeSet, OneCommandIsTheAbsoluteSetsOfEveryPrecinctAndDayAndOneUndoTakesItBack) {
  const Looks relative = look_around("SET P 3 *1.15");
  EXPECT_EQ(0, relative.session.status);
  EXPECT_GT(relative.after.size(), 100000u) << "LIST and the five tables of the whole area";
  EXPECT_NE(relative.before, relative.after);

  const std::vector<DayRate> rates = call_rates(example_area());
  ASSERT_EQ(70u, rates.size());
  std::string absolute = "READ\n";
  for (const DayRate& d : rates) {
    absolute += "SET P 3 " + typed_as(d.rate * 1.15f) + " DAY " + trimmed(d.day) + " PRECINCT " + trimmed(d.precinct) + "\n";
  }
  const std::string files = truv_testing::new_directory();
  const Session s = run_session({example_area(), absolute + std::string(look) + "END\n", files + "/absolute.db\n\n"});
  EXPECT_EQ(0, s.status);
  // WRITE's notice of a value with more decimals than its field gives the value
  // as it stands, which a typed number cannot always be to the last digit; what
  // the field holds is compared in the file written.
  const auto noticed_as_written = [](const std::string& report) {
    static const std::regex full_value(" is [-0-9.]+: more decimals than its field holds");
    return std::regex_replace(report, full_value, " is ...: more decimals than its field holds");
  };
  expect_same_lines(noticed_as_written(relative.after), noticed_as_written(between(s.report, "LIST", 1, "END")));
  EXPECT_EQ(relative.written_after, read_file(files + "/absolute.db"));

  const Session undone_session = run_session(
      {example_area(), "READ\nSET P 3 *1.15\nUNDO\n" + std::string(look) + "END\n", files + "/undone.db\n\n"});
  EXPECT_EQ(0, undone_session.status);
  expect_same_lines(std::string(undone) + "2, SET P 3 *1.15\n", reply(undone_session.report, "UNDO"));
  expect_same_lines(relative.before, between(undone_session.report, "LIST", 1, "END"));
  EXPECT_EQ(relative.written_before, read_file(files + "/undone.db"));
}

// The command words of HELP and UNDO are refused as level words, as every other.
TEST(Undo, HelpAndUndoAreNoLevelWords) {
  truv_testing::Area undo_divisions;
  undo_divisions.division_word = "UNDO";
  truv_testing::Area help_tours;
  help_tours.tour_word = "HELP";
  for (const truv_testing::Area& area : {undo_divisions, help_tours}) {
    const Session s = run_session({area.text(), "END\n"});
    EXPECT_EQ(1, s.status);
    const std::string word = area.division_word == "UNDO" ? "UNDO" : "HELP";
    EXPECT_TRUE(contains(s.report, ", record 1: the level word '" + word + "' is a word of the command language"))
        << s.report;
  }
}

// The lines of the command reference's section that follow its heading: its
// forms, indented by four blanks.
std::vector<std::string> synopsis(const std::string& page, std::string_view section) {
  std::vector<std::string> forms;
  const std::size_t at = page.find("\n## " + std::string(section) + "\n");
  if (at == std::string::npos) return forms;
  const std::vector<std::string> lines = truv_testing::lines_of(page.substr(at + 1));
  for (std::size_t i = 2; i < lines.size() && lines[i].starts_with("    "); ++i) forms.push_back(lines[i].substr(4));
  return forms;
}

TEST(Help, AgreesWithTheCommandReference) {
  const std::string page = source_file("docs/commands.md");
  for (const shell::CommandHelp& help : shell::command_help()) {
    SCOPED_TRACE(help.word);
    const std::vector<std::string> forms = synopsis(page, help.section);
    ASSERT_FALSE(forms.empty()) << "no section " << help.section;
    for (const std::string_view form : help.forms)
      EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << form;
    EXPECT_TRUE(help.forms.front().starts_with(help.word));
    // The example is one the reference runs.
    EXPECT_TRUE(contains(page, "\nCommand? " + std::string(help.example) + "\n")) << help.example;
    for (const std::string_view note : help.notes) EXPECT_LE(note.size(), 79u) << note;
  }
  // Every form of the reference is shown by HELP of a command of its section.
  for (const shell::CommandHelp& help : shell::command_help())
    for (const std::string& form : synopsis(page, help.section)) {
      bool shown = false;
      for (const shell::CommandHelp& other : shell::command_help())
        if (other.section == help.section)
          for (const std::string_view f : other.forms) shown = shown || f == form;
      EXPECT_TRUE(shown) << form;
    }
}

// Where the DATABASE calls its levels SHIFT, BOROUGH and SECTOR, HELP shows
// the forms the commands take there; the words within other words stay.
TEST(Help, SpeaksTheDatabasesWords) {
  const Session s = run_session({source_file("database/testdata/overlay.db"), "HELP\nHELP SET\nEND\n"});
  EXPECT_EQ(0, s.status);
  const std::string list = reply(s.report, "HELP");
  EXPECT_TRUE(contains(list, "\n   READ [DAY names] [SHIFT names] [BOROUGH names] [SECTOR names]\n")) << list;
  EXPECT_FALSE(contains(list, "PRECINCT")) << list;
  expect_same_lines(R"(
 SET: change parameters of the loaded data for a what-if

   SET P parameters values [DAY names] [SHIFT names] [BOROUGH names] [SECTOR names]

 Parameters: 1 B1, 2 B2, 3 call rate, 4 service time, 5 cars, 6 response
 speed, 7 patrol speed, 8 and 9 the priority-1 and priority-2 fractions,
 10 extra officers, 11 smoothing. The qualifiers choose where it applies.
 A value *f multiplies what stands, +d adds and -d subtracts (SET P 3 *1.15);
 for B1 and the extra officers, which may be below 0, -d is the value itself.

 Example: SET P 5 12 DAY MON SHIFT (DAY)
 More: docs/commands.md, section "SET".
)",
                    reply(s.report, "HELP SET"));
}

TEST(Help, ListsEveryCommandAndShowsEach) {
  std::string commands = "HELP\n";
  for (const shell::CommandHelp& help : shell::command_help()) commands += "HELP " + std::string(help.word) + "\n";
  commands += "HELP XYZ\nHELP 5\nHELP DAY\nHELP (\nEND\n";
  const Session s = run_session({example_area(), commands});
  EXPECT_EQ(0, s.status);
  std::string list = command("HELP") + "\n Commands (HELP and a command word tells more of one):\n\n";
  for (const shell::CommandHelp& help : shell::command_help()) list += "   " + std::string(help.forms.front()) + "\n";
  expect_same_lines(list, between(s.report, "HELP", 1, "HELP ADD"));
  // One by hand, the others by their parts.
  expect_same_lines(R"(
 UNDO: take the loaded data back to before the last command that changed them

   UNDO

 UNDO takes back READ, SET, ALOC, ADD, BEST, MEET and TARGET, one at a time,
 up to 20; not HEADR, LIST, DISP or WRITE.

 Example: UNDO
 More: docs/commands.md, section "UNDO".
)",
                    reply(s.report, "HELP UNDO"));
  for (const shell::CommandHelp& help : shell::command_help()) {
    const std::string line = "HELP " + std::string(help.word);
    const std::string shown = reply(s.report, line);
    SCOPED_TRACE(line);
    EXPECT_TRUE(contains(shown, "\n " + std::string(help.word) + ": " + std::string(help.purpose) + "\n"));
    for (const std::string_view form : help.forms) EXPECT_TRUE(contains(shown, "\n   " + std::string(form) + "\n"));
    EXPECT_TRUE(contains(shown, "\n Example: " + std::string(help.example) + "\n More: docs/commands.md, section \"" +
                                    std::string(help.section) + "\".\n"))
        << shown;
  }
  // MEET lists every standard with what it measures, ALOC every objective with its unit.
  const std::string meet = reply(s.report, "HELP MEET");
  for (int standard = 1; standard <= 19; ++standard) {
    const std::string number = std::to_string(standard);
    EXPECT_TRUE(contains(meet, "\n " + std::string(4 - number.size(), ' ') + number + "  ")) << standard << meet;
  }
  EXPECT_FALSE(contains(meet, "\n   20  ")) << meet;
  const std::string aloc = reply(s.report, "HELP ALOC");
  for (const char* objective : {"F 1  calls that find all cars busy (calls)", "F 2  queueing delay (call-minutes)",
                                "F 3  response time, queueing and travel (call-minutes)",
                                "F 4  calls not reached within their targets, which TARGET sets (calls)"})
    EXPECT_TRUE(contains(aloc, "\n   " + std::string(objective) + "\n")) << objective << aloc;
  const std::string refusal = "\n *** HELP is followed by nothing or by a command word - REENTER.\n";
  for (const std::string_view line : {"HELP XYZ", "HELP 5", "HELP DAY"})
    expect_same_lines(refusal, reply(s.report, line));
  expect_same_lines("\n *** Imvalid list format - REENTER.\n", reply(s.report, "HELP ("));
}

}  // namespace
