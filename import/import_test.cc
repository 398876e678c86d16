// The import against calls drawn from a known DATABASE: a seeded year of the
// example area, counted here by the test's own simple code.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "import/area.h"
#include "import/import.h"
#include "import/times.h"
#include "import/test_support.h"
#include "testing/session.h"

namespace {

using import_test::area_path;
using truv_testing::contains;
using truv_testing::lines_of;
using truv_testing::new_directory;
using truv_testing::read_file;
using truv_testing::write_file;
using import_test::import;
using import_test::Result;

import_calls::Area read_database(const std::string& file) {
  std::string problem;
  std::optional<import_calls::Area> area = import_calls::read_template(file, problem);
  EXPECT_TRUE(area) << problem;
  return area ? *area : import_calls::Area{};
}

// A call as drawn: the day from 1970-01-01, the second of the day.
struct Call {
  int day;
  int second;
  int precinct;
  int priority;
  int cars;
  double minutes;  // to a tenth, as written
};

// 2025-01-01 is day 20089 and a Wednesday; the year has 53 Wednesdays.
constexpr int first_day = 20089;
constexpr int days_of_year = 365;
int weekday_of(int day) { return (day - first_day + 2) % 7 + 1; }  // 1 Monday

struct Year {
  std::string folder;
  std::string calls_file;
  std::string database;  // the import of the calls
  import_calls::Area source;
  std::vector<Call> calls;
  std::vector<std::vector<Call>> by_day;  // the calls of each precinct and weekday: [7 p + weekday - 1]
  Result result;
};

// Uniform in [0, 1) from the generator's bits, the same on every platform.
double uniform(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1.0p-53; }

int poisson(std::mt19937_64& random, double mean) {
  int n = 0;
  double p = std::exp(-mean);
  double total = p;
  const double u = uniform(random);
  while (u > total && p > 0.0) {
    ++n;
    p *= mean / n;
    total += p;
  }
  return n;
}

std::string csv_of(const std::vector<Call>& calls, const import_calls::Area& area, std::size_t count) {
  std::string text = "received,precinct,priority,cars,busy_minutes\n";
  std::vector<std::string> dates;
  for (int day = first_day; day < first_day + days_of_year; ++day) dates.push_back(import_calls::date_text(day));
  std::array<char, 96> line{};
  for (std::size_t i = 0; i < std::min(count, calls.size()); ++i) {
    const Call& c = calls[i];
    const long tenths = std::lround(c.minutes * 10.0);
    std::snprintf(line.data(), line.size(), "%s %02d:%02d:%02d,%s,%d,%d,%ld.%ld\n",
                  dates[static_cast<std::size_t>(c.day - first_day)].c_str(), c.second / 3600, c.second / 60 % 60,
                  c.second % 60, import_calls::bare(area.precincts[static_cast<std::size_t>(c.precinct)].name).c_str(),
                  c.priority, c.cars, tenths / 10, tenths % 10);
    text += line.data();
  }
  return text;
}

// Draws calls from the example area's profiles, from 2025-01-01 on: per precinct,
// date and hour a Poisson number of calls, each with the priority and cars of the
// first tour that covers its hour and an exponential busy time of the hour's mean.
std::vector<Call> draw(const import_calls::Area& source, int days, std::uint64_t seed) {
  std::vector<Call> calls;
  std::mt19937_64 random(seed);
  for (int day = first_day; day < first_day + days; ++day) {
    const int w = weekday_of(day);
    const std::size_t d =
        static_cast<std::size_t>(std::find(source.weekdays.begin(), source.weekdays.end(), w) - source.weekdays.begin());
    for (std::size_t p = 0; p < source.precincts.size(); ++p) {
      const import_calls::DayBlock& block = source.precincts[p].days[d];
      for (int h = 1; h <= 24; ++h) {
        std::size_t t = 0;
        while (h < source.tours[t].first_hour || h > source.tours[t].last_hour) ++t;
        const import_calls::TourData& tour = block.tours[t];
        const double mean_minutes = block.service_time * block.service_pattern[static_cast<std::size_t>(h - 1)];
        const int n = poisson(random, block.call_rate * block.call_pattern[static_cast<std::size_t>(h - 1)]);
        for (int k = 0; k < n; ++k) {
          Call c{day, (h - 1) * 3600 + static_cast<int>(uniform(random) * 3600), static_cast<int>(p), 3, 1, 0.0};
          const double u = uniform(random);
          c.priority = u < tour[3] ? 1 : u < tour[3] + tour[4] ? 2 : 3;
          const double v = uniform(random);
          const float two = tour[static_cast<std::size_t>(import_calls::tour_field::dispatch(c.priority, 2))];
          const float three = tour[static_cast<std::size_t>(import_calls::tour_field::dispatch(c.priority, 3))];
          c.cars = v < two ? 2 : v < two + three ? 3 : 1;
          c.minutes = std::round(-std::log(1.0 - uniform(random)) * mean_minutes * 10.0) / 10.0;
          calls.push_back(c);
        }
      }
    }
  }
  return calls;
}

// The year, drawn and imported once for the tests of this binary.
const Year& year() {
  static const Year* made = [] {
    auto* y = new Year;
    y->folder = new_directory();
    y->source = read_database(area_path());
    y->calls = draw(y->source, days_of_year, 19);
    y->calls_file = y->folder + "/calls.csv";
    write_file(y->calls_file, csv_of(y->calls, y->source, y->calls.size()));
    y->database = y->folder + "/imported.db";
    y->result = import({"--calls", y->calls_file, "--template", area_path(), "--output", y->database});
    y->by_day.resize(7 * y->source.precincts.size());
    for (const Call& c : y->calls) y->by_day[static_cast<std::size_t>(7 * c.precinct + weekday_of(c.day) - 1)].push_back(c);
    return y;
  }();
  return *made;
}

// The same year imported with --hourly-rate.
const Result& hourly_year(std::string& database) {
  static const std::string file = year().folder + "/hourly.db";
  static const Result result =
      import({"--calls", year().calls_file, "--template", area_path(), "--output", file, "--hourly-rate"});
  database = file;
  return result;
}

// The test's own counts of one precinct and weekday.
struct Counted {
  std::int64_t calls = 0;
  std::array<std::int64_t, 24> hourly{};
  double cars = 0;
  double car_minutes = 0;
  std::array<double, 24> hour_cars{};
  std::array<double, 24> hour_car_minutes{};
};

Counted count(const std::vector<Call>& calls, int precinct, int weekday) {
  Counted c;
  for (const Call& call : calls) {
    if (call.precinct != precinct || weekday_of(call.day) != weekday) continue;
    const std::size_t h = static_cast<std::size_t>(call.second / 3600);
    ++c.calls;
    ++c.hourly[h];
    c.cars += call.cars;
    c.car_minutes += call.cars * call.minutes;
    c.hour_cars[h] += call.cars;
    c.hour_car_minutes[h] += call.cars * call.minutes;
  }
  return c;
}

// Hundredths by largest remainders, ties to the earlier hour: the simple way.
std::array<int, 24> shares_of(const std::array<std::int64_t, 24>& hourly, std::int64_t total, int whole) {
  std::array<int, 24> units{};
  std::array<double, 24> rest{};
  int given = 0;
  for (int h = 0; h < 24; ++h) {
    units[h] = static_cast<int>(hourly[h] * whole / total);
    rest[h] = static_cast<double>(hourly[h] * whole % total);
    given += units[h];
  }
  while (given++ < whole) {
    int best = 0;
    for (int h = 1; h < 24; ++h)
      if (rest[h] > rest[best]) best = h;
    ++units[best];
    rest[best] = -1;
  }
  return units;
}

int dates_of(int weekday) {
  int n = 0;
  for (int day = first_day; day < first_day + days_of_year; ++day) n += weekday_of(day) == weekday ? 1 : 0;
  return n;
}

// The tolerance of a number written in five columns: half its last digit, a
// hundredth below 100 and a tenth from 100 on.
double written_half_unit(double value) { return std::fabs(value) >= 99.995 ? 0.05 : 0.005; }

// The mean calls of an hour and a pattern adding up to 24.00: the form the import
// takes by itself here, since HARBOR has days of more than 100 calls, which LIST
// could not show as the calls of a day; --hourly-rate asks for it.
TEST(ImportYear, TheFiguresAreWhatTheDrawnCallsGive) {
  const Year& y = year();
  std::string hourly_database;
  const Result& hourly_result = hourly_year(hourly_database);
  for (const bool hourly : {false, true}) {
    const Result& result = hourly ? hourly_result : y.result;
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_TRUE(contains(result.out, "\nCall rates: the mean calls of an hour")) << result.out;
    const import_calls::Area imported = read_database(hourly ? hourly_database : y.database);
    ASSERT_EQ(y.source.precincts.size(), imported.precincts.size());
    const int hours = 24;
    for (std::size_t p = 0; p < imported.precincts.size(); ++p) {
      for (std::size_t d = 0; d < imported.days.size(); ++d) {
        const int w = imported.weekdays[d];
        const std::vector<Call>& calls = y.by_day[7 * p + static_cast<std::size_t>(w) - 1];
        const Counted c = count(calls, static_cast<int>(p), w);
        const import_calls::DayBlock& day = imported.precincts[p].days[d];
        const std::string where = imported.precincts[p].name + " " + imported.days[d];
        const double rate = static_cast<double>(c.calls) / dates_of(w) / hours;
        EXPECT_NEAR(rate, day.call_rate, written_half_unit(rate) + 1e-4) << where;
        const std::array<int, 24> shares = shares_of(c.hourly, c.calls, 100 * hours);
        const double mean = c.car_minutes / c.cars;
        EXPECT_NEAR(mean, day.service_time, written_half_unit(mean) + 1e-4) << where;
        int sum = 0;
        for (std::size_t h = 0; h < 24; ++h) {
          EXPECT_EQ(shares[h], std::lround(day.call_pattern[h] * 100)) << where << " hour " << h + 1;
          sum += shares[h];
          const double factor = c.hour_cars[h] > 0 ? c.hour_car_minutes[h] / c.hour_cars[h] / mean : 1.0;
          EXPECT_NEAR(factor, day.service_pattern[h], 0.005 + 1e-4) << where << " hour " << h + 1;
        }
        EXPECT_EQ(100 * hours, sum);

        // Each tour's fractions of its hours' calls, to a unit of the last digit: the
        // fractions of a priority's cars, and of the priorities, are rounded to add up.
        for (std::size_t t = 0; t < imported.tours.size(); ++t) {
          const bool overlay = t + 1 == imported.tours.size();
          if (overlay && day.overlay_day == 0) continue;
          std::array<std::array<double, 4>, 4> n{};  // [priority][all, cars, 3 or more]
          double all = 0;
          for (const Call& call : calls) {
            const int h = call.second / 3600 + 1;
            if (h < imported.tours[t].first_hour || h > imported.tours[t].last_hour) continue;
            n[call.priority][std::min(call.cars, 3)] += 1;
            n[call.priority][0] += 1;
            all += 1;
          }
          const import_calls::TourData& tour = day.tours[t];
          EXPECT_NEAR(n[1][0] / all, tour[3], 0.0011) << where << " tour " << t + 1;
          EXPECT_NEAR(n[2][0] / all, tour[4], 0.0011) << where << " tour " << t + 1;
          for (int q = 1; q <= 3; ++q) {
            EXPECT_NEAR(n[q][2] / n[q][0], tour[static_cast<std::size_t>(import_calls::tour_field::dispatch(q, 2))], 0.0011);
            EXPECT_NEAR(n[q][3] / n[q][0], tour[static_cast<std::size_t>(import_calls::tour_field::dispatch(q, 3))], 0.0011);
          }
        }
      }
    }
  }
}

TEST(ImportYear, TheFiguresAreTheSourceDatabasesWithinSamplingError) {
  const Year& y = year();
  ASSERT_EQ(0, y.result.status) << y.result.err;
  const import_calls::Area imported = read_database(y.database);
  // Four and a half standard errors, and the rounding of the written field: of
  // some 1700 figures of each kind none strays so far but by a fault.
  constexpr double z = 4.5;
  for (std::size_t p = 0; p < imported.precincts.size(); ++p) {
    for (std::size_t d = 0; d < imported.days.size(); ++d) {
      const import_calls::DayBlock& source = y.source.precincts[p].days[d];
      const import_calls::DayBlock& day = imported.precincts[p].days[d];
      const std::string where = imported.precincts[p].name + " " + imported.days[d];
      const int dates = dates_of(imported.weekdays[d]);
      // The source and the import give the mean calls of an hour and a pattern about
      // 1.00 an hour. The calls of a day: Poisson.
      double source_day = 0;
      for (const float v : source.call_pattern) source_day += source.call_rate * v;
      EXPECT_NEAR(source_day, 24 * day.call_rate, z * std::sqrt(source_day / dates) + 24 * 0.005) << where;
      for (std::size_t h = 0; h < 24; ++h) {
        const double share = source.call_rate * source.call_pattern[h] / source_day;
        const double n = source_day * dates;
        EXPECT_NEAR(share, day.call_pattern[h] / 24, z * std::sqrt(share * (1 - share) / n) + 0.005 / 24)
            << where << " " << h;
        // An hour's mean busy minutes: exponential, its standard error the mean over
        // the square root of the hour's calls.
        const double minutes = source.service_time * source.service_pattern[h];
        const double calls = share * n;
        const double imported_minutes = day.service_time * day.service_pattern[h];
        EXPECT_NEAR(minutes, imported_minutes, z * minutes / std::sqrt(calls) + 0.01 * imported_minutes) << where << " " << h;
      }
      for (std::size_t t = 0; t < imported.tours.size(); ++t) {
        if (t + 1 == imported.tours.size() && day.overlay_day == 0) continue;
        const import_calls::TourData& a = source.tours[t];
        const import_calls::TourData& b = day.tours[t];
        double n = 0;
        for (int h = imported.tours[t].first_hour; h <= imported.tours[t].last_hour; ++h)
          n += source.call_rate * source.call_pattern[static_cast<std::size_t>(h - 1)] * dates;
        for (const int f : {3, 4}) EXPECT_NEAR(a[f], b[f], z * std::sqrt(a[f] * (1 - a[f]) / n) + 0.001) << where;
        for (int q = 1; q <= 3; ++q) {
          const double nq = n * (q == 1 ? a[3] : q == 2 ? a[4] : 1 - a[3] - a[4]);
          for (int c = 2; c <= 3; ++c) {
            const std::size_t f = static_cast<std::size_t>(import_calls::tour_field::dispatch(q, c));
            EXPECT_NEAR(a[f], b[f], z * std::sqrt(a[f] * (1 - a[f]) / nq) + 0.001) << where << " " << q << " " << c;
          }
        }
      }
    }
  }
}

// Every record the calls do not decide is the template's, column for column.
TEST(ImportYear, TheOtherRecordsAreTheTemplates) {
  const Year& y = year();
  ASSERT_EQ(0, y.result.status) << y.result.err;
  const std::vector<std::string> source = lines_of(read_file(area_path()));
  const std::vector<std::string> made = lines_of(read_file(y.database));
  ASSERT_EQ(source.size(), made.size());
  // The head: header, title, day names, period map and four tours.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(source[i], made[i]) << "record " << i + 1;
  std::size_t i = 8;
  for (int p = 0; p < 10; ++p) {
    EXPECT_EQ(source[i], made[i]) << "precinct record " << i + 1;
    ++i;
    for (int d = 0; d < 7; ++d) {
      EXPECT_EQ(source[i].substr(12), made[i].substr(12)) << "overlay digit, record " << i + 1;
      i += 3;
      for (int t = 0; t < 4; ++t, ++i) {
        if (source[i] == " ") {
          EXPECT_EQ(" ", made[i]) << "record " << i + 1;
          continue;
        }
        EXPECT_EQ(source[i].substr(0, 18), made[i].substr(0, 18)) << "cars and speeds, record " << i + 1;
        EXPECT_EQ(source[i].substr(30, 6), made[i].substr(30, 6)) << "extra officers, record " << i + 1;
      }
      EXPECT_EQ(source[i], made[i]) << "period values, record " << i + 1;
      ++i;
    }
  }
}

TEST(ImportYear, TruvReadsTheNewDatabase) {
  const Year& y = year();
  std::string hourly_database;
  ASSERT_EQ(0, hourly_year(hourly_database).status);
  for (const std::string& database : {y.database, hourly_database}) {
    const truv_testing::Session s = truv_testing::run_session({read_file(database), "READ\nLIST PRECINCT HARBOR DAY MON\nEND\n"});
    EXPECT_EQ(0, s.status) << s.report;
    EXPECT_FALSE(contains(s.report, "PROGRAM WILL STOP")) << s.report;
    EXPECT_FALSE(contains(s.report, "DATA BASE ERROR")) << s.report;
    EXPECT_TRUE(contains(s.report, "  DAY: MON     ; Call Rate Param=")) << s.report;
  }
  // LIST shows a call rate parameter in five columns: the mean calls of an hour
  // fit, the 140 calls of HARBOR's Mondays would not.
  for (const std::string& database : {y.database, hourly_database}) {
    const truv_testing::Session s = truv_testing::run_session({read_file(database), "READ\nLIST\nEND\n"});
    EXPECT_FALSE(contains(s.report, "*****")) << s.report;
  }
}

TEST(ImportYear, TheSummaryCountsTheRowsDatesAndCalls) {
  const Year& y = year();
  ASSERT_EQ(0, y.result.status) << y.result.err;
  const std::string n = std::to_string(y.calls.size());
  EXPECT_TRUE(contains(y.result.out, "\nRows read      " + std::string(10 - n.size(), ' ') + n + "\n")) << y.result.out;
  EXPECT_TRUE(contains(y.result.out, "\nRows used      " + std::string(10 - n.size(), ' ') + n + "\n"));
  EXPECT_TRUE(contains(y.result.out,
                       "\nDates 2025-01-01 to 2025-12-31: 365 days\n"
                       "              MON      TUE      WED      THU      FRI      SAT      SUN\n"
                       "dates          52       52       53       52       52       52       52\n"));
  // HARBOR's Mondays, counted here.
  const std::string harbor = std::to_string(y.by_day[0].size());
  EXPECT_TRUE(contains(y.result.out, "\nHARBOR   " + std::string(8 - harbor.size(), ' ') + harbor + " ")) << y.result.out;
  EXPECT_FALSE(contains(y.result.out, "Warnings"));
}

// Three weeks of calls, drawn by themselves, for the tests that compare two imports.
std::string first_weeks(std::size_t rows) {
  const import_calls::Area source = read_database(area_path());
  return csv_of(draw(source, 21, 7), source, rows);
}

std::string import_of(const std::string& calls, const std::vector<std::string>& more = {}) {
  const std::string folder = new_directory();
  write_file(folder + "/calls.csv", calls);
  // Three weeks leave some hours of the smaller precincts without calls.
  std::vector<std::string> arguments = {"--calls", folder + "/calls.csv", "--template", area_path(),
                                        "--output", folder + "/new.db", "--checks-off"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  const Result r = import(arguments);
  EXPECT_EQ(0, r.status) << r.err << r.out;
  return r.status == 0 ? read_file(folder + "/new.db") : std::string();
}

TEST(ImportColumns, ColumnsOfOtherNamesAndPlacesGiveTheSameFile) {
  const std::string plain = first_weeks(20000);
  // The same calls under a dispatch system's own headers, the columns in another
  // order and one more column.
  std::string renamed = "Unit Busy,Prio,\"Call Received\",Beat,Units,Address\n";
  for (const std::string& line : lines_of(plain.substr(plain.find('\n') + 1))) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string x; std::getline(in, x, ',');) f.push_back(x);
    renamed += f[4] + "," + f[2] + "," + f[0] + "," + f[1] + "," + f[3] + ",1 MAIN ST\n";
  }
  EXPECT_EQ(import_of(plain), import_of(renamed, {"--column", "received=Call Received", "--column", "precinct=beat",
                                                  "--column", "priority=Prio", "--column", "cars=Units", "--column",
                                                  "busy_minutes=Unit Busy"}));
}

