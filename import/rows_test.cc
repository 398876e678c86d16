// The rows of a calls file one by one: bad rows, the hours of a day that begins
// at another hour, the options, and the pieces (times, the rounding of shares).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "import/area.h"
#include "import/figures.h"
#include "import/period.h"
#include "import/import.h"
#include "import/times.h"
#include "import/test_support.h"
#include "testing/session.h"

namespace {

using import_test::area_path;
using truv_testing::contains;
using truv_testing::new_directory;
using truv_testing::read_file;
using truv_testing::write_file;
using import_test::import;
using import_test::Result;

bool exists(const std::string& file) { return std::ifstream(file).is_open(); }

TEST(ImportRows, EveryBadRowIsCountedByItsReasonWithItsLine) {
  const std::string folder = new_directory();
  write_file(folder + "/calls.csv",
             "received,precinct,priority,cars,busy_minutes\n"
             "2025-01-06 10:00,HARBOR,1,1,30\n"      // 2: used
             "2025-13-01 10:00,HARBOR,1,1,30\n"      // 3: no month 13
             "2025-01-06 10:00,NOWHERE,1,1,30\n"     // 4: not a precinct of the area
             "2025-01-06 10:00,HARBOR,4,1,30\n"      // 5: priority 4
             "2025-01-06 10:00,HARBOR,1,0,30\n"      // 6: no car
             "2025-01-06 10:00,HARBOR,1,1,\n"        // 7: no minutes
             "2025-01-06 10:00,HARBOR,1,1,-5\n"      // 8: negative minutes
             "2025-01-06 10:00,HARBOR,1,1,1441\n"    // 9: more than a day
             "garbage\n"                             // 10: no time, and nothing else
             "\n"                                    // 11: empty
             "2025-01-07 10:00,HARBOR,2,1.5,30\n"    // 12: half a car
             "2025-02-30 10:00,HARBOR,1,1,30\n"      // 13: no February 30
             "2025-01-06 25:00,HARBOR,1,1,30\n"      // 14: no hour 25
             "2025-01-06 10:00,harbour,1,1,30\n"     // 15: not a name of the area
             "2025-01-06 10:00,HARBOR,1,1,1440\n"    // 16: used: a whole day
             "2025-01-06 10:00+01:00,HARBOR,1,1,30\n"  // 17: a zone without --time-zone
             "2025-01-06 10:00,HARBOR,1,1,30\n"     // 18: used
             "2025-01-06 10:00,HARBOR,1,9223372036854775807,30\n");  // 19: cars beyond any sum
  // So many bad rows are written only with a share allowed that high, and the
  // hours without calls only with READ's checks off.
  const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                           folder + "/new.db", "--max-left-out", "90", "--checks-off"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(contains(r.out,
                       "Rows read              17\n"
                       "Rows used               3\n"
                       "Rows left out          14\n"
                       "  time cannot be read                            4  at lines 3, 10, 13, 14\n"
                       "    '2025-13-01 10:00', 'garbage', '2025-02-30 10:00'\n"
                       "  time with a zone, and no --time-zone           1  at line 17\n"
                       "    '2025-01-06 10:00+01:00'\n"
                       "  PRECINCT not in the area                       2  at lines 4, 15\n"
                       "    'NOWHERE', 'harbour'\n"
                       "  priority not 1, 2 or 3                         1  at line 5\n"
                       "    '4'\n"
                       "  cars not a whole number from 1 to 999          3  at lines 6, 12, 19\n"
                       "    '0', '1.5', '9223372036854775807'\n"
                       "  minutes missing, negative or above a day       3  at lines 7, 8, 9\n"
                       "    '', '-5', '1441'\n"
                       "Empty lines             1 (passed over)\n"))
      << r.out;
  // Too few calls, and an hour whose share is none, are told.
  EXPECT_TRUE(contains(r.out, "\nPRECINCT HARBOR, DAY MON: only 3 calls\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nPRECINCT MARKET, DAY MON: no calls; the template's figures are kept\n"));
  EXPECT_TRUE(exists(folder + "/new.db"));
}

// A quote that is never closed would take the rest of the file into one field;
// a line longer than any row is no calls file; a file that cannot be read to its
// end is not read in part. Each is a failure: said, status 1, no file.
TEST(ImportRows, ACallsFileReadInPartWritesNothing) {
  const std::string folder = new_directory();
  const std::string header = "received,precinct,priority,cars,busy_minutes\n";
  const std::string row = "2025-01-06 10:00,HARBOR,1,1,30\n";
  struct Case {
    std::string calls;  // empty: the folder itself, which reads as no file does
    std::string message;
  };
  const std::vector<Case> cases = {
      {header + row + "2025-01-06 11:00,\"HARBOR,1,1,30\n" + row,
       "\n*** The calls file has a quote opened on line 3 that is never closed: the rest of the file would be one "
       "field of that row.\n    No DATABASE is written.\n"},
      {header + row + "2025-01-06 11:00,HARBOR,1,1," + std::string(70000, '9') + "\n" + row,
       "\n*** The calls file has a line 3 longer than 65536 bytes, which no row of such a file is.\n"},
      {"", "\n*** The calls file could not be read after line 0: Is a directory.\n"},
  };
  for (const Case& c : cases) {
    const std::string calls = c.calls.empty() ? folder : folder + "/calls.csv";
    if (!c.calls.empty()) write_file(calls, c.calls);
    const Result r = import({"--calls", calls, "--template", area_path(), "--output", folder + "/new.db", "--checks-off"});
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_FALSE(exists(folder + "/new.db"));
  }
}

// Spreadsheets that save CSV with semicolons write decimal commas.
TEST(ImportRows, SemicolonsAndDecimalCommas) {
  const std::string folder = new_directory();
  write_file(folder + "/calls.csv", "received;precinct;priority;cars;busy_minutes\n2025-01-06 10:00;HARBOR;1;1;12,5\n");
  const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output", folder + "/new.db",
                           "--separator", ";", "--checks-off"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(" 1.00 12.50 0", truv_testing::lines_of(read_file(folder + "/new.db"))[9]);
}

// With tabs between the fields, an empty field is a field: the busy minutes of
// the row below are not taken as its cars.
TEST(ImportRows, AnEmptyFieldBetweenTabsIsAField) {
  const std::string folder = new_directory();
  write_file(folder + "/calls.csv",
             "received\tprecinct\tnote\tpriority\tcars\tbusy_minutes\n"
             "2025-01-06 10:00\tHARBOR\t\t1\t2\t30\n"
             "2025-01-06 10:00\tHARBOR\t \t1\t1\t45\n");
  const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output", folder + "/new.db",
                           "--separator", "\t", "--checks-off"});
  ASSERT_EQ(0, r.status) << r.err << r.out;
  // (2 x 30 + 45) / 3 cars = 35 minutes.
  EXPECT_EQ(" 2.00 35.00 0", truv_testing::lines_of(read_file(folder + "/new.db"))[9]);
}

