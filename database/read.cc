// READ: discards the loaded data, then loads the selected days, tours, divisions
// and precincts from the DATABASE, checks them, and prepares every loaded day.
#include <array>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/format.h"
#include "model/model.h"
#include "state/state.h"

namespace database {

namespace {

namespace ws = workspace;

constexpr std::string_view not_in_data = "/,' ***',2(1X,8A1),' Not in data - REENTER'";
constexpr std::string_view too_many = "/,' *** Too many ',8A1,'S Specified - REENTER'";
constexpr std::string_view nothing_selected = "/,' *** No ',8A1,' data selected - REENTER.'";
constexpr std::string_view block_not_found =
    "/,' *** BLOCK ',I1,' FOR OVERLAY ',8A1,' NOT FOUND',' - EXECUTION TERMINATED'";
constexpr std::string_view too_many_divisions =
    "/,' *** DATA BASE ERROR: MORE UNIQUE ',8A1,' NAMES THAN','DECLARED - EXECUTION TERMINATED'";

constexpr std::string_view unavailability_check =
    "/,' *** An UNAVAILABILITY PARAMETER for',2(1X,8A1),/,' is out of range. The proper ranges are:',/,"
    "'     -1<B1<1  AND  0<=B2<1',/,'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
constexpr std::string_view street_miles_check =
    "/,' *** (Street miles)/Area <= 3 FOR',2(1X,8A1),/,'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
constexpr std::string_view call_rate_check =
    "/,' *** Call rate in',2(1X,8A1),' is <= 0 for day ',8A1,/,'     PROGRAM WILL STOP AFTER ERROR CHECKS'";
constexpr std::string_view service_pattern_check =
    "/,' *** Service Time Pattern for',2(1X,8A1),' on DAY ',8A1,/,'     is peculiar.',/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
constexpr std::string_view dispatch_check =
    "/,' *** Dispatch fractions for priority 1,2,or 3 in',/,2(1X,8A1),'are negative or sum > 1 on DAY ',8A1,/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
constexpr std::string_view priority_check =
    "/,' *** Inconsistent use of priorities for',/,2(1X,8A1),' on DAY ',8A1,/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";

// Values the model cannot work with at all, refused whether the checks are on or off.
constexpr std::string_view travel_geometry_check =
    "/,' *** Area and street miles of',2(1X,8A1),' do not fit the travel model:',/,"
    "'     the area must be above 0 and (Street miles)/Area above 2.',/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
constexpr std::string_view b2_check =
    "/,' *** B2 of',2(1X,8A1),' is 1 or more: no number of cars leaves a car free for calls.',/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
constexpr std::string_view service_time_check =
    "/,' *** Service time in',2(1X,8A1),' is <= 0 for day ',8A1,' from hour ',I2,/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
// The last A takes a text made beforehand with on_day_from_hour or for_tour_on_day, or an empty
// one when the figure belongs to the whole precinct. One layout so serves precincts, hours and
// tours.
constexpr std::string_view too_large_check =
    "/,' *** ',A,' of',2(1X,8A1),A,/,'     give a figure too large or too small for any number of the model.',/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
// A figure that is a number and yet more than the cars can be counted by: a raise
// or a search would add cars to a count that a car no longer changes.
constexpr std::string_view uncountable_check =
    "/,' *** The calls, service times, dispatch fractions and cars of',2(1X,8A1),A,/,"
    "'     need a million cars or more, more than the model can count.',/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";
constexpr std::string_view on_day_from_hour = "' on DAY ',8A1,' from hour ',I2";
constexpr std::string_view for_tour_on_day = "' for',1X,8A1,1X,8A1,' on DAY ',8A1";
constexpr std::string_view speed_check =
    "/,' *** Response or patrol speed in',2(1X,8A1),' for',1X,8A1,1X,8A1,' on DAY ',8A1,' is <= 0',/,"
    "'     PROGRAM WILL STOP AFTER ERROR CHECKS.'";


constexpr std::string_view trailing_records = "records follow the last precinct block: the header counts do not match the records";

// A READ that ends with a REENTER message (its message is out) keeps the data
// loaded before it: the command is not carried out, and the command loop puts
// them back. Without data before it nothing stays loaded.
void refuse(state::Run& run) {
  // Past this point there were no earlier data to return to, so the counts are zeroed together
  // with the storage. A count left standing would point at records that are gone.
  if (state::data_were_loaded(run)) textio::abandon_command();
  ws::Directory& dir = run.directory;
  dir.division_count = 0;
  dir.precincts_loaded = 0;
  dir.days_loaded = 0;
  dir.tours_loaded = 0;
  dir.period_records = 0;
  run.data.discard_data();
}

// Marks the listed days (or tours) and numbers them in DATABASE order. Returns false
// after the Not in data message.
bool select_level(state::Run& run, int level, int count, ws::NameTable names, ws::Table<int> slot,
                  ws::Table<int>& loaded, int& loaded_count) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  // No names listed for a level means that all its entries are wanted. Slot and loaded tables then
  // simply hold 1, 2, 3 and so on.
  const int listed = dir.selection_count[static_cast<std::size_t>(level)];
  if (listed == 0) {
    loaded.base = data.allocate(count);
    for (int d = 1; d <= count; ++d) {
      data.put(loaded, d, d);
      data.put(slot, d, d);
    }
    loaded_count = count;
    return true;
  }
  loaded.base = data.allocate(listed);
  // The slot table is permanent and still holds the numbers of the READ before, so it is cleared
  // before anything is marked.
  for (int d = 1; d <= count; ++d) data.put(slot, d, 0);
  const int list = dir.selection_list[static_cast<std::size_t>(level)];
  for (int i = 1; i <= listed; ++i) {
    const std::string name = language::list_name(run.data, list, i);
    const int d = ws::find_name(data, name, names.base, count);
    if (d == 0) {
      textio::write_lines(run.output, not_in_data, {run.keywords.level_word(level), name});
      return false;
    }
    // Only a mark at this stage, so a name listed twice still counts once. The numbers come in the
    // second pass.
    data.put(slot, d, 1);
  }
  // The numbering follows the DATABASE and not the order typed: a list naming day 5 and then day 2
  // gives slot 1 to day 2 and slot 2 to day 5, with loaded days 2, 5. The records are read in file
  // order, so their places in the data agree with these numbers.
  int n = 0;
  for (int d = 1; d <= count; ++d) {
    if (data.at(slot, d) == 0) continue;
    data.put(slot, d, ++n);
    data.put(loaded, n, d);
  }
  loaded_count = n;
  return true;
}

void number_period_records(state::Run& run) {
  ws::CurrentData& data = run.data;
  ws::Directory& dir = run.directory;
  for (int p = 1; p <= dir.period_count; ++p) data.put(dir.period_slot, p, 0);
  // The overlay gets no period records of its own. Its two periods are boundary periods of the
  // tours it bridges, which number them already.
  const int ordinary_tours = dir.overlay_in_use != 0 ? dir.tour_count - 1 : dir.tour_count;
  for (int t = 1; t <= ordinary_tours; ++t) {
    if (data.at(dir.tour_slot, t) == 0) continue;
    // Tours 1-2 and 3-4 with only the second loaded give period 3 slot 1 and period 4 slot 2, and
    // the other periods keep 0. No period is numbered twice, because open_database refuses tours
    // that share a boundary period. The count must be 0 on entry, which read_command sees to.
    for (const int p : {data.at(dir.tour_first_period, t), data.at(dir.tour_last_period, t)})
      if (p != 0) data.put(dir.period_slot, p, ++dir.period_records);
  }
}

void find_bridged_tours(state::Run& run) {
  ws::CurrentData& data = run.data;
  ws::Directory& dir = run.directory;
  if (dir.overlay_in_use == 0 || data.at(dir.tour_slot, dir.tour_count) == 0) return;
  // Looks for the tour whose last period is the overlay's first. The overlay cannot find itself,
  // as its own last period is one later. With tours 1-2 and 3-4 and an overlay 2-3, this finds
  // tour 1 and the second search tour 2.
  const int k1 = ws::find_word(data, data.at(dir.tour_first_period, dir.tour_count), dir.tour_last_period.base,
                               dir.tour_count);
  if (k1 == 0 || data.at(dir.tour_slot, k1) == 0)
    database_stop(run, block_not_found, {1, run.keywords.level_word(ws::tour_level)});
  // Kept as the number among the loaded tours, not the DATABASE's number, because read_tour uses
  // it to reach the tour's record within a day.
  dir.overlap_tour_1 = data.at(dir.tour_slot, k1);
  const int k2 = ws::find_word(data, data.at(dir.tour_last_period, dir.tour_count), dir.tour_first_period.base,
                               dir.tour_count);
  if (k2 == 0 || data.at(dir.tour_slot, k2) == 0)
    database_stop(run, block_not_found, {2, run.keywords.level_word(ws::tour_level)});
  dir.overlap_tour_2 = data.at(dir.tour_slot, k2);
}

// Holds a precinct record while decide_loading judges it, so that a precinct that is passed over
// takes no room in the data.
struct PrecinctBuffer {
  std::string name;
  std::string division;
  float area, street_miles, b1, b2;
};

// Whether the precinct is loaded, with its division number when a DIVISION list gave it.
struct Loading {
  bool loaded = false;
  int division = 0;
};

// The DIVISION and PRECINCT lists add to each other: a precinct is loaded when either names it,
// and without either list everything is loaded. Division 0 in the answer tells the caller to find
// or make the number itself.
Loading decide_loading(state::Run& run, const PrecinctBuffer& p, int listed_divisions) {
  const ws::Directory& dir = run.directory;
  const int named_divisions = dir.selection_count[ws::division_level];
  const int named_precincts = dir.selection_count[ws::precinct_level];
  if (named_divisions > 0) {
    // The listed names fill the first entries of the division table, so the place found is already
    // the division's number.
    const int k = ws::find_name(run.data, p.division, dir.division_names.base, listed_divisions);
    if (k != 0) return {true, k};
  }
  if (named_precincts > 0 &&
      ws::find_name(run.data, p.name, dir.selection_list[ws::precinct_level], named_precincts) != 0)
    return {true, 0};
  return {named_divisions == 0 && named_precincts == 0, 0};
}

int division_number(state::Run& run, const std::string& division) {
  ws::Directory& dir = run.directory;
  // Divisions that no list gave are numbered in the order their first loaded precinct appears,
  // after those that a list named.
  const int k = ws::find_name(run.data, division, dir.division_names.base, dir.division_count);
  if (k != 0) return k;
  // The table was given room for division_limit names when the DATABASE was opened, and one more
  // would run into the storage behind it.
  if (dir.division_count + 1 > dir.division_limit)
    database_stop(run, too_many_divisions, {run.keywords.level_word(ws::division_level)});
  run.data.set_name(dir.division_names.entry(++dir.division_count), division);
  return dir.division_count;
}

// The DATABASE's digit alone switches READ's checks: 0 on (and -1 once one failed), 1-9 off.
bool checks_on(const state::Run& run) { return run.directory.error_checking <= 0; }
// The value -1 still counts as on in checks_on, so the remaining checks go on and one READ reports
// as many errors as it can. Call it only where the checks are on: it would overwrite a digit of
// 1-9.
void check_failed(state::Run& run) { run.directory.error_checking = -1; }
// The values the model cannot work with are refused whatever the digit says; their
// failure has a flag of its own, so that it never switches the checks on.
void refuse_values(state::Run& run) { run.directory.values_refused = true; }
bool read_failed(const state::Run& run) { return run.directory.error_checking < 0 || run.directory.values_refused; }

void check_precinct(state::Run& run, const PrecinctBuffer& p) {
  const std::string word = run.keywords.level_word(ws::precinct_level);
  // These flags keep a value from being reported twice, once by the optional checks and once by
  // the refusals that follow them.
  bool unavailability_refused = false, street_miles_refused = false;
  if (checks_on(run)) {
    if (p.b1 < -0.999f || p.b1 > 0.999f || p.b2 < 0.0f || p.b2 > 0.999f) {
      textio::write_lines(run.output, unavailability_check, {word, p.name});
      check_failed(run);
      unavailability_refused = true;
    }
    // The street-miles test divides by the area: an area of 0 is refused below instead.
    if (p.area != 0.0f && !(p.street_miles / p.area > 3.0f)) {
      // The limit here is stricter than the refusal below. An area of 10 with 25 street miles
      // gives 2.5, which fails this check but is accepted when the checks are off, and 20 miles
      // give 2.0, which is refused in both cases.
      textio::write_lines(run.output, street_miles_check, {word, p.name});
      check_failed(run);
      // It says all there is to say of a positive area; a negative one is refused below too.
      street_miles_refused = p.area > 0.0f;
    }
  }
  // Refused whether the checks are on or off: the travel model's street factor
  // (s - 1) / (s - 2) needs s above 2, and the effective cars must grow as cars are added.
  if (!street_miles_refused && !(p.area > 0.0f && p.street_miles / p.area > 2.0f)) {
    textio::write_lines(run.output, travel_geometry_check, {word, p.name});
    refuse_values(run);
  } else if (!street_miles_refused && !model::travel_figures_finite(p.area, p.street_miles)) {
    // Reached only with a positive area and a ratio above 2, so the figures tested here have no
    // zero divisor from either.
    textio::write_lines(run.output, too_large_check, {"The area and street miles", word, p.name, ""});
    refuse_values(run);
  }
  if (!unavailability_refused && !(p.b2 < 1.0f)) {
    // With the checks off, a B2 of 0.9995 gets by: E(n) still grows with each car, if slowly. From
    // 1 on it no longer grows, and a search that adds cars would not reach its goal.
    textio::write_lines(run.output, b2_check, {word, p.name});
    refuse_values(run);
  }
}

// Carries what the steps of one precinct's days share. read_day renews the day record and the tour
// count for each day, and the priority fields are renewed by the day's first loaded tour.
struct DayContext {
  int precinct = 0;
  std::string precinct_name;
  std::string day_name;
  int day = 0;
  int tours_read = 0;
  // Indexed by priority 1 to 3; entry 0 is not used.
  std::array<bool, 4> priority_used{};
  bool priority_reported = false;
};

void read_hours(state::Run& run, DayContext& c) {
  ws::CurrentData& data = run.data;
  const textio::Record parameters = read_database_record(run, format::day_parameters_read, "a day parameter record");
  data.set(c.day, ws::dr::call_rate, parameters.values[0].real());
  data.set(c.day, ws::dr::service_time, parameters.values[1].real());
  data.set(c.day, ws::dr::overlay_day, parameters.values[2].integer());
  const textio::Record calls = read_database_record(run, format::pattern_read, "a call pattern record");
  const textio::Record service = read_database_record(run, format::pattern_read, "a service pattern record");
  const std::string word = run.keywords.level_word(ws::precinct_level);
  const float call_rate = data.get(c.day, ws::dr::call_rate);
  const float service_time = data.get(c.day, ws::dr::service_time);
  int first_bad_service = 0;
  int first_too_large = 0;
  // Taken from the precinct's record, so read_precinct_blocks must have stored B1 before it reads
  // the days.
  const float b1 = data.get(c.precinct, ws::pr::b1);
  for (int h = 1; h <= 24; ++h) {
    const float share = calls.values[static_cast<std::size_t>(h - 1)].real();
    const float factor = service.values[static_cast<std::size_t>(h - 1)].real();
    // A pattern field without a point is read in hundredths: 150 is 1.50, and with a call rate of
    // 2.0 the hour gets 3.0 calls.
    data.set(c.day, ws::dr::hourly_calls(h), call_rate * share);
    // The file gives minutes and the model works in hours: 30 minutes with a factor of 1.50 become
    // 0.75 hours per call.
    data.set(c.day, ws::dr::hourly_service(h), factor * service_time / 60.0f);
    const float hourly_service = data.get(c.day, ws::dr::hourly_service(h));
    if (checks_on(run)) {
      if (!(data.get(c.day, ws::dr::hourly_calls(h)) > 0.0f)) {
        textio::write_lines(run.output, call_rate_check, {word, c.precinct_name, c.day_name});
        check_failed(run);
      }
      // Hour 1 is the measure for the other hours and was stored on the first pass. If it is 0.6
      // hours, the later ones must lie between 0.2 and 1.8.
      const float first = data.get(c.day, ws::dr::hourly_service(1));
      if (h >= 2 && (hourly_service < first / 3.0f || hourly_service > first * 3.0f)) {
        textio::write_lines(run.output, service_pattern_check, {word, c.precinct_name, c.day_name});
        check_failed(run);
      }
    }
    // Only the first such hour is kept, so the message after the loop appears once a day. The
    // negated comparison also catches a value that is not a number.
    if (!(hourly_service > 0.0f) && first_bad_service == 0) first_bad_service = h;
    if (!model::hour_figures_finite(data.get(c.day, ws::dr::hourly_calls(h)), hourly_service, b1) &&
        first_too_large == 0)
      first_too_large = h;
  }
  if (first_bad_service != 0) {
    textio::write_lines(run.output, service_time_check, {word, c.precinct_name, c.day_name, first_bad_service});
    refuse_values(run);
  }
  if (first_too_large != 0) {
    textio::write_lines(run.output, too_large_check,
                        {"The calls and service time", word, c.precinct_name,
                         textio::format_line(on_day_from_hour, {c.day_name, first_too_large})});
    refuse_values(run);
  }
}

void check_priorities(state::Run& run, DayContext& c, int tour) {
  const ws::CurrentData& data = run.data;
  const std::array<float, 4> fraction = {0.0f, data.get(tour, ws::tr::p1_fraction),
                                         data.get(tour, ws::tr::p2_fraction), data.get(tour, ws::tr::p3_fraction)};
  // The day's first loaded tour sets which priorities are in use, and the later ones are compared
  // with it. read_tour must have counted the tour before it calls this.
  if (c.tours_read == 1) {
    for (int p = 1; p <= 3; ++p) c.priority_used[static_cast<std::size_t>(p)] = fraction[static_cast<std::size_t>(p)] > 0.0f;
    c.priority_reported = false;
    return;
  }
  bool inconsistent = false;
  for (int p = 1; p <= 3 && !inconsistent; ++p) {
    const float f = fraction[static_cast<std::size_t>(p)];
    const bool used = c.priority_used[static_cast<std::size_t>(p)];
    // True when a priority is used by one of the two tours and not by the other. First 0.3 and now
    // 0 is inconsistent, and so is first 0 and now 0.3. A fraction up to 0.0001 in a priority not
    // used before is let pass.
    inconsistent = (f > 0.0001f || used) && !(f > 0.0f && used);
  }
  // One message a day is enough, since every later tour would differ from the first in the same
  // way.
  if (inconsistent && !c.priority_reported) {
    textio::write_lines(run.output, priority_check,
                        {run.keywords.level_word(ws::precinct_level), c.precinct_name, c.day_name});
    c.priority_reported = true;
    check_failed(run);
  }
}

void read_tour(state::Run& run, DayContext& c, int t) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  // The tour records of a day must follow one another without a gap, because tour_record finds
  // them by their number. Allocate nothing else between them.
  const int tour = data.allocate(ws::tr::words);
  ++c.tours_read;
  const textio::Record r = read_database_record(run, format::tour_data_read, "a tour data record");
  // Lets the fields be numbered from 1, as the format describes them, while the values are stored
  // from 0.
  auto value = [&r](int field) { return r.values[static_cast<std::size_t>(field - 1)].real(); };
  data.set(tour, ws::tr::actual_cars, value(1));
  data.set(tour, ws::tr::response_speed, value(2));
  data.set(tour, ws::tr::patrol_speed, value(3));
  data.set(tour, ws::tr::p1_fraction, value(4));
  data.set(tour, ws::tr::p2_fraction, value(5));
  data.set(tour, ws::tr::extra, value(6));
  for (int p = 1; p <= 3; ++p) {
    // For priorities 1, 2 and 3 the two-car fractions are fields 7, 9 and 11, and the three-car
    // fractions 8, 10 and 12. The share answered by one car is what remains: 0.2 and 0.1 leave
    // 0.7.
    data.set(tour, ws::tr::dispatch(p, 2), value(5 + 2 * p));
    data.set(tour, ws::tr::dispatch(p, 3), value(6 + 2 * p));
    data.set(tour, ws::tr::dispatch(p, 1),
             1.0f - (data.get(tour, ws::tr::dispatch(p, 2)) + data.get(tour, ws::tr::dispatch(p, 3))));
  }