TEST(ImportColumns, ASpreadsheetsFileGivesTheSameFile) {
  const std::string plain = first_weeks(20000);
  // A byte-order mark, CR LF line ends, quoted fields holding commas, quotes and
  // a line end, and blanks around the fields.
  std::string sheet = "\xEF\xBB\xBF\"received\",\"precinct\",priority,cars,busy_minutes,\"note, free\"\r\n";
  int k = 0;
  for (const std::string& line : lines_of(plain.substr(plain.find('\n') + 1))) {
    if (line.empty()) continue;
    const std::size_t comma = line.find(',');
    const std::size_t second = line.find(',', comma + 1);
    const std::string note = ++k % 3 == 0 ? "\"a \"\"quoted\"\", word\"" : k % 3 == 1 ? "\"two\r\nlines\"" : "plain";
    sheet += "\"" + line.substr(0, comma) + "\", \"" + line.substr(comma + 1, second - comma - 1) + "\" ," +
             line.substr(second + 1) + "," + note + "\r\n";
  }
  EXPECT_EQ(import_of(plain), import_of(sheet));
}

TEST(ImportColumns, TimesOfOtherFormsGiveTheSameFile) {
  const std::string plain = first_weeks(5000);
  std::string iso = "received,precinct,priority,cars,busy_minutes\n";
  std::string us = iso;
  for (const std::string& line : lines_of(plain.substr(plain.find('\n') + 1))) {
    if (line.empty()) continue;
    // 2025-01-01 13:05:09 as 2025-01-01T13:05:09.250 and as 1/1/2025 1:05:09 PM.
    std::string t = line.substr(0, 19);
    iso += t.substr(0, 10) + "T" + t.substr(11) + ".250" + line.substr(19) + "\n";
    const int hour = std::stoi(t.substr(11, 2));
    us += std::to_string(std::stoi(t.substr(5, 2))) + "/" + std::to_string(std::stoi(t.substr(8, 2))) + "/" +
          t.substr(0, 4) + " " + std::to_string(hour % 12 == 0 ? 12 : hour % 12) + t.substr(13, 6) +
          (hour < 12 ? " AM" : " PM") + line.substr(19) + "\n";
  }
  const std::string expected = import_of(plain);
  EXPECT_EQ(expected, import_of(iso));
  EXPECT_EQ(expected, import_of(us, {"--time-format", "%m/%d/%Y %I:%M:%S %p"}));
}

}  // namespace