// What READ with its checks on refuses (hours without calls, a tour whose calls
// hold no priority-1 call beside one that does) writes nothing, unless the
// DATABASE is written with the checks off; what READ refuses always (a service
// time of 0) writes nothing at all.
TEST(ImportRows, WhatReadWouldRefuseIsNotWritten) {
  const std::string folder = new_directory();
  std::string calls = "received,precinct,priority,cars,busy_minutes\n";
  for (int i = 0; i < 40; ++i) {
    calls += "2025-01-06 01:10,HARBOR,2,1,30\n";  // MIDNIGHT: priority 2 alone
    calls += "2025-01-06 10:10,HARBOR,1,1,30\n";  // DAY: priority 1 alone
    calls += "2025-01-06 18:10,HARBOR,3,1,30\n";  // EVENING: priority 3 alone
  }
  write_file(folder + "/calls.csv", calls);
  const std::vector<std::string> arguments = {"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                                              folder + "/new.db"};
  const Result r = import(arguments);
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_TRUE(contains(r.out,
                       "\nPRECINCT HARBOR, DAY MON: fewer than 10 calls in hours 1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, "
                       "14, 15, 16, 17, 18, 20, 21, 22, 23, 24\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out,
                       "\n*** READ would refuse the new DATABASE:\n"
                       "PRECINCT HARBOR, DAY MON: a call share of .00 in hours 1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, "
                       "15, 16, 17, 18, 20, 21, 22, 23, 24 (an hour without calls)\n"
                       "PRECINCT HARBOR, DAY MON: priority 1 has a fraction of .000 in some TOURs and not in others\n"
                       "PRECINCT HARBOR, DAY MON: priority 2 has a fraction of .000 in some TOURs and not in others\n"
                       "(READ refuses these with its checks on; --checks-off writes the DATABASE with them off)\n"
                       "No DATABASE is written.\n"))
      << r.out;
  EXPECT_FALSE(exists(folder + "/new.db"));

  std::vector<std::string> checks_off = arguments;
  checks_off.push_back("--checks-off");
  EXPECT_EQ(0, import(checks_off).status);
  const std::string written = read_file(folder + "/new.db");
  EXPECT_EQ('1', written[48]) << "the error-check digit";
  const truv_testing::Session s = truv_testing::run_session({written, "READ\nEND\n"});
  EXPECT_EQ(0, s.status) << s.report;

  // Calls whose cars were all busy 0 minutes: a service time of 0, which READ
  // refuses with its checks off too.
  std::filesystem::remove(folder + "/new.db");
  write_file(folder + "/calls.csv", "received,precinct,priority,cars,busy_minutes\n2025-01-06 10:00,HARBOR,1,1,0\n");
  const Result zero = import(checks_off);
  EXPECT_EQ(1, zero.status);
  EXPECT_TRUE(contains(zero.out,
                       "\n*** READ would refuse the new DATABASE:\n"
                       "PRECINCT HARBOR, DAY MON: a service time of 0 in hours 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
                       "13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 (the cars of the calls were busy 0 minutes)\n"
                       "No DATABASE is written.\n"))
      << zero.out;
  EXPECT_FALSE(exists(folder + "/new.db"));
}

// Four weeks of calls in every hour, beginning at 17:00 on 2025-02-03 and
// ending at 23:59 on 2025-03-02, with two rows of a dispatch system's null date.
std::string four_weeks(const std::string& time_format = "%Y-%m-%d %H:%M") {
  std::string calls = "received,precinct,priority,cars,busy_minutes\n";
  calls += time_format == "%Y-%m-%d %H:%M" ? "1900-01-01 00:00,HARBOR,1,1,30\n" : "";
  const int first = import_calls::day_number(2025, 2, 3);
  for (int day = first; day < first + 28; ++day) {
    for (int hour = day == first ? 17 : 0; hour < 24; ++hour) {
      const import_calls::CivilDate d = import_calls::civil_date(day);
      std::array<char, 64> time{};
      if (time_format == "%Y-%m-%d %H:%M")
        std::snprintf(time.data(), time.size(), "%04d-%02d-%02d %02d:30", d.year, d.month, d.day, hour);
      else  // day first
        std::snprintf(time.data(), time.size(), "%02d/%02d/%04d %02d:30", d.day, d.month, d.year, hour);
      calls += std::string(time.data()) + ",HARBOR," + std::to_string(hour % 3 + 1) + ",1,30\n";
    }
  }
  if (time_format == "%Y-%m-%d %H:%M") calls += "1900-01-01 00:00,HARBOR,1,1,30\n";
  return calls;
}

TEST(ImportDates, NullDatesAndAPartOfADayAreLeftOutAndSaid) {
  const std::string folder = new_directory();
  write_file(folder + "/calls.csv", four_weeks());
  const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output", folder + "/new.db"});
  ASSERT_EQ(0, r.status) << r.err << r.out;
  // 7 calls on the first date, 27 x 24 after it: 648 used; the 2 null dates, at
  // the first and the last line (1 header + 1 + 655 + 1), left out.
  EXPECT_TRUE(contains(r.out,
                       "Rows read             657\n"
                       "Rows used             648\n"
                       "Rows left out           2\n"
                       "  date far outside the other calls'              2  at lines 2, 658\n"
                       "    '1900-01-01 00:00', '1900-01-01 00:00'\n"
                       "Date 2025-02-03 left out: its 7 calls are of hours 18 to 24 alone (--keep-partial-days keeps it)\n"
                       "\nDates 2025-02-04 to 2025-03-02: 27 days\n"))
      << r.out;
  std::filesystem::remove(folder + "/new.db");
  const Result kept = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                              folder + "/new.db", "--keep-partial-days"});
  EXPECT_TRUE(contains(kept.out, "\nDates 2025-02-03 to 2025-03-02: 28 days\n")) << kept.out;
  std::filesystem::remove(folder + "/new.db");
  // A period given of many dates without calls is said.
  const Result wide = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                              folder + "/new.db", "--from", "2025-01-01", "--to", "2025-03-02"});
  EXPECT_TRUE(contains(wide.out, "\n33 of the 61 dates have no call: the dates span much more than the calls do, and each counts\n"))
      << wide.out;
}

