// WRITE as whole sessions: a DATABASE, a command file and the keyboard's answers
// go in; the report and the new DATABASE come out, compared line by line with texts
// worked out by hand from the fixture. overlay.db is itself written in the writer's
// layouts, so that a WRITE of all of it gives it back record for record.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <streambuf>

#include "database/database.h"
#include "database/format.h"
#include "state/state.h"
#include "testing/area.h"
#include "testing/session.h"

namespace {

namespace fs = std::filesystem;
namespace ws = workspace;
namespace format = database::format;
using truv_testing::Area;
using truv_testing::echo;
using truv_testing::expect_same_lines;
using truv_testing::lines_of;
using truv_testing::read_file;
using truv_testing::run_session;
using truv_testing::Session;
using truv_testing::source_file;
using truv_testing::write_file;
using truv_testing::FileSizeLimit;
using truv_testing::marked;
using truv_testing::after_disp;
using truv_testing::after_list;
using truv_testing::command;
using truv_testing::end_of_input;
using truv_testing::opening;
using truv_testing::padded;

// The literal's 0 is the report file's carriage control: the line follows the echo directly.
constexpr std::string_view invalid_unit =
    "0*** INVALID UNIT SPECIFICATION.//                       TRY AN INTEGER BETWEEN 21 AND 99.\n";
constexpr std::string_view file_question = "Give a DOS file specification for your new DATABASE.\nGive it a NEW name: ";
constexpr std::string_view title_question = "You may provide a title for your new database.";

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A session whose WRITE questions are answered at the keyboard, with a fresh folder
// for the new files. In the answers @ stands for the name of new.db in that folder
// and # for second.db.
struct Written {
  std::string folder = truv_testing::new_directory();
  std::string name = folder + "/new.db";
  std::string second = folder + "/second.db";
  Session session;

  void run(std::string_view database, std::string_view commands, std::string_view answers = "@\n\n") {
    std::string keyboard;
    for (const char c : answers) keyboard += c == '@' ? name : c == '#' ? second : std::string(1, c);
    session = run_session({database, commands, keyboard});
  }
  std::string file() const { return read_file(name); }
  bool made() const { return fs::exists(name); }
};

std::string overlay_db() { return source_file("database/testdata/overlay.db"); }

// overlay.db by its records, numbered from 1: 1 the header, 2 the title, 3 the day
// names, 4 the period map, 5-8 the tours NIGHT (periods 1-2), DAY (3-4), EVENING
// (5-6) and the overlay OVL (4-5). Then the sectors S1 and S2 of borough B1 and S3
// of B2, each a precinct record and two days, MON (OVL works) and TUE (it does
// not: a blank record), of 8 records: parameters, call and service pattern, NIGHT,
// DAY, EVENING, OVL, period values.
std::string record(int n) { return lines_of(overlay_db())[static_cast<std::size_t>(n - 1)] + "\n"; }
int sector_record(int sector) { return 9 + 17 * (sector - 1); }
int day_record(int sector, int day) { return sector_record(sector) + 1 + 8 * (day - 1); }
namespace offset {
constexpr int night = 3, day = 4, evening = 5, ovl = 6, periods = 7;
}

// A run driven one command at a time, so that a test can change CURRENT-DATA
// between READ and WRITE as SET, ALOC and MEET do: the report goes to the screen,
// without echo; the keyboard answers WRITE's questions.
class HandRun {
 public:
  HandRun(std::string_view database, std::istream& keyboard) : console_(keyboard, screen_) {
    write_file(folder + "/area.db", database);
    run.output.attach_console(console_);
    EXPECT_TRUE(run.database.open_existing_file(folder + "/area.db"));
    run.console_ends = 2;
    run.data.reset();
    database::open_database(run);
  }

  // One READ or WRITE line; its lists are given back after it, as the command loop does.
  void command(std::string_view line) {
    write_file(folder + "/command.txt", std::string(line) + "\n");
    ASSERT_TRUE(run.input.open_existing_file(folder + "/command.txt"));
    const int scratch = run.data.scratch_base();
    const language::Item item = language::next_item(run.reader, language::ItemType::end_item);
    ASSERT_EQ(language::ItemType::command_item, item.type) << line;
    const std::string& word = run.keywords.text[static_cast<std::size_t>(item.result1)];
    if (word.starts_with("READ ")) database::read_command(run);
    else if (word.starts_with("WRITE ")) database::write_command(run);
    else FAIL() << line;
    run.data.put_back_scratch(scratch);
  }
  std::string report() {
    console_.finish();
    return screen_.str();
  }
  int sector(int s) const { return run.directory.precinct_base + run.directory.precinct_stride * (s - 1); }
  int day(int s, int d) const { return ws::day_record(run.directory, sector(s), d); }
  int tour(int s, int d, int t) const { return ws::tour_record(run.directory, day(s, d), t); }

  std::string folder = truv_testing::new_directory();

 private:
  std::ostringstream screen_;
  textio::Console console_;

