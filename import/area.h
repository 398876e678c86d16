// The area a new DATABASE describes: its head, and per precinct and day the
// records a template DATABASE holds, read with the DATABASE format's layouts;
// or a new area made of a CSV file of precincts and the tours of a day.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace import_calls {

// The fields of a tour data record, in its order.
namespace tour_field {
inline constexpr int cars = 0;
inline constexpr int response_speed = 1;
inline constexpr int patrol_speed = 2;
inline constexpr int p1_fraction = 3;
inline constexpr int p2_fraction = 4;
inline constexpr int extra = 5;
// The fractions of priority-p calls answered by c = 2 and 3 cars, p and c from 1.
constexpr int dispatch(int p, int c) { return 6 + 2 * (p - 1) + (c - 2); }
inline constexpr int count = 12;
}  // namespace tour_field
using TourData = std::array<float, tour_field::count>;

struct DayBlock {
  float call_rate = 0.0f;
  float service_time = 0.0f;
  int overlay_day = 0;
  std::array<float, 24> call_pattern{};
  std::array<float, 24> service_pattern{};
  std::vector<TourData> tours;       // one per tour, in tour order
  std::vector<float> period_values;  // one per period
};

struct Precinct {
  std::string name;      // 8 columns, blank-filled
  std::string division;  // 8 columns, blank-filled
  float area = 0.0f;
  float street_miles = 0.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  std::vector<DayBlock> days;  // one per day of the area
};

struct Tour {
  std::string name;  // 8 columns
  int first_period = 0;
  int last_period = 0;  // 0: the first period alone
  int first_hour = 0;   // DATABASE hours, 1..24
  int last_hour = 0;
};

struct Area {
  bool from_template = false;
  std::array<std::string, 3> level_words;  // DIVISION, PRECINCT and TOUR words, 8 columns each
  int division_limit = 0;
  int overlay_in_use = 0;
  int error_checking = 0;
  int smoothing_on = 0;
  int title_set = 0;
  int clock_hour = 0;  // at which hour 1 begins: the new file's, from --first-hour
  std::string title;  // 60 columns
  std::vector<std::string> days;  // 8 columns each
  std::vector<int> weekdays;      // of each day: 1 Monday .. 7 Sunday
  std::vector<int> period_ends;
  std::vector<Tour> tours;
  std::vector<Precinct> precincts;
};

// A name 8 columns wide, blank-filled; and the name without its blanks.
std::string name8(std::string_view name);
std::string bare(std::string_view name);

// The weekday a day's name stands for (MON, MONDAY, MO, ...), or nothing.
std::optional<int> weekday_of_name(std::string_view name);

// Reads a template DATABASE. On a failure, `problem` says what and where.
std::optional<Area> read_template(const std::string& file, std::string& problem);

// The periods and tours of a new area from its tours in clock hours, NAME=FROM-TO
// apart by commas, DATABASE hour 1 being clock hour `first_hour`: tours that
// cover the day once, each a period, or with one tour more that begins within a
// tour and ends within the next, the overlay tour, the periods split where it
// begins and ends. Nothing, and `problem`, for tours a DATABASE cannot hold,
// or a day that would not begin with a tour (the hours that would are named).
struct TourLayout {
  std::vector<int> period_ends;
  std::vector<Tour> tours;  // the overlay tour, when there is one, last
  bool overlay = false;
};
std::optional<TourLayout> lay_out_tours(std::string_view tours, int first_hour, std::string& problem);

// What a new area takes beside its precincts and tours.
struct NewAreaDefaults {
  float response_speed = 24.0f;
  float patrol_speed = 11.0f;
};

// A new area: its precincts from a CSV file (precinct, division, area,
// street_miles, b1, b2), its tours from NAME=FROM-TO clock hours apart by
// commas, hour 1 of the DATABASE being clock hour `first_hour`.
std::optional<Area> make_new_area(const std::string& precincts_file, std::string_view tours, int first_hour,
                                  const NewAreaDefaults& defaults, std::string& problem);

}  // namespace import_calls
