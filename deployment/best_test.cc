// BEST against what is known from outside it: the least objective found by
// enumerating every deployment of small areas, a case worked by hand with
// Erlang's C formula, brute force for the choice among precinct-days, and ALOC's
// greedy, which BEST may never do worse than.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "allocation/allocation.h"
#include "deployment/best.h"
#include "deployment/test_support.h"
#include "model/model.h"
#include "testing/area.h"
#include "testing/session.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace {

namespace ws = workspace;
using deployment_test::Outcome;
using deployment_test::spend;
using deployment_test::Day;
using deployment_test::erlang_c;
using deployment_test::flat_area;
using deployment_test::overlay_area;
using truv_testing::Area;
using truv_testing::command;
using truv_testing::end_of_input;
using truv_testing::expect_same_lines;
using truv_testing::run_session;
using truv_testing::Session;
using truv_testing::Workbench;

// The four figures of BEST's line, read back from the screen.
struct Figures {
  int hours = 0;
  double objective = 0, aloc = 0, gap = 0;
};
std::optional<Figures> figures(const std::string& screen) {
  const std::size_t at = screen.find("*** BEST");
  if (at == std::string::npos) return std::nullopt;
  Figures f;
  if (std::sscanf(screen.c_str() + at, "*** BEST %d Car Hours, objective %lf, ALOC %lf, gap %lf", &f.hours,
                  &f.objective, &f.aloc, &f.gap) == 4)
    return f;
  // ALOC would meet the car limit.
  f.aloc = std::numeric_limits<double>::quiet_NaN();
  if (std::sscanf(screen.c_str() + at, "*** BEST %d Car Hours, objective %lf, ALOC   car limit, gap %lf", &f.hours,
                  &f.objective, &f.gap) == 3)
    return f;
  return std::nullopt;
}

// Every deployment of the selected tours, enumerated: the tours' cars from the
// fewest their own periods allow up to what the budget pays for, each period's
// objective evaluated as ALOC evaluates it (the hour before the period with the
// smoothing state found at the start), summed over the periods in precinct,
// day, tour and period order.
class Enumeration {
 public:
  Enumeration(Workbench& w, model::Objective objective) : w_(w), objective_(objective) {
    ws::CurrentData& data = w.run.data;
    const ws::Directory& dir = w.run.directory;
    for (const int precinct : ws::precincts(data, dir)) {
      for (const int day : ws::days(data, dir, precinct)) {
        for (const ws::TourStep step : ws::tours(data, dir, day)) {
          Tour tour{step.record, step.tour, ws::tour_hours(data, dir, step.tour).count(), 0, {}};
          const bool overlay = data.get(step.record, ws::tr::status) == ws::tr::overlay;
          for (const int q : ws::tour_periods(data, dir, step.tour)) {
            const int record = ws::period_record(data, dir, day, q);
            int index = -1;
            for (std::size_t p = 0; p < periods_.size(); ++p)
              if (periods_[p].record == record) index = static_cast<int>(p);
            if (index < 0) {
              index = static_cast<int>(periods_.size());
              const ws::Hours hours = ws::period_hours(data, dir, q);
              const float busy = data.get(record, ws::pd::busy_cars);
              const float load = data.smoothing_on() == 1 ? busy : data.get(record, ws::pd::peak_busy_cars);
              const int least = static_cast<int>(allocation::minimum_cars(load, data.get(precinct, ws::pr::b1),
                                                                           data.get(precinct, ws::pr::b2), busy));
              periods_.push_back({precinct, day, record, step.record, hours, least,
                                  hours.first > 1 ? data.get(day, ws::dr::hour_all_busy(hours.first - 1)) : 0.0f});
            }
            // The overlay tour does not bound its cars from below: the bridged tours' cars may do.
            if (!overlay) tour.least = std::max(tour.least, periods_[static_cast<std::size_t>(index)].least);
            tour.periods.push_back(index);
          }
          tours_.push_back(tour);
        }
      }
    }
  }

  // The objective of the given cars per tour; nothing when a period falls below
  // its minimum or beyond what the model can evaluate.
  std::optional<double> objective(const std::vector<int>& cars) {
    std::vector<int> period_cars(periods_.size(), 0);
    for (std::size_t t = 0; t < tours_.size(); ++t)
      for (const int p : tours_[t].periods) period_cars[static_cast<std::size_t>(p)] += cars[t];
    double sum = 0;
    for (std::size_t p = 0; p < periods_.size(); ++p) {
      const Period& period = periods_[p];
      const int n = period_cars[p];
      if (n < period.least) return std::nullopt;
      const auto known = values_.find({p, n});
      if (known != values_.end()) {
        if (std::isnan(known->second)) return std::nullopt;
        sum += known->second;
        continue;
      }
      ws::CurrentData& data = w_.run.data;
      const float e = allocation::effective_cars(static_cast<float>(n), data.get(period.precinct, ws::pr::b1),
                                                 data.get(period.precinct, ws::pr::b2),
                                                 data.get(period.record, ws::pd::busy_cars));
      float v = std::numeric_limits<float>::quiet_NaN();
      if (e < static_cast<float>(w_.run.evaluator.car_limit())) {
        if (period.hours.first > 1) data.set(period.day, ws::dr::hour_all_busy(period.hours.first - 1), period.prior);
        v = model::objective_value(w_.run.evaluator, data, objective_, period.hours, period.precinct, period.day,
                                   period.tour, e);
      }
      values_[{p, n}] = v;
      if (std::isnan(v)) return std::nullopt;
      sum += v;
    }
    return sum;
  }