// Day and month swapped: the dates after the 12th of a month cannot be read, the
// others read wrongly (16 dates of February a day of 24 calls: 384 rows). More
// rows left out than --max-left-out allows write nothing
// and say why.
TEST(ImportDates, TooManyRowsLeftOutWriteNothing) {
  const std::string folder = new_directory();
  write_file(folder + "/calls.csv", four_weeks("%d/%m/%Y %H:%M"));
  const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output", folder + "/new.db",
                           "--time-format", "%m/%d/%Y %H:%M"});
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(contains(r.out,
                       "\n*** 384 of the 655 rows are left out (58.6 %), more than --max-left-out 5.0 % allows:\n"
                       "    no DATABASE is written.\n"
                       "Most are times that cannot be read ('13/02/2025 00:30' was one) as --time-format '%m/%d/%Y %H:%M'.\n"
                       "Give --time-format for the times of the file (see docs/import.md).\n"))
      << r.out;
  EXPECT_FALSE(exists(folder + "/new.db"));
}

// The share of bad rows decides: a little below 5 per cent writes the file, a
// little above writes none. Four weeks with 2 null dates and some rows of
// priority 9: 32 of 687 rows (4.7 %), and 44 of 699 (6.3 %).
TEST(ImportDates, TheShareOfRowsLeftOutDecides) {
  for (const int bad : {30, 42}) {
    const std::string folder = new_directory();
    std::string calls = four_weeks();
    for (int i = 0; i < bad; ++i) calls += "2025-02-10 10:00,HARBOR,9,1,30\n";
    write_file(folder + "/calls.csv", calls);
    const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output", folder + "/new.db"});
    EXPECT_EQ(bad == 30 ? 0 : 1, r.status) << r.out;
    EXPECT_EQ(bad == 30, exists(folder + "/new.db"));
    if (bad == 42) {
      EXPECT_TRUE(contains(r.out, "\n*** 44 of the 699 rows are left out (6.3 %)")) << r.out;
    }
  }
}

