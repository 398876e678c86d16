// The record layouts of CURRENT-DATA: word offsets from a record's base word.
// A record of n words at W(b..b+n-1) owns the companion words W2(b..b+n-1) too.
#pragma once

namespace workspace {

template <class T>
struct Field {
  int offset;
};  // a main word
template <class T>
struct CompanionField {
  int offset;
};  // the companion word of the same number

inline constexpr int name_words = 8;
inline constexpr int title_words = 60;
inline constexpr int priority_classes = 3;
inline constexpr int most_cars_per_call = 3;

// Precinct record: 13 words, then its day records.
//   0..7 name, 8 division number, 9 area, 10 street miles, 11 B1, 12 B2
namespace pr {
inline constexpr int name = 0;
inline constexpr Field<int> division{8};
inline constexpr Field<float> area{9};
inline constexpr Field<float> street_miles{10};
inline constexpr Field<float> b1{11};
inline constexpr Field<float> b2{12};
inline constexpr int words = 13;
}  // namespace pr
static_assert(pr::b2.offset == pr::words - 1, "precinct record is packed");

// Day record: 51 words, then its tour records, then its period records.
//   0 call rate, 1 service time (minutes), 2 overlay digit,
//   3..26 hourly calls, 27..50 hourly service time (hours);
//   companions 3..26 hourly all-busy, 27..50 effective cars of the hour before.
namespace dr {
inline constexpr Field<float> call_rate{0};
inline constexpr Field<float> service_time{1};
inline constexpr Field<int> overlay_day{2};
// Hours h count from 1 to 24.
constexpr Field<float> hourly_calls(int h) { return {2 + h}; }
constexpr Field<float> hourly_service(int h) { return {26 + h}; }
constexpr CompanionField<float> hour_all_busy(int h) { return {2 + h}; }
constexpr CompanionField<float> hour_prior_cars(int h) { return {26 + h}; }
inline constexpr int hourly_calls_offset = 3;
inline constexpr int hourly_service_offset = 27;
inline constexpr int words = 51;
}  // namespace dr
static_assert(dr::hourly_service(24).offset == dr::words - 1, "day record is packed");

// Tour record: 13 main and 10 companion words.
//   0 gain, 1 bridge gain, 2 calls, 3 measure, 4 measure plus, 5 unused, 6 status,
//   7 actual cars, 8 response speed, 9 patrol speed, 10..12 priority fractions;
//   companions 0..8 dispatch fractions, 9 extra officers per car (per cent).
namespace tr {
inline constexpr Field<float> gain{0};
inline constexpr Field<float> bridge_gain{1};
inline constexpr Field<float> calls{2};
inline constexpr Field<float> measure{3};
inline constexpr Field<float> measure_plus{4};
inline constexpr Field<int> status{6};
inline constexpr Field<float> actual_cars{7};
inline constexpr Field<float> response_speed{8};
inline constexpr Field<float> patrol_speed{9};
inline constexpr Field<float> p1_fraction{10};
inline constexpr Field<float> p2_fraction{11};
inline constexpr Field<float> p3_fraction{12};
inline constexpr int fractions_offset = 10;
// Priority p and cars c count from 1, as planners number them.
constexpr CompanionField<float> dispatch(int p, int c) { return {3 * (p - 1) + (c - 1)}; }
inline constexpr CompanionField<float> extra{9};
inline constexpr int words = 13;

// TR-STATUS values.
inline constexpr int not_worked = 1;
inline constexpr int ordinary = 2;
inline constexpr int overlap_1 = 3;  // its end is covered by the overlay tour
inline constexpr int overlap_2 = 4;  // its start is covered by the overlay tour
inline constexpr int overlay = 5;    // the overlay tour, working this day
}  // namespace tr
static_assert(tr::p3_fraction.offset == tr::words - 1, "tour record is packed");

// Period record: 9 main and 9 companion words.
//   0 effective cars, 1 actual cars, 2 busy cars, 3 calls, 4 peak busy cars,
//   5 the DATABASE's period value, 6 constraint, 7 measure, 8 measure plus;
//   companions 0..8 dispatch fractions of the covering tour.
namespace pd {
inline constexpr Field<float> effective_cars{0};
inline constexpr Field<float> actual_cars{1};
inline constexpr Field<float> busy_cars{2};
inline constexpr Field<float> calls{3};
inline constexpr Field<float> peak_busy_cars{4};
inline constexpr Field<float> file_value{5};
inline constexpr Field<int> constraint{6};  // -1 after READ, else the MEET constraint that last raised the cars
inline constexpr Field<float> measure{7};
inline constexpr Field<float> measure_plus{8};
constexpr CompanionField<float> dispatch(int p, int c) { return {3 * (p - 1) + (c - 1)}; }
inline constexpr int words = 9;
}  // namespace pd
static_assert(pd::measure_plus.offset == pd::words - 1, "period record is packed");

}  // namespace workspace