  // The cars of the selected tours now.
  std::vector<int> cars_now() const {
    std::vector<int> cars;
    for (const Tour& tour : tours_) cars.push_back(static_cast<int>(w_.run.data.get(tour.record, ws::tr::actual_cars)));
    return cars;
  }
  int hours(const std::vector<int>& cars) const {
    int sum = 0;
    for (std::size_t t = 0; t < tours_.size(); ++t) sum += cars[t] * tours_[t].hours;
    return sum;
  }
  // Whether every period has at least its minimum cars.
  bool meets_minimums(const std::vector<int>& cars) const {
    std::vector<int> period_cars(periods_.size(), 0);
    for (std::size_t t = 0; t < tours_.size(); ++t)
      for (const int p : tours_[t].periods) period_cars[static_cast<std::size_t>(p)] += cars[t];
    for (std::size_t p = 0; p < periods_.size(); ++p)
      if (period_cars[p] < periods_[p].least) return false;
    return true;
  }

  struct Least {
    double objective = std::numeric_limits<double>::infinity();
    int hours = 0;
    std::vector<int> cars;
    long long deployments = 0;
  };
  // The least objective of every deployment within the budget.
  Least least(int budget) {
    Least found;
    std::vector<int> cars(tours_.size(), 0);
    int floor = 0;
    for (const Tour& tour : tours_) floor += tour.least * tour.hours;
    std::function<void(std::size_t, int)> visit = [&](std::size_t t, int spent) {
      if (t == tours_.size()) {
        ++found.deployments;
        const std::optional<double> v = objective(cars);
        if (v && (*v < found.objective || (*v == found.objective && spent < found.hours))) {
          found.objective = *v;
          found.hours = spent;
          found.cars = cars;
        }
        return;
      }
      const Tour& tour = tours_[t];
      // What the later tours need at the least.
      int later = 0;
      for (std::size_t u = t + 1; u < tours_.size(); ++u) later += tours_[u].least * tours_[u].hours;
      for (int n = tour.least; spent + n * tour.hours + later <= budget; ++n) {
        cars[t] = n;
        visit(t + 1, spent + n * tour.hours);
      }
    };
    if (floor <= budget) visit(0, 0);
    return found;
  }

 private:
  struct Period {
    int precinct, day, record, tour;
    ws::Hours hours;
    int least;
    float prior;
  };
  struct Tour {
    int record, tour, hours, least;
    std::vector<int> periods;
  };
  Workbench& w_;
  model::Objective objective_;
  std::vector<Period> periods_;
  std::vector<Tour> tours_;
  std::map<std::pair<std::size_t, int>, float> values_;
};

// A small area of one day: the period ends, the tours (with an overlay tour
// last when `overlay`), `precincts` precincts with loads in busy cars that
// differ between them, and calls of which some need two or three cars.
Area small_area(std::vector<int> period_ends, std::vector<truv_testing::TourHead> tours, int overlay, int precincts,
                bool multi_car) {
  Area area;
  area.overlay = overlay;
  area.days = {"MON"};
  area.period_ends = std::move(period_ends);
  area.tours = std::move(tours);
  area.precincts.clear();
  for (int p = 0; p < precincts; ++p)
    area.precincts.push_back({"P" + std::to_string(p + 1), "D1", 3.0f + static_cast<float>(p), 30.0f + 4.0f * static_cast<float>(p),
                              p == 1 ? 0.1f : 0.0f, p == 2 ? 0.08f : 0.0f});
  area.day = [overlay](int p, int) {
    truv_testing::DayRow row;
    row.call_rate = 2.0f + 0.7f * static_cast<float>(p);
    row.service_time = 40.0f;
    row.overlay = overlay;
    for (int h = 0; h < 24; ++h) row.call_pattern[static_cast<std::size_t>(h)] = 40 + (h * 37 + p * 11) % 120;
    return row;
  };
  area.tour = [multi_car](int, int, int t) {
    truv_testing::TourRow row;
    row.p1 = 0.2f + 0.05f * static_cast<float>(t);
    row.p2 = 0.3f;
    row.response_speed = 20.0f + 2.0f * static_cast<float>(t);
    if (multi_car) {
      row.k12 = 0.3f;
      row.k13 = 0.1f;
      row.k22 = 0.15f;
    }
    return row;
  };
  return area;
}

