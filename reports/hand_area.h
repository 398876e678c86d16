// For the reports' tests: a workspace laid out as opening a DATABASE and a READ
// of all its days, tours and precincts leave it, with every model value 0 for
// the test to fill by hand. The report goes to a file, control column included.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "model/model.h"
#include "state/state.h"

namespace reports_test {

struct TourHead {
  std::string name;
  int first_period;
  int last_period;  // 0: the tour is its first period alone
};

struct AreaHead {
  std::string precinct_word = "PRECINCT";
  std::string tour_word = "TOUR";
  std::vector<std::string> days = {"MON"};
  std::vector<int> period_ends = {8, 16, 24};
  std::vector<TourHead> tours = {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}};
  int overlay = 0;  // the last tour is an overlay tour, working every day
  std::vector<std::string> precincts = {"P1"};
};

// The values of one period record and its hours, as model preparation leaves them.
struct PeriodValues {
  float effective_cars = 0;
  float actual_cars = 0;
  float busy_cars = 0;
  float calls = 0;
  model::DispatchRows dispatch{{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
};

struct TourValues {
  float cars = 0;
  float response_speed = 20;
  float patrol_speed = 10;
  float p1 = 0, p2 = 0, p3 = 1;
  float extra = 0;
};

class HandArea {
 public:
  explicit HandArea(const AreaHead& head);
  HandArea(const HandArea&) = delete;
  HandArea& operator=(const HandArea&) = delete;

  // Records, counted from 1: precinct i, its day d, tour t of the DATABASE, period q.
  int precinct(int i) const;
  int day(int i, int d) const;
  int tour(int i, int d, int t) const;
  int period(int i, int d, int q) const;

  void set_period(int i, int d, int q, const PeriodValues& values);
  void set_tour(int i, int d, int t, const TourValues& values);
  // Every hour of day d of precinct i: its calls and service time (hours).
  void set_hours(int i, int d, float calls, float service_hours);
  // Geography and unavailability of precinct i.
  void set_precinct(int i, float area, float street_miles, float b1, float b2);

  // Reads one command line as the command loop does, without echo, and runs
  // LIST or DISP on it.
  void command(std::string_view line);

  std::string report();

  std::istringstream in;
  std::ostringstream screen;
  textio::Console console{in, screen};
  state::Run run{console};

 private:
  void open_tables(const AreaHead& head);
  void load_everything(const AreaHead& head);
  void add_precincts(const AreaHead& head);

  std::string report_path_;
};

}  // namespace reports_test
