// Shared by the deployment tests: whole sessions on a DATABASE text and the
// pieces of the report they are compared with (expected report text marks the end
// of each line with '|', so that trailing blanks show); looking into a workbench's
// day records, running one more ALOC or ADD on a workbench whose workspace a test
// has changed, and Erlang's C for the expected values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "deployment/deployment.h"
#include "language/language.h"
#include "model/test_support.h"
#include "testing/area.h"
#include "testing/session.h"
#include "workspace/workspace.h"

namespace deployment_test {

using model_test::erlang_c;
using truv_testing::Workbench;
using truv_testing::marked;
using truv_testing::after_list;
using truv_testing::command;
using truv_testing::end_of_input;
using truv_testing::from_first_command;

// The report's lines when an evaluation with smoothing on reaches the car limit.
inline std::string smoothing_car_limit_stop() {
  return marked(R"(|
 This program has a limit on the number of cars it can consider at once.|
 You have exceeded the limit for the SMOOTHING calculation.|
 You now have these choices:|
   1.  Edit your data file so you do not have smoothing.|
       Develop your allocation without smoothing and then try|
       smoothing again to get your final DISP tables.|
   2.  Order the "50 car" version of TRUV85 (it is s-l-o-w-e-r).|
   3.  Retry your Commands with a smaller number of cars.|
|
)");
}

inline truv_testing::Session session(const std::string& database, std::string_view commands) {
  return truv_testing::run_session({database, commands});
}

// One precinct P1 and one day MON whose calls each take one car for an hour, so
// that a period's load in busy cars is its calls per hour, and without
// unavailability (B1 = B2 = 0), so that the effective cars are the cars: the
// queueing model is then the M/M/c queue of Erlang's formula. `loads` holds the
// calls per hour of each period in hundredths, `cars` the DATABASE's cars of each
// tour; with an overlay tour (last) the day has it working.
inline truv_testing::Area one_car_area(std::vector<int> period_ends, std::vector<int> loads,
                                       std::vector<truv_testing::TourHead> tours, std::vector<float> cars,
                                       int overlay = 0, float p1 = 0.2f) {
  truv_testing::Area area;
  area.overlay = overlay;
  area.days = {"MON"};
  area.period_ends = period_ends;
  area.tours = std::move(tours);
  area.precincts = {{"P1", "D1", 4.0f, 40.0f, 0.0f, 0.0f}};
  area.day = [period_ends, loads, overlay](int, int) {
    truv_testing::DayRow row;
    row.call_rate = 1.0f;
    row.service_time = 60.0f;
    row.overlay = overlay;
    std::size_t q = 0;
    for (int h = 1; h <= 24; ++h) {
      if (h > period_ends[q]) ++q;
      row.call_pattern[static_cast<std::size_t>(h - 1)] = loads[q];
    }
    return row;
  };
  area.tour = [cars, p1](int, int, int t) {
    truv_testing::TourRow row;
    row.cars = cars[static_cast<std::size_t>(t)];
    row.p1 = p1;
    return row;
  };
  return area;
}

// Three tours of one 8-hour period each, loads DAY 1.0, EVE 2.0, NIGHT 0.5, 4 cars each.
inline truv_testing::Area flat_area(float p1 = 0.2f) {
  return one_car_area({8, 16, 24}, {100, 200, 50}, {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}}, {4, 4, 4}, 0, p1);
}

// DAY covers periods 1 (hours 1-4) and 2 (5-8), EVE 3 (9-16) and 4 (17-24), the
// overlay tour OVL periods 2 and 3: 8, 16 and 12 hours. Loads 1.5, 4.5, 3.5 and
// 2.5; DAY 4 cars, EVE 4, OVL 2.
inline truv_testing::Area overlay_area(float p1 = 0.2f) {
  return one_car_area({4, 8, 16, 24}, {150, 450, 350, 250}, {{"DAY", 1, 2}, {"EVE", 3, 4}, {"OVL", 2, 3}},
                      {4, 4, 2}, 1, p1);
}

// What one more command did: the exit status when it stopped the run (else -1)
// and what it wrote, as the screen shows it (without the control column).
struct Outcome {
  int status = -1;
  std::string screen;
};

// Runs one command line on the workbench as the command loop would: the command
// word is read, `handler` called with its keyword number, the lists given back.
template <class Handler>
Outcome run_line(Workbench& w, std::string_view line, Handler handler) {
  const std::string path = truv_testing::new_directory() + "/more.txt";
  truv_testing::write_file(path, std::string(line) + "\n");
  EXPECT_TRUE(w.run.input.open_existing_file(path));
  const std::size_t before = w.report().size();
  Outcome outcome;
  outcome.status = truv_testing::stop_status([&] {
    const language::Item item = language::next_item(w.run.reader, language::ItemType::end_item);
    EXPECT_EQ(language::ItemType::command_item, item.type) << line;
    const int remembered_scratch = w.run.data.scratch_base();
    handler(item.result1);
    w.run.data.put_back_scratch(remembered_scratch);
  });
  outcome.screen = w.report().substr(before);
  return outcome;
}

// One ALOC, ADD or BEST line: ALOC's and ADD's handler with its mode.
inline Outcome spend(Workbench& w, std::string_view line) {
  return run_line(w, line, [&](int keyword) {
    constexpr int add_keyword = language::kind_start(language::command_kind) + 1;
    constexpr int best_keyword = add_keyword + 2;
    if (keyword == best_keyword) deployment::best_command(w.run);
    else deployment::aloc_add_command(w.run, keyword == add_keyword ? 2 : 0);
  });
}

// A day record of a workbench, by its precinct's and its own loaded positions.
struct Day {
  Workbench& w;
  int precinct_position = 1;
  int position = 1;

  int precinct() const {
    const workspace::Directory& dir = w.run.directory;
    return dir.precinct_base + dir.precinct_stride * (precinct_position - 1);
  }
  int record() const { return workspace::day_record(w.run.directory, precinct(), position); }
  int tour(int slot) const { return workspace::tour_record(w.run.directory, record(), slot); }
  int period(int q) const { return workspace::period_record(w.run.data, w.run.directory, record(), q); }
  float cars(int slot) const { return w.run.data.get(tour(slot), workspace::tr::actual_cars); }
  float period_cars(int q) const { return w.run.data.get(period(q), workspace::pd::actual_cars); }
  template <class T>
  T tour_word(int slot, workspace::Field<T> field) const {
    return w.run.data.get(tour(slot), field);
  }
  template <class T>
  T period_word(int q, workspace::Field<T> field) const {
    return w.run.data.get(period(q), field);
  }
};

// Calls that find all cars busy in `hours` hours of `load` busy cars (a call an
// hour per busy car, one-hour service) with n cars, one car per call: hours x
// load x C(n, load), every call delayed when the cars cannot carry the load.
inline double calls_delayed(int hours, double load, int n) {
  return hours * load * (n > load ? erlang_c(n, load) : 1.0);
}

}  // namespace deployment_test