namespace {

// The plain calls of first_weeks, rewritten row by row.
std::string rewritten(const std::string& plain, const std::string& header,
                      const std::function<std::string(const std::vector<std::string>&, int)>& row) {
  std::string text = header + "\n";
  int k = 0;
  for (const std::string& line : lines_of(plain.substr(plain.find('\n') + 1))) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string x; std::getline(in, x, ',');) f.push_back(x);
    text += row(f, k++);
  }
  return text;
}

// A unit row per car sent, grouped into calls by their number, and rows copied
// twice (as some exports repeat them): the same DATABASE as one row a call with
// its cars.
TEST(ImportExport, UnitRowsGiveTheSameDatabaseAsACarsColumn) {
  const std::string plain = first_weeks(20000);
  int copies = 0;
  const std::string units = rewritten(plain, "incident,received,precinct,priority,unit,busy_minutes",
                                      [&](const std::vector<std::string>& f, int k) {
                                        std::string rows;
                                        for (int car = 1; car <= std::stoi(f[3]); ++car)
                                          rows += std::to_string(k) + "," + f[0] + "," + f[1] + "," + f[2] + ",U" +
                                                  std::to_string(car) + "," + f[4] + "\n";
                                        if (k % 50 == 0) {
                                          rows += rows;
                                          ++copies;
                                        }
                                        return rows;
                                      });
  const std::string folder = new_directory();
  write_file(folder + "/units.csv", units);
  const Result r = import({"--calls", folder + "/units.csv", "--template", area_path(), "--output", folder + "/new.db",
                           "--checks-off", "--call-id", "incident"});
  ASSERT_EQ(0, r.status) << r.err << r.out;
  EXPECT_EQ(import_of(plain), read_file(folder + "/new.db"));
  EXPECT_TRUE(contains(r.out, "\nCalls               20000 (rows grouped by incident)\n")) << r.out;
  // Each copied call's rows came twice: as many rows dropped as the copied calls had cars.
  EXPECT_TRUE(contains(r.out, "\nDuplicate rows ")) << r.out;
  EXPECT_GT(copies, 0);
}