  const bool overlay_tour = dir.overlay_in_use != 0 && t == dir.tour_count;
  const bool overlay_off = overlay_tour && data.get(c.day, ws::dr::overlay_day) == 0;
  if (checks_on(run)) {
    for (int p = 1; p <= 3; ++p) {
      // The small margin lets fractions that add up to 1 pass when rounding leaves the remainder a
      // little below 0. The break keeps it to one message a tour.
      if (data.get(tour, ws::tr::dispatch(p, 1)) < -0.0001f) {
        textio::write_lines(run.output, dispatch_check,
                            {run.keywords.level_word(ws::precinct_level), c.precinct_name, c.day_name});
        check_failed(run);
        break;
      }
    }
    // The overlay tour's record on a day it does not work may be blank: it says
    // nothing about the priorities of the day.
    if (!overlay_off) check_priorities(run, c, tour);
  }

  data.set(tour, ws::tr::bridge_gain, -1.0f);
  data.set(tour, ws::tr::status, ws::tr::ordinary);
  if (overlay_tour) {
    if (!overlay_off) {
      data.set(tour, ws::tr::status, ws::tr::overlay);
      // Works because the overlay is the last tour: the records of both bridged tours exist by now
      // and have had their ordinary status set. Were the overlay read before them, that setting
      // would wipe out these marks.
      data.set(ws::tour_record(run.directory, c.day, dir.overlap_tour_1), ws::tr::status, ws::tr::overlap_1);
      data.set(ws::tour_record(run.directory, c.day, dir.overlap_tour_2), ws::tr::status, ws::tr::overlap_2);
    } else {
      // This status also exempts the tour from the speed tests below, which a blank record, read
      // as twelve zeros, would fail.
      data.set(tour, ws::tr::status, ws::tr::not_worked);
    }
  }
  if (data.get(tour, ws::tr::status) != ws::tr::not_worked &&
      !(data.get(tour, ws::tr::response_speed) > 0.0f && data.get(tour, ws::tr::patrol_speed) > 0.0f)) {
    textio::write_lines(run.output, speed_check,
                        {run.keywords.level_word(ws::precinct_level), c.precinct_name,
                         run.keywords.level_word(ws::tour_level), data.name(dir.tour_names, t), c.day_name});
    refuse_values(run);
  } else if (data.get(tour, ws::tr::status) != ws::tr::not_worked &&
             !model::tour_figures_finite(data.get(tour, ws::tr::actual_cars), data.get(tour, ws::tr::extra),
                                         data.get(tour, ws::tr::response_speed),
                                         data.get(tour, ws::tr::patrol_speed))) {
    textio::write_lines(run.output, too_large_check,
                        {"The cars, extra officers or speeds", run.keywords.level_word(ws::precinct_level),
                         c.precinct_name,
                         textio::format_line(for_tour_on_day, {run.keywords.level_word(ws::tour_level),
                                                               data.name(dir.tour_names, t), c.day_name})});
    refuse_values(run);
  }
}

