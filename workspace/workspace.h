// CURRENT-DATA: the one workspace of 30000 main words and their companion words
// in which every table, record and command list of a run lives; the DIRECTORY
// that says where the tables are; the record layouts; the selection iterators.
//
// Tables grow upward from word 1 (allocate), the lists of the current command
// downward from the top (take_scratch). Running out of either writes its storage
// message and abandons the command (the command loop puts the loaded data back;
// while the DATABASE is opened the run stops); touching a word outside 1..30000
// stops the run.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/records.h"

namespace textio {
class Channel;
}

namespace workspace {

inline constexpr int current_data_size = 30000;

inline constexpr std::string_view insufficient_storage =
    "/,' *** INSUFFICIENT STORAGE FOR TABLES OR DATA - ','EXECUTION TERMINATED'";
inline constexpr std::string_view insufficient_temporary_storage =
    "/,' *** INSUFFICIENT TEMPORARY STORAGE - EXECUTION',' TERMINATED'";
inline constexpr std::string_view no_prior_read = "/,' *** No prior READ command - REENTER.'";

// A one-word table entry: entry j (from 1) of a table whose base is b is word b + j - 1.
template <class T>
struct Table {
  int base = 0;
  bool operator==(const Table&) const = default;
};
// A table of names, 8 words each: entry j starts at word b + 8 (j - 1).
struct NameTable {
  int base = 0;
  int entry(int j) const { return base + name_words * (j - 1); }
  bool operator==(const NameTable&) const = default;
};

// A copy of the words in use (1 .. NEXT-FREE - 1 of the main words and of their
// companions) with the fill marks and the smoothing switch: what a command can
// change. It is the command loop's record of the loaded data before a command,
// not workspace data, so it lives outside the 30000 words. The command lists
// above SCRATCH-BASE are the loop's own, and MAXIMUM-USED stays the run's
// high-water mark.
struct Image {
  std::vector<std::uint32_t> main;
  std::vector<std::uint32_t> companion;
  int next_free = 1;
  int data_start = 1;
  int smoothing_on = 0;
  bool operator==(const Image&) const = default;
};

class CurrentData {
 public:
  // out: where the storage messages go (the report channel); size: the main words,
  // 30000 unless a larger workspace was asked for.
  explicit CurrentData(textio::Channel& out, int size = current_data_size);

  int size() const { return size_; }

  int allocate(int size);
  int take_scratch(int size);

  int next_free() const { return next_free_; }
  int scratch_base() const { return scratch_base_; }
  // Putting back a remembered scratch base releases the lists taken since.
  void put_back_scratch(int remembered) { scratch_base_ = remembered; }
  int data_start() const { return data_start_; }
  void fix_data_start() { data_start_ = next_free_; }
  // Discards every table above DATA-START (READ starts again from there).
  void discard_data() { next_free_ = data_start_; }
  // Takes back a discard: the tables up to `next_free`, still as they were, stay.
  void restore_data(int next_free) { next_free_ = next_free; }
  int maximum_used() const { return maximum_used_; }
  int smoothing_on() const { return smoothing_on_; }
  void set_smoothing_on(int value) { smoothing_on_ = value; }
  // Start of a run: empty workspace.
  void reset();
  // Copies the words in use into `image`, reusing its storage.
  void copy_in_use(Image& image) const;
  // Puts the words of an image back, with its fill marks and smoothing switch.
  // The words above its NEXT-FREE are free again (ALLOCATE clears them).
  void restore(const Image& image);

  template <class T>
  T get(int base, Field<T> field) const {
    return std::bit_cast<T>(main_[checked(base + field.offset)]);
  }
  template <class T>
  void set(int base, Field<T> field, T value) {
    main_[checked(base + field.offset)] = std::bit_cast<std::uint32_t>(value);
  }
  template <class T>
  T get(int base, CompanionField<T> field) const {
    return std::bit_cast<T>(companion_[checked(base + field.offset)]);
  }
  template <class T>
  void set(int base, CompanionField<T> field, T value) {
    companion_[checked(base + field.offset)] = std::bit_cast<std::uint32_t>(value);
  }
  // Adds to a word in place.
  void add(int base, Field<float> field, float amount) { set(base, field, get(base, field) + amount); }
  template <class T>
  T at(Table<T> table, int j) const {
    return std::bit_cast<T>(main_[checked(table.base + j - 1)]);
  }
  template <class T>
  void put(Table<T> table, int j, T value) {
    main_[checked(table.base + j - 1)] = std::bit_cast<std::uint32_t>(value);
  }