TEST(Best, ObjectiveIsTheLeastOfEveryDeploymentWithinTheBudget) {
  struct Case {
    std::string_view name;
    Area area;
  };
  std::vector<Case> cases = {
      {"three equal tours", small_area({8, 16, 24}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, 0, 1, false)},
      {"tours of 10, 6 and 8 hours, two precincts",
       small_area({10, 16, 24}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, 0, 2, true)},
      {"tours of 6 and 18 hours, three precincts", small_area({6, 24}, {{"SHORT", 1, 0}, {"LONG", 2, 0}}, 0, 3, true)},
      {"four tours of 5, 4, 7 and 8 hours",
       small_area({5, 9, 16, 24}, {{"A", 1, 0}, {"B", 2, 0}, {"C", 3, 0}, {"D", 4, 0}}, 0, 1, true)},
      {"an overlay tour of the bridged tours' length",
       small_area({4, 8, 12, 16, 20, 24}, {{"MID", 1, 2}, {"DAY", 3, 4}, {"EVE", 5, 6}, {"OVL", 4, 5}}, 1, 1, true)},
      {"an overlay tour longer than a bridged tour, two precincts",
       small_area({3, 6, 15, 24}, {{"EARLY", 1, 2}, {"LATE", 3, 4}, {"OVL", 2, 3}}, 1, 2, false)},
      {"an overlay tour bridging tours of 10 and 12 hours",
       small_area({4, 10, 16, 24}, {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}}, 1, 1, true)},
  };
  // With smoothing on, each period's value reads the all-busy of the hour before as BEST found it.
  Area smoothed = small_area({8, 16, 24}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, 0, 2, true);
  smoothed.smoothing = 1;
  cases.push_back({"smoothing on, two precincts", smoothed});
  for (const Case& c : cases) {
    Workbench w(c.area.text(), "READ\n");
    for (const int function : {1, 2, 3}) {
      const std::string objective = " F " + std::to_string(function);
      // A first BEST selects the whole area, which the enumeration walks.
      spend(w, "BEST 100000" + objective);
      Enumeration all(w, {function, 0});
      int longest = 0;
      for (const truv_testing::TourHead& t : c.area.tours) {
        const int first = t.first_period == 1 ? 1 : c.area.period_ends[static_cast<std::size_t>(t.first_period - 2)] + 1;
        const int last = c.area.period_ends[static_cast<std::size_t>((t.last_period == 0 ? t.first_period : t.last_period) - 1)];
        longest = std::max(longest, last - first + 1);
      }
      // BEST says what the cheapest deployment that meets every minimum costs; no
      // deployment costs less.
      const Outcome needs = spend(w, "BEST 0" + objective);
      int minimum = 0;
      ASSERT_EQ(1, std::sscanf(needs.screen.c_str(), "\n*** BEST needs at least %d Car Hours - REENTER", &minimum))
          << needs.screen;
      EXPECT_TRUE(all.least(minimum).cars.size() > 0) << c.name;
      EXPECT_TRUE(all.least(minimum - 1).cars.empty()) << c.name;
      for (const int extra : {0, 5, longest, 2 * longest + 3, 4 * longest, 6 * longest}) {
        const int budget = minimum + extra;
        const Outcome outcome = spend(w, "BEST " + std::to_string(budget) + objective);
        const Enumeration::Least least = all.least(budget);
        const std::vector<int> cars = all.cars_now();
        const std::string where = std::string(c.name) + objective + " budget " + std::to_string(budget);
        ASSERT_TRUE(figures(outcome.screen)) << where << ":\n" << outcome.screen;
        const std::optional<double> reached = all.objective(cars);
        ASSERT_TRUE(reached) << where;
        EXPECT_NEAR(least.objective, *reached, 1e-9 * std::max(1.0, least.objective)) << where;
        EXPECT_LE(all.hours(cars), budget) << where;
        EXPECT_TRUE(all.meets_minimums(cars)) << where;
        EXPECT_EQ(all.hours(cars), figures(outcome.screen)->hours) << where;
        EXPECT_EQ(0.0, figures(outcome.screen)->gap) << where;
        EXPECT_LE(figures(outcome.screen)->objective, figures(outcome.screen)->aloc + 0.005) << where;
      }
    }
  }
}

TEST(Best, CallsNotReachedWithinTargetAreTheLeastOfEveryDeploymentWithinTheBudget) {
  // Objective 4 with the run's targets, of all calls and of priority 1: BEST
  // finds the least the enumeration finds, ALOC never less.
  const Area areas[] = {
      small_area({10, 16, 24}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, 0, 2, true),
      small_area({4, 10, 16, 24}, {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}}, 1, 1, true),
  };
  for (const Area& area : areas) {
    Workbench w(area.text(), "READ\n");
    w.run.targets = {{6, 9, 14}};
    for (const int priority_class : {0, 1}) {
      const std::string objective = " F (4 " + std::to_string(priority_class) + ")";
      spend(w, "BEST 100000" + objective);
      Enumeration all(w, {4, priority_class, w.run.targets});
      int minimum = 0;
      ASSERT_EQ(1, std::sscanf(spend(w, "BEST 0" + objective).screen.c_str(),
                               "\n*** BEST needs at least %d Car Hours - REENTER", &minimum));
      for (const int extra : {0, 16, 40, 90}) {
        const int budget = minimum + extra;
        const Outcome outcome = spend(w, "BEST " + std::to_string(budget) + objective);
        const std::string where = objective + " budget " + std::to_string(budget);
        ASSERT_TRUE(figures(outcome.screen)) << where << ":\n" << outcome.screen;
        const std::optional<double> reached = all.objective(all.cars_now());
        ASSERT_TRUE(reached) << where;
        const Enumeration::Least least = all.least(budget);
        EXPECT_NEAR(least.objective, *reached, 1e-9 * std::max(1.0, least.objective)) << where;
        EXPECT_LE(all.hours(all.cars_now()), budget) << where;
        EXPECT_EQ(0.0, figures(outcome.screen)->gap) << where;
        EXPECT_LE(figures(outcome.screen)->objective, figures(outcome.screen)->aloc + 0.005) << where;
      }
    }
  }
}

// Two tours, SHORT of 6 hours (period 1) and LONG of 18 (period 2), one car per
// call for an hour and no unavailability: loads 1.0 and 3.0 busy cars, so the
// minimum is SHORT 2 and LONG 4 cars, 12 + 72 = 84 car hours. Objective 1 is
// h x a x C(n, a) over a period of h hours and load a with n cars:
//   SHORT 6 C(n, 1): C(2, 1) = 1/3, C(3, 1) = 1/11, C(4, 1) = 1/49
//   LONG 54 C(n, 3): C(4, 3) = 13.5/26.5 = .50943, C(5, 3) = 5.0625/21.4375 = .23615
// A car on LONG gains 3 (.50943 - .23615) = .820 a car hour, one on SHORT
// 1/3 - 1/11 = .242. With 96 car hours ALOC wants a LONG car, whose 18 hours do
// not fit the 12 spare, and stops: 2 + 54 x .50943 = 29.51. BEST spends the 12 on
// two SHORT cars: 6/49 + 27.509 = 27.63. Its next car would still go to LONG,
// saving .820 a car hour.
Area short_and_long() {
  return deployment_test::one_car_area({6, 24}, {100, 300}, {{"SHORT", 1, 0}, {"LONG", 2, 0}}, {2, 4});
}