void read_day(state::Run& run, DayContext& c) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  // A day's block is its day record, then its loaded tours, then its period records, the same
  // order that read_command assumes when it works out the strides. The allocations of this method
  // and of read_tour must keep it.
  c.day = data.allocate(ws::dr::words);
  c.tours_read = 0;
  // Whether this day's values are refused, apart from those of the days before.
  const bool refused_before = run.directory.values_refused;
  run.directory.values_refused = false;
  read_hours(run, c);
  for (int t = 1; t <= dir.tour_count; ++t) {
    if (data.at(dir.tour_slot, t) == 0) {
      // Every tour has a record in the file, loaded or not. Records are known only by their
      // position, so one left unread would be taken for the next tour's.
      skip_records(run, 1, "a tour data record");
      continue;
    }
    read_tour(run, c, t);
  }
  const textio::Record values = read_database_record(run, format::period_values, "a period value record");
  // The period records are numbered in tour order (PERIOD-SLOT): period p's value
  // goes to its own record, whatever the order of the periods.
  for (int r = 1; r <= dir.period_records; ++r) {
    const int period = data.allocate(ws::pd::words);
    data.set(period, ws::pd::constraint, -1);
  }
  for (int p = 1; p <= dir.period_count; ++p) {
    // A period with slot 0 bounds no loaded tour and has no record to take its value, so the value
    // is dropped.
    if (data.at(dir.period_slot, p) == 0) continue;
    data.set(ws::period_record(data, dir, c.day, p), ws::pd::file_value,
             values.values[static_cast<std::size_t>(p - 1)].real());
  }
  // Refused before model preparation, whether the checks are on or off; a figure
  // that is no number at all has been told of already.
  const bool refused_here = run.directory.values_refused;
  run.directory.values_refused = refused_before || refused_here;
  // Needs the whole day in place, hours and tours alike. The result is a tour's number in the
  // DATABASE, or 0, and is not reported on a day whose values were refused already, since they
  // could be the cause.
  if (const int t = model::uncountable_tour(data, dir, c.precinct, c.day); t != 0 && !refused_here) {
    textio::write_lines(run.output, uncountable_check,
                        {run.keywords.level_word(ws::precinct_level), c.precinct_name,
                         textio::format_line(for_tour_on_day, {run.keywords.level_word(ws::tour_level),
                                                               data.name(dir.tour_names, t), c.day_name})});
    refuse_values(run);
  }
  // After a first failure no further day is prepared, but the reading and checking go on to the
  // last block so that the remaining errors are reported in the same run.
  if (!read_failed(run)) model::prepare_day(run.preparation(), c.precinct, c.day, 1);
}