 public:
  state::Run run{console_};
};

// READ, then WRITE of everything: the new file is overlay.db again, the title kept
// by a blank answer. The dialogue is on the screen, though the report is a file.
TEST(WriteSession, TheWholeAreaIsWrittenAsItIsLoaded) {
  Written w;
  w.run(overlay_db(), "READ\nWRITE 21\n");
  EXPECT_EQ(1, w.session.status);
  expect_same_lines(overlay_db(), w.file());
  expect_same_lines(opening("OVERLAY TEST AREA") + command("READ") + command("WRITE 21") + std::string(end_of_input),
                    w.session.report);
  EXPECT_TRUE(truv_testing::contains(
      w.session.screen, "Running...    2\n" + std::string(file_question) + "\n\n" + std::string(title_question) +
                            "\nYour current title is:\n" + padded("OVERLAY TEST AREA", 60) + "\nNew title?\nRunning...    3"))
      << w.session.screen;
  EXPECT_EQ(std::set<std::string>{"new.db"}, names_in(w.folder)) << "no temporary file is left";
}

TEST(WriteSession, UnitNumbersOutsideOneToNinetyNineOrOnTheRunsChannelsAreRefused) {
  // No number right after WRITE, out of range, or the channels of the commands
  // (10), the report (11) and the DATABASE (19); a list gives its first number.
  for (const std::string_view line : {"WRITE", "WRITE DAY MON", "WRITE 0", "WRITE 100", "WRITE 10", "WRITE 11",
                                      "WRITE 19", "WRITE -21", "WRITE (19 21)", "WRITE SECTOR S1 21"}) {
    Written w;
    w.run(overlay_db(), "READ\n" + std::string(line) + "\n");
    expect_same_lines(opening("OVERLAY TEST AREA") + command("READ") + command(line) + std::string(invalid_unit) +
                          std::string(end_of_input),
                      w.session.report);
    EXPECT_FALSE(truv_testing::contains(w.session.screen, "Give a DOS")) << line << ": nothing is asked";
    EXPECT_TRUE(names_in(w.folder).empty()) << line;
  }
  // Every other number from 1 to 99 is a unit; the integer part of 21.9 is 21.
  for (const std::string_view line : {"WRITE 5", "WRITE 20", "WRITE (21 22)", "WRITE 21.9", "WRITE 1", "WRITE 99",
                                      "WRITE 12", "WRITE 18", "WRITE 21 T"}) {
    Written w;
    w.run(overlay_db(), "READ\n" + std::string(line) + "\n");
    expect_same_lines(opening("OVERLAY TEST AREA") + command("READ") + command(line) + std::string(end_of_input),
                      w.session.report);
    expect_same_lines(overlay_db(), w.file());
  }
}

// The qualifiers choose the days, tours and precincts written; the header counts
// them, and its overlay digit is 0 when the overlay tour is not written.
TEST(WriteSession, QualifiersChooseWhatIsWrittenAndTheHeaderCountsIt) {
  struct Case {
    std::string_view command;
    std::string_view header;
    std::string_view day_names;
    std::vector<int> tours;    // records of the head
    std::vector<int> sectors;
    std::vector<int> days;
    std::vector<int> records;  // of each day, by offset
  };
  const std::vector<int> all = {0, 1, 2, offset::night, offset::day, offset::evening, offset::ovl, offset::periods};
  const Case cases[] = {
      // XYZ is no day: MON alone, in every sector.
      {"WRITE 21 DAY (MON XYZ)", "BOROUGH   SECTOR    SHIFT     2   3   1  6  4 1 0 0 1 ", "MON     ", {5, 6, 7, 8},
       {1, 2, 3}, {1}, all},
      // Without the overlay and both tours it bridges: digit 0, and no blank records.
      {"WRITE 21 SHIFT NIGHT", "BOROUGH   SECTOR    SHIFT     2   3   2  6  1 0 0 0 1 ", "MON     TUE     ", {5},
       {1, 2, 3}, {1, 2}, {0, 1, 2, offset::night, offset::periods}},
      // The overlay written: its own record on MON, a blank one on TUE. The division
      // limit is the divisions the READ knows, though one is written.
      {"WRITE 21 SECTOR S3 SHIFT (DAY EVENING OVL)", "BOROUGH   SECTOR    SHIFT     2   1   2  6  3 1 0 0 1 ",
       "MON     TUE     ", {6, 7, 8}, {3}, {1, 2}, {0, 1, 2, offset::day, offset::evening, offset::ovl, offset::periods}},
      {"WRITE 21 BOROUGH B1 DAY TUE SHIFT (OVL EVENING DAY) T", "BOROUGH   SECTOR    SHIFT     2   2   1  6  3 1 0 0 1 ",
       "TUE     ", {6, 7, 8}, {1, 2}, {2}, {0, 1, 2, offset::day, offset::evening, offset::ovl, offset::periods}},
  };
  for (const Case& c : cases) {
    std::string expected = std::string(c.header) + "\n" + record(2) + std::string(c.day_names) + "\n" + record(4);
    for (const int t : c.tours) expected += record(t);
    for (const int s : c.sectors) {
      expected += record(sector_record(s));
      for (const int d : c.days)
        for (const int r : c.records) expected += record(day_record(s, d) + r);
    }
    Written w;
    w.run(overlay_db(), "READ\n" + std::string(c.command) + "\n");
    SCOPED_TRACE(c.command);
    expect_same_lines(expected, w.file());
    expect_same_lines(opening("OVERLAY TEST AREA") + command("READ") + command(c.command) + std::string(end_of_input),
                      w.session.report);
  }
  // The blank record of TUE is the writer's own, whatever the DATABASE held there.
  EXPECT_EQ(" \n", record(day_record(1, 2) + offset::ovl));
}

// After the file question, an error in the line, no data, an overlay selection
// that splits the overlay from its tours, or a selection without a day, a tour or
// a precinct ends the command; no file is left, not even an empty one.
TEST(WriteSession, ACommandThatFailsLeavesNoFile) {
  struct Case {
    std::string_view commands;
    std::string_view line;
    std::string_view message;
  };
  const Case cases[] = {
      {"READ\n", "WRITE 21 DAY 5", " *** Invalid DAY      specification - REENTER."},
      {"READ\n", "WRITE 21 DAY MON 5", " *** Invalid qualifier - REENTER"},
      // The list's own message, then the level's.
      {"READ\n", "WRITE 21 SECTOR (S1",
       " *** Invalid NAME LIST element - REENTER.\n\n *** Invalid SECTOR   specification - REENTER."},
      {"", "WRITE 21", " *** No prior READ command - REENTER."},
      {"READ\n", "WRITE 21 SHIFT (DAY OVL)", " *** Invalid overlay tour specification - REENTER."},
      {"READ\n", "WRITE 21 DAY XYZ", " *** No DAY      selected for the new DATABASE - REENTER."},
      {"READ\n", "WRITE 21 SHIFT XYZ", " *** No SHIFT    selected for the new DATABASE - REENTER."},
      {"READ\n", "WRITE 21 SECTOR XYZ", " *** No SECTOR   selected for the new DATABASE - REENTER."},
  };
  for (const Case& c : cases) {
    Written w;
    w.run(overlay_db(), std::string(c.commands) + std::string(c.line) + "\n");
    SCOPED_TRACE(c.line);
    const std::string read = c.commands.empty() ? "" : command("READ");
    expect_same_lines(opening("OVERLAY TEST AREA") + read + command(c.line) + "\n" + std::string(c.message) + "\n" +
                          std::string(end_of_input),
                      w.session.report);
    EXPECT_TRUE(truv_testing::contains(w.session.screen, file_question)) << "asked before the line is read on";
    EXPECT_FALSE(truv_testing::contains(w.session.screen, title_question));
    EXPECT_TRUE(names_in(w.folder).empty());
  }
}

// A name of a file that exists, of blanks only, in a folder that does not exist or
// of a folder: the question is asked again, without a message.
TEST(WriteSession, TheFileQuestionIsAskedAgainUntilANewFileIsMade) {
  Written w;
  write_file(w.folder + "/old.db", "keep me\n");
  const std::string answers = w.folder + "/old.db\n   \n" + w.folder + "/missing/new.db\n" + w.folder + "\n@\n\n";
  w.run(overlay_db(), "READ\nWRITE 21\n", answers);
  EXPECT_EQ(5, truv_testing::occurrences(w.session.screen, file_question)) << w.session.screen;
  expect_same_lines(opening("OVERLAY TEST AREA") + command("READ") + command("WRITE 21") + std::string(end_of_input),
                    w.session.report);
  EXPECT_EQ("keep me\n", read_file(w.folder + "/old.db"));
  expect_same_lines(overlay_db(), w.file());
  EXPECT_EQ((std::set<std::string>{"new.db", "old.db"}), names_in(w.folder));
}

// The name is the whole line typed, not its first 60 columns: a cut name would make
// a file of another name than the one asked for.
TEST(WriteSession, ANameLongerThanSixtyColumnsIsTakenWhole) {
  Written w;
  w.name = w.folder + "/the-metro-city-plan-of-the-present-deployment-with-its-overlay-tour.db";
  ASSERT_GT(w.name.size(), 90u);
  w.run(overlay_db(), "READ\nWRITE 21\n");
  expect_same_lines(overlay_db(), w.file());
  EXPECT_EQ(1u, names_in(w.folder).size());
}

TEST(WriteSession, AKeyboardThatEndsDuringAQuestionStopsTheRunAndLeavesNoFile) {
  for (const std::string_view answers : {"", "@\n"}) {
    Written w;
    w.run(overlay_db(), "READ\nWRITE 21\n", answers);
    EXPECT_EQ(1, w.session.status);
    EXPECT_TRUE(truv_testing::contains(
        w.session.screen, "\n*** The keyboard input ended while a question was asked - EXECUTION TERMINATED\n"))
        << w.session.screen;
    // The report file says why the run stopped, too.
    expect_same_lines(opening("OVERLAY TEST AREA") + command("READ") + command("WRITE 21") +
                          "\n *** The keyboard input ended while a question was asked - EXECUTION TERMINATED\n",
                      w.session.report);
    EXPECT_TRUE(names_in(w.folder).empty()) << "answers '" << answers << "'";
  }
}

// The title answer replaces the title in the new file, cut or blank-filled to 60
// columns, leading blanks kept; the run's own title stays, as the next WRITE shows.
// Each WRITE closes its channel, so the same unit serves again.
TEST(WriteSession, ATitleAnswerReplacesTheTitleOfTheNewFileOnly) {
  const std::string long_title = "METRO CITY, THE OVERLAY PLAN AS THE PLANNERS MET IT ON MONDAY 2";  // 63 columns
  Written w;
  const std::string answers = "@\n  PLAN B\n#\n" + long_title + "\n" + w.folder + "/third.db\n\n";
  w.run(overlay_db(), "READ\nWRITE 21\nWRITE 21\nWRITE 21\n", answers);
  std::string with_b = overlay_db();
  with_b.replace(with_b.find("OVERLAY TEST AREA"), 60, padded("  PLAN B", 60));
  expect_same_lines(with_b, w.file());
  std::string cut = overlay_db();
  ASSERT_GT(long_title.size(), 60u);
  cut.replace(cut.find("OVERLAY TEST AREA"), 60, long_title.substr(0, 60));
  expect_same_lines(cut, read_file(w.second));
  expect_same_lines(overlay_db(), read_file(w.folder + "/third.db"));
  EXPECT_EQ(3, truv_testing::occurrences(w.session.screen, "Your current title is:\n" + padded("OVERLAY TEST AREA", 60)));
}

// Without a title the header's last digit is 0, no title record is written and no
// title question is asked.
TEST(WriteSession, ADatabaseWithoutATitleIsWrittenWithoutOne) {
  std::string untitled = overlay_db();
  untitled.replace(untitled.find(" 0 0 1 \n"), 8, " 0 0 0 \n");
  untitled.erase(untitled.find("OVERLAY TEST AREA"), 61);
  Written w;
  w.run(untitled, "READ\nWRITE 21\n", "@\n");
  EXPECT_EQ(1, w.session.status);
  expect_same_lines(untitled, w.file());
  EXPECT_FALSE(truv_testing::contains(w.session.screen, title_question));
  expect_same_lines(opening() + command("READ") + command("WRITE 21") + std::string(end_of_input), w.session.report);
}

// The clock hour at which the day's hour 1 begins, after the header's last blank,
// is written as it was read; the file reads back with it.
TEST(WriteSession, TheDaysClockHourIsKept) {
  Area area;
  area.clock_hour = 7;
  const std::string text = area.text();
  ASSERT_TRUE(lines_of(text)[0].ends_with(" 0 0 0  7")) << lines_of(text)[0];
  Written w;
  w.run(text, "READ\nWRITE 21\n", "@\n");
  EXPECT_EQ(lines_of(text)[0], lines_of(w.file())[0]);
  Written again;
  again.run(w.file(), "READ\nWRITE 21\n", "@\n");
  expect_same_lines(w.file(), again.file());
}

// Ten day names fill one record of 80 columns; an eleventh takes a record of its own,
// of 8 columns.
TEST(WriteSession, DayNamesAreWrittenTenARecordInTheColumnsUsed) {
  struct Case {
    int days;
    std::string expected;  // the header, the day names and the period map
  };
  const std::string ten = "D1      D2      D3      D4      D5      D6      D7      D8      D9      D10     ";
  const Case cases[] = {
      {10, marked("DIVISION  PRECINCT  TOUR      1   1  10  3  3 0 0 0 0 |\n" + ten + "|\n 8 16 24 |\n")},
      {11, marked("DIVISION  PRECINCT  TOUR      1   1  11  3  3 0 0 0 0 |\n" + ten + "|\nD11     |\n 8 16 24 |\n")},
  };
  for (const Case& c : cases) {
    Area area;
    area.days.clear();
    for (int d = 1; d <= c.days; ++d) area.days.push_back("D" + std::to_string(d));
    area.precincts = {{"P1", "D1"}};
    Written w;
    w.run(area.text(), "READ\nWRITE 21\n", "@\n");
    const std::vector<std::string> lines = lines_of(w.file());
    ASSERT_GT(lines.size(), 4u) << w.session.report;
    std::string head;
    for (std::size_t i = 0; i < (c.days > 10 ? 4u : 3u); ++i) head += lines[i] + "\n";
    expect_same_lines(c.expected, head);
  }
}

// Periods that are no first or last period of a loaded ordinary tour have no period
// record: they are written as 0, whatever the DATABASE held for them.
TEST(WriteSession, APeriodWithoutAPeriodRecordIsWrittenAsZero) {
  Area area;
  area.period_ends = {6, 12, 18, 24};
  area.tours = {{"A", 1, 3}, {"B", 4, 0}};  // period 2 lies inside A
  area.precincts = {{"P1", "D1"}};
  area.period_values = {0.1f, 0.2f, 0.3f, 0.4f};
  struct Case {
    std::string_view commands;
    std::string_view values;
  };
  const Case cases[] = {
      {"READ\nWRITE 21\n", " .1 .0 .3 .4"},
      // The period records are READ's: WRITE's own TOUR list does not change them.
      {"READ\nWRITE 21 TOUR B\n", " .1 .0 .3 .4"},
      {"READ TOUR B\nWRITE 21\n", " .0 .0 .0 .4"},
  };
  for (const Case& c : cases) {
    Written w;
    w.run(area.text(), c.commands, "@\n");
    const std::vector<std::string> lines = lines_of(w.file());
    ASSERT_FALSE(lines.empty()) << c.commands << w.session.report;
    // Both days end with their period value record.
    EXPECT_EQ(std::string(c.values), lines.back()) << c.commands;
    EXPECT_EQ(2, truv_testing::occurrences(w.file(), "\n" + std::string(c.values) + "\n")) << c.commands;
  }
}

// The values as they now stand, changed in CURRENT-DATA as SET, ALOC and MEET change them.
TEST(WriteHandRun, TheValuesAsTheyNowStandAreWritten) {
  std::istringstream keyboard;
  HandRun h(overlay_db(), keyboard);
  h.command("READ");
  ws::CurrentData& data = h.run.data;
  // S1 MON, call rate 2: 0.092 calls in hour 1 is a share of 0.046, written
  // (0.046 + 0.005) x 100 = 5.1, truncated 5. Hour 9's service of 0.5 hours on a
  // parameter of 30 minutes is a factor of 1.0, written 100.
  data.set(h.day(1, 1), ws::dr::hourly_calls(1), 0.092f);
  data.set(h.day(1, 1), ws::dr::hourly_service(9), 0.5f);
  // Cars as ALOC leaves them: 6.25 rounds to 6.3 (6.25 is exact in binary: F5.1 may
  // take either side of a tie, so the test uses 6.26).
  data.set(h.tour(2, 2, 2), ws::tr::actual_cars, 6.26f);
  keyboard.str(h.folder + "/new.db\n\n");
  h.command("WRITE 21");
  std::vector<std::string> expected = lines_of(overlay_db());
  auto line = [&expected](int n) -> std::string& { return expected[static_cast<std::size_t>(n - 1)]; };
  line(day_record(1, 1) + 1).replace(0, 3, "  5");
  line(day_record(1, 1) + 2).replace(24, 3, "100");
  line(day_record(2, 2) + offset::day).replace(0, 5, "  6.3");
  std::string text;
  for (const std::string& l : expected) text += l + "\n";
  expect_same_lines(text, read_file(h.folder + "/new.db"));
  // The two values that lose digits say so; the factor of 1.0 loses none.
  EXPECT_TRUE(truv_testing::contains(
      h.report(),
      "\n\n*** Call share of hour 1 of SECTOR S1 on DAY MON is .046: more decimals than its field holds, written as "
      "5, which reads back as .050.\n"
      "*** Actual cars of SECTOR S2 on DAY TUE, SHIFT DAY is 6.260: more decimals than its field holds, written as "
      "6.3, which reads back as 6.300.\n"))
      << h.report();
  EXPECT_EQ(2, truv_testing::occurrences(h.report(), "***"));
}

// READ of overlay.db, a change of the loaded data, and a WRITE that the change
// refuses before the title question, leaving no file: what the run reported.
std::string refused_write(const std::function<void(HandRun&)>& change) {
  std::istringstream keyboard;
  HandRun h(overlay_db(), keyboard);
  h.command("READ");
  change(h);
  keyboard.str(h.folder + "/new.db\n\n");
  h.command("WRITE 21");
  const std::string report = h.report();
  EXPECT_FALSE(truv_testing::contains(report, title_question)) << "refused before the title question";
  EXPECT_EQ((std::set<std::string>{"area.db", "command.txt"}), names_in(h.folder));
  return report;
}

// A value READ would not read back as it stands refuses the whole file, before
// the title question: one that would read back as 0, or past READ's checks (on
// in overlay.db), with what and where it is, what it would be written as and
// what READ would take that for.
TEST(WriteHandRun, AValueReadWouldRefuseRefusesTheFile) {
  struct Case {
    std::function<void(HandRun&)> change;
    std::string message;
  };
  const std::string refused = ",\n    which READ would refuse. No file is written - REENTER.\n";
  const std::string zero = ",\n    and a value that is not 0 must not read back as 0. No file is written - REENTER.\n";
  const Case cases[] = {
      // SET P 6 0.0001 on S1's NIGHT: F5.1 ".0".
      {[](HandRun& h) { h.run.data.set(h.tour(1, 1, 1), ws::tr::response_speed, 0.0001f); },
       "*** Response speed of SECTOR S1 on DAY MON, SHIFT NIGHT is .0001: written as .0, it reads back as .000" + zero},
      // SET P 3 0.0000001 on S2's Monday: the hours rescaled with the rate.
      {[](HandRun& h) {
         const float ratio = 0.0000001f / h.run.data.get(h.day(2, 1), ws::dr::call_rate);
         h.run.data.set(h.day(2, 1), ws::dr::call_rate, 0.0000001f);
         for (int hour = 1; hour <= 24; ++hour)
           h.run.data.set(h.day(2, 1), ws::dr::hourly_calls(hour),
                          h.run.data.get(h.day(2, 1), ws::dr::hourly_calls(hour)) * ratio);
       },
       "*** Call rate parameter of SECTOR S2 on DAY MON is .0000001: written as .00, it reads back as .000" + zero},
      // -0.092 calls in hour 2 on a rate of 2: a share of -0.046, written
      // (-0.046 + 0.005) x 100 = -4.1, truncated toward zero -4: calls below 0.
      {[](HandRun& h) { h.run.data.set(h.day(1, 1), ws::dr::hourly_calls(2), -0.092f); },
       "*** Call share of hour 2 of SECTOR S1 on DAY MON is -.046: written as -4, it reads back as -.040" + refused},
      // A call rate of 0 leaves nothing to divide by: its shares are written as 0,
      // and with the checks on READ refuses the calls of 0.
      {[](HandRun& h) {
         h.run.data.set(h.day(3, 2), ws::dr::call_rate, 0.0f);
         for (int hour = 1; hour <= 24; ++hour) h.run.data.set(h.day(3, 2), ws::dr::hourly_calls(hour), 0.0f);
       },
       "*** Call rate parameter of SECTOR S3 on DAY TUE is .000: written as .00, it reads back as .000" + refused},
      {[](HandRun& h) {
         h.run.data.set(h.day(3, 1), ws::dr::service_time, 0.0f);
         for (int hour = 1; hour <= 24; ++hour) h.run.data.set(h.day(3, 1), ws::dr::hourly_service(hour), 0.0f);
       },
       "*** Service time parameter of SECTOR S3 on DAY MON is .000: written as .00, it reads back as .000" + refused},
      // A B2 that READ takes with the checks off rounds to 1.
      {[](HandRun& h) { h.run.data.set(h.sector(2), ws::pr::b2, 0.9996f); },
       "*** B2 of SECTOR S2 is .9996: written as 1.000, it reads back as 1.000" + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string report = refused_write(c.change);
    EXPECT_TRUE(truv_testing::contains(report, "\n\n" + c.message)) << report;
  }
}

// A value too wide for its own item is written in a form the reader takes back to
// the value it shows: fewer decimals, or no point and the reader's decimals; the
// most decimals the field holds. The report says so in a line per value: what and
// where it is, its value, what was written and what READ takes that for.
TEST(WriteHandRun, AValueTooWideForItsItemTakesAFormThatReadsBack) {
  struct Case {
    std::string_view what;
    std::function<void(HandRun&)> change;
    int record;                   // of the new file
    std::string expected;         // the whole record
    std::string_view read_layout; // and how READ reads it
    int field;                    // from 0
    float value;                  // what it reads back
    std::vector<std::string> notes;  // the report's lines about it
  };
  const auto note = [](std::string what, std::string value, std::string written, std::string back) {
    return "*** " + what + " is " + value + ": too wide for its field, written as " + written +
           ", which reads back as " + back + ".";
  };
  const Case cases[] = {
      // F5.2: "123.38" needs 6 columns; F5.1 holds it. F5.1: "1234.8" does not fit; F5.0 "1235." does.
      {"area and street miles",
       [](HandRun& h) {
         h.run.data.set(h.sector(1), ws::pr::area, 123.375f);
         h.run.data.set(h.sector(1), ws::pr::street_miles, 1234.75f);
       },
       sector_record(1), "S1       B1        123.4 1235.  .100  .050", format::precinct_read, 2, 123.4f,
       {note("Area of SECTOR S1", "123.375", "123.4", "123.400"),
        note("Street miles of SECTOR S1", "1234.750", "1235.", "1235.000")}},
      {"street miles", [](HandRun& h) { h.run.data.set(h.sector(1), ws::pr::street_miles, 1234.75f); },
       sector_record(1), "S1       B1         4.00 1235.  .100  .050", format::precinct_read, 3, 1235.0f,
       {note("Street miles of SECTOR S1", "1234.750", "1235.", "1235.000")}},
      // A call rate of 150 calls, F5.2 "150.00" six columns: "150.0".
      {"call rate", [](HandRun& h) { h.run.data.set(h.day(1, 1), ws::dr::call_rate, 150.0f); }, day_record(1, 1),
       "150.0 30.00 1", format::day_parameters_read, 0, 150.0f,
       {note("Call rate parameter of SECTOR S1 on DAY MON", "150.000", "150.0", "150.000")}},
      // 1000 cars: F5.1 "1000.0" six columns, F5.0 "1000."; 12345 cars: not even
      // F5.0, but the digits alone, which the reader's F5.0 takes as they stand.
      {"1000 cars", [](HandRun& h) { h.run.data.set(h.tour(1, 1, 1), ws::tr::actual_cars, 1000.0f); },
       day_record(1, 1) + offset::night, "1000.  20.0  10.0  .200  .300    .0  .250  .050  .100  .000  .000  .000 ",
       format::tour_data_read, 0, 1000.0f,
       {note("Actual cars of SECTOR S1 on DAY MON, SHIFT NIGHT", "1000.000", "1000.", "1000.000")}},
      {"12345 cars", [](HandRun& h) { h.run.data.set(h.tour(1, 1, 1), ws::tr::actual_cars, 12345.0f); },
       day_record(1, 1) + offset::night, "12345  20.0  10.0  .200  .300    .0  .250  .050  .100  .000  .000  .000 ",
       format::tour_data_read, 0, 12345.0f,
       {note("Actual cars of SECTOR S1 on DAY MON, SHIFT NIGHT", "12345.000", "12345", "12345.000")}},
      // A negative fraction: F5.3 "-12.500", F5.2 "-12.50", F5.1 "-12.5".
      {"negative fraction", [](HandRun& h) { h.run.data.set(h.tour(1, 1, 1), ws::tr::dispatch(1, 2), -12.5f); },
       day_record(1, 1) + offset::night, "  3.0  20.0  10.0  .200  .300    .0 -12.5  .050  .100  .000  .000  .000 ",
       format::tour_data_read, 6, -12.5f,
       {note("Fraction of priority-1 calls answered by 2 cars of SECTOR S1 on DAY MON, SHIFT NIGHT", "-12.500",
             "-12.5", "-12.500")}},
      // A share of 12 (24 calls on a rate of 2) is 1200 hundredths, four digits: "12."
      // with its point. A share of 45.6 is 4560 hundredths: F3.1 "45.6" does not fit, "46." does.
      {"wide shares",
       [](HandRun& h) {
         h.run.data.set(h.day(1, 1), ws::dr::hourly_calls(2), 24.0f);
         h.run.data.set(h.day(1, 1), ws::dr::hourly_calls(3), 91.2f);
       },
       day_record(1, 1) + 1, " 6012.46. 60 80 80 80 80100100100100120120120120140140140140100100100100",
       format::pattern_read, 1, 12.0f,
       {note("Call share of hour 2 of SECTOR S1 on DAY MON", "12.000", "12.", "12.000"),
        note("Call share of hour 3 of SECTOR S1 on DAY MON", "45.600", "46.", "46.000")}},
      // A period value of 12.5: F3.1 "12.5" needs 4 columns, and 125 without a point reads 12.5.
      {"period value",
       [](HandRun& h) {
         h.run.data.set(ws::period_record(h.run.data, h.run.directory, h.day(1, 1), 2), ws::pd::file_value, 12.5f);
       },
       day_record(1, 1) + offset::periods, "1.01251.41.61.82.0", format::period_values, 1, 12.5f,
       {note("Value of period 2 of SECTOR S1 on DAY MON", "12.500", "125", "12.500")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream keyboard;
    HandRun h(overlay_db(), keyboard);
    h.command("READ");
    c.change(h);
    keyboard.str(h.folder + "/new.db\n\n");
    h.command("WRITE 21");
    const std::vector<std::string> lines = lines_of(read_file(h.folder + "/new.db"));
    ASSERT_GE(lines.size(), static_cast<std::size_t>(c.record)) << h.report();
    const std::string written = lines[static_cast<std::size_t>(c.record - 1)];
    EXPECT_EQ(c.expected, written);
    const textio::Record back = textio::parse_records(c.read_layout, std::span<const std::string>(&written, 1));
    ASSERT_EQ(textio::Record::Status::ok, back.status);
    EXPECT_FLOAT_EQ(c.value, back.values[static_cast<std::size_t>(c.field)].real());
    // The report says so, a line per value, after the file is written.
    std::string notes = "\n";
    for (const std::string& line : c.notes) notes += "\n" + line;
    EXPECT_TRUE(truv_testing::contains(h.report(), notes + "\n")) << h.report();
    EXPECT_EQ(static_cast<int>(c.notes.size()), truv_testing::occurrences(h.report(), "too wide for its field"));
  }
}

// A value that no form of its field holds refuses the whole file, before the title
// question, with a message that says what and where it is.
TEST(WriteHandRun, AValueNoFormHoldsRefusesTheFile) {
  struct Case {
    std::function<void(HandRun&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[](HandRun& h) { h.run.data.set(h.tour(2, 2, 2), ws::tr::actual_cars, 123456.0f); },
       " *** Actual cars of SECTOR S2 on DAY TUE, SHIFT DAY is 123456.000:"},
      // 2000 calls on a rate of 2: a share of 1000, beyond "999." in three columns.
      {[](HandRun& h) { h.run.data.set(h.day(1, 1), ws::dr::hourly_calls(5), 2000.0f); },
       " *** Call share of hour 5 of SECTOR S1 on DAY MON is 1000.000:"},
      {[](HandRun& h) { h.run.data.set(h.sector(3), ws::pr::b1, std::numeric_limits<float>::quiet_NaN()); },
       " *** B1 of SECTOR S3 is not a finite number:"},
      {[](HandRun& h) { h.run.data.set_smoothing_on(12); }, " *** Smoothing switch of the header is 12:"},
      {[](HandRun& h) {
         h.run.data.set(ws::period_record(h.run.data, h.run.directory, h.day(1, 2), 3), ws::pd::file_value, 123.0f);
       },
       " *** Value of period 3 of SECTOR S1 on DAY TUE is 123.000:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string report = refused_write(c.change);
    EXPECT_TRUE(truv_testing::contains(report, "\n\n" + c.message.substr(1) +
                                                   "\n    no form of its DATABASE field holds it. No file is "
                                                   "written - REENTER.\n"))
        << report;
  }
}

TEST(WriteHandRun, AFailedWriteSaysSoAndLeavesNoFile) {
  std::istringstream keyboard;
  HandRun h(overlay_db(), keyboard);
  h.command("READ");
  keyboard.str(h.folder + "/new.db\n\n");
  {
    // The new file has 59 records and some 2800 characters.
    const FileSizeLimit limit(1000);
    h.command("WRITE 21");
  }
  EXPECT_TRUE(truv_testing::contains(h.report(), "\n\n*** The new DATABASE " + h.folder + "/new.db could not be written: " +
                                                     std::strerror(EFBIG) + ".\n    No file is written - REENTER.\n"))
      << h.report();
  EXPECT_EQ((std::set<std::string>{"area.db", "command.txt"}), names_in(h.folder));
}

// A keyboard whose second line, the title answer, is read only after another
// program has made a file of the new name.
class InterruptedKeyboard : public std::streambuf {
 public:
  InterruptedKeyboard(std::string first, std::string second, std::function<void()> between)
      : first_(std::move(first)), second_(std::move(second)), between_(std::move(between)) {
    setg(first_.data(), first_.data(), first_.data() + first_.size());
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!between_) return traits_type::eof();
    between_();
    between_ = nullptr;
    setg(second_.data(), second_.data(), second_.data() + second_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string first_, second_;
  std::function<void()> between_;
};

TEST(WriteHandRun, AFileThatAppearsUnderTheNameMeanwhileIsKept) {
  const std::string folder = truv_testing::new_directory();
  const std::string name = folder + "/new.db";
  InterruptedKeyboard typed(name + "\n", "\n", [&name] { write_file(name, "theirs\n"); });
  std::istream keyboard(&typed);
  HandRun h(overlay_db(), keyboard);
  h.command("READ");
  h.command("WRITE 21");
  EXPECT_TRUE(truv_testing::contains(h.report(), "\n\n*** A file " + name +
                                                     " was made by another program while WRITE ran.\n"
                                                     "    That file is kept, and the new DATABASE is not written - REENTER.\n"))
      << h.report();
  EXPECT_EQ("theirs\n", read_file(name));
  EXPECT_EQ(std::set<std::string>{"new.db"}, names_in(folder));
}

// A signal during WRITE's questions (here while the title is asked, the new file
// staged) ends the program as it would without WRITE, and leaves no file behind.
TEST(WriteHandRunDeathTest, ASignalDuringTheQuestionsLeavesNoTemporaryFile) {
  // Forked, so that the child works in the folder the test then looks into.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    const std::string folder = truv_testing::new_directory();
    const std::string name = folder + "/new.db";
    EXPECT_EXIT(
        {
          InterruptedKeyboard typed(name + "\n", "\n", [&] {
            // The new file is staged, not yet named, while the title is asked.
            if (std::filesystem::exists(name)) std::_Exit(3);
            std::raise(signal_number);
          });
          std::istream keyboard(&typed);
          HandRun h(overlay_db(), keyboard);
          h.command("READ");
          h.command("WRITE 21");
          std::_Exit(4);
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_TRUE(names_in(folder).empty());
  }
}

// The text of a session's report from the echo of one command line up to that of another.
std::string between(const std::string& report, std::string_view from, std::string_view to) {
  const std::size_t start = report.find(echo(from));
  const std::size_t end = report.find(echo(to), start);
  EXPECT_NE(std::string::npos, start) << from;
  EXPECT_NE(std::string::npos, end) << to;
  return start == std::string::npos || end == std::string::npos ? std::string() : report.substr(start, end - start);
}

// The example area: READ raises the cars of one tour, and WRITE saves them. A
// second run on the new file prints the same LIST and DISP, and its own WRITE gives
// the same file again.
TEST(WriteRoundTrip, TheExampleAreaReadsBackAsItWasWritten) {
  const std::string commands = "READ\nLIST\nDISP T (1 2 3 4 5)\nWRITE 21\n";
  Written first;
  first.run(source_file("example/area.db"), commands);
  ASSERT_TRUE(first.made()) << first.session.report;
  // The raise READ reports: AIRPORT, the tenth precinct, on SAT, the sixth day, has 5
  // cars in EVENING, the third tour, for the 4.0 of the DATABASE. Its record: 8 head
  // records (header, title, day names, period map, 4 tours), 9 precincts of 1 + 7 x 8
  // records, AIRPORT's record, 5 days of 8, SAT's parameters and patterns, 2 tours:
  // 8 + 513 + 1 + 40 + 3 + 2 + 1 = record 568.
  ASSERT_TRUE(truv_testing::contains(first.session.report,
                                     " *** Number of cars in PRECINCT AIRPORT  for TOUR     EVENING  on DAY SAT"));
  std::vector<std::string> expected = lines_of(source_file("example/area.db"));
  ASSERT_EQ("  4.0  24.0  11.0  .150  .450  10.0  .300  .100  .120  .020  .050  .000 ", expected[567]);
  expected[567].replace(0, 5, "  5.0");
  std::string text;
  for (const std::string& line : expected) text += line + "\n";
  expect_same_lines(text, first.file());

  Written second;
  second.run(first.file(), commands);
  EXPECT_FALSE(truv_testing::contains(second.session.report, "Number of cars")) << "nothing is raised again";
  const std::string listed = between(first.session.report, "LIST", "WRITE 21");
  EXPECT_TRUE(truv_testing::contains(listed, "TABLE 5.")) << listed;
  expect_same_lines(listed, between(second.session.report, "LIST", "WRITE 21"));
  expect_same_lines(first.file(), second.file());
}

// Values near the limits of every field, as SET leaves them (and as READ loads
// them with its checks off): every file WRITE commits is read back by READ with
// its checks as the file sets them, without a refusal or a stop; a value that
// would read back as 0, or that READ would refuse, makes no file.
TEST(WriteRoundTrip, ValuesNearEveryFieldsLimitsReadBackOrMakeNoFile) {
  struct Case {
    std::string database;
    std::string set;  // between READ and WRITE
    bool written;
  };
  Area unchecked;
  unchecked.error_checking = 1;
  Area b2_near_1 = unchecked;
  b2_near_1.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.1f, 0.9996f}};
  Area b1_near_1 = unchecked;
  b1_near_1.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.9996f, 0.1f}};
  Area area_rounding = unchecked;  // 40 / 13.333 is above 3; 40 / 13.34 is not quite, and the checks are off
  area_rounding.precincts = {{"P1", "D1", 13.333f, 40.0f, 0.1f, 0.1f}};
  const std::string overlay = overlay_db();
  const Case cases[] = {
      {overlay, "SET P 1 .9994", true},             // B1 .999
      {overlay, "SET P 1 -.9994", true},            // -.999
      {overlay, "SET P 1 .0004", false},            // .000
      {overlay, "SET P 2 .999", true},
      {overlay, "SET P 2 .0004", false},
      {overlay, "SET P 3 .004", false},             // the call rate .00
      {overlay, "SET P 3 .006", true},              // .01
      {overlay, "SET P 3 9.996", true},             // 10.00
      {overlay, "SET P 4 .004", false},             // the service time .00
      {overlay, "SET P 4 .006", true},              // .01
      {overlay, "SET P 5 12.345", true},            // 12.3
      {overlay, "SET P 5 .04 SHIFT OVL", false},    // .0: the overlay tour takes what it is given
      {overlay, "SET P 6 .04", false},              // a speed of .0
      {overlay, "SET P 6 .05", true},               // .1
      {overlay, "SET P 7 9999.94", true},           // 10000, without its point
      {overlay, "SET P 8 .0004", false},            // a fraction of .000
      {overlay, "SET P (9 8) (0 .9996)", true},     // 1.000 and .000
      {overlay, "SET P 10 -99.94", true},           // -99.9
      {overlay, "SET P 10 .04", false},
      {overlay, "SET P 11 9", true},                // the smoothing digit
      {b2_near_1.text(), "", false},                // B2 1.000
      {b1_near_1.text(), "", true},                 // B1 1.000: READ's checks are off
      {area_rounding.text(), "", true},             // 13.33: READ's checks are off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.empty() ? c.database.substr(0, 60) : c.set);
    Written first;
    first.run(c.database, "READ\n" + c.set + (c.set.empty() ? "" : "\n") + "WRITE 21\n");
    EXPECT_EQ(c.written, first.made()) << first.session.report;
    if (!first.made()) continue;
    const Session second = run_session({first.file(), "READ\nEND\n"});
    EXPECT_EQ(0, second.status) << second.report;
    EXPECT_FALSE(truv_testing::contains(second.report, "REENTER")) << second.report;
  }
}

// A city of three divisions, three days and an overlay tour that works on TUE only,
// every value one the writer's fields hold exactly: after a run's commands the new
// file gives a second run the same LIST and DISP, and writing that run's data again
// gives the same file. (As ALOC, SET and MEET come, their commands join the table.)
TEST(WriteRoundTrip, AGeneratedCityWithAnOverlayTourReadsBackAsItWasWritten) {
  Area city;
  city.title = "GENERATED CITY WITH AN OVERLAY TOUR";
  city.division_word = "BOROUGH";
  city.division_limit = 3;
  city.overlay = 1;
  city.days = {"MON", "TUE", "WED"};
  city.period_ends = {3, 7, 11, 15, 19, 24};
  city.tours = {{"NIGHT", 1, 2}, {"DAY", 3, 4}, {"EVENING", 5, 6}, {"OVERLAP", 4, 5}};
  city.precincts = {{"N1", "NORTH", 3.25f, 41.5f, 0.125f, 0.075f}, {"N2", "NORTH", 5.5f, 60.0f, 0.05f, 0.1f},
                    {"C1", "CENTRAL", 2.75f, 38.0f, 0.1f, 0.05f},  {"C2", "CENTRAL", 4.0f, 52.5f, 0.075f, 0.025f},
                    {"S1", "SOUTH", 7.5f, 80.0f, 0.025f, 0.125f},  {"S2", "SOUTH", 6.25f, 70.5f, 0.0f, 0.0f}};
  city.day = [](int p, int d) {
    truv_testing::DayRow row;
    row.call_rate = 1.5f + 0.25f * static_cast<float>(p) + 0.5f * static_cast<float>(d);
    row.service_time = 30.0f + 2.5f * static_cast<float>(d);
    row.overlay = d == 1 ? 1 : 0;
    for (int h = 0; h < 24; ++h) {
      row.call_pattern[static_cast<std::size_t>(h)] = 60 + 10 * ((h + p) % 9);
      row.service_pattern[static_cast<std::size_t>(h)] = 90 + 5 * ((h + d) % 5);
    }
    return row;
  };
  city.tour = [](int p, int d, int t) {
    truv_testing::TourRow row;
    row.cars = 4.0f + static_cast<float>((p + t + d) % 3) + (t == 1 ? 0.5f : 0.0f);
    row.response_speed = 20.5f + static_cast<float>(t);
    row.patrol_speed = 10.0f + 0.5f * static_cast<float>(t);
    row.p1 = 0.125f;
    row.p2 = 0.375f;
    row.extra = 2.5f * static_cast<float>(t);
    row.k12 = 0.25f, row.k13 = 0.125f, row.k22 = 0.1f, row.k23 = 0.05f, row.k32 = 0.05f;
    if (t == 3) row.cars = 2.0f;
    row.blank = t == 3 && d != 1;
    return row;
  };
  city.period_values = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  // The second run reads what the first wrote and lists and tables it again.
  struct Runs {
    std::string_view first, second;
  };
  const std::string_view plain = "READ\nLIST\nDISP T (1 2 3 4 5)\nWRITE 21\n";
  const Runs runs[] = {
      {plain, plain},
      // The same READ selects all of a file written from its selection, in the same order.
      {"READ DAY (WED TUE) BOROUGH SOUTH PRECINCT N1\nLIST\nDISP T (1 2 3 4 5)\nWRITE 21\n",
       "READ DAY (WED TUE) BOROUGH SOUTH PRECINCT N1\nLIST\nDISP T (1 2 3 4 5)\nWRITE 21\n"},
      {"READ TOUR (NIGHT EVENING)\nLIST\nDISP T (1 2 3 4 5) A\nWRITE 21\n",
       "READ TOUR (NIGHT EVENING)\nLIST\nDISP T (1 2 3 4 5) A\nWRITE 21\n"},
      // The plan as the commands leave it: SET's what-if, ALOC's and MEET's cars.
      {"READ\nSET P (3 1) (2.5 .05) DAY TUE\nALOC * F 3\nADD 48 F (2 1) DAY MON\nMEET C (6 7) (3 10) DAY WED\n"
       "LIST\nDISP T (1 2 3 4 5)\nWRITE 21\n",
       plain},
  };
  for (const Runs& r : runs) {
    SCOPED_TRACE(r.first);
    Written first;
    first.run(city.text(), r.first);
    ASSERT_TRUE(first.made()) << first.session.report;
    Written second;
    second.run(first.file(), r.second);
    const std::string listed = between(first.session.report, "LIST", "WRITE 21");
    EXPECT_TRUE(truv_testing::contains(listed, "TABLE 5.")) << listed;
    expect_same_lines(listed, between(second.session.report, "LIST", "WRITE 21"));
    expect_same_lines(first.file(), second.file());
  }
}

}  // namespace