  // Single words, by word number.
  int integer(int word) const { return std::bit_cast<int>(main_[checked(word)]); }
  void set_integer(int word, int value) { main_[checked(word)] = std::bit_cast<std::uint32_t>(value); }
  float real(int word) const { return std::bit_cast<float>(main_[checked(word)]); }
  void set_real(int word, float value) { main_[checked(word)] = std::bit_cast<std::uint32_t>(value); }
  float companion_real(int word) const { return std::bit_cast<float>(companion_[checked(word)]); }
  void set_companion_real(int word, float value) {
    companion_[checked(word)] = std::bit_cast<std::uint32_t>(value);
  }

  // Texts, one character per word, blank-filled.
  std::string text(int word, int length) const;
  void set_text(int word, int length, std::string_view text);
  std::string name(int word) const { return text(word, name_words); }
  void set_name(int word, std::string_view name) { set_text(word, name_words, name); }
  std::string name(NameTable table, int j) const { return name(table.entry(j)); }

 private:
  int checked(int word) const;

  textio::Channel& out_;
  int size_;
  int scratch_base_;
  int lowest_scratch_;  // the lowest scratch base since the workspace was made or reset
  int next_free_ = 1;
  int data_start_ = 1;
  int maximum_used_ = 0;
  int smoothing_on_ = 0;
  // Word 0 is never used: word numbers count from 1, as stored.
  // Zeroed when made, by the system: pages never touched cost nothing, so a run
  // that starts and ends at once costs little.
  struct Free {
    void operator()(std::uint32_t* words) const { std::free(words); }
  };
  std::unique_ptr<std::uint32_t[], Free> main_;
  std::unique_ptr<std::uint32_t[], Free> companion_;
};

// Levels, everywhere: 1 DAY, 2 TOUR, 3 DIVISION, 4 PRECINCT.
inline constexpr int day_level = 1;
inline constexpr int tour_level = 2;
inline constexpr int division_level = 3;
inline constexpr int precinct_level = 4;

// The one global record of DATABASE counts, loaded counts, table bases and the
// current selection lists.
struct Directory {
  int overlay_in_use = 0;
  int overlap_tour_1 = 0;
  int overlap_tour_2 = 0;
  int precinct_count = 0;
  int precincts_loaded = 0;
  int precinct_base = 0;
  // Indexed by level 1..4; entry 0 unused.
  std::array<int, 5> selection_list{};
  std::array<int, 5> selection_count{};
  int day_count = 0;
  NameTable day_names;
  Table<int> day_slot;
  int days_loaded = 0;
  Table<int> loaded_day;
  int tour_count = 0;
  Table<int> tour_first_period;
  Table<int> tour_last_period;
  Table<int> tour_first_hour;
  Table<int> tour_last_hour;
  Table<int> tour_slot;
  NameTable tour_names;
  int tours_loaded = 0;
  Table<int> loaded_tour;
  int period_count = 0;
  Table<int> period_first_hour;
  Table<int> period_last_hour;
  Table<int> period_slot;
  int period_records = 0;
  int division_limit = 0;
  int division_count = 0;
  NameTable division_names;
  Table<int> division_selected;

  // The strides READ works out, kept with the layout constants.
  int day_stride = 0;
  int precinct_stride = 0;
  int period_start = 0;  // offset of the first period record in a day record
  // The order of levels that the last READ made from its qualifiers (codes 1 DAY,
  // 2 TOUR, 3 DIVISION or PRECINCT), which DISP falls back on.
  std::array<int, 3> level_order{3, 2, 1};

  // Header switches and the title.
  int error_checking = 0;  // 0 checks on, 1-9 off, -1 a check failed in this READ
  bool values_refused = false;  // this READ met a value the model cannot work with
  int database_title_set = 0;
  std::string database_title = std::string(60, ' ');
  int clock_hour = 0;  // the clock hour at which hour 1 of the DATABASE's day begins, 0-23