void read_precinct_blocks(state::Run& run, int listed_divisions) {
  ws::CurrentData& data = run.data;
  ws::Directory& dir = run.directory;
  // The 4 are the day parameters, the call pattern, the service pattern and the period values.
  // With 3 tours a day takes 7 records.
  const int day_records = dir.tour_count + 4;
  model::Progress& progress = run.evaluator.progress();
  progress.begin("precincts read", dir.precinct_count);
  for (int block = 1; block <= dir.precinct_count; ++block) {
    progress.advance(block - 1);
    const textio::Record r = read_database_record(run, format::precinct_read, "a precinct record");
    const PrecinctBuffer p{r.values[0].text(), r.values[1].text(), r.values[2].real(),
                           r.values[3].real(), r.values[4].real(), r.values[5].real()};
    const Loading loading = decide_loading(run, p, listed_divisions);
    if (!loading.loaded) {
      // Passes over the whole block by counting: 3 tours and 7 days make 7 x 7 = 49 records after
      // the precinct record.
      skip_records(run, day_records * dir.day_count, "a record of a precinct block");
      continue;
    }
    const int division = loading.division != 0 ? loading.division : division_number(run, p.division);
    ++dir.precincts_loaded;
    const int record = data.allocate(ws::pr::words);
    // The first precinct's place is the base from which the others are reached, each one
    // precinct_stride further on. It is known only now, since lists and selection tables come
    // before it in the data.
    if (dir.precincts_loaded == 1) dir.precinct_base = record;
    data.set_name(record + ws::pr::name, p.name);
    data.set(record, ws::pr::division, division);
    data.set(record, ws::pr::area, p.area);
    data.set(record, ws::pr::street_miles, p.street_miles);
    data.set(record, ws::pr::b1, p.b1);
    data.set(record, ws::pr::b2, p.b2);
    // A failure is noted and not acted on here. The precinct's days are still read, which keeps
    // the file in step and brings out their errors too.
    check_precinct(run, p);

    DayContext c;
    c.precinct = record;
    c.precinct_name = p.name;
    for (int d = 1; d <= dir.day_count; ++d) {
      if (data.at(dir.day_slot, d) == 0) {
        skip_records(run, day_records, "a record of a day block");
        continue;
      }
      c.day_name = data.name(dir.day_names, d);
      read_day(run, c);
    }
  }
  progress.end();
  // Records left after the last block mean the header counts and the file disagree.
  while (true) {
    // Reads on to the end of the file. Records of blanks and tabs are let pass, and the first one
    // holding anything else ends the READ with an error.
    const textio::Record rest = textio::read_record(run.database, "A");
    if (rest.status != textio::Record::Status::ok) break;
    if (rest.values[0].text().find_first_not_of(" \t") != std::string::npos)
      database_error(run, rest.record_number, trailing_records);
  }
}