TEST(ImportRows, MoreThanFiveOfAReasonShowTheFirstFive) {
  const std::string folder = new_directory();
  std::string calls = "received,precinct,priority,cars,busy_minutes\n2025-01-06 10:00,HARBOR,1,1,30\n";
  for (int i = 0; i < 7; ++i) calls += "2025-01-06 10:00,HARBOR,9,1,30\n";
  write_file(folder + "/calls.csv", calls);
  const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                           folder + "/new.db", "--max-left-out", "100", "--checks-off"});
  EXPECT_TRUE(contains(r.out, "  priority not 1, 2 or 3                         7  at lines 3, 4, 5, 6, 7, ...\n"))
      << r.out;
}

TEST(ImportRows, NothingUsableWritesNoFile) {
  const std::string folder = new_directory();
  for (const std::string calls : {"received,precinct,priority,cars,busy_minutes\n",
                                  "received,precinct,priority,cars,busy_minutes\nyesterday,HARBOR,1,1,30\n"}) {
    write_file(folder + "/calls.csv", calls);
    const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                             folder + "/new.db", "--max-left-out", "100"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(contains(r.out, "\n*** No call could be used: no DATABASE is written.\n")) << r.out;
    EXPECT_FALSE(exists(folder + "/new.db"));
  }
}