TEST(BestSession, SpendsTheHoursAlocLeavesWhenItsBestTourNoLongerFits) {
  EXPECT_NEAR(2 + 54 * erlang_c(4, 3), 29.5094, 1e-4);
  EXPECT_NEAR(6 * erlang_c(4, 1) + 54 * erlang_c(4, 3), 27.6319, 1e-4);
  const Session s = run_session({short_and_long().text(), "READ\nBEST 96 F 1\nALOC 96 F 1\n"});
  expect_same_lines(truv_testing::opening() + command("READ") + command("BEST 96 F 1") +
                        "\n *** BEST     96 Car Hours, objective       27.63, ALOC       29.51, gap     .00\n"
                        " *** Next     18 Car Hours: LONG on MON in P1 save         .82 a Car Hour\n" +
                        command("ALOC 96 F 1") + std::string(end_of_input),
                    s.report);

  // The CSV of DISP reports the cars BEST put in place, as it does any deployment's.
  const std::string csv = truv_testing::new_directory() + "/best.csv";
  const Session disp = run_session({short_and_long().text(), "READ\nBEST 96 F 1\nDISP T 1\n", {}, {"--csv", csv}});
  EXPECT_EQ(1, disp.status) << "the command input ends without END";
  EXPECT_TRUE(truv_testing::contains(truv_testing::read_file(csv), "\n3,1,MON,SHORT,P1,SHORT,no_cars,cars,4,"))
      << truv_testing::read_file(csv);

  Workbench w(short_and_long().text(), "READ\n");
  Day day{w};
  spend(w, "BEST 96 F 1");
  EXPECT_EQ(4.0f, day.cars(1));
  EXPECT_EQ(4.0f, day.cars(2));
  EXPECT_EQ(4.0f, day.period_cars(1));
  spend(w, "ALOC 96 F 1");
  EXPECT_EQ(2.0f, day.cars(1)) << "ALOC leaves 12 car hours unspent";
  EXPECT_EQ(4.0f, day.cars(2));
}

// UNDO takes BEST back like any command that changes the cars.
TEST(BestSession, IsUndone) {
  const Session s = run_session({short_and_long().text(), "READ\nLIST\nBEST 96 F 1\nLIST\nUNDO\nLIST\nEND\n"});
  EXPECT_EQ(0, s.status);
  EXPECT_TRUE(truv_testing::contains(s.report, "\n *** UNDO: the loaded data are as they were before command 3, BEST 96 F 1"))
      << s.report;
  const auto list = [&](int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = s.report.find(" LIST ", at + 1);
    return s.report.substr(at, s.report.find(" Command:", at) - at);
  };
  EXPECT_NE(list(1), list(2));
  EXPECT_EQ(list(1), list(3));
}

// The flat area (deployment_test::flat_area): three 8-hour tours DAY, EVE and
// NIGHT with loads 1.0, 2.0 and 0.5, 4 cars each; the minimum is 2, 3 and 1 cars,
// 48 car hours. BEST takes ALOC's forms and answers the same mistakes with the
// same messages, changing nothing.
TEST(BestSession, TakesAlocsFormsAndAnswersItsMistakesChangingNothing) {
  const std::string m1 = "\n*** Invalid number of car hours to allocate - REENTER\n";
  const std::string m2 = "\n***Invalid objective function - REENTER\n";
  const std::string m3 = "\n***Invalid objective fundtion parameter(s) - REENTER\n";
  struct Case {
    std::string_view command;
    std::string message;
  };
  const Case cases[] = {
      {"BEST 100 XYZ F 1", m1},
      {"BEST", m1},
      {"BEST * 40 F 1", m1},
      {"BEST 100 F", m2},
      {"BEST 100 F 5", m2},
      {"BEST 100 T 1", m2},
      {"BEST 100 F (2 4)", m3},
      {"BEST 100 F 1 PRECINCT P1", "\n*** Nothing may follow the objective: level qualifiers go before F - REENTER\n"},
      // CURVE is the one word after the objective, alone, and BEST's only.
      {"BEST 100 F 1 CURVE X", "\n*** Nothing may follow the objective: level qualifiers go before F - REENTER\n"},
      {"BEST 100 F 1 X CURVE", "\n*** Nothing may follow the objective: level qualifiers go before F - REENTER\n"},
      {"ALOC 100 F 1 CURVE", "\n*** Nothing may follow the objective: level qualifiers go before F - REENTER\n"},
      {"BEST 47 F 1 CURVE", "\n*** BEST needs at least    48 Car Hours - REENTER\n"},
      {"BEST 100 DAY F 1", "\n*** Invalid DAY      specification - REENTER.\n"},
      {"BEST 100 PRECINCT NONE F 1", "\n*** No shifts selected - REENTER\n"},
      // The cheapest deployment that meets the minimums costs 48 car hours.
      {"BEST 47 F 1", "\n*** BEST needs at least    48 Car Hours - REENTER\n"},
      {"BEST * -49 F 1", "\n*** BEST needs at least    48 Car Hours - REENTER\n"},
      {"BEST 5 F 2", "\n*** BEST needs at least    48 Car Hours - REENTER\n"},
  };
  for (const Case& c : cases) {
    Workbench w(flat_area().text(), "READ\n");
    const Outcome outcome = spend(w, c.command);
    EXPECT_EQ(c.message, outcome.screen) << c.command;
    Day day{w};
    for (const int slot : {1, 2, 3}) EXPECT_EQ(4.0f, day.cars(slot)) << c.command;
  }
}