// Every name of a DIVISION list must be the division of some precinct of the
// DATABASE; otherwise " *** DIVISION name Not in data - REENTER", as for days and
// tours. Only the precinct records are read, the rest skipped by counting.
bool listed_divisions_are_in_data(state::Run& run) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  const int listed = dir.selection_count[ws::division_level];
  if (listed == 0) return true;
  // The refusals that come before the divisions are left to their own steps.
  const auto all_found = [&](int level, ws::NameTable names, int count) {
    for (int i = 1; i <= dir.selection_count[static_cast<std::size_t>(level)]; ++i)
      if (ws::find_name(data, language::list_name(data, dir.selection_list[static_cast<std::size_t>(level)], i),
                        names.base, count) == 0)
        return false;
    return true;
  };
  // True here does not mean that the divisions were found. It leaves the case to read_command,
  // whose own checks come later and give the message that belongs to it.
  if (!all_found(ws::day_level, dir.day_names, dir.day_count) ||
      !all_found(ws::tour_level, dir.tour_names, dir.tour_count) || listed > dir.division_limit ||
      dir.selection_count[ws::precinct_level] > dir.precinct_count)
    return true;
  const int list = dir.selection_list[ws::division_level];
  // Indexed from 1 like the list, hence the extra entry.
  std::vector<bool> found(static_cast<std::size_t>(listed) + 1, false);
  run.database.rewind();
  // The 3 stands for the header, the period map and the first day-name record. A DATABASE with a
  // title, 7 days and 3 tours has 3 + 1 + 0 + 3 = 7 head records.
  skip_records(run, 3 + dir.database_title_set + (dir.day_count - 1) / format::day_names_per_record + dir.tour_count,
               "the head records");
  for (int block = 1; block <= dir.precinct_count; ++block) {
    const std::string division = read_database_record(run, format::precinct_read, "a precinct record").values[1].text();
    // Goes through the whole list without stopping at a match, so a name typed twice is marked in
    // both places and not reported as absent.
    for (int i = 1; i <= listed; ++i)
      if (language::list_name(data, list, i) == division) found[static_cast<std::size_t>(i)] = true;
    skip_records(run, (dir.tour_count + 4) * dir.day_count, "a record of a precinct block");
  }
  for (int i = 1; i <= listed; ++i) {
    if (found[static_cast<std::size_t>(i)]) continue;
    // Names the first division not found and ends there, as the command must be typed again in any
    // case.
    textio::write_lines(run.output, not_in_data,
                        {run.keywords.level_word(ws::division_level), language::list_name(data, list, i)});
    return false;
  }
  return true;
}

}  // namespace