// Busy time from the times of dispatch and clearing, or as a sum of durations
// (minutes with thousands apart by commas, and HH:MM:SS): the same DATABASE.
TEST(ImportExport, BusyTimeFromTwoTimesOrASumOfDurations) {
  const std::string plain = first_weeks(20000);
  const auto clock_text = [](const std::string& received, double minutes) {
    // received is YYYY-MM-DD HH:MM:SS; the time `minutes` later, as MM/DD/YYYY HH:MM:SS.
    const int day = *import_calls::read_date(received.substr(0, 10));
    const long second = std::stoi(received.substr(11, 2)) * 3600L + std::stoi(received.substr(14, 2)) * 60L +
                        std::stoi(received.substr(17, 2)) + std::lround(minutes * 60.0);
    const import_calls::CivilDate d = import_calls::civil_date(day + static_cast<int>(second / 86400));
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%02d/%02d/%04d %02ld:%02ld:%02ld", d.month, d.day, d.year,
                  second % 86400 / 3600, second % 3600 / 60, second % 60);
    return std::string(text.data());
  };
  const std::string spans = rewritten(plain, "received,precinct,priority,cars,dispatched,cleared",
                                      [&](const std::vector<std::string>& f, int) {
                                        const double minutes = std::stod(f[4]);
                                        return f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," +
                                               clock_text(f[0], 0.0) + "," + clock_text(f[0], minutes) + "\n";
                                      });
  const std::string sums = rewritten(plain, "received,precinct,priority,cars,travel,scene",
                                     [&](const std::vector<std::string>& f, int k) {
                                       // 1/4 of the time travelling as HH:MM:SS, the rest on scene as minutes,
                                       // with 1000 minutes added and taken away through the thousands' comma.
                                       const long tenths = std::lround(std::stod(f[4]) * 10.0);
                                       const long travel_seconds = tenths / 4 * 6;
                                       const long scene_tenths = tenths - travel_seconds / 6;
                                       std::array<char, 40> travel{};
                                       std::snprintf(travel.data(), travel.size(), "%02ld:%02ld:%02ld",
                                                     travel_seconds / 3600, travel_seconds / 60 % 60, travel_seconds % 60);
                                       const std::string scene = k % 7 == 0 && scene_tenths >= 10000
                                                                     ? "\"1," + std::to_string(scene_tenths / 10 - 1000) + "." +
                                                                           std::to_string(scene_tenths % 10) + "\""
                                                                     : std::to_string(scene_tenths / 10) + "." +
                                                                           std::to_string(scene_tenths % 10);
                                       return f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + travel.data() + "," +
                                              scene + "\n";
                                     });
  const std::string expected = import_of(plain);
  EXPECT_EQ(expected, import_of(spans, {"--busy-from", "dispatched", "--busy-to", "cleared", "--busy-time-format",
                                        "%m/%d/%Y %H:%M:%S"}));
  EXPECT_EQ(expected, import_of(sums, {"--busy-minutes", "travel + scene"}));
}