TEST(ImportRows, AnExistingOutputIsRefusedAndKept) {
  const std::string folder = new_directory();
  write_file(folder + "/calls.csv", "received,precinct,priority,cars,busy_minutes\n2025-01-06 10:00,HARBOR,1,1,30\n");
  write_file(folder + "/new.db", "a plan of last year\n");
  const Result r = import({"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                           folder + "/new.db"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("truv import: the output " + folder + "/new.db exists; it is never overwritten\n", r.err);
  EXPECT_EQ("a plan of last year\n", read_file(folder + "/new.db"));
}

TEST(ImportRows, WrongOptionsAndUnfitFilesGiveStatusTwo) {
  const std::string folder = new_directory();
  const std::string calls = folder + "/calls.csv";
  write_file(calls, "received,precinct,priority,cars,busy_minutes\n2025-01-06 10:00,HARBOR,1,1,30\n");
  write_file(folder + "/other.csv", "time,beat\n");
  write_file(folder + "/semicolons.csv", "received;precinct;priority;cars;busy_minutes\n");
  write_file(folder + "/precincts.csv", "precinct,division,area,street_miles,b1,b2\nWEST,RIVER,4,52,.08,.06\n");
  const std::string area = area_path();
  const std::string out = folder + "/new.db";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--calls", calls, "--output", out}, "give --template AREA.db, or --precincts PRECINCTS.csv and --tours"},
      {{"--calls", calls, "--template", area}, "--output is required"},
      {{"--calls", calls, "--template", area, "--output", out, "--speed", "3"}, "--speed"},
      {{"--calls", calls, "--template", area, "--precincts", folder + "/precincts.csv", "--tours", "A=0-24", "--output", out},
       "excludes"},
      {{"--calls", calls, "--template", area, "--output", out, "--first-hour", "24"}, "--first-hour"},
      {{"--calls", calls, "--template", area, "--output", out, "--column", "time=Received"}, "--column time=Received"},
      {{"--calls", calls, "--template", area, "--output", out, "--time-format", "%d.%m.%Y %Q"}, "--time-format"},
      {{"--calls", calls, "--template", area, "--output", out, "--from", "2025-1-6"}, "'2025-1-6' is not a date"},
      {{"--calls", calls, "--template", area, "--output", out, "--from", "2025-02-01", "--to", "2025-01-01"},
       "--to 2025-01-01 comes before --from 2025-02-01"},
      {{"--calls", folder + "/missing.csv", "--template", area, "--output", out}, "cannot be read"},
      {{"--calls", calls, "--template", area, "--output", folder + "/no/new.db"}, "its folder " + folder + "/no does not exist"},
      {{"--calls", folder + "/other.csv", "--template", area, "--output", out},
       "the calls file's header has no column 'received' (--column received=HEADER), 'precinct' (--column "
       "precinct=HEADER), 'priority' (--column priority=HEADER)"},
      {{"--calls", calls, "--template", area, "--output", out, "--column", "cars=Units", "--busy-from", "Dispatched",
        "--busy-to", "Cleared", "--exclude", "Self=Y"},
       "the calls file's header has no column 'Units' (--column cars=HEADER), 'Dispatched' (--busy-from), 'Cleared' "
       "(--busy-to), 'Self' (--exclude)"},
      {{"--calls", folder + "/semicolons.csv", "--template", area, "--output", out},
       "seem apart by ';': give --separator ';'"},
      {{"--calls", calls, "--template", area, "--output", out, "--title", "TWO\nLINES"}, "--title holds a control character"},
      {{"--calls", calls, "--precincts", folder + "/precincts.csv", "--tours", "A=0-24", "--output", out,
        "--patrol-speed", "nan"},
       "--patrol-speed"},
      {{"--calls", calls, "--template", area, "--output", out, "--max-left-out", "inf"}, "--max-left-out"},
      // The output is tried before the calls are: a folder that takes no new file is said first.
      {{"--calls", folder + "/missing.csv", "--template", area, "--output", "/proc/new.db"},
       "the output /proc/new.db cannot be made: its folder /proc takes no new file"},
      {{"--calls", calls, "--template", folder + "/other.csv", "--output", out},
       "other.csv, record 1: the header must count at least one day"},
      {{"--calls", calls, "--precincts", folder + "/precincts.csv", "--tours", "NIGHT=19-7,DAY=7-19", "--output", out},
       "the DATABASE's day, which begins at clock hour 0, must begin where a tour does: give --first-hour 7 or 19"},
      {{"--calls", calls, "--precincts", folder + "/precincts.csv", "--tours", "NIGHT=0-8,DAY=9-24", "--output", out},
       "--tours: the tours do not cover the 24 hours of the day. A DATABASE holds tours that cover the day once"},
  };
  for (const Case& c : cases) {
    const Result r = import(c.arguments);
    EXPECT_EQ(2, r.status) << c.message;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_FALSE(exists(out)) << c.message;
  }
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The new file is staged before the calls are read and has no name until it is
// complete: an import ended by a signal while it reads the calls (here from a
// pipe that is still open), even by SIGKILL, leaves nothing in the folder.
TEST(ImportOutputDeathTest, AnImportEndedBySignalLeavesNoFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    const std::string folder = new_directory();
    const std::string pipe = folder + "/calls.pipe";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_EXIT(
        {
          std::thread calls([&] {
            std::ofstream out(pipe);  // opens when the import opens the pipe to read it
            out << "received,precinct,priority,cars,busy_minutes\n2025-01-06 10:00,HARBOR,1,1,30\n" << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (names_in(folder) != std::set<std::string>{"calls.pipe"}) std::_Exit(3);
            std::raise(signal_number);
            std::this_thread::sleep_for(std::chrono::seconds(5));
          });
          import({"--calls", pipe, "--template", area_path(), "--output", folder + "/new.db"});
          std::_Exit(4);
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(std::set<std::string>{"calls.pipe"}, names_in(folder));
  }
}

// With the day beginning at 07:00, a night tour of 19:00 to 07:00 is hours 13-24,
// and a call at 02:30 on Tuesday is Monday's hour 20.
TEST(ImportFirstHour, ANightTourAcrossMidnightIsTheDaysLastHours) {
  const std::string folder = new_directory();
  write_file(folder + "/precincts.csv",
             "precinct,division,area,street_miles,b1,b2\r\nWEST,RIVER,4.0,52,0.08,0.06\r\nEAST,RIVER,6.5,70,0.05,0.05\r\n");
  write_file(folder + "/calls.csv",
             "received,precinct,priority,cars,busy_minutes\n"
             "2025-01-06 06:59,WEST,1,1,10\n"  // Sunday's hour 24: before --from
             "2025-01-06 08:30,WEST,1,2,20\n"  // Monday hour 2, DAY
             "2025-01-06 20:00,WEST,2,1,30\n"  // hour 14, NIGHT
             "2025-01-07 02:30,WEST,3,3,50\n"  // hour 20, NIGHT
             "2025-01-07 06:59,WEST,2,1,40\n"  // hour 24, NIGHT
             "2025-01-07 07:00,WEST,1,1,99\n"  // Tuesday hour 1: after --to
             "2025-01-06 12:00,EAST,1,1,30\n");
  const Result r = import({"--calls", folder + "/calls.csv", "--precincts", folder + "/precincts.csv", "--tours",
                           "DAY=7-19,NIGHT=19-7", "--first-hour", "7", "--from", "2025-01-06", "--to", "2025-01-06",
                           "--output", folder + "/new.db", "--checks-off"});
  ASSERT_EQ(0, r.status) << r.err << r.out;
  EXPECT_TRUE(contains(r.out, "Calls outside the dates          2\n")) << r.out;
  const std::vector<std::string> lines = truv_testing::lines_of(read_file(folder + "/new.db"));
  // The header ends with the clock hour its hour 1 begins at.
  EXPECT_EQ("DIVISION  PRECINCT  TOUR      1   2   7  2  2 0 1 0 1  7", lines[0]);
  EXPECT_EQ(truv_testing::padded("CALLS OF 2025-01-06 TO 2025-01-06", 60), lines[1]);
  EXPECT_EQ("MON     TUE     WED     THU     FRI     SAT     SUN     ", lines[2]);
  EXPECT_EQ("12 24 ", lines[3]);
  EXPECT_EQ("DAY       1  0", lines[4]);
  EXPECT_EQ("NIGHT     2  0", lines[5]);
  EXPECT_EQ("WEST     RIVER      4.00  52.0  .080  .060", lines[6]);
  // Monday: 4 calls on 1 date, a quarter in each of hours 2, 14, 20 and 24. Busy
  // minutes, each car once: (2 x 20 + 30 + 3 x 50 + 40) / 7 = 260 / 7 = 37.14;
  // hour 2 is 20 / 37.14 = 0.54 of it, hour 14 0.81, hour 20 1.35, hour 24 1.08.
  EXPECT_EQ(" 4.00 37.14 0", lines[7]);
  EXPECT_EQ("  0 25  0  0  0  0  0  0  0  0  0  0  0 25  0  0  0  0  0 25  0  0  0 25", lines[8]);
  EXPECT_EQ("100 54100100100100100100100100100100100 81100100100100100135100100100108", lines[9]);
  // DAY: its one call is priority 1 with 2 cars. NIGHT: priorities 2, 3, 2, the
  // priority-3 call with 3 cars. Cars 0 (READ raises them), speeds 24 and 11.
  EXPECT_EQ("   .0  24.0  11.0 1.000  .000    .0 1.000  .000  .000  .000  .000  .000 ", lines[10]);
  EXPECT_EQ("   .0  24.0  11.0  .000  .667    .0  .000  .000  .000  .000  .000 1.000 ", lines[11]);
  EXPECT_EQ(" .0 .0", lines[12]);

  // The new area reads, and READ raises its cars to the model's minimum. Its
  // checks would refuse hours without calls and priorities missing from a tour, so
  // this day of seven calls is written with the checks off (column 49).
  const std::string database = read_file(folder + "/new.db");
  const truv_testing::Session s = truv_testing::run_session({database, "READ PRECINCT WEST DAY MON\nEND\n"});
  EXPECT_EQ(0, s.status) << s.report;
  EXPECT_TRUE(contains(s.report, " *** Number of cars in PRECINCT WEST     for TOUR     NIGHT    on DAY MON")) << s.report;
  const truv_testing::Session listed = truv_testing::run_session({database, "READ PRECINCT WEST DAY MON\nLIST\nEND\n"});
  EXPECT_TRUE(contains(listed.report, " Hour 1 begins at 07:00.\n")) << listed.report;
}

// Tours in clock hours: the periods and tours of a DATABASE, the one overlay
// tour it holds where one tour bridges two, and a plain word where they cannot be.
TEST(ImportTours, ClockHoursMakePeriodsToursAndTheOverlayTour) {
  struct Case {
    std::string tours;
    int first_hour;
    std::vector<int> period_ends;
    std::vector<std::string> tours_made;  // name, first and last period
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"MIDNIGHT=0-8,DAY=8-16,EVENING=16-24", 0, {8, 16, 24}, {"MIDNIGHT 1 0", "DAY 2 0", "EVENING 3 0"}, ""},
      {"DAY=7-19,NIGHT=19-7", 7, {12, 24}, {"DAY 1 0", "NIGHT 2 0"}, ""},
      // An overlay tour of 12:00-20:00 splits DAY and EVENING; it is written last.
      {"MIDNIGHT=0-8,DAY=8-16,OVERLAY=12-20,EVENING=16-24", 0, {8, 12, 16, 20, 24},
       {"MIDNIGHT 1 0", "DAY 2 3", "EVENING 4 5", "OVERLAY 3 4"}, ""},
      // Across midnight: the day may begin at 22:00 or 8:00, not at 6:00 within the overlay.
      {"NIGHT=22-6,DAY=6-14,EVENING=14-22,OVERLAP=2-10", 22, {4, 8, 12, 16, 24},
       {"NIGHT 1 2", "DAY 3 4", "EVENING 5 0", "OVERLAP 2 3"}, ""},
      {"NIGHT=22-6,DAY=6-14,EVENING=14-22,OVERLAP=2-10", 6, {}, {},
       "must begin where a tour does and not within the overlay tour: give --first-hour 14 or 22"},
      // Three tours of 10 hours overlap three times: no DATABASE holds them.
      {"DAY=6-16,EVENING=14-24,NIGHT=22-8", 6, {}, {},
       "--tours: the tours overlap at the clock hours 6-8, 14-16, 22-24. A DATABASE holds tours that cover the day "
       "once, one after another, and at most one overlay tour more, which begins within one tour and ends within the next"},
      {"DAY=8-16,LONG=8-20,EVENING=16-24,NIGHT=0-8", 0, {}, {}, "overlap at the clock hours 8-20"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const std::optional<import_calls::TourLayout> layout = import_calls::lay_out_tours(c.tours, c.first_hour, problem);
    if (!c.problem.empty()) {
      EXPECT_FALSE(layout) << c.tours;
      EXPECT_TRUE(contains(problem, c.problem)) << problem;
      continue;
    }
    ASSERT_TRUE(layout) << c.tours << ": " << problem;
    EXPECT_EQ(c.period_ends, layout->period_ends) << c.tours;
    std::vector<std::string> made;
    for (const import_calls::Tour& t : layout->tours)
      made.push_back(import_calls::bare(t.name) + " " + std::to_string(t.first_period) + " " + std::to_string(t.last_period));
    EXPECT_EQ(c.tours_made, made) << c.tours;
    EXPECT_EQ(c.tours_made.size() == 4 && c.tours.find("OVER") != std::string::npos, layout->overlay) << c.tours;
  }
}

TEST(ImportTimes, TheDefaultFormsAndFormatsOfTheirOwn) {
  using import_calls::TimeFormat;
  const auto at = [](int y, int m, int d, int h, int min, int s) {
    return static_cast<import_calls::Seconds>(import_calls::day_number(y, m, d)) * 86400 + h * 3600 + min * 60 + s;
  };
  using import_calls::Time;
  struct Case {
    std::string format;  // empty: the default
    std::string text;
    std::optional<Time> time;
  };
  const auto clock = [&](int y, int m, int d, int h, int min, int s) { return Time{at(y, m, d, h, min, s), std::nullopt}; };
  const auto zoned = [&](int y, int m, int d, int h, int min, int s, int offset) {
    return Time{at(y, m, d, h, min, s), offset};
  };
  const std::vector<Case> cases = {
      {"", "2025-03-04 05:06", clock(2025, 3, 4, 5, 6, 0)},
      {"", "2025-03-04 05:06:07", clock(2025, 3, 4, 5, 6, 7)},
      {"", "2025-03-04T05:06:07.125", clock(2025, 3, 4, 5, 6, 7)},
      {"", "2024-02-29 23:59:60", clock(2024, 2, 29, 23, 59, 59)},  // a leap year's day, a leap second
      {"", "2025-02-29 00:00", std::nullopt},
      {"", "2025-03-04 5:06", std::nullopt},
      {"", "2025-03-04Z05:06", std::nullopt},
      {"", "2025-03-04", std::nullopt},
      // A zone after the time, whatever the format says: Z, UTC, +hh, +hhmm, +hh:mm.
      {"", "2025-03-04 05:06Z", zoned(2025, 3, 4, 5, 6, 0, 0)},
      {"", "2025-03-04T05:06:07.5+01:00", zoned(2025, 3, 4, 5, 6, 7, 3600)},
      {"", "2025-03-04 05:06:07 -0530", zoned(2025, 3, 4, 5, 6, 7, -19800)},
      {"", "2025-03-04 05:06+1", std::nullopt},
      {"", "2025-03-04 05:06+24", std::nullopt},
      {"%Y/%m/%d %H:%M:%S", "2016/09/20 21:56:00+00", zoned(2016, 9, 20, 21, 56, 0, 0)},
      {"%Y/%m/%d %H:%M:%S%z", "2016/09/20 21:56:00", std::nullopt},  // %z asks for the zone
      {"%Y/%m/%d %H:%M:%S%z", "2016/09/20 21:56:00 UTC", zoned(2016, 9, 20, 21, 56, 0, 0)},
      // A fraction after a colon, as SQL Server writes its times, and a day padded with blanks.
      {"%b %d %Y %I:%M:%S%p", "Jan  1 1900 12:00:00:000AM", clock(1900, 1, 1, 0, 0, 0)},
      {"%m/%d/%Y %I:%M %p", "3/4/2025 5:06 PM", clock(2025, 3, 4, 17, 6, 0)},
      {"%m/%d/%Y %I:%M %p", "12/31/2025 12:00 am", clock(2025, 12, 31, 0, 0, 0)},
      {"%m/%d/%Y %I:%M %p", "12/31/2025 12:00 PM", clock(2025, 12, 31, 12, 0, 0)},
      {"%m/%d/%Y %I:%M %p", "12/31/2025 13:00 PM", std::nullopt},
      {"%d-%b-%y %H:%M", "04-Mar-25 05:06", clock(2025, 3, 4, 5, 6, 0)},
      {"%d %b %Y %H:%M:%S", "4 september 1999 23:00:01,5", clock(1999, 9, 4, 23, 0, 1)},
      {"%d.%m.%Y %H:%M", "04/03/2025 05:06", std::nullopt},  // a slash where the format has a dot
      {"%d.%m.%Y %H.%M", "04.03.2025   05.06", clock(2025, 3, 4, 5, 6, 0)},
      {"%Y%m%d%H%M%S", "20250304050607", clock(2025, 3, 4, 5, 6, 7)},
  };
  for (const Case& c : cases) {
    const std::optional<TimeFormat> format = c.format.empty() ? TimeFormat() : TimeFormat::make(c.format);
    ASSERT_TRUE(format) << c.format;
    EXPECT_EQ(c.time, format->read(c.text)) << c.format << " " << c.text;
  }
  for (const std::string bad : {"%H:%M", "%Y-%m-%d", "%Y-%m-%d %I:%M", "%Y-%m-%d %H:%M %p", "%Y-%m-%d %H %q", "%Y-%m-%d %H%"})
    EXPECT_FALSE(TimeFormat::make(bad)) << bad;
  // Day numbers and weekdays: 1970-01-01 a Thursday, 2025-01-06 a Monday, and a
  // day before 1970.
  EXPECT_EQ(0, import_calls::day_number(1970, 1, 1));
  EXPECT_EQ(4, import_calls::weekday(0));
  EXPECT_EQ(1, import_calls::weekday(import_calls::day_number(2025, 1, 6)));
  EXPECT_EQ(7, import_calls::weekday(import_calls::day_number(1969, 12, 28)));
  EXPECT_EQ("1969-12-28", import_calls::date_text(import_calls::day_number(1969, 12, 28)));
  EXPECT_EQ("2000-02-29", import_calls::date_text(import_calls::day_number(2000, 2, 29)));
}

TEST(ImportShares, LargestRemaindersAddUpToTheWhole) {
  struct Case {
    std::vector<std::int64_t> counts;
    int total;
    std::vector<int> units;
  };
  const std::vector<Case> cases = {
      {{1, 1, 1}, 100, {34, 33, 33}},                // a third each: the first remainder wins the tie
      {{2, 1}, 100, {67, 33}},                       // 66.67 and 33.33
      {{1, 1, 1, 1, 1, 1, 1}, 100, {15, 15, 14, 14, 14, 14, 14}},  // 14.29 each: rounded alone, 98 units
      {{0, 0, 0}, 100, {0, 0, 0}},
      {{5, 0, 995}, 1000, {5, 0, 995}},
      {{1, 998, 1}, 100, {0, 100, 0}},               // 0.1, 99.8, 0.1: the largest remainder is 99.8's
  };
  for (const Case& c : cases) EXPECT_EQ(c.units, import_calls::largest_remainder(c.counts, c.total));
  // Of 24.00: 49 of 60 calls in hour 1 are 19.60, written whole as 20.; the other
  // hours share the 4.00 left: 11 calls in hours 2-12, 36 hundredths each, and
  // the 4 hundredths over to the first four.
  std::vector<std::int64_t> hours(24, 0);
  hours[0] = 49;
  for (int h = 1; h <= 11; ++h) hours[static_cast<std::size_t>(h)] = 1;
  std::vector<int> units(24, 0);
  units[0] = 2000;
  for (int h = 1; h <= 11; ++h) units[static_cast<std::size_t>(h)] = h <= 4 ? 37 : 36;
  EXPECT_EQ(units, import_calls::pattern_units(hours, true));
  EXPECT_EQ(53, import_calls::dates_of_weekday(import_calls::day_number(2025, 1, 1), import_calls::day_number(2025, 12, 31), 3));
  EXPECT_EQ(52, import_calls::dates_of_weekday(import_calls::day_number(2025, 1, 1), import_calls::day_number(2025, 12, 31), 4));
  EXPECT_EQ(0, import_calls::dates_of_weekday(import_calls::day_number(2025, 1, 6), import_calls::day_number(2025, 1, 6), 2));
}

// The program takes `truv import` as the tool's own command line.
TEST(ImportProgram, TheProgramHandsImportToTheTool) {
  std::istringstream keyboard;
  std::ostringstream screen;
  std::ostringstream errors;
  EXPECT_EQ(0, truv_testing::run_program({"import", "--help"}, keyboard, screen, errors));
  EXPECT_TRUE(contains(screen.str(), "truv import: a new DATABASE from the calls a dispatch system recorded.")) << screen.str();
  EXPECT_EQ(2, truv_testing::run_program({"import", "--calls"}, keyboard, screen, errors));
}

}  // namespace