void read_command(state::Run& run) {
  ws::CurrentData& data = run.data;
  ws::Directory& dir = run.directory;
  // Comes before the qualifiers are read, because the lists of names they give are themselves kept
  // in the data storage and would be lost by a later discard.
  data.discard_data();
  dir.division_count = 0;
  dir.precincts_loaded = 0;
  dir.days_loaded = 0;
  dir.tours_loaded = 0;
  dir.period_records = 0;
  dir.values_refused = false;

  const language::Qualifiers q = language::read_level_qualifiers(run.reader, language::next_item(run.reader, language::ItemType::command_item));
  // The tests run from left to right and stop at the first failure, so the pass over the DATABASE
  // for the divisions is made only for a command that was read to its end without an error.
  if (q.end.type == language::ItemType::error_item || !language::qualifiers_end_line(run.reader, q.end) ||
      !listed_divisions_are_in_data(run))
    return refuse(run);
  dir.level_order = language::order_levels(q.order, {3, 2, 1});

  if (!select_level(run, ws::day_level, dir.day_count, dir.day_names, dir.day_slot, dir.loaded_day,
                    dir.days_loaded) ||
      !select_level(run, ws::tour_level, dir.tour_count, dir.tour_names, dir.tour_slot, dir.loaded_tour,
                    dir.tours_loaded))
    return refuse(run);
  const int listed_divisions = dir.selection_count[ws::division_level];
  // Must precede the copy below, which would otherwise write more names than the division table
  // has room for.
  if (listed_divisions > dir.division_limit) {
    textio::write_lines(run.output, too_many, {run.keywords.level_word(ws::division_level)});
    return refuse(run);
  }
  // Puts the listed divisions first in the table, in the order typed, so that decide_loading can
  // use the place of a name as its number. Without a list nothing is copied.
  ws::copy_words(data, dir.selection_list[ws::division_level], dir.division_names.base,
                 ws::name_words * listed_divisions);
  if (dir.selection_count[ws::precinct_level] > dir.precinct_count) {
    textio::write_lines(run.output, too_many, {run.keywords.level_word(ws::precinct_level)});
    return refuse(run);
  }

  // Uses the tour slots that select_level has just set, and gives the number of period records
  // that the strides below need.
  number_period_records(run);
  find_bridged_tours(run);
  // The strides describe the blocks exactly as read_precinct_blocks and read_day allocate them: a
  // precinct record, then for each loaded day its day record, tours and periods. A change to the
  // order or size of those allocations has to be made here too.
  dir.period_start = ws::dr::words + ws::tr::words * dir.tours_loaded;
  dir.day_stride = ws::pd::words * dir.period_records + dir.period_start;
  dir.precinct_stride = dir.days_loaded * dir.day_stride + ws::pr::words;
  // Starting the count after the listed names makes division_number add new ones behind them
  // instead of writing over them.
  dir.division_count = listed_divisions;

  // The check of the DIVISION list may have read through the file, so the reading starts again
  // from the header.
  run.database.rewind();
  skip_records(run, 3 + dir.database_title_set + (dir.day_count - 1) / format::day_names_per_record + dir.tour_count,
               "the head records");
  read_precinct_blocks(run, listed_divisions);

  // The check messages have told why.
  if (read_failed(run)) {
    // With data loaded before, only this command is given up and those data come back. A failed
    // first READ has nothing to fall back on and ends the run with status 1.
    if (state::data_were_loaded(run)) textio::abandon_command();
    textio::stop_run(1);
  }
  // Can happen without any error, for example when the PRECINCT list holds only names that are not
  // in the DATABASE, as those are not looked up beforehand.
  if (dir.precincts_loaded == 0) {
    textio::write_lines(run.output, nothing_selected, {run.keywords.level_word(ws::precinct_level)});
    return refuse(run);
  }
  // Allocated last for two reasons: the number of divisions can grow until the final block is
  // read, and a table placed earlier among the precinct blocks would break their even spacing.
  dir.division_selected.base = data.allocate(dir.division_count);
}

}  // namespace database