TEST(BestSession, BeforeAnyReadSaysSo) {
  const Session s = run_session({flat_area().text(), "BEST 100 F 1\n"});
  EXPECT_TRUE(truv_testing::contains(s.report, " *** No prior READ command - REENTER.")) << s.report;
}

// The overlay tour and the tours it bridges are selected together or not at all.
TEST(BestSession, RefusesAnOverlayTourWithoutBothToursItBridges) {
  Workbench w(overlay_area().text(), "READ\n");
  EXPECT_EQ("\n*** Invalid overlay tour specification - REENTER.\n", spend(w, "BEST 200 TOUR (DAY OVL) F 1").screen);
  Day day{w};
  EXPECT_EQ(4.0f, day.cars(1));
  EXPECT_EQ(4.0f, day.cars(2));
  EXPECT_EQ(2.0f, day.cars(3));
}

// Precinct-days outside the selection keep their cars; BEST leaves the smoothing
// state as it found it, and its ALOC figure is what ALOC itself then reaches.
TEST(Best, ChangesOnlyTheSelectionAndComparesWithAlocOnACopy) {
  Area area = small_area({8, 16, 24}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, 0, 2, true);
  area.days = {"MON", "TUE"};
  area.smoothing = 1;
  Workbench w(area.text(), "READ\n");
  Day p1_mon{w, 1, 1}, p1_tue{w, 1, 2}, p2_mon{w, 2, 1}, p2_tue{w, 2, 2};
  std::vector<float> all_busy;
  for (const Day* d : {&p1_mon, &p1_tue, &p2_mon, &p2_tue})
    for (int h = 1; h <= 24; ++h) all_busy.push_back(w.run.data.get(d->record(), ws::dr::hour_all_busy(h)));
  const Outcome outcome = spend(w, "BEST 300 DAY TUE PRECINCT P2 F 3");
  ASSERT_TRUE(figures(outcome.screen)) << outcome.screen;
  std::size_t i = 0;
  for (const Day* d : {&p1_mon, &p1_tue, &p2_mon, &p2_tue})
    for (int h = 1; h <= 24; ++h) EXPECT_EQ(all_busy[i++], w.run.data.get(d->record(), ws::dr::hour_all_busy(h)));
  for (const Day* d : {&p1_mon, &p1_tue, &p2_mon})
    for (const int slot : {1, 2, 3}) EXPECT_EQ(4.0f, d->cars(slot));
  Enumeration selected(w, {3, 0});
  EXPECT_NEAR(selected.objective(selected.cars_now()).value(), figures(outcome.screen)->objective, 0.006);

  spend(w, "ALOC 300 DAY TUE PRECINCT P2 F 3");
  EXPECT_NEAR(selected.objective(selected.cars_now()).value(), figures(outcome.screen)->aloc, 0.006);
}

// BEST never does worse than ALOC with the same budget and selection.
TEST(Best, NeverWorseThanAloc) {
  struct Case {
    std::string name;
    std::string database;
    std::vector<std::string_view> budgets;
  };
  Area city = small_area({4, 8, 12, 16, 20, 24}, {{"MID", 1, 2}, {"DAY", 3, 4}, {"EVE", 5, 6}, {"OVL", 4, 5}}, 1, 3, true);
  city.days = {"MON", "TUE", "FRI"};
  const std::vector<Case> cases = {
      {"the example area", truv_testing::source_file("example/area.db"), {"*", "* -1000"}},
      {"the area of 12-hour shifts", truv_testing::source_file("example/shifts.db"), {"*", "* -250"}},
      {"a generated city", city.text(), {"*", "* -24", "* -100"}},
  };
  for (const Case& c : cases) {
    for (const std::string_view objective : {" F 1", " F 2", " F (3 1)"}) {
      for (const std::string_view budget : c.budgets) {
        Workbench w(c.database, "READ\n");
        const std::string line = "BEST " + std::string(budget) + std::string(objective);
        const Outcome outcome = spend(w, line);
        const std::optional<Figures> f = figures(outcome.screen);
        ASSERT_TRUE(f) << c.name << ": " << line << "\n" << outcome.screen;
        EXPECT_LE(f->objective, f->aloc) << c.name << ": " << line;
        EXPECT_EQ(0.0, f->gap) << c.name << ": " << line;
      }
    }
  }
}

// The DATABASE's level words may not be words of the command language, BEST now among them.
TEST(BestSession, IsAWordNoLevelMayTake) {
  Area area = flat_area();
  area.tour_word = "BEST";
  const Session s = run_session({area.text(), "READ\n"});
  EXPECT_TRUE(truv_testing::contains(s.report, "the level word 'BEST' is a word of the command language")) << s.report;
  EXPECT_EQ(1, s.status);
}

// Up to the car limit: every period's effective cars stay below it, while ALOC's
// greedy, with nowhere better to put the hours, would reach it and not be carried out.
TEST(Best, StaysBelowTheCarLimitWhereAlocMeetsIt) {
  Workbench w(flat_area().text(), "READ\n");
  // The response time falls with every car, as the travel time does.
  const Outcome outcome = spend(w, "BEST 10000 F 3");
  EXPECT_EQ(-1, outcome.status);
  EXPECT_TRUE(truv_testing::contains(outcome.screen, ", ALOC   car limit, gap     .00")) << outcome.screen;
  Day day{w};
  for (const int q : {1, 2, 3}) {
    EXPECT_LT(day.period_word(q, ws::pd::effective_cars), 29.0f);
    // One car more would be beyond the limit: BEST spent what it could.
    EXPECT_GE(day.period_cars(q) + 1.0f, 29.0f);
  }
}

