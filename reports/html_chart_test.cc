// The hourly figures of a chart: the load, the cars and the effective cars hour
// by hour, and the percentage delayed and the service levels from the queueing
// model, against closed forms, the model preparation's busy cars and the
// tables' printed figures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "reports/html.h"
#include "reports/html_svg.h"
#include "reports/tables.h"
#include "testing/area.h"
#include "model/test_support.h"
#include "testing/session.h"
#include "workspace/workspace.h"

namespace {

namespace pd = workspace::pd;
using truv_testing::source_file;
using truv_testing::Workbench;

using model_test::erlang_c;

// several.db, P1 on MON: 2 calls an hour of 24 minutes, one car each, so a load
// of 0.8 cars every hour; no unavailability, so the effective cars are the cars:
// MORNING's 4 in hours 1-6, with OVERLAP's 2 in 7-12, EVENING's 3 with OVERLAP's
// 2 in 13-18, EVENING's 3 alone in 19-24. Each hour is an M/M/c queue; its
// priority-1 calls (a fifth) wait beyond x hours with the chance
// C exp(-(c / S - lambda1) x), and are reached within the target of 10 minutes
// when they wait no more than 10 less the hour's travel.
TEST(HourlyFigures, EachHourIsTheQueueOfItsPeriodsCars) {
  Workbench w(source_file("reports/testdata/several.db"), "READ\n");
  const int p1 = w.run.directory.precinct_base;
  const reports::HourlyFigures f = reports::hourly_figures(w.run, p1, workspace::day_record(w.run.directory, p1, 1));
  for (int h = 1; h <= 24; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    const int cars = h <= 6 ? 4 : h <= 12 ? 6 : h <= 18 ? 5 : 3;
    ASSERT_TRUE(f.known[i] && f.delayed_known[i]) << h;
    EXPECT_FLOAT_EQ(static_cast<float>(cars), f.cars[i]) << h;
    EXPECT_FLOAT_EQ(static_cast<float>(cars), f.effective[i]) << h;
    EXPECT_NEAR(0.8, f.load[i], 1e-6) << h;
    EXPECT_NEAR(100 * erlang_c(cars, 0.8), f.delayed[i], 1e-4) << h;
    // The M/M/c wait of a call, in minutes: Erlang's C over the capacity left, c / 0.4 - 2 calls an hour.
    EXPECT_NEAR(60 * model_test::mmc_wait(cars, 2, 0.4), f.queue_delay[i], 1e-4) << h;
    EXPECT_FALSE(f.saturated(h)) << h;
    const reports::HourServiceLevels& levels = f.levels[i];
    ASSERT_TRUE(levels.known) << h;
    const double beyond = erlang_c(cars, 0.8) * std::exp(-(cars / 0.4 - 2 * 0.2) * (10 - f.travel[i]) / 60);
    EXPECT_NEAR(100 * (1 - beyond), levels.within[0], 0.05) << h;
    EXPECT_NEAR(2 * 0.2, levels.calls[0], 1e-6) << h;
    EXPECT_NEAR(2, levels.calls[reports::all_calls_index], 1e-6) << h;
    EXPECT_NEAR(levels.within[0] * levels.calls[0] / 100, levels.calls_within[0], 1e-6) << h;
  }
}

// The example area: calls of three priorities, some needing two or three cars,
// and hours of different calls and service. The hours of each period average to
// the busy cars that model preparation stored for it.
TEST(HourlyFigures, TheLoadAveragesToEachPeriodsBusyCars) {
  Workbench w(source_file("example/area.db"), "READ\n");
  const workspace::Directory& dir = w.run.directory;
  int periods = 0;
  for (const int precinct : workspace::precincts(w.run.data, dir))
    for (const int day : workspace::days(w.run.data, dir, precinct)) {
      const reports::HourlyFigures f = reports::hourly_figures(w.run, precinct, day);
      for (int q = 1; q <= dir.period_count; ++q) {
        const workspace::Hours hours = workspace::period_hours(w.run.data, dir, q);
        float load = 0;
        for (int h = hours.first; h <= hours.last; ++h) load += f.load[static_cast<std::size_t>(h)];
        const int record = workspace::period_record(w.run.data, dir, day, q);
        EXPECT_FLOAT_EQ(w.run.data.get(record, pd::busy_cars), load / static_cast<float>(hours.count()))
            << "precinct " << precinct << " day " << day << " period " << q;
        ++periods;
      }
    }
  EXPECT_EQ(10 * 7 * 6, periods);
}

// A tour of one period: its calls delayed and its delays, summed hour by hour from
// the chart, are the percentage table 4 prints for the tour and the average delays
// of table 3, with smoothing between hours too; and the chart leaves every word of
// the workspace as it found it.
TEST(HourlyFigures, HoursAddUpToTablesThreeAndFourWithAndWithoutSmoothing) {
  for (const int smoothing : {0, 1}) {
    truv_testing::Area area;
    area.smoothing = smoothing;
    area.precincts = {{"P1", "D1"}};
    area.days = {"MON"};
    area.day = [](int, int) {
      truv_testing::DayRow row;
      row.call_rate = 4.0f;
      row.call_pattern = {40, 40, 60, 60, 80, 80, 100, 100, 120, 120, 140, 160,
                          160, 140, 120, 120, 100, 100, 120, 140, 100, 80, 60, 40};
      return row;
    };
    {
      // Straight after READ, before any measure has rewritten the day's hourly words.
      Workbench read(area.text(), "READ\n");
      const workspace::CurrentData& data = read.run.data;
      std::vector<std::uint32_t> main_words, companions;
      for (int word = 1; word < data.next_free(); ++word) {
        main_words.push_back(std::bit_cast<std::uint32_t>(data.real(word)));
        companions.push_back(std::bit_cast<std::uint32_t>(data.companion_real(word)));
      }
      const int p1 = read.run.directory.precinct_base;
      reports::hourly_figures(read.run, p1, workspace::day_record(read.run.directory, p1, 1));
      for (int word = 1; word < data.next_free(); ++word) {
        const std::size_t i = static_cast<std::size_t>(word - 1);
        EXPECT_EQ(main_words[i], std::bit_cast<std::uint32_t>(data.real(word))) << word;
        EXPECT_EQ(companions[i], std::bit_cast<std::uint32_t>(data.companion_real(word)))
            << "companion " << word << " smoothing " << smoothing;
      }
    }
    Workbench w(area.text(), "READ\nDISP T 4\n");
    const std::string report = w.report();
    const int p1 = w.run.directory.precinct_base;
    const int day = workspace::day_record(w.run.directory, p1, 1);
    const workspace::CurrentData& data = w.run.data;
    const reports::HourlyFigures f = reports::hourly_figures(w.run, p1, day);
    // DAY, EVE and NIGHT: hours 1-8, 9-16, 17-24, each its period alone.
    for (const std::string tour : {"DAY", "EVE", "NIGHT"}) {
      const int first = tour == "DAY" ? 1 : tour == "EVE" ? 9 : 17;
      double delayed = 0, calls = 0;
      for (int h = first; h < first + 8; ++h) {
        const float rate = data.get(day, workspace::dr::hourly_calls(h));
        ASSERT_TRUE(f.delayed_known[static_cast<std::size_t>(h)]);
        delayed += f.delayed[static_cast<std::size_t>(h)] * rate;
        calls += rate;
      }
      // The tour's row on the screen (no control column): mark, name, then NO. CARS, CAR HOURS
      // and the four percentages; the last is the TOTAL column, one decimal.
      const std::size_t row = report.find("\n " + tour + " ");
      ASSERT_NE(std::string::npos, row) << report;
      std::istringstream fields(report.substr(row + 10, 60));
      float cars, car_hours, p1_delayed, p2_delayed, p3_delayed, total;
      fields >> cars >> car_hours >> p1_delayed >> p2_delayed >> p3_delayed >> total;
      EXPECT_NEAR(total, delayed / calls, 0.05 + 1e-4) << tour << " smoothing " << smoothing;
    }
    // The hours' queue delays and travel, weighted by their calls, are table 3's average delays of
    // the tour, QUEUE and +TRVL, unrounded: the hours are the shares of the same sums.
    for (const workspace::TourStep step : workspace::tours(data, w.run.directory, day)) {
      const int first = 8 * (step.tour - 1) + 1;
      double waited = 0, responded = 0, calls = 0;
      for (int h = first; h < first + 8; ++h) {
        const std::size_t i = static_cast<std::size_t>(h);
        const float rate = data.get(day, workspace::dr::hourly_calls(h));
        waited += f.queue_delay[i] * rate;
        responded += (f.queue_delay[i] + f.travel[i]) * rate;
        calls += rate;
      }
      reports::ColumnMatrices m;
      reports::table_row(w.run, m, 3, p1, day, step.record, step.tour, 1);
      EXPECT_NEAR(m.s(4, 7), waited / calls, 1e-3 * (1 + m.s(4, 7))) << step.tour << " smoothing " << smoothing;
      EXPECT_NEAR(m.s(4, 8), responded / calls, 1e-3 * (1 + m.s(4, 8))) << step.tour << " smoothing " << smoothing;
    }
  }
}

// The clock times of the DATABASE's hours: a span ends at 24:00 where it ends at midnight, and
// begins at 00:00 there; a day that begins at 07:00 has its hour 17 from 23:00 to 24:00.
TEST(ClockTimes, SpansRunFromTheDaysFirstClockHour) {
  struct Case {
    int clock_hour;
    workspace::Hours hours;
    std::string_view span;
  };
  const Case cases[] = {
      {0, {1, 8}, "00:00-08:00"},  {0, {17, 24}, "16:00-24:00"}, {7, {17, 17}, "23:00-24:00"},
      {7, {18, 24}, "00:00-07:00"}, {19, {1, 12}, "19:00-07:00"}, {23, {2, 2}, "00:00-01:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.span, reports::clock_span(c.clock_hour, c.hours)) << c.clock_hour << " " << c.hours.first;
}

}  // namespace
