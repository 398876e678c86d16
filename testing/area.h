// DATABASE texts for the tests, built from a few values: every record in the
// columns the DATABASE format reads.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace truv_testing {

struct TourRow {
  float cars = 4.0f;
  float response_speed = 20.0f;
  float patrol_speed = 10.0f;
  float p1 = 0.2f;
  float p2 = 0.3f;
  float extra = 0.0f;
  // Fractions of priority-p calls needing 2 and 3 cars.
  float k12 = 0, k13 = 0, k22 = 0, k23 = 0, k32 = 0, k33 = 0;
  bool blank = false;  // a record holding one blank
};

struct DayRow {
  float call_rate = 2.0f;     // mean calls per hour
  float service_time = 30.0f; // minutes
  int overlay = 0;
  std::vector<int> call_pattern = std::vector<int>(24, 100);     // hundredths, per hour
  std::vector<int> service_pattern = std::vector<int>(24, 100);  // hundredths, per hour
};

struct PrecinctRow {
  std::string name;
  std::string division;
  float area = 4.0f;
  float street_miles = 40.0f;
  float b1 = 0.1f;
  float b2 = 0.1f;
};

struct TourHead {
  std::string name;
  int first_period;
  int last_period;
};

struct Area {
  std::string division_word = "DIVISION";
  std::string precinct_word = "PRECINCT";
  std::string tour_word = "TOUR";
  int division_limit = 2;
  int overlay = 0;
  int error_checking = 0;
  int smoothing = 0;
  int clock_hour = 0;  // written in columns 55-56 when not 0
  std::string title;  // none when empty
  std::vector<std::string> days = {"MON", "TUE"};
  std::vector<int> period_ends = {8, 16, 24};
  std::vector<TourHead> tours = {{"DAY", 1, 0}, {"EVE", 2, 0}, {"NIGHT", 3, 0}};
  std::vector<PrecinctRow> precincts = {{"P1", "D1"}, {"P2", "D1"}, {"P3", "D2"}};
  // The values of a day of a precinct, and of a tour of that day (indexes from 0).
  std::function<DayRow(int precinct, int day)> day = [](int, int) { return DayRow{}; };
  std::function<TourRow(int precinct, int day, int tour)> tour = [](int, int, int) { return TourRow{}; };
  int precinct_count = -1;  // the header's count; -1: the number of precinct rows
  std::vector<float> period_values;  // per period, in tenths; empty: .5 for every period
  std::string period_map_remark;     // written after the period map's values

  std::string text() const;
};

}  // namespace truv_testing
