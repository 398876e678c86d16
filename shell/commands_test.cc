// The command loop in whole sessions on the example area: a command is carried
// out whole or not at all, UNDO takes the loaded data back, HELP agrees with the
// command reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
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

Looks look_around(std::string_view line, std::vector<std::string> arguments = {}) {
  const std::string files = truv_testing::new_directory();
  const std::string keyboard = files + "/before.db\n\n" + files + "/after.db\n\n";
  Looks l;
  l.session = run_session({example_area(),
                           "READ\n" + std::string(look) + std::string(line) + "\n" + std::string(look) + "END\n",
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
      {"SET P 9 -0.2", "\n *** Parameter ' 9' value must lie in 0 to 1 - REENTER.\n"},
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
  const std::string commands = "READ DIVISION CENTRAL\n" + look_twice + "SET P 5 12 DAY MON TOUR (DAY)\nSET P 8 15\n" +
                               look_twice + "ALOC 800 DAY FRI F 3\n" + look_twice + "UNDO\n" + look_twice + "UNDO\n" +
                               look_twice + "UNDO\nLIST\nUNDO\nEND\n";
  const Session s = run_session({example_area(), commands});
  EXPECT_EQ(0, s.status);
  const std::string& r = s.report;
  const std::string after_read = between(r, "LIST", 1, "SET P 5 12 DAY MON TOUR (DAY)");
  const std::string after_set = between(r, "LIST", 2, "ALOC 800 DAY FRI F 3");
  const std::string after_aloc = between(r, "LIST", 3, "UNDO");
  EXPECT_NE(after_read, after_set);
  EXPECT_NE(after_set, after_aloc);
  // The refused SET P 8 15 (command 5) is not undone: the first UNDO takes back the ALOC.
  expect_same_lines(std::string(undone) + "8, ALOC 800 DAY FRI F 3\n", reply(r, "UNDO", 1));
  expect_same_lines(after_set, between(r, "LIST", 4, "UNDO"));
  // Twice in a row: then the SET, and LIST and DISP are as after the READ.
  expect_same_lines(std::string(undone) + "4, SET P 5 12 DAY MON TOUR (DAY)\n", reply(r, "UNDO", 2));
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
