// WRITE: saves the selected loaded data, with their values as they now stand, as a
// new DATABASE that READ reads back to the same values (within the writer's rounding).
//
// The new file is made under a temporary name in the folder of its name and takes
// the name only when it is complete. A WRITE that fails (an error in its line, a
// selection or a value the format cannot hold, a failed write, a stop during its
// questions) therefore leaves no file behind, and a file that appears under the
// name meanwhile is never replaced.
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/database.h"
#include "database/format.h"
#include "state/state.h"

namespace database {

namespace {

namespace ws = workspace;

// One literal of 90 characters: the 0 is the carriage control; the slashes are text.
constexpr std::string_view invalid_unit =
    "'0*** INVALID UNIT SPECIFICATION.//                       TRY AN INTEGER BETWEEN 21 AND 99.'";
static_assert(invalid_unit.size() == 2 + 90, "the unit message is one literal of 90 characters");

constexpr std::string_view file_question =
    "/,' Give a DOS file specification',' for your new DATABASE.',/,' Give it a NEW name: ',\\";
constexpr std::string_view title_question =
    "/,' You may provide a title for your new database.',/,' Your current title is:',/,1X,60A1,/,' New title?'";
// The file name is the whole line typed: a name cut to fewer columns would make a
// file of another name than the one asked for.
constexpr std::string_view file_answer = "A";
// The words of the start-up questions, whose stop this is too.
constexpr std::string_view no_answer =
    "/,' *** The keyboard input ended while a question was asked - EXECUTION TERMINATED'";

constexpr std::string_view nothing_selected = "/,' *** No ',8A1,' selected for the new DATABASE - REENTER.'";
constexpr std::string_view too_wide =
    "/,' *** ',A,' of ',A,' is ',A,':',/,"
    "'     no form of its DATABASE field holds it. No file is written - REENTER.'";
// A value too wide for its field's own item, written with the most decimals the field holds.
constexpr std::string_view first_wide_value =
    "/,' *** ',A,' of ',A,' is ',A,': too wide for its field, written as ',A,', which reads back as ',A,'.'";
constexpr std::string_view wide_value =
    "' *** ',A,' of ',A,' is ',A,': too wide for its field, written as ',A,', which reads back as ',A,'.'";
constexpr std::string_view not_written =
    "/,' *** The new DATABASE ',A,' could not be written: ',A,'.',/,'     No file is written - REENTER.'";
constexpr std::string_view name_taken =
    "/,' *** A file ',A,' was made by another program while WRITE ran.',/,"
    "'     That file is kept, and the new DATABASE is not written - REENTER.'";

// The line buffer: ten day names, or the 48 pattern values of a day, or the period values.
constexpr int line_buffer_words = 80;
static_assert(format::day_names_per_record * ws::name_words == line_buffer_words);

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The unit: the integer part of the first number right after WRITE, 1 to 99, but
// not the channel of the commands, of the report or of the DATABASE.
std::optional<int> unit_number(state::Run& run) {
  const language::Item item = language::next_item(run.reader, language::ItemType::command_item);
  if (item.type != language::ItemType::number_list) return std::nullopt;
  const int n = language::list_integer(run.data, item.result2, 1);
  if (n < 1 || n > 99 || n == run.input.number() || n == run.output.number() || n == run.database.number())
    return std::nullopt;
  return n;
}

// A line typed at the keyboard for one of WRITE's questions. The keyboard's end
// stops the run, as during the start-up questions, with its message on the screen
// and in the report.
std::string keyboard_answer(state::Run& run, std::string_view layout) {
  const textio::Record answer = textio::read_record(run.keyboard, layout);
  if (answer.status != textio::Record::Status::ok) {
    textio::write_lines(run.console, no_answer);
    // A report file says why the run stopped too; on the screen it is said once.
    if (!run.output.is_console()) textio::write_lines(run.output, no_answer);
    textio::stop_run(1);
  }
  return answer.values[0].text();
}

// Asks for the new file's name until a new file is staged under it. A name of a
// file or link that exists, one the existence test fails on, a name of blanks only
// and one whose folder takes no new file are asked again, without a message.
void stage_new_database(state::Run& run, textio::Channel& file) {
  while (true) {
    textio::write_lines(run.console, file_question);
    if (file.stage_new_file(trimmed(keyboard_answer(run, file_answer)))) return;
  }
}

// The title of the new file: the answer, cut or blank-filled to 60 columns, or
// the present title when the answer is blanks only. The present title stays.
std::string new_title(state::Run& run) {
  textio::write_lines(run.console, title_question, {run.directory.database_title});
  const std::string answer = keyboard_answer(run, format::title);
  return answer.find_first_not_of(' ') == std::string::npos ? run.directory.database_title : answer;
}

// What the command selects of the loaded data.
struct Counts {
  int precincts = 0;
  int days = 0;
  int tours = 0;
  int overlay_digit = 0;  // OVERLAY-IN-USE when the overlay tour is written, else 0
};

Counts count_selection(const state::Run& run) {
  const ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  Counts counts;
  for ([[maybe_unused]] const int precinct : ws::precincts(data, dir)) ++counts.precincts;
  for (int i = 1; i <= dir.days_loaded; ++i)
    if (data.at(dir.loaded_day, i) != 0) ++counts.days;
  for (int i = 1; i <= dir.tours_loaded; ++i)
    if (data.at(dir.loaded_tour, i) != 0) ++counts.tours;
  const int overlay_slot = data.at(dir.tour_slot, dir.tour_count);
  if (overlay_slot != 0 && data.at(dir.loaded_tour, overlay_slot) != 0) counts.overlay_digit = dir.overlay_in_use;
  return counts;
}

// A file without a day, a tour or a precinct would not read back: its header
// would count none, and READ would find no data in it.
bool selects_every_level(state::Run& run, const Counts& counts) {
  const std::array<std::pair<int, int>, 3> levels = {
      {{counts.days, ws::day_level}, {counts.tours, ws::tour_level}, {counts.precincts, ws::precinct_level}}};
  for (const auto& [count, level] : levels) {
    if (count > 0) continue;
    textio::write_lines(run.output, nothing_selected, {run.keywords.level_word(level)});
    return false;
  }
  return true;
}

// A value as the message about it shows it.
std::string shown(double value) {
  if (!std::isfinite(value)) return "not a finite number";
  const std::string text = textio::format_line("F50.3", {value});
  return text.substr(text.find_first_not_of(' '));
}

// A number that no form of its field holds: what it is, where, and its value.
struct Misfit {
  std::string what;
  std::string place;
  std::string value;
};

// A number too wide for its own item, written in another form: what it is, where,
// its value, what was written and what READ takes that for.
struct WideValue {
  std::string what;
  std::string place;
  std::string value;
  std::string written;
  std::string read_back;
};

std::string trimmed_left(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// What READ's layout for a field of `width` columns with `read_decimals` implied
// decimals takes a written text for.
std::string read_back(const std::string& text, int width, int read_decimals) {
  const textio::Record back = textio::parse_records(
      "F" + std::to_string(width) + "." + std::to_string(read_decimals), std::span<const std::string>(&text, 1));
  return back.status == textio::Record::Status::ok ? shown(back.values[0].real()) : trimmed_left(text);
}

// Forms the records of the new DATABASE. Without a channel it only checks: it
// forms every number and keeps the first that no form of its field holds. With
// the new file's channel it writes every record on it.
class RecordWriter {
 public:
  explicit RecordWriter(textio::Channel* file) : file_(file) {}

  bool writing() const { return file_ != nullptr; }
  const std::optional<Misfit>& misfit() const { return misfit_; }
  // Where the numbers that follow belong.
  void set_place(std::string place) { place_ = std::move(place); }

  void record(std::string_view layout, const std::vector<textio::Value>& values = {}) {
    if (file_ != nullptr) textio::write_lines(*file_, layout, values);
  }
  // The numbers written in another form than their own item's, in the order written.
  const std::vector<WideValue>& wide_values() const { return wide_values_; }
  std::string real(float value, format::Number form, std::string_view what, int index = 0) {
    return checked(format::number_text(value, form), form.width, form.read_decimals, value, what, index);
  }
  std::string share(float value, std::string_view what, int index) {
    return checked(format::share_text(value), 3, format::wide_share.read_decimals, value, what, index);
  }
  int integer(int value, int width, std::string_view what) {
    if (!format::fits(textio::format_line("I" + std::to_string(width), {value})) && !misfit_)
      misfit_ = Misfit{std::string(what), place_, std::to_string(value)};
    return value;
  }

 private:
  std::string checked(const std::optional<format::Formed>& formed, int width, int read_decimals, float value,
                      std::string_view what, int index) {
    const std::string named = std::string(what) + (index > 0 ? " " + std::to_string(index) : "");
    if (formed) {
      if (!formed->own && file_ != nullptr)
        wide_values_.push_back(
            {named, place_, shown(value), trimmed_left(formed->text), read_back(formed->text, width, read_decimals)});
      return formed->text;
    }
    if (!misfit_) misfit_ = Misfit{named, place_, shown(value)};
    return std::string(static_cast<std::size_t>(width), ' ');
  }

  textio::Channel* file_;
  std::string place_;
  std::optional<Misfit> misfit_;
  std::vector<WideValue> wide_values_;
};

// The fields of a tour data record, in order: what each holds, and its form.
struct TourField {
  std::string_view what;
  format::Number form;
};
constexpr std::array<TourField, 12> tour_fields = {{
    {"Actual cars", format::cars},
    {"Response speed", format::speed},
    {"Patrol speed", format::speed},
    {"Fraction of priority-1 calls", format::fraction},
    {"Fraction of priority-2 calls", format::fraction},
    {"Extra officers per car", format::extra},
    {"Fraction of priority-1 calls answered by 2 cars", format::fraction},
    {"Fraction of priority-1 calls answered by 3 cars", format::fraction},
    {"Fraction of priority-2 calls answered by 2 cars", format::fraction},
    {"Fraction of priority-2 calls answered by 3 cars", format::fraction},
    {"Fraction of priority-3 calls answered by 2 cars", format::fraction},
    {"Fraction of priority-3 calls answered by 3 cars", format::fraction},
}};

std::array<float, 12> tour_values(const ws::CurrentData& data, int tour) {
  return {data.get(tour, ws::tr::actual_cars),    data.get(tour, ws::tr::response_speed),
          data.get(tour, ws::tr::patrol_speed),   data.get(tour, ws::tr::p1_fraction),
          data.get(tour, ws::tr::p2_fraction),    data.get(tour, ws::tr::extra),
          data.get(tour, ws::tr::dispatch(1, 2)), data.get(tour, ws::tr::dispatch(1, 3)),
          data.get(tour, ws::tr::dispatch(2, 2)), data.get(tour, ws::tr::dispatch(2, 3)),
          data.get(tour, ws::tr::dispatch(3, 2)), data.get(tour, ws::tr::dispatch(3, 3))};
}

void write_head(state::Run& run, RecordWriter& w, const Counts& counts, int buffer) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  const language::KeywordTable& keywords = run.keywords;

  // The divisions known since the last READ are the new file's division limit.
  w.set_place("the header");
  w.record(format::header_write,
           {keywords.level_word(ws::division_level), keywords.level_word(ws::precinct_level),
            keywords.level_word(ws::tour_level), w.integer(dir.division_count, 2, "Division limit"),
            w.integer(counts.precincts, 4, "Number of precincts"), w.integer(counts.days, 3, "Number of days"),
            w.integer(dir.period_count, 2, "Number of periods"), w.integer(counts.tours, 2, "Number of tours"),
            w.integer(counts.overlay_digit, 1, "Overlay digit"),
            w.integer(dir.error_checking, 1, "Error-checking digit"),
            w.integer(data.smoothing_on(), 1, "Smoothing switch"),
            w.integer(dir.database_title_set, 1, "Title digit")});

  // The title question is asked only when the file is written.
  if (dir.database_title_set == 1) w.record(format::title, {w.writing() ? new_title(run) : dir.database_title});

  int used = 0;
  for (int i = 1; i <= dir.days_loaded; ++i) {
    const int d = data.at(dir.loaded_day, i);
    if (d == 0) continue;
    ws::copy_words(data, dir.day_names.entry(d), buffer + used, ws::name_words);
    used += ws::name_words;
    if (used == line_buffer_words) {
      w.record(format::day_names_write, {data.text(buffer, used)});
      used = 0;
    }
  }
  if (used > 0) w.record(format::day_names_write, {data.text(buffer, used)});

  // Every period, whatever the selection.
  std::vector<textio::Value> map;
  for (int p = 1; p <= dir.period_count; ++p) map.emplace_back(data.at(dir.period_last_hour, p));
  w.record(format::period_map, map);

  for (int i = 1; i <= dir.tours_loaded; ++i) {
    const int k = data.at(dir.loaded_tour, i);
    if (k == 0) continue;
    w.record(format::tour, {data.name(dir.tour_names, k), data.at(dir.tour_first_period, k),
                            data.at(dir.tour_last_period, k)});
  }
}

void write_day(state::Run& run, RecordWriter& w, const Counts& counts, int buffer, int day,
               const std::string& place) {
  ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  w.set_place(place);
  const float call_rate = data.get(day, ws::dr::call_rate);
  const float service_time = data.get(day, ws::dr::service_time);
  w.record(format::day_parameters_write,
           {w.real(call_rate, format::call_rate, "Call rate parameter"),
            w.real(service_time, format::service_time, "Service time parameter"),
            w.integer(data.get(day, ws::dr::overlay_day), 1, "Overlay digit")});

  // A parameter of 0 leaves nothing to divide by: its shares are written as 0, which
  // READ turns back into the hourly values of 0 that such a day holds.
  const float service_hours = service_time / 60.0f;
  for (int h = 1; h <= 24; ++h) {
    data.set_real(buffer + h - 1, call_rate != 0.0f ? data.get(day, ws::dr::hourly_calls(h)) / call_rate : 0.0f);
    data.set_real(buffer + 24 + h - 1,
                  service_hours != 0.0f ? data.get(day, ws::dr::hourly_service(h)) / service_hours : 0.0f);
  }
  std::vector<textio::Value> patterns;
  for (int h = 1; h <= 24; ++h) patterns.emplace_back(w.share(data.real(buffer + h - 1), "Call share of hour", h));
  for (int h = 1; h <= 24; ++h)
    patterns.emplace_back(w.share(data.real(buffer + 24 + h - 1), "Service factor of hour", h));
  w.record(format::patterns_write, patterns);

  const std::string tour_word = trimmed(run.keywords.level_word(ws::tour_level));
  for (const ws::TourStep step : ws::tours(data, dir, day)) {
    w.set_place(place + ", " + tour_word + " " + trimmed(data.name(dir.tour_names, step.tour)));
    const std::array<float, 12> values = tour_values(data, step.record);
    std::vector<textio::Value> fields;
    for (std::size_t f = 0; f < tour_fields.size(); ++f)
      fields.emplace_back(w.real(values[f], tour_fields[f].form, tour_fields[f].what));
    w.record(format::tour_data_write, fields);
  }
  // The overlay tour, written but not working this day: a blank record in its place,
  // so that every day block holds a record for every written tour.
  if (counts.overlay_digit != 0 && data.get(day, ws::dr::overlay_day) == 0) w.record(format::blank_tour_data);

  w.set_place(place);
  for (int p = 1; p <= dir.period_count; ++p) {
    const bool recorded = data.at(dir.period_slot, p) > 0;
    data.set_real(buffer + p - 1, recorded ? data.get(ws::period_record(data, dir, day, p), ws::pd::file_value) : 0.0f);
  }
  std::vector<textio::Value> values;
  for (int p = 1; p <= dir.period_count; ++p)
    values.emplace_back(w.real(data.real(buffer + p - 1), format::period_value, "Value of period", p));
  w.record(format::period_values_write, values);
}

// Every record of the new file, in the order READ reads them.
void write_records(state::Run& run, RecordWriter& w, const Counts& counts, int buffer) {
  const ws::CurrentData& data = run.data;
  const ws::Directory& dir = run.directory;
  write_head(run, w, counts, buffer);
  const std::string precinct_word = trimmed(run.keywords.level_word(ws::precinct_level));
  for (const int precinct : ws::precincts(data, dir)) {
    const std::string name = data.name(precinct + ws::pr::name);
    const std::string place = precinct_word + " " + trimmed(name);
    w.set_place(place);
    w.record(format::precinct_write,
             {name, data.name(dir.division_names, data.get(precinct, ws::pr::division)),
              w.real(data.get(precinct, ws::pr::area), format::area, "Area"),
              w.real(data.get(precinct, ws::pr::street_miles), format::street_miles, "Street miles"),
              w.real(data.get(precinct, ws::pr::b1), format::unavailability, "B1"),
              w.real(data.get(precinct, ws::pr::b2), format::unavailability, "B2")});
    for (const int day : ws::days(data, dir, precinct)) {
      const int d = data.at(dir.loaded_day, ws::day_position(dir, precinct, day));
      write_day(run, w, counts, buffer, day, place + " on DAY " + trimmed(data.name(dir.day_names, d)));
    }
  }
}

}  // namespace

void write_command(state::Run& run) {
  const std::optional<int> unit = unit_number(run);
  if (!unit) {
    textio::write_lines(run.output, invalid_unit);
    return;
  }
  // Every return below before the commit leaves no file: the channel removes its
  // staged file when it is closed, a stop included, and a signal through the guard,
  // which ends after the channel.
  std::optional<textio::StagedFileGuard> guard;
  textio::Channel file(*unit);
  stage_new_database(run, file);
  guard.emplace(file.staged_name());

  const language::Qualifiers qualifiers =
      language::read_level_qualifiers(run.reader, language::next_item(run.reader, language::ItemType::number_list));
  if (qualifiers.end.type == language::ItemType::error_item) return;
  if (!ws::prepare_selection(run.data, run.directory, run.output)) return;
  if (!ws::check_overlay_selection(run.data, run.directory, run.output)) return;
  const Counts counts = count_selection(run);
  if (!selects_every_level(run, counts)) return;
  const int buffer = run.data.take_scratch(line_buffer_words);

  // Every number is formed once before anything is written or asked, so that a
  // value the format cannot hold refuses the whole file.
  RecordWriter check(nullptr);
  write_records(run, check, counts, buffer);
  if (const std::optional<Misfit>& misfit = check.misfit()) {
    textio::write_lines(run.output, too_wide, {misfit->what, misfit->place, misfit->value});
    return;
  }
  RecordWriter writer(&file);
  write_records(run, writer, counts, buffer);

  const std::string name = file.name();
  const textio::Channel::Commit commit = file.commit_new_file();
  guard.reset();
  switch (commit) {
    case textio::Channel::Commit::committed:
      // Never silently: each value written in a form of fewer decimals says so.
      for (std::size_t i = 0; i < writer.wide_values().size(); ++i) {
        const WideValue& v = writer.wide_values()[i];
        textio::write_lines(run.output, i == 0 ? first_wide_value : wide_value,
                            {v.what, v.place, v.value, v.written, v.read_back});
      }
      return;
    case textio::Channel::Commit::write_failed:
      textio::write_lines(run.output, not_written, {name, std::strerror(file.error())});
      return;
    case textio::Channel::Commit::name_taken:
      textio::write_lines(run.output, name_taken, {name});
      return;
  }
}

}  // namespace database