// The choice among precinct-days against brute force: small integer objectives,
// so that sums are exact and ties many.
TEST(BestChoice, IsTheLeastTotalWithFewestHoursThenFirstChoices) {
  std::mt19937 random(20);
  for (int trial = 0; trial < 400; ++trial) {
    const int day_count = 1 + static_cast<int>(random() % 4);
    std::vector<deployment::best::Options> days(static_cast<std::size_t>(day_count));
    for (auto& options : days) {
      const int count = 1 + static_cast<int>(random() % 5);
      for (int j = 0; j < count; ++j)
        options.push_back({j == 0 ? 0 : static_cast<int>(random() % 7), static_cast<double>(random() % 6)});
    }
    const int capacity = static_cast<int>(random() % 13);
    // Brute force: every choice, in the order of the choice vectors.
    double least = std::numeric_limits<double>::infinity();
    int least_cost = 0;
    std::vector<int> first;
    std::vector<int> choice(days.size(), 0);
    std::function<void(std::size_t, int, double)> visit = [&](std::size_t i, int cost, double objective) {
      if (cost > capacity) return;
      if (i == days.size()) {
        if (objective < least || (objective == least && cost < least_cost)) {
          least = objective;
          least_cost = cost;
          first = choice;
        }
        return;
      }
      for (std::size_t j = 0; j < days[i].size(); ++j) {
        choice[i] = static_cast<int>(j);
        visit(i + 1, cost + days[i][j].cost, objective + days[i][j].objective);
      }
    };
    visit(0, 0, 0.0);
    const auto exact = deployment::best::combine(days, capacity, std::numeric_limits<long long>::max());
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->proved);
    EXPECT_EQ(least, exact->objective) << "trial " << trial;
    EXPECT_EQ(least_cost, exact->cost) << "trial " << trial;
    EXPECT_EQ(first, exact->chosen) << "trial " << trial;

    // The relaxation: a deployment within the capacity, and a bound below the least.
    const auto relaxed = deployment::best::combine(days, capacity, 0);
    ASSERT_TRUE(relaxed);
    int cost = 0;
    double objective = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
      cost += days[i][static_cast<std::size_t>(relaxed->chosen[i])].cost;
      objective += days[i][static_cast<std::size_t>(relaxed->chosen[i])].objective;
    }
    EXPECT_LE(cost, capacity) << "trial " << trial;
    EXPECT_EQ(objective, relaxed->objective) << "trial " << trial;
    EXPECT_LE(relaxed->lower_bound, least + 1e-9) << "trial " << trial;
    EXPECT_GE(relaxed->objective, least) << "trial " << trial;
    if (relaxed->proved) {
      EXPECT_EQ(least, relaxed->objective) << "trial " << trial;
    }
  }
  EXPECT_FALSE(deployment::best::combine({{{0, 1.0}}}, -1, 0));
}

}  // namespace

namespace {

// With B2 near 1 a period takes hundreds of cars below the car limit (with B2 =
// .96 and a load of one call in ten hours, 25 to 724), more than BEST weighs
// one by one: it still puts a deployment within the budget in place, every
// period at its minimum or more, and says how far it may be from the least.
TEST(BestSession, GivesADeploymentWithItsGapWhereTheCountsAreTooManyToWeigh) {
  Area area = small_area({4, 8, 12, 16, 20, 24}, {{"MID", 1, 2}, {"DAY", 3, 4}, {"EVE", 5, 6}, {"OVL", 4, 5}}, 1, 1, false);
  area.precincts[0].b2 = 0.96f;
  area.day = [](int, int) {
    truv_testing::DayRow row;
    row.call_rate = 0.1f;
    row.overlay = 1;
    return row;
  };
  area.tour = [](int, int, int) {
    truv_testing::TourRow row;
    row.cars = 30.0f;
    return row;
  };
  Workbench w(area.text(), "READ\n");
  const Outcome outcome = spend(w, "BEST 9999999 F 3");
  const std::optional<Figures> f = figures(outcome.screen);
  ASSERT_TRUE(f) << outcome.screen;
  EXPECT_GT(f->gap, 0.0) << outcome.screen;
  Enumeration all(w, {3, 0});
  const std::vector<int> cars = all.cars_now();
  EXPECT_TRUE(all.meets_minimums(cars));
  EXPECT_EQ(all.hours(cars), f->hours);
  EXPECT_LE(f->hours, 9999999);
  EXPECT_NEAR(all.objective(cars).value(), f->objective, 0.006);
}

}  // namespace

