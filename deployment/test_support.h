// Shared by the deployment tests: looking into a workbench's day records, running
// one more ALOC or ADD on a workbench whose workspace a test has changed, and
// Erlang's C for the expected values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "deployment/deployment.h"
#include "language/language.h"
#include "model/test_support.h"
#include "testing/session.h"
#include "workspace/workspace.h"

namespace deployment_test {

using model_test::erlang_c;
using truv_testing::Workbench;

// Runs one ALOC or ADD command line on the workbench as the command loop would:
// the command word is read, its handler called with its mode, its lists given
// back. Returns the exit status when the command stopped the run, else -1.
inline int aloc_add(Workbench& w, std::string_view line) {
  const std::string path = truv_testing::new_directory() + "/more.txt";
  truv_testing::write_file(path, std::string(line) + "\n");
  EXPECT_TRUE(w.run.input.open_existing_file(path));
  return truv_testing::stop_status([&] {
    const language::Item item = language::next_item(w.run.reader, language::ItemType::end_item);
    EXPECT_EQ(language::ItemType::command_item, item.type) << line;
    constexpr int add_keyword = language::kind_start(language::command_kind) + 1;
    const int remembered_scratch = w.run.data.scratch_base();
    deployment::aloc_add_command(w.run, item.result1 == add_keyword ? 2 : 0);
    w.run.data.put_back_scratch(remembered_scratch);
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