  bool operator==(const Directory&) const = default;
};

// The lookups the command language and the iterators share.
int find_name(const CurrentData& data, std::string_view name, int table, int count);
int find_word(const CurrentData& data, int word, int table, int count);
void copy_words(CurrentData& data, int from, int to, int count);

// Iterators over the loaded data, restricted by the current command's selection.
// Each returns the base word of the next record, 0 when none is left.
int next_precinct(const CurrentData& data, const Directory& dir, int current);
int next_day(const CurrentData& data, const Directory& dir, int precinct, int current);
struct TourStep {
  int record = 0;
  int tour = 0;  // its DATABASE tour number
};
TourStep next_tour(const CurrentData& data, const Directory& dir, int day, int current);

// The same walks for range-for: for (int precinct : precincts(data, dir)) ...
template <class Step, class Advance>
class Walk {
 public:
  explicit Walk(Advance advance) : advance_(advance) {}
  struct End {};
  class Iterator {
   public:
    Iterator(const Advance* advance, Step step) : advance_(advance), step_(step) {}
    Step operator*() const { return step_; }
    Iterator& operator++() {
      step_ = (*advance_)(step_);
      return *this;
    }
    bool operator!=(End) const { return !finished(step_); }

   private:
    static bool finished(int record) { return record == 0; }
    static bool finished(TourStep step) { return step.record == 0; }
    const Advance* advance_;
    Step step_;
  };
  Iterator begin() const { return Iterator(&advance_, advance_(Step{})); }
  End end() const { return {}; }

 private:
  Advance advance_;
};

inline auto precincts(const CurrentData& data, const Directory& dir) {
  auto advance = [&data, &dir](int current) { return next_precinct(data, dir, current); };
  return Walk<int, decltype(advance)>(advance);
}
inline auto days(const CurrentData& data, const Directory& dir, int precinct) {
  auto advance = [&data, &dir, precinct](int current) { return next_day(data, dir, precinct, current); };
  return Walk<int, decltype(advance)>(advance);
}
// The selected tours that work this day, in DATABASE tour order.
inline auto tours(const CurrentData& data, const Directory& dir, int day) {
  auto advance = [&data, &dir, day](TourStep current) { return next_tour(data, dir, day, current.record); };
  return Walk<TourStep, decltype(advance)>(advance);
}

// Record geometry.
// A range of hours of the day, both ends included.
struct Hours {
  int first = 0;
  int last = 0;
  int count() const { return last - first + 1; }
};
// The one or two periods of a tour, first period first, for range-for.
struct TourPeriods {
  std::array<int, 2> periods{};  // the first, then the last: 0 when the tour is its first period alone
  int first() const { return periods[0]; }
  int last() const { return periods[1]; }
  const int* begin() const { return periods.data(); }
  const int* end() const { return periods.data() + (periods[1] == 0 ? 1 : 2); }
};

TourPeriods tour_periods(const CurrentData& data, const Directory& dir, int tour);
// A tour's hours; its length is the car hours one car in it costs.
Hours tour_hours(const CurrentData& data, const Directory& dir, int tour);
Hours period_hours(const CurrentData& data, const Directory& dir, int period);

// The day record at position i (from 1) of a precinct record, and back.
int day_record(const Directory& dir, int precinct, int position);
int day_position(const Directory& dir, int precinct, int day);
// The precinct record that holds a day record.
int precinct_of(const Directory& dir, int day);
// The tour record of loaded position s, and the period record of period q.
int tour_record(const Directory& dir, int day, int slot);
int period_record(const CurrentData& data, const Directory& dir, int day, int period);
// The r-th period record of a day record, r from 1 to PERIOD-RECORDS.
int nth_period_record(const Directory& dir, int day, int r);
// The record of DATABASE tour t in a day record when the tour is loaded (selected
// or not) and works that day; 0 otherwise.
int worked_tour_record(const CurrentData& data, const Directory& dir, int day, int tour);
// The record of the first worked tour, in DATABASE order, whose first or last
// period is the r-th period record of a day record: the tour whose priority
// fractions and speeds the period takes (a period the overlay tour shares is
// its bridged tour's, the overlay tour coming last); 0 when no tour covers it.
int covering_tour_record(const CurrentData& data, const Directory& dir, int day, int r);
// The same tour with its number (its place in the DATABASE's tours); both 0
// when no tour covers the period.
struct CoveringTour {
  int number = 0;
  int record = 0;
};
CoveringTour covering_tour(const CurrentData& data, const Directory& dir, int day, int r);

// Turns the current command's level qualifiers into the marks the iterators use.
// Returns false, after " *** No prior READ command - REENTER." on out, when nothing is loaded.
bool prepare_selection(CurrentData& data, Directory& dir, textio::Channel& out);
// The overlay tour and the two tours it bridges are selected together or not at
// all; false, after " *** Invalid overlay tour specification - REENTER.", otherwise.
bool check_overlay_selection(const CurrentData& data, const Directory& dir, textio::Channel& out);

}  // namespace workspace