// A dispatch system's own codes and names: priorities mapped by code and prefix,
// districts by a map, names matched as commands match them (any case, blanks
// around, the first 8 letters), rows excluded, a value that stands for none.
TEST(ImportExport, CodesMapsExclusionsAndMissingValuesGiveTheSameFile) {
  const std::string plain = first_weeks(20000);
  const std::string folder = new_directory();
  write_file(folder + "/districts.csv", "District,Precinct\n1,harbor\n2,MARKET\n");
  int excluded = 0;
  const std::string coded = rewritten(
      plain, "received,district,priority,cars,busy_minutes,self_initiated,disposition",
      [&](const std::vector<std::string>& f, int k) {
        const std::string district = f[1] == "HARBOR" ? "1" : f[1] == "MARKET" ? "2" : " " + f[1] + "   ";
        static const std::array<std::string, 4> codes = {"", "1A", "2B", "3C"};
        const std::string priority = f[2] == "3" && k % 2 == 0 ? "0Z" : codes[static_cast<std::size_t>(std::stoi(f[2]))];
        std::string row = f[0] + "," + (k % 5 == 0 ? std::string(f[1] == "RIVERSID" ? "riverside" : district) : district) +
                          "," + priority + "," + f[3] + "," + f[4] + ",N,\n";
        if (k % 97 == 0) {
          ++excluded;
          row += f[0] + "," + district + "," + priority + "," + f[3] + "," + f[4] + "," +
                 (k % 2 == 0 ? "y,\n" : "N,VOI\n");
        }
        // A missing busy time, as the system writes it: the row is bad, not a 0.
        if (k % 499 == 0) row += f[0] + "," + district + "," + priority + "," + f[3] + ",-1,N,\n";
        return row;
      });
  const std::string expected = import_of(plain);
  const std::vector<std::string> options = {"--column", "precinct=District", "--priority-map", "1*=1,2*=2,3*=3,0*=3",
                                            "--precinct-map", folder + "/districts.csv", "--exclude",
                                            "self_initiated=Y", "--exclude", "disposition=VOI|CAN", "--missing", "-1"};
  write_file(folder + "/calls.csv", coded);
  std::vector<std::string> arguments = {"--calls", folder + "/calls.csv", "--template", area_path(), "--output",
                                        folder + "/new.db", "--checks-off"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const Result r = import(arguments);
  ASSERT_EQ(0, r.status) << r.err << r.out;
  EXPECT_EQ(expected, read_file(folder + "/new.db"));
  EXPECT_TRUE(contains(r.out, "\nRows excluded  " + std::string(10 - std::to_string(excluded).size(), ' ') +
                                  std::to_string(excluded) + " (--exclude)\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "  minutes missing, negative or above a day      41  at lines")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nPriority codes met: '0Z' ")) << r.out;
  EXPECT_TRUE(contains(r.out, " as 3, '1A' ")) << r.out;
}

// Times written in UTC, counted by the local clock of a US and a European zone
// around their changes of clock: three dates of one call an hour (at half past),
// from Saturday 00:00 to Monday 23:59 local time. The Sunday of the change has
// 23 or 25 hours: its clock hour that never came has no call, the one that came
// twice has two. The same whether each time says it is UTC (Z) or the export's
// times are all UTC and --times-in-utc says so.
TEST(ImportZones, DaylightSavingDaysAreCountedByTheLocalClock) {
  for (const bool suffixed : {true, false}) {
    SCOPED_TRACE(suffixed ? "Z after each time" : "--times-in-utc");
    struct Case {
      std::string zone;
      int year, month, day, hour;  // Saturday 00:30 local, in UTC
      int hours;                   // of the three dates
      int sunday_calls;
      int hour_of_change;  // the DATABASE hour of Sunday with 0 or 2 calls
    };
    const std::vector<Case> cases = {
        {"America/New_York", 2025, 3, 8, 5, 71, 23, 3},    // 02:00 EST became 03:00 EDT
        {"America/New_York", 2025, 11, 1, 4, 73, 25, 2},   // 02:00 EDT became 01:00 EST
        {"Europe/Berlin", 2025, 3, 28, 23, 71, 23, 3},     // 02:00 CET became 03:00 CEST
        {"Europe/Berlin", 2025, 10, 24, 22, 73, 25, 3},    // 03:00 CEST became 02:00 CET
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.zone + " " + std::to_string(c.month));
      const std::string folder = new_directory();
      write_file(folder + "/precincts.csv", "precinct,division,area,street_miles,b1,b2\nWEST,RIVER,4.0,52,0.08,0.06\n");
      std::string calls = "received,precinct,priority,cars,busy_minutes\n";
      const long first = import_calls::day_number(c.year, c.month, c.day) * 86400L + c.hour * 3600L + 1800;
      for (int h = 0; h < c.hours; ++h) {
        const long t = first + h * 3600L;
        const import_calls::CivilDate d = import_calls::civil_date(static_cast<int>(t / 86400));
        std::array<char, 40> text{};
        std::snprintf(text.data(), text.size(), suffixed ? "%04d-%02d-%02dT%02ld:30:00Z" : "%04d-%02d-%02dT%02ld:30:00",
                      d.year, d.month, d.day, t % 86400 / 3600);
        calls += std::string(text.data()) + ",WEST,1,1,30\n";
      }
      write_file(folder + "/calls.csv", calls);
      std::vector<std::string> arguments = {"--calls", folder + "/calls.csv", "--precincts", folder + "/precincts.csv",
                                            "--tours", "NIGHT=0-12,DAY=12-24", "--time-zone", c.zone,
                                            "--output", folder + "/new.db", "--checks-off"};
      if (!suffixed) arguments.push_back("--times-in-utc");
      const Result r = import(arguments);
      ASSERT_EQ(0, r.status) << r.err << r.out;
      EXPECT_TRUE(contains(r.out, "\nWEST            0        0        0        0        0       24       " +
                                      std::to_string(c.sunday_calls) + "       48\n") ||
                  contains(r.out, "\nWEST           24        0        0        0        0       24       " +
                                      std::to_string(c.sunday_calls) + "       " +
                                      std::to_string(48 + c.sunday_calls) + "\n"))
          << r.out;
      // Sunday is the DATABASE's seventh day: 7 + 6 x 6 records from the head.
      const std::vector<std::string> lines = lines_of(read_file(folder + "/new.db"));
      ASSERT_GT(lines.size(), 44u);
      EXPECT_EQ(std::to_string(c.sunday_calls) + ".00 30.00 0", lines[43]) << r.out;
      // Of 25 calls each hour's is .04 and the doubled hour's .08; of 23 each is
      // .0435: 4 hundredths an hour and 8 left over, to the first 8 hours.
      const std::string shares = lines[44];
      int sum = 0;
      int fives = 0;
      for (int h = 1; h <= 24; ++h) {
        const int share = std::stoi(shares.substr(static_cast<std::size_t>(3 * (h - 1)), 3));
        sum += share;
        fives += share == 5 ? 1 : 0;
        if (h == c.hour_of_change) {
          EXPECT_EQ(c.sunday_calls == 25 ? 8 : 0, share) << shares;
        } else {
          EXPECT_TRUE(share == 4 || (c.sunday_calls == 23 && share == 5)) << shares;
        }
      }
      EXPECT_EQ(100, sum) << shares;
      EXPECT_EQ(c.sunday_calls == 23 ? 8 : 0, fives) << shares;
    }
  }
}

// A time without a zone is the area's clock time unless --times-in-utc says
// otherwise, which needs the zone to count it by.
TEST(ImportZones, TimesInUtcNeedTheZone) {
  const std::string folder = new_directory();
  write_file(folder + "/precincts.csv", "precinct,division,area,street_miles,b1,b2\nWEST,RIVER,4.0,52,0.08,0.06\n");
  write_file(folder + "/calls.csv", "received,precinct,priority,cars,busy_minutes\n2025-03-08T05:30:00,WEST,1,1,30\n");
  const Result r = import({"--calls", folder + "/calls.csv", "--precincts", folder + "/precincts.csv", "--tours",
                           "NIGHT=0-12,DAY=12-24", "--times-in-utc", "--output", folder + "/new.db"});
  EXPECT_EQ(2, r.status) << r.err << r.out;
  EXPECT_TRUE(contains(r.err, "--times-in-utc requires --time-zone")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(folder + "/new.db"));
}

}  // namespace