namespace {

// One BEST line on the workbench with the proof's limits given.
Outcome spend_within(Workbench& w, std::string_view line, const deployment::best::Limits& limits) {
  return deployment_test::run_line(w, line, [&](int) { deployment::best_command(w.run, limits); });
}

// Where the proof does not fit (no step of the exact programme allowed, or
// no top raised above ALOC's cars), BEST still puts in place a deployment
// within the budget that meets every minimum, and its printed gap is at least
// how far that deployment is from the least objective that enumeration finds.
TEST(Best, GapBoundsTheLeastWhereTheProofDoesNotFit) {
  struct Case {
    std::string_view name;
    Area area;
  };
  const std::vector<Case> cases = {
      {"tours of 10, 6 and 8 hours, two precincts",
       small_area({10, 16, 24}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, 0, 2, true)},
      {"tours of 6 and 18 hours, three precincts", small_area({6, 24}, {{"SHORT", 1, 0}, {"LONG", 2, 0}}, 0, 3, true)},
      {"four tours of 5, 4, 7 and 8 hours (units of one hour)",
       small_area({5, 9, 16, 24}, {{"A", 1, 0}, {"B", 2, 0}, {"C", 3, 0}, {"D", 4, 0}}, 0, 1, true)},
      {"an overlay tour longer than a bridged tour, two precincts",
       small_area({3, 6, 15, 24}, {{"EARLY", 1, 2}, {"LATE", 3, 4}, {"OVL", 2, 3}}, 1, 2, false)},
  };
  const deployment::best::Limits no_programme{0, deployment::best::Limits{}.day_work};
  const deployment::best::Limits no_raise{0, 0};
  int with_gap = 0;
  for (const Case& c : cases) {
    Workbench w(c.area.text(), "READ\n");
    for (const int function : {1, 3}) {
      const std::string objective = " F " + std::to_string(function);
      spend(w, "BEST 100000" + objective);
      Enumeration all(w, {function, 0});
      int minimum = 0;
      ASSERT_EQ(1, std::sscanf(spend(w, "BEST 0" + objective).screen.c_str(),
                               "\n*** BEST needs at least %d Car Hours - REENTER", &minimum));
      for (const int extra : {5, 11, 23, 40}) {
        const int budget = minimum + extra;
        const double least = all.least(budget).objective;
        for (const deployment::best::Limits& limits : {no_programme, no_raise}) {
          const Outcome outcome = spend_within(w, "BEST " + std::to_string(budget) + objective, limits);
          const std::string where = std::string(c.name) + objective + " budget " + std::to_string(budget);
          const std::optional<Figures> f = figures(outcome.screen);
          ASSERT_TRUE(f) << where << ":\n" << outcome.screen;
          const std::vector<int> cars = all.cars_now();
          EXPECT_LE(all.hours(cars), budget) << where;
          EXPECT_TRUE(all.meets_minimums(cars)) << where;
          const double reached = all.objective(cars).value();
          // The objective is printed to .005, the gap rounded up to the next .01.
          EXPECT_GE(f->gap + 0.006, reached - least) << where;
          if (f->gap > 0) ++with_gap;
        }
      }
    }
  }
  EXPECT_GT(with_gap, 0) << "no case left a gap: the test would not show that a gap bounds the least";
}

// The curve's lines as printed after its heading: car hours and objective.
std::vector<std::pair<int, std::string>> curve_points(const std::string& screen) {
  std::vector<std::pair<int, std::string>> points;
  std::istringstream lines(screen.substr(screen.find("Car Hours    Objective")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int hours = 0;
    std::string objective;
    if (!(fields >> hours >> objective)) break;
    points.emplace_back(hours, objective);
  }
  return points;
}

// Every step of the curve is what BEST gives at that budget, and no step is
// above the one before; the steps are the car hours of the tours' common
// divisor from the cheapest deployment, or at most 50 of them evenly apart.
TEST(BestCurve, EachStepIsBestAtItsBudgetAndNoneRises) {
  struct Case {
    std::string_view name;
    std::string database;
    std::string qualifiers;
    int first, budget, step_count;
  };
  const std::vector<Case> cases = {
      // Tours of 12, 12 and 10 hours: steps of 2 car hours from 192.
      {"MILLS on a Friday", truv_testing::source_file("example/shifts.db"), " DAY FRI PRECINCT MILLS", 192, 204, 7},
      // 121 steps of 2 car hours, thinned to 50: every 2.45th, rounded down to a step.
      {"MILLS on a Friday, thinned", truv_testing::source_file("example/shifts.db"), " DAY FRI PRECINCT MILLS", 192,
       432, 50},
      {"a generated area of 5-, 4-, 7- and 8-hour tours",
       small_area({5, 9, 16, 24}, {{"A", 1, 0}, {"B", 2, 0}, {"C", 3, 0}, {"D", 4, 0}}, 0, 2, true).text(), "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Workbench w(c.database, "READ\n");
    int budget = c.budget;
    if (budget == 0) {
      int minimum = 0;
      ASSERT_EQ(1, std::sscanf(spend(w, "BEST 0" + c.qualifiers + " F 3").screen.c_str(),
                               "\n*** BEST needs at least %d Car Hours - REENTER", &minimum));
      budget = minimum + 30;
    }
    const Outcome outcome = spend(w, "BEST " + std::to_string(budget) + c.qualifiers + " F 3 CURVE");
    const std::vector<std::pair<int, std::string>> points = curve_points(outcome.screen);
    if (c.step_count > 0) {
      ASSERT_EQ(static_cast<std::size_t>(c.step_count), points.size()) << c.name << "\n" << outcome.screen;
      EXPECT_EQ(c.first, points.front().first) << c.name;
    } else {
      // Units of one hour: a step every car hour from the cheapest deployment.
      ASSERT_EQ(31u, points.size()) << c.name << "\n" << outcome.screen;
      for (std::size_t k = 1; k < points.size(); ++k) EXPECT_EQ(points[k - 1].first + 1, points[k].first) << c.name;
    }
    EXPECT_EQ(budget, points.back().first) << c.name;
    // The last step is the budget's, whose deployment the BEST line reports.
    EXPECT_EQ(figures(outcome.screen)->objective, std::stod(points.back().second)) << c.name;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const Outcome at = spend(w, "BEST " + std::to_string(points[k].first) + c.qualifiers + " F 3");
      ASSERT_TRUE(figures(at.screen)) << at.screen;
      EXPECT_EQ(std::stod(points[k].second), figures(at.screen)->objective) << c.name << " at " << points[k].first;
      if (k > 0) {
        EXPECT_LE(std::stod(points[k].second), std::stod(points[k - 1].second)) << c.name << " at " << points[k].first;
      }
    }
  }
}

}  // namespace

namespace {

// One precinct and day, calls of one car for an hour, no unavailability,
// smoothing on: DAY (hours 1-8) has a call an hour but five in hours 7 and 8,
// EVE and NIGHT a call an hour. With smoothing the minimum follows the
// average load: DAY 2 + 1 = 3 cars, EVE and NIGHT 2 each, 56 car hours. Five
// calls an hour for three cars is more than they can serve: hours 7 and 8 are
// saturated at the minimum, and 60 car hours leave 4 that no 8-hour tour can use.
Area peaked_area() {
  Area area = deployment_test::flat_area();
  area.smoothing = 1;
  area.day = [](int, int) {
    truv_testing::DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f;
    for (int h = 1; h <= 24; ++h) row.call_pattern[static_cast<std::size_t>(h - 1)] = h == 7 || h == 8 ? 500 : 100;
    return row;
  };
  return area;
}

TEST(BestSession, SaysWhatTheBudgetCannotBuyAndWhereQueuesGrowWithoutEnd) {
  const Session s = run_session({peaked_area().text(), "READ\nBEST 60 F 1\nBEST 57 F 1 CURVE\nEND\n"});
  EXPECT_EQ(0, s.status);
  EXPECT_TRUE(truv_testing::contains(s.report, "\n *** BEST     56 Car Hours, objective ")) << s.report;
  EXPECT_TRUE(truv_testing::contains(
      s.report, "\n *** The objective includes    2 saturated precinct-hours: their queues grow without end.\n"
                " *** 4 Car Hours of the budget cannot be spent: no tour is that short.\n"))
      << s.report;
  // A curve of one step: the cheapest deployment, the only one within 57 car hours.
  EXPECT_TRUE(truv_testing::contains(s.report, "  Car Hours    Objective   Saved a Car Hour        Gap\n"
                                               "         56 "))
      << s.report;
}

// The forms and messages of BEST on the area of 12-hour shifts, whole: the
// saturated plan at the cheapest deployment, the hours no tour can use, the
// curve, a word after CURVE, and figures wider than their fields.
TEST(BestSession, PrintsItsLinesWithABlankBeforeEveryFigure) {
  const Session s = run_session({truv_testing::source_file("example/shifts.db"),
                                 "READ\nBEST 201 DAY FRI PRECINCT MILLS F 3\nBEST 204 DAY FRI PRECINCT MILLS F 3 CURVE\n"
                                 "BEST 204 DAY FRI PRECINCT MILLS F 3 CURVE X\nBEST 6622 F 3\nEND\n"});
  EXPECT_EQ(0, s.status);
  const std::string report = truv_testing::from_first_command(s.report);
  expect_same_lines(
      command("READ") + command("BEST 201 DAY FRI PRECINCT MILLS F 3") +
          "\n *** BEST    192 Car Hours, objective 16204994.00, ALOC 16204994.00, gap     .00\n"
          " *** Next     10 Car Hours: POWER on FRI in MILLS save  1620090.00 a Car Hour\n"
          " *** The objective includes    1 saturated precinct-hours: their queues grow without end.\n"
          " *** 9 Car Hours of the budget cannot be spent: no tour is that short.\n" +
          command("BEST 204 DAY FRI PRECINCT MILLS F 3 CURVE") +
          "\n *** BEST    204 Car Hours, objective     1989.50, ALOC     4094.29, gap     .00\n"
          " *** Next     12 Car Hours: LATE on FRI in MILLS save       72.88 a Car Hour\n"
          "\n  Car Hours    Objective   Saved a Car Hour        Gap\n"
          "        192  16204994.00                           .00\n"
          "        194  16204994.00                .00        .00\n"
          "        196  16204994.00                .00        .00\n"
          "        198  16204994.00                .00        .00\n"
          "        200  16204994.00                .00        .00\n"
          "        202      4094.29         8100450.00        .00\n"
          "        204      1989.50            1052.40        .00\n" +
          command("BEST 204 DAY FRI PRECINCT MILLS F 3 CURVE X") +
          "\n *** Nothing may follow the objective: level qualifiers go before F - REENTER\n" +
          command("BEST 6622 F 3") +
          "\n *** BEST   6622 Car Hours, objective 340662208.00, ALOC 340662208.00, gap     .00\n"
          " *** Next     12 Car Hours: EARLY on THU in RIDGE save  4590215.00 a Car Hour\n"
          " *** The objective includes   20 saturated precinct-hours: their queues grow without end.\n" +
          command("END"),
      report.substr(0, report.find(command("END")) + command("END").size()));
}

}  // namespace

namespace {

// The curve goes to the CSV export too, three lines a step, after the command.
TEST(BestSession, ExportsItsCurveAsTheBestCurveTable) {
  const std::string csv = truv_testing::new_directory() + "/curve.csv";
  const Session s = run_session({truv_testing::source_file("example/shifts.db"),
                                 "READ\nBEST 196 DAY FRI PRECINCT MILLS F 3 CURVE\nBEST 196 DAY FRI PRECINCT MILLS F 3\nEND\n",
                                 {},
                                 {"--csv", csv}});
  EXPECT_EQ(0, s.status);
  const std::string typed = "BEST 196 DAY FRI PRECINCT MILLS F 3 CURVE";
  std::string expected = "command,table,day,tour,precinct,row,measure,unit,value,mark,run_name,command_text,row_kind\n";
  for (const int hours : {192, 194, 196}) {
    const std::string row = "2,best_curve,,,," + std::to_string(hours) + ",";
    const std::string tail = ",,," + typed + ",curve\n";
    expected += row + "objective,objective,16204994" + tail;
    expected += row + "saved_per_car_hour,objective per car hour," + (hours == 192 ? "" : "0") + tail;
    expected += row + "gap,objective,0" + tail;
  }
  // A BEST without CURVE adds nothing.
  EXPECT_EQ(expected, truv_testing::read_file(csv));
}

}  // namespace
