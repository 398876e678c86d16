/*
 * Builds a small police area in memory, as if a DATABASE had been opened and read, so that tests
 * can run report commands on figures they set themselves. The constructor lays down the directory
 * tables, then the loaded-data tables and strides, then the precinct records; each stage uses
 * counts or offsets the one before it left in run.directory. Tests then fill records through the
 * setters, which number precincts, days and tours from 1, pass command lines to command, and read
 * the accumulated text with report. Records are found by arithmetic on a base and strides, so the
 * order of allocation is part of the data's layout.
 */
#include "reports/hand_area.h"

#include <gtest/gtest.h>

#include "reports/reports.h"
#include "testing/session.h"
#include "workspace/workspace.h"

namespace reports_test {

namespace pd = workspace::pd;
namespace pr = workspace::pr;
namespace tr = workspace::tr;
namespace dr = workspace::dr;

namespace {

// Pads with blanks, or cuts, to the fixed keyword width, because keyword texts are compared with
// their trailing blanks, as command does with "LIST    ".
std::string name8(std::string name) {
  name.resize(workspace::name_words, ' ');
  return name;
}

}  // namespace

HandArea::HandArea(const AreaHead& head) {
  report_path_ = truv_testing::new_directory() + "/report.txt";
  // An EXPECT, since a constructor cannot use gtest's ASSERT macros, which return from the
  // function; construction goes on after a failure here.
  EXPECT_TRUE(run.output.create_new_file(report_path_));
  language::build_keyword_texts(run.keywords);
  // The area's own words for tour and precinct replace two entries of the standard keyword texts,
  // so this comes after the texts are built and before their kinds are set.
  run.keywords.text[workspace::tour_level] = name8(head.tour_word);
  run.keywords.text[workspace::precinct_level] = name8(head.precinct_word);
  language::set_keyword_kinds(run.keywords, run.output);
  open_tables(head);
  load_everything(head);
  add_precincts(head);
}

// The tables of an opened DATABASE, in their order.
void HandArea::open_tables(const AreaHead& head) {
  workspace::CurrentData& data = run.data;
  workspace::Directory& dir = run.directory;
  const int days = static_cast<int>(head.days.size());
  const int periods = static_cast<int>(head.period_ends.size());
  const int tours = static_cast<int>(head.tours.size());
  dir.day_count = days;
  dir.period_count = periods;
  dir.tour_count = tours;
  dir.overlay_in_use = head.overlay;
  dir.precinct_count = static_cast<int>(head.precincts.size());
  // One division is enough for these tests: its name is D1, and every precinct record refers to it
  // as number 1.
  dir.division_limit = 1;
  dir.day_names.base = data.allocate(workspace::name_words * days);
  dir.day_slot.base = data.allocate(days);
  dir.period_first_hour.base = data.allocate(periods);
  dir.period_last_hour.base = data.allocate(periods);
  dir.period_slot.base = data.allocate(periods);
  dir.tour_names.base = data.allocate(workspace::name_words * tours);
  dir.tour_first_period.base = data.allocate(tours);
  dir.tour_last_period.base = data.allocate(tours);
  dir.tour_slot.base = data.allocate(tours);
  dir.tour_first_hour.base = data.allocate(tours);
  dir.tour_last_hour.base = data.allocate(tours);
  dir.division_names.base = data.allocate(workspace::name_words);
  for (int d = 1; d <= days; ++d) data.set_name(dir.day_names.entry(d), head.days[static_cast<std::size_t>(d - 1)]);
  for (int q = 1; q <= periods; ++q) {
    data.put(dir.period_last_hour, q, head.period_ends[static_cast<std::size_t>(q - 1)]);
    // Periods adjoin, each starting the hour after the one before it ends: ends of 8, 16 and 24
    // give first hours 1, 9 and 17. The ends must therefore be given in rising order.
    data.put(dir.period_first_hour, q, q == 1 ? 1 : head.period_ends[static_cast<std::size_t>(q - 2)] + 1);
  }
  for (int t = 1; t <= tours; ++t) {
    const TourHead& h = head.tours[static_cast<std::size_t>(t - 1)];
    data.set_name(dir.tour_names.entry(t), h.name);
    data.put(dir.tour_first_period, t, h.first_period);
    data.put(dir.tour_last_period, t, h.last_period);
    data.put(dir.tour_first_hour, t, data.at(dir.period_first_hour, h.first_period));
    // A last period of 0 marks a tour of a single period, whose last hour is then that of its
    // first period.
    data.put(dir.tour_last_hour, t, data.at(dir.period_last_hour, h.last_period != 0 ? h.last_period : h.first_period));
  }
  data.set_name(dir.division_names.entry(1), "D1");
  data.fix_data_start();
}

// What a READ of everything loads: every day and tour, and the period records
// the tours' first and last periods take.
void HandArea::load_everything(const AreaHead& head) {
  workspace::CurrentData& data = run.data;
  workspace::Directory& dir = run.directory;
  const int days = dir.day_count;
  const int tours = dir.tour_count;
  dir.loaded_day.base = data.allocate(days);
  dir.loaded_tour.base = data.allocate(tours);
  dir.days_loaded = days;
  dir.tours_loaded = tours;
  for (int d = 1; d <= days; ++d) {
    // Slot and loaded tables map in opposite directions, from the directory's number to the loaded
    // one and back. With everything loaded, both are the identity.
    data.put(dir.day_slot, d, d);
    data.put(dir.loaded_day, d, d);
  }
  for (int t = 1; t <= tours; ++t) {
    data.put(dir.tour_slot, t, t);
    data.put(dir.loaded_tour, t, t);
  }
  // An overlay tour must be the last in the head. It gets no period records of its own, as its
  // periods belong to the tours it bridges.
  const int ordinary = head.overlay != 0 ? tours - 1 : tours;
  // Slots are numbered in the order the tours name their periods, skipping a 0. Tours of periods
  // (1, 0) and (2, 3) give periods 1, 2 and 3 the slots 1, 2 and 3. A period named twice would
  // take two records and keep the later slot.
  for (int t = 1; t <= ordinary; ++t)
    for (int q : {data.at(dir.tour_first_period, t), data.at(dir.tour_last_period, t)})
      if (q != 0) data.put(dir.period_slot, q, ++dir.period_records);
  if (head.overlay != 0) {
    // The overlay starts in the last period of one tour and ends in the first period of another.
    // With tours (1, 2) and (3, 4) and an overlay (2, 3), the overlapped tours are 1 and 2. Both
    // must be found, since add_precincts marks their records by these numbers.
    for (int t = 1; t < tours; ++t) {
      if (data.at(dir.tour_last_period, t) == data.at(dir.tour_first_period, tours)) dir.overlap_tour_1 = t;
      if (data.at(dir.tour_first_period, t) == data.at(dir.tour_last_period, tours)) dir.overlap_tour_2 = t;
    }
  }
  // A day is its own words, then its tour records, then its period records; a precinct is its own
  // words followed by its days. These sums must agree with the order in which add_precincts
  // allocates.
  dir.period_start = dr::words + tr::words * tours;
  dir.day_stride = dir.period_start + pd::words * dir.period_records;
  dir.precinct_stride = pr::words + days * dir.day_stride;
}

// The precincts' records, in one division, each day's tours ordinary but the
// overlay tour and the two it bridges.
void HandArea::add_precincts(const AreaHead& head) {
  workspace::CurrentData& data = run.data;
  workspace::Directory& dir = run.directory;
  const int days = dir.day_count;
  const int tours = dir.tour_count;
  dir.division_count = 1;
  for (const std::string& name : head.precincts) {
    const int record = data.allocate(pr::words);
    // Only the first record's place is kept; later precincts are reached by the stride. Nothing
    // else may be allocated between the precincts' records, or the computed places would miss
    // them.
    if (dir.precincts_loaded++ == 0) dir.precinct_base = record;
    data.set_name(record + pr::name, name);
    data.set(record, pr::division, 1);
    for (int d = 1; d <= days; ++d) {
      const int day = data.allocate(dr::words);
      data.set(day, dr::overlay_day, head.overlay);
      for (int t = 1; t <= tours; ++t) {
        const int tour = data.allocate(tr::words);
        data.set(tour, tr::bridge_gain, -1.0f);
        data.set(tour, tr::status, tr::ordinary);
      }
      for (int r = 1; r <= dir.period_records; ++r) data.set(data.allocate(pd::words), pd::constraint, -1);
    }
  }
  if (head.overlay != 0) {
    for (int i = 1; i <= dir.precincts_loaded; ++i)
      for (int d = 1; d <= days; ++d) {
        // Replaces the ordinary status given above, on every day of every precinct.
        data.set(tour(i, d, tours), tr::status, tr::overlay);
        data.set(tour(i, d, dir.overlap_tour_1), tr::status, tr::overlap_1);
        data.set(tour(i, d, dir.overlap_tour_2), tr::status, tr::overlap_2);
      }
  }
  // Taken after the last precinct, so that it does not break the even spacing of the records.
  dir.division_selected.base = data.allocate(dir.division_count);
}

// Precincts count from 1: with a base of 500 and a stride of 200, precinct 3 starts at 500 + 200 *
// 2 = 900.
int HandArea::precinct(int i) const { return run.directory.precinct_base + run.directory.precinct_stride * (i - 1); }
int HandArea::day(int i, int d) const { return workspace::day_record(run.directory, precinct(i), d); }
int HandArea::tour(int i, int d, int t) const { return workspace::tour_record(run.directory, day(i, d), t); }
int HandArea::period(int i, int d, int q) const { return workspace::period_record(run.data, run.directory, day(i, d), q); }

// Overwrites all the listed fields, so a value the caller leaves at its default is stored too. The
// dispatch figures are numbered from 1 in the record and from 0 in v.
void HandArea::set_period(int i, int d, int q, const PeriodValues& v) {
  const int r = period(i, d, q);
  run.data.set(r, pd::effective_cars, v.effective_cars);
  run.data.set(r, pd::actual_cars, v.actual_cars);
  run.data.set(r, pd::busy_cars, v.busy_cars);
  run.data.set(r, pd::calls, v.calls);
  for (int p = 1; p <= 3; ++p)
    for (int c = 1; c <= 3; ++c)
      run.data.set(r, pd::dispatch(p, c), v.dispatch[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(c - 1)]);
}

void HandArea::set_tour(int i, int d, int t, const TourValues& v) {
  const int r = tour(i, d, t);
  run.data.set(r, tr::actual_cars, v.cars);
  run.data.set(r, tr::response_speed, v.response_speed);
  run.data.set(r, tr::patrol_speed, v.patrol_speed);
  run.data.set(r, tr::p1_fraction, v.p1);
  run.data.set(r, tr::p2_fraction, v.p2);
  run.data.set(r, tr::p3_fraction, v.p3);
  run.data.set(r, tr::extra, v.extra);
}

// Gives all 24 hours of the day the same calls and service hours, so an hour's figures do not
// depend on which tour it falls in.
void HandArea::set_hours(int i, int d, float calls, float service_hours) {
  for (int h = 1; h <= 24; ++h) {
    run.data.set(day(i, d), dr::hourly_calls(h), calls);
    run.data.set(day(i, d), dr::hourly_service(h), service_hours);
  }
}

void HandArea::set_precinct(int i, float area, float street_miles, float b1, float b2) {
  run.data.set(precinct(i), pr::area, area);
  run.data.set(precinct(i), pr::street_miles, street_miles);
  run.data.set(precinct(i), pr::b1, b1);
  run.data.set(precinct(i), pr::b2, b2);
}

// Runs one line by way of a file of its own, because the reader takes its items from run.input.
// Only the command word is read here; the rest of the line is left for the command called. A
// failed assertion ends this call but not the test that made it.
void HandArea::command(std::string_view line) {
  const std::string path = truv_testing::new_directory() + "/commands.txt";
  truv_testing::write_file(path, std::string(line) + "\n");
  ASSERT_TRUE(run.input.open_existing_file(path));
  run.console_ends = 2;
  // Noted before the first item is read, so that whatever scratch the reader or the command takes
  // is given back together.
  const int remembered_scratch = run.data.scratch_base();
  const language::Item item = language::next_item(run.reader, language::ItemType::end_item);
  ASSERT_EQ(language::ItemType::command_item, item.type) << line;
  const std::string& word = run.keywords.text[static_cast<std::size_t>(item.result1)];
  if (word == "LIST    ") reports::list_command(run);
  else if (word == "DISP    ") reports::disp_command(run);
  else ADD_FAILURE() << "not a report command: " << line;
  // As the command loop's dispatch does.
  run.data.put_back_scratch(remembered_scratch);
}

// Flushes first, since the text is read back from the file on disk. The result holds the output of
// every command so far, not just the last.
std::string HandArea::report() {
  run.output.flush();
  return truv_testing::read_file(report_path_);
}

}  // namespace reports_test
