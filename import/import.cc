// `truv import`: its options, the run of an import and its summary.
#include "import/import.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "import/area.h"
#include "import/codes.h"
#include "import/calls.h"
#include "import/csv.h"
#include "import/figures.h"
#include "import/period.h"
#include "import/times.h"
#include "textio/textio.h"

namespace import_calls {

namespace {

// The exit statuses promised here are kept in two places: refuse returns 2 for what is wrong
// before the calls are counted, and the stops that speak through the Summary return 1, a failed
// commit of the new file among them.
constexpr std::string_view description =
    "truv import: a new DATABASE from the calls a dispatch system recorded.\n"
    "The calls file is a CSV file with a header row: the time a call was received,\n"
    "its precinct, priority (1-3), the cars sent and each car's busy minutes. With\n"
    "--template the area, its tours and cars come from a DATABASE; with --precincts\n"
    "and --tours the import makes a new area. See docs/import.md.\n"
    "Exit status: 0 when the new DATABASE is written, 1 when the calls cannot be\n"
    "used as they are (nothing is written), 2 for a wrong option, an input file that\n"
    "does not fit or an output that cannot be made.";

// The options as CLI11 stores them, before they are checked against one another. An optional
// member tells an option that was not given from one given with a value, and later code tests for
// that, so a default put into such a member would read as the user's own choice.
struct Options {
  std::string calls;
  std::string output;
  std::optional<std::string> template_file;
  std::optional<std::string> precincts;
  std::optional<std::string> tours;
  std::vector<std::string> columns;
  std::optional<std::string> time_format;
  // One value with two uses: call_options_of hands it to the counting, and import_with sets it as
  // the area's clock hour. Both must get the same hour, or the hours counted would not be the
  // hours of the area.
  int first_hour = 0;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> title;
  std::string separator = ",";
  bool hourly_rate = false;
  double max_left_out = 5.0;  // per cent of the rows
  bool keep_partial_days = false;
  bool checks_off = false;
  std::optional<std::string> busy_from;
  std::optional<std::string> busy_to;
  std::optional<std::string> busy_time_format;
  std::optional<std::string> busy_minutes;
  std::optional<double> service_minutes;
  std::optional<std::string> call_id;
  std::optional<std::string> priority_map;
  std::optional<std::string> precinct_map;
  std::vector<std::string> exclusions;
  std::optional<std::string> time_zone;
  bool times_in_utc = false;
  std::vector<std::string> missing;
  // --response-speed and --patrol-speed write straight into this struct, and make_new_area takes
  // it whole; with --template it is not used.
  NewAreaDefaults defaults;
};

// The summary's lines, on the screen's console.
class Summary {
 public:
  // The console wants an input stream as well as an output; the empty no_input_ is given for it,
  // since a summary asks nothing.
  explicit Summary(std::ostream& out) : console_(no_input_, out) {}
  ~Summary() { console_.finish(); }
  // The layout is in the style of a FORTRAN FORMAT: quoted text is written as it stands, A takes
  // the next value, nX gives n blanks and / begins a new line. The values must come in the order
  // of the layout's A items.
  void line(std::string_view layout, std::initializer_list<textio::Value> values = {}) {
    textio::write_lines(console_, layout, values);
  }

 private:
  // Declared before console_ on purpose: members are constructed in the order of their
  // declaration, and console_ is given this stream in the constructor.
  std::istringstream no_input_;
  textio::Console console_;
};

// Gives the shortest digits that read back as the same double, whatever the locale: 1440.0 becomes
// "1440" and 0.01 stays "0.01". That form takes at most 24 characters, so the 32 hold any double.
std::string text_of(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// Pads on the left up to the width; a longer text is kept whole, so a column may be pushed out but
// no digit is lost. The comparison comes before the subtraction because the sizes are unsigned: 10
// - 12 would wrap to a huge count of blanks.
std::string right(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

std::string line_list(const std::vector<std::int64_t>& lines, std::int64_t count) {
  std::string text;
  for (const std::int64_t line : lines) text += (text.empty() ? "" : ", ") + std::to_string(line);
  if (count > static_cast<std::int64_t>(lines.size())) text += ", ...";
  return text;
}

// The values X and 9 give "'X', '9'"; no values give an empty text.
std::string quoted_values(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "'" : ", '") + value + "'";
  return text;
}

// The texts stand in the order of the reason numbers that index tally.left_out, and print_rows and
// too_many_left_out look them up by that number. A new reason needs its text at the same place.
// The third text takes the area's own word for a precinct, so it is made anew for the area.
std::array<std::string, reason_count> reason_texts(const Area& area) {
  return {"time cannot be read", "time with a zone, and no --time-zone", bare(area.level_words[1]) + " not in the area",
          "priority not 1, 2 or 3",
          "cars not a whole number from 1 to " + std::to_string(most_cars), "minutes missing, negative or above a day",
          "date far outside the other calls'"};
}

// Safe to call before a period is settled, as it needs the tally and the area's words alone;
// import_with uses it also when the calls file broke off, to show how far the reading came.
void print_rows(Summary& s, const Options& options, const Area& area, const Tally& tally) {
  s.line("' Calls file ',A", {options.calls});
  s.line("' Rows read      ',A", {right(std::to_string(tally.rows), 10)});
  s.line("' Rows used      ',A", {right(std::to_string(tally.used), 10)});
  s.line("' Rows left out  ',A", {right(std::to_string(tally.left_out_rows()), 10)});
  const std::array<std::string, reason_count> reasons = reason_texts(area);
  for (int r = 0; r < reason_count; ++r) {
    const LeftOut& left = tally.left_out[static_cast<std::size_t>(r)];
    // A reason without rows gets no line, so a file with one kind of bad row shows one.
    if (left.rows == 0) continue;
    std::string reason = reasons[static_cast<std::size_t>(r)];
    // Padded to 40 characters so that the counts after it line up; the max keeps a longer reason
    // whole, where a plain resize to 40 would cut it.
    reason.resize(std::max<std::size_t>(reason.size(), 40), ' ');
    s.line("3X,A,A,'  at line',A,1X,A",
           {reason, right(std::to_string(left.rows), 8), left.lines.size() > 1 ? "s" : "", line_list(left.lines, left.rows)});
    s.line("5X,A", {quoted_values(left.values)});
  }
  if (tally.empty_rows > 0) s.line("' Empty lines    ',A,' (passed over)'", {right(std::to_string(tally.empty_rows), 10)});
  if (tally.outside_period > 0) s.line("' Calls outside the dates ',A", {right(std::to_string(tally.outside_period), 10)});
  if (tally.on_other_days > 0)
    s.line("' Calls on weekdays the DATABASE has no day for ',A", {right(std::to_string(tally.on_other_days), 10)});
}

// What the calls do not say, and so what the DATABASE keeps; the rows dropped
// apart from the bad ones; the calls that unit rows make; the priority codes met.
void print_notices(Summary& s, const Options& options, const CallOptions& counting, const Area& area,
                   const Tally& tally) {
  // From here on a line is printed where it has something to tell: a count of 0 or an option not
  // given leaves its line out.
  if (tally.excluded > 0) s.line("' Rows excluded  ',A,' (--exclude)'", {right(std::to_string(tally.excluded), 10)});
  if (options.call_id) {
    s.line("' Calls          ',A,' (rows grouped by ',A,')'", {right(std::to_string(tally.calls), 10), *options.call_id});
    if (tally.duplicates > 0)
      s.line("' Duplicate rows ',A,' (dropped: copies of another row of their call)'",
             {right(std::to_string(tally.duplicates), 10)});
  }
  if (counting.priority_map) {
    std::string codes;
    // Builds a text such as "'1*' 40 as 1, 'X' 3 as none, others 12". The map's find gives a null
    // pointer for a code it has no priority for, and that is shown as none.
    for (const auto& [code, count] : tally.priority_codes.counts) {
      const std::string* mapped = counting.priority_map->find(code);
      codes += (codes.empty() ? "" : ", ") + ("'" + shown_value(code) + "' " + std::to_string(count) + " as " +
                                              (mapped != nullptr ? *mapped : "none"));
    }
    if (tally.priority_codes.others > 0) codes += ", others " + std::to_string(tally.priority_codes.others);
    s.line("' Priority codes met: ',A", {codes});
  }
  // What stands in for the busy time depends on where the area came from: a template brings its
  // own service times, while a new area takes --service-minutes. The same split decides the text
  // for the cars below.
  if (!tally.has_busy)
    s.line("' No busy time in the calls (',A,'): ',A", {
        "busy_minutes, --busy-from and --busy-to, or --busy-minutes",
        area.from_template ? std::string("the template's service times are kept")
                           : "the service time is --service-minutes " + text_of(options.service_minutes.value_or(0.0))});
  if (!tally.has_cars)
    s.line("' No cars in the calls (cars, or --call-id for a row per car): ',A",
           {area.from_template ? "the template's dispatch fractions are kept" : "every call takes 1 car"});
}

void print_partial_dates(Summary& s, const Period& period) {
  for (const Period::Partial& p : period.partial_dates)
    s.line("' Date ',A,' left out: its ',A,' calls are of hours ',A,' to ',A,' alone (--keep-partial-days keeps it)'",
           {date_text(p.date), std::to_string(p.calls), std::to_string(p.first_hour), std::to_string(p.last_hour)});
}

// More rows left out than the share allows: the figures would stand on a part
// of the calls, often through a time format that reads some dates wrongly.
bool too_many_left_out(Summary& s, const Options& options, const Area& area, const Tally& tally) {
  // The share is taken of all rows read. Rows dropped by --exclude have a count of their own,
  // tally.excluded, which is not added here.
  const std::int64_t left = tally.left_out_rows();
  // Multiplied out rather than divided, and the limit itself is allowed: at 5 per cent of 1000
  // rows, 50 left out give 5000 <= 5000 and pass, 51 give 5100 and stop. A file without rows
  // passes here and is left to the test of tally->used in import_with.
  if (tally.rows == 0 || static_cast<double>(left) * 100.0 <= options.max_left_out * static_cast<double>(tally.rows))
    return false;
  s.line("/,' *** ',A,' of the ',A,' rows are left out (',A,' %), more than --max-left-out ',A,' % allows:',/,"
         "'     no DATABASE is written.'",
         {std::to_string(left), std::to_string(tally.rows),
          std::string(trimmed(textio::format_line("F6.1", {100.0 * static_cast<double>(left) / static_cast<double>(tally.rows)}))),
          std::string(trimmed(textio::format_line("F6.1", {options.max_left_out})))});
  // Finds the reason with the most rows, to give advice on that one. The strict comparison leaves
  // the first of equal reasons standing.
  int most = 0;
  for (int r = 1; r < reason_count; ++r)
    if (tally.left_out[static_cast<std::size_t>(r)].rows > tally.left_out[static_cast<std::size_t>(most)].rows) most = r;
  const std::vector<std::string>& values = tally.left_out[static_cast<std::size_t>(most)].values;
  const std::string example = values.empty() ? "" : " ('" + values.front() + "' was one)";
  // Times that cannot be read get their own advice, since one option mends them all at once. The
  // message names the format that was tried: the user's, or the default when --time-format was not
  // given.
  if (most == unreadable_time) {
    s.line("' Most are times that cannot be read',A,' as ',A,'.',/,' Give --time-format for the times of the file (see docs/import.md).'",
           {example, options.time_format ? "--time-format '" + *options.time_format + "'" : "YYYY-MM-DD HH:MM[:SS]"});
  } else {
    s.line("' Most are rows of ',A,A,'.'", {reason_texts(area)[static_cast<std::size_t>(most)], example});
  }
  return true;
}

// Both dates are counted, hence the + 1: equal dates are 1 day, and the plural s is left off for
// it.
void print_dates(Summary& s, const Area& area, int from, int to) {
  s.line("/,' Dates ',A,' to ',A,': ',A,' day',A",
         {date_text(from), date_text(to), std::to_string(to - from + 1), to > from ? "s" : ""});
  std::string names;
  std::string counts;
  // Names and counts grow side by side in columns of 9, and both lines begin with 9 characters
  // before the first column, so that each count stands under its day. print_calls uses the same
  // widths.
  for (std::size_t d = 0; d < area.days.size(); ++d) {
    names += right(bare(area.days[d]), 9);
    counts += right(std::to_string(dates_of_weekday(from, to, area.weekdays[d])), 9);
  }
  s.line("' ',8X,A", {names});
  s.line("' dates   ',A", {counts});
}

void print_calls(Summary& s, const Area& area, const Tally& tally) {
  s.line("/,' Calls per ',A,' and DAY'", {bare(area.level_words[1])});
  std::string names;
  for (const std::string& day : area.days) names += right(bare(day), 9);
  s.line("' ',8X,A,'    TOTAL'", {names});
  // Filled while the precinct rows are printed, so that the TOTAL line needs no second pass over
  // the tally.
  std::vector<std::int64_t> day_totals(area.days.size(), 0);
  for (int p = 0; p < static_cast<int>(area.precincts.size()); ++p) {
    std::string row;
    std::int64_t total = 0;
    // The column number d is not the weekday: area.weekdays[d] gives the weekday the tally is
    // asked for. An area whose first day is a Saturday asks for 6 in column 0.
    for (std::size_t d = 0; d < area.days.size(); ++d) {
      std::int64_t calls = 0;
      // DATABASE hours run from 1 to 24, not from 0, and the inner loop adds up the priorities
      // within the hour.
      for (int h = 1; h <= 24; ++h)
        for (const std::int64_t n : tally.at(p, area.weekdays[d], h).calls) calls += n;
      row += right(std::to_string(calls), 9);
      total += calls;
      day_totals[d] += calls;
    }
    // One blank and the name in 8 characters make the same 9 as the start of the heading and of
    // the TOTAL line; a change to one of the three must be made to all.
    s.line("1X,A8,A,A", {area.precincts[static_cast<std::size_t>(p)].name, row, right(std::to_string(total), 9)});
  }
  std::string row;
  std::int64_t total = 0;
  for (const std::int64_t n : day_totals) {
    row += right(std::to_string(n), 9);
    total += n;
  }
  s.line("' TOTAL   ',A,A", {row, right(std::to_string(total), 9)});
}

// The header of each column: the default names, renamed by NAME=HEADER.
std::optional<std::array<std::string, 5>> column_headers(const std::vector<std::string>& mappings, std::string& problem) {
  std::array<std::string, 5> headers;
  // Starting from the default names means that a column without a --column option keeps its own
  // name as its header.
  for (std::size_t c = 0; c < headers.size(); ++c) headers[c] = std::string(column_names[c]);
  for (const std::string& mapping : mappings) {
    // The first = divides name from header, so a header may hold one itself: cars=Units=Sent asks
    // for the header Units=Sent.
    const std::size_t equals = mapping.find('=');
    const std::string name = equals == std::string::npos ? mapping : mapping.substr(0, equals);
    const auto found = std::find(column_names.begin(), column_names.end(), name);
    // Refuses a mapping without =, a name not among the five, and an empty header ("cars="). The
    // test for a missing = comes first, because the size test after it has a meaning only when one
    // was found.
    if (equals == std::string::npos || found == column_names.end() || mapping.size() == equals + 1) {
      problem = "--column " + mapping + ": give NAME=HEADER, NAME one of received, precinct, priority, cars, busy_minutes";
      return std::nullopt;
    }
    // Headers and column_names share one order, so the place where the name was found is the place
    // of its header. When a name is mapped twice, the later mapping stands.
    headers[static_cast<std::size_t>(found - column_names.begin())] = mapping.substr(equals + 1);
  }
  return headers;
}

std::optional<TimeFormat> time_format_of(const std::string& option, const std::string& format, std::string& problem) {
  // A format that TimeFormat cannot take gives nothing here. The caller passes the option's name
  // so that --time-format and --busy-time-format share this message and yet name the right option.
  std::optional<TimeFormat> made = TimeFormat::make(format);
  if (!made)
    problem = option + " '" + format +
              "' needs %Y or %y, %m or %b, %d, and %H or %I with %p, and only those items and %M, %S, %z, %% (see "
              "docs/import.md)";
  return made;
}

// The pieces of a text apart by `apart`, empty ones too: "a+b+" is a, b and "".
std::vector<std::string_view> pieces(std::string_view text, char apart) {
  // The pieces are views into the caller's text, not copies: that text must outlive the vector.
  std::vector<std::string_view> all;
  while (true) {
    const std::size_t at = text.find(apart);
    // Without a further divider `at` is npos, and substr then takes all that is left; the last
    // piece is thus added before the loop ends, even when it is empty.
    all.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return all;
    text = text.substr(at + 1);
  }
}

// The columns of --busy-minutes, apart by +. False, and `problem`, for an empty one.
bool read_busy_sum(const std::string& text, std::vector<std::string>& columns, std::string& problem) {
  for (const std::string_view piece : pieces(text, '+')) {
    // Blanks around a + do not belong to the header: "a + b" gives a and b. A piece of blanks
    // alone is refused like an empty one, so "a+" fails on its second piece.
    const std::string_view header = trimmed(piece);
    if (header.empty()) {
      problem = "--busy-minutes '" + text + "': give columns apart by +, as \"traveltime+time_on_scene\"";
      return false;
    }
    columns.emplace_back(header);
  }
  return true;
}

// --priority-map: codes to the priorities 1, 2 and 3; nothing, and `problem`, else.
std::optional<CodeMap> priority_map_of(const std::string& text, std::string& problem) {
  std::optional<CodeMap> map = CodeMap::parse(text, true, problem);
  if (!map) {
    // The parser has put its own reason into `problem`; the option's name is set before it, as the
    // parser does not know which option it reads for.
    problem = "--priority-map: " + problem;
    return std::nullopt;
  }
  // The values are compared as text, so "01" is refused as much as "4".
  for (const std::string& value : map->values()) {
    if (value != "1" && value != "2" && value != "3") {
      problem = "--priority-map maps codes to the priorities 1, 2 and 3, not to '" + value + "'";
      return std::nullopt;
    }
  }
  return map;
}

// --exclude COLUMN=VALUE|VALUE...; nothing, and `problem`, for another form.
std::optional<Exclusion> exclusion_of(const std::string& text, std::string& problem) {
  const std::size_t equals = text.find('=');
  // A missing =, an empty column and an empty list are refused. The first = divides, so the values
  // may hold further ones.
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    problem = "--exclude '" + text + "': give COLUMN=VALUE or COLUMN=VALUE|VALUE...";
    return std::nullopt;
  }
  Exclusion made{std::string(trimmed(text.substr(0, equals))), {}};
  // The view is needed: std::string's own substr would make a temporary that can be gone while the
  // loop still reads the pieces, which are views into it. The pieces of "Y|" are Y and an empty
  // one, and both are taken as values.
  for (const std::string_view value : pieces(std::string_view(text).substr(equals + 1), '|'))
    made.values.push_back(match_key(value));
  return made;
}

// The options that say which values a row holds and how to take them: busy
// time, unit rows, maps of codes, rows dropped, values that stand for none, the
// time zone. False, and `problem`, for a wrong one.
bool read_value_options(const Options& options, CallOptions& call, std::string& problem) {
  // True when just one of the two is given. The parser does not tie them together, so it is done
  // here.
  if (options.busy_from.has_value() != options.busy_to.has_value()) {
    problem = "--busy-from and --busy-to go together: the busy time is from the one to the other";
    return false;
  }
  call.busy_from = options.busy_from;
  call.busy_to = options.busy_to;
  // Left unset when the option is not given, which the counting can tell from a format of its own.
  // The stop below is needed because an unset format would otherwise pass for an option not given.
  if (options.busy_time_format) {
    call.busy_time_format = time_format_of("--busy-time-format", *options.busy_time_format, problem);
    if (!call.busy_time_format) return false;
  }
  if (options.busy_minutes && !read_busy_sum(*options.busy_minutes, call.busy_sum, problem)) return false;
  call.call_id = options.call_id;
  if (options.priority_map) {
    call.priority_map = priority_map_of(*options.priority_map, problem);
    if (!call.priority_map) return false;
  }
  for (const std::string& text : options.exclusions) {
    std::optional<Exclusion> exclusion = exclusion_of(text, problem);
    if (!exclusion) return false;
    call.exclusions.push_back(std::move(*exclusion));
  }
  for (const std::string& marker : options.missing) call.missing.add(marker);
  if (options.time_zone) {
    // The zone is looked up in the system's database now, so that a misspelt name stops the run
    // before the calls file is opened.
    call.zone = TimeZone::locate(*options.time_zone);
    if (!call.zone) {
      problem = "--time-zone " + *options.time_zone +
                ": the system's zone database has no such zone (give a name such as America/New_York or Europe/Berlin)";
      return false;
    }
  }
  // Has a meaning only with a zone; the parser sees to that, as --times-in-utc needs --time-zone.
  call.times_in_utc = options.times_in_utc;
  return true;
}

// A number option's range; NaN and the infinities are in no range.
CLI::Validator finite_range(double low, double high) {
  // The bounds are captured by value, because CLI11 keeps the validator and calls it at parsing,
  // after this function has returned.
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // `end` still at the start means that no number was read, and a character left at `end`
        // means text after it: "5x" is refused. NaN has to be caught by isfinite, since its
        // comparisons with the bounds are both false and would let it through. The bounds
        // themselves are accepted.
        if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < low || value > high)
          return "a number from " + text_of(low) + " to " + text_of(high) + " is needed, not " + text;
        // CLI11 reads an empty text as accepted and any other as the error to show.
        return {};
      },
      "NUMBER in [" + text_of(low) + " - " + text_of(high) + "]");
}

// Writes to `err`, while the summary goes to `out`, and returns the status so that a caller can
// return the call itself.
int refuse(std::ostream& err, const std::string& problem) {
  err << "truv import: " << problem << "\n";
  return 2;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), textio::is_control);
}

// The options as the counting takes them; nothing, and `problem`, for a wrong one.
std::optional<CallOptions> call_options_of(const Options& options, std::string& problem) {
  // The checks run in a fixed order and stop at the first wrong option, so `problem` holds one
  // message. They need no file of the import, which is why import_with runs them before it stages
  // the output or reads anything.
  const std::optional<std::array<std::string, 5>> headers = column_headers(options.columns, problem);
  if (!headers) return std::nullopt;
  CallOptions call_options;
  call_options.headers = *headers;
  // A column counts as named when its header differs from the default: received=received leaves it
  // false, the same as no mapping at all.
  for (std::size_t c = 0; c < headers->size(); ++c) call_options.named[c] = (*headers)[c] != column_names[c];
  call_options.first_hour = options.first_hour;
  if (!read_value_options(options, call_options, problem)) return std::nullopt;
  // The size counts bytes, so an empty text, two characters such as a typed \t, and a character
  // that UTF-8 writes in several bytes are all refused.
  if (options.separator.size() != 1) {
    problem = "--separator takes one character";
    return std::nullopt;
  }
  call_options.separator = options.separator[0];
  if (options.time_format) {
    const std::optional<TimeFormat> format = time_format_of("--time-format", *options.time_format, problem);
    if (!format) return std::nullopt;
    call_options.time_format = *format;
  }
  // Pairs each option with the field it fills, so that --from and --to go through the same
  // reading; `date` points into call_options and the result is stored through it.
  for (const auto& [given, date] : {std::pair{&options.from, &call_options.from}, std::pair{&options.to, &call_options.to}}) {
    if (!*given) continue;
    *date = read_date(**given);
    // An unreadable date leaves the field empty, and an empty field means no limit was asked for.
    // Without this stop a misspelt --from would quietly count every date.
    if (!*date) {
      problem = "the date '" + **given + "' is not a date YYYY-MM-DD";
      return std::nullopt;
    }
  }
  // Equal dates pass: they ask for a single day.
  if (call_options.from && call_options.to && *call_options.to < *call_options.from) {
    problem = "--to " + *options.to + " comes before --from " + *options.from;
    return std::nullopt;
  }
  // The title becomes part of a line of the DATABASE, where a line end inside it would break the
  // record in two.
  if (options.title && has_control_character(*options.title)) {
    problem = "--title holds a control character (a line end, a tab, an escape): a title is one line of text";
    return std::nullopt;
  }
  return call_options;
}

// The precinct map: a CSV file with a header row, the value as the calls file
// writes it and the precinct it stands for, a name of the area as commands
// match names.
std::optional<CodeMap> read_precinct_map(const std::string& file, const Area& area, std::string& problem) {
  // Must live as long as `csv`, which reads through its descriptor.
  const InputFile input(file);
  if (!input.is_open()) {
    problem = "the precinct map " + file + " cannot be read";
    return std::nullopt;
  }
  // The map is read with a comma whatever --separator says; that option is for the calls file.
  CsvReader csv(input.descriptor(), ',');
  std::vector<std::string_view> fields;
  CodeMap map;
  std::vector<std::string> names;
  // Stripped names, because a precinct's name in the area may carry padding that a name typed in
  // the map does not.
  for (const Precinct& precinct : area.precincts) names.push_back(bare(precinct.name));
  bool header = true;
  while (csv.next_row(fields)) {
    // The exchange gives true once, for the first row, which is dropped whatever it holds: a map
    // without a header row would lose its first pair. A row of one empty field is a blank line and
    // is passed over.
    if (std::exchange(header, false) || (fields.size() == 1 && fields[0].empty())) continue;
    const std::string where = "the precinct map " + file + ", line " + std::to_string(csv.line());
    // Two fields are needed and further ones are ignored. The value must not be empty; an empty
    // precinct falls to the test of names below.
    if (fields.size() < 2 || fields[0].empty()) {
      problem = where + ": give the value as the calls file writes it and its precinct";
      return std::nullopt;
    }
    const std::string name = command_name(fields[1]);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      problem = where + ": " + shown_value(fields[1]) + " is no " + bare(area.level_words[1]) + " of the area";
      return std::nullopt;
    }
    // A value given twice is refused even when both rows name the same precinct, since add is
    // asked about the value and its answer is not looked into further.
    if (!map.add(fields[0], name)) {
      problem = where + ": the value '" + shown_value(fields[0]) + "' comes twice";
      return std::nullopt;
    }
  }
  // next_row returns false at the end and on a failure alike, so the status has to tell them
  // apart. Without this test a map read halfway would pass for a whole one, and the calls of the
  // precincts after the break would be left out.
  if (csv.status() != CsvReader::Status::ended) {
    problem = "the precinct map " + file + " " + read_failure_text(csv.status(), csv.line(), csv.read_errno());
    return std::nullopt;
  }
  return map;
}

// The new file, staged before anything is read: a folder that takes no new
// file is said at once, not after all the calls are counted. A file is never
// replaced: an existing output is refused.
bool stage_output(textio::Channel& file, const std::string& output, std::string& problem) {
  std::error_code error;
  // Looks at the name itself and does not follow a link, so a link that leads nowhere counts as
  // existing too. A file made after this test is met at the commit, as name_taken.
  if (std::filesystem::symlink_status(output, error).type() != std::filesystem::file_type::not_found) {
    problem = "the output " + output + " exists; it is never overwritten";
    return false;
  }
  std::filesystem::path folder = std::filesystem::path(output).parent_path();
  // A bare file name such as new.db has an empty parent path, which is no folder to ask about; the
  // current folder is meant.
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder, error)) {
    problem = "the output " + output + " cannot be made: its folder " + folder.string() + " does not exist";
    return false;
  }
  if (!file.stage_new_file(output)) {
    problem = "the output " + output + " cannot be made: its folder " + folder.string() + " takes no new file (" +
              std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// What READ would refuse of the new figures: said, and nothing written. What it
// refuses only with its checks on may be written with them off.
bool refused_by_read(Summary& s, const Findings& findings, bool checks_on) {
  // Goes on when nothing is refused, or when the refusals are all of the kind that READ makes with
  // its checks on and the checks are off. An entry in findings.refused stops the run in both
  // cases.
  if (findings.refused.empty() && (findings.refused_by_checks.empty() || !checks_on)) return false;
  s.line("/,' *** READ would refuse the new DATABASE:'");
  for (const std::string& refusal : findings.refused) s.line("' ',A", {refusal});
  // With the checks off these refusals do not hold, so they are not listed even when
  // findings.refused stops the run.
  if (checks_on) {
    for (const std::string& refusal : findings.refused_by_checks) s.line("' ',A", {refusal});
    if (!findings.refused_by_checks.empty())
      s.line("' (READ refuses these with its checks on; --checks-off writes the DATABASE with them off)'");
  }
  s.line("' No DATABASE is written.'");
  return true;
}

void set_title(Area& area, const Options& options, const Period& period) {
  if (options.title) {
    // Marks a title the user gave. The title made from the dates does not set the mark, and a
    // template keeps its own mark and title when --title is not given.
    area.title_set = 1;
    area.title = *options.title;
  } else if (!area.from_template) {
    area.title = "CALLS OF " + date_text(period.from) + " TO " + date_text(period.to);
  }
  // Brings the title to exactly 60 characters, whichever way it came: a shorter one is filled with
  // blanks, a longer one loses its end.
  area.title.resize(60, ' ');
}

int write_output(Summary& summary, textio::Channel& file, const Options& options, const Area& area) {
  // A trial run without a file: every record is formed, and a number that fits no form of its
  // field is found before a byte goes to the staged file.
  if (const std::optional<Misfit> misfit = write_area(nullptr, area)) {
    summary.line("/,' *** ',A,' of ',A,' is ',A,': no form of its DATABASE field holds it.',/,'     No DATABASE is written.'",
                 {misfit->what, misfit->place, std::string(trimmed(misfit->value))});
    return 1;
  }
  // The result need not be looked at: the trial above formed the same records from the same area,
  // which is const here and unchanged between the two calls.
  write_area(&file, area);
  // Until this commit the output has no file under its name. Both failures return 1 and leave none
  // made by this run; with name_taken the other program's file stays as it is.
  switch (file.commit_new_file()) {
    case textio::Channel::Commit::committed:
      break;
    case textio::Channel::Commit::write_failed:
      summary.line("/,' *** The new DATABASE ',A,' could not be written: ',A,'. No DATABASE is written.'",
                   {options.output, std::strerror(file.error())});
      return 1;
    case textio::Channel::Commit::name_taken:
      summary.line("/,' *** A file ',A,' was made by another program meanwhile; it is kept, and no DATABASE is written.'",
                   {options.output});
      return 1;
  }
  summary.line("/,' New DATABASE ',A,': ',A,1X,A,'s, ',A,' DAYs, ',A,1X,A,'s'",
               {options.output, std::to_string(area.precincts.size()), bare(area.level_words[1]),
                std::to_string(area.days.size()), std::to_string(area.tours.size()), bare(area.level_words[2])});
  return 0;
}

// The figures the calls give put into the area, said, checked as READ will check
// them, and written.
int write_figures(Summary& summary, textio::Channel& file, const Options& options, Area& area, const Tally& tally,
                  const Period& period) {
  // Changes `area` in place, and the order matters: the form of the rates is chosen first because
  // apply_calls writes them in it, and the check for refusals needs both its findings and the
  // final state of the checks.
  FigureOptions figures;
  figures.service_minutes = options.service_minutes;
  // The form of the call rates: the calls of a day where LIST shows them all,
  // else the mean calls of an hour.
  figures.hourly_rate = options.hourly_rate || needs_hourly_rate(area, tally, period.from, period.to);
  // The option is asked about before the computed choice, so that a form the user chose is not
  // explained as forced by the size of the counts.
  const std::string_view form =
      options.hourly_rate   ? "the mean calls of an hour (--hourly-rate), each day's pattern adding up to 24.00"
      : figures.hourly_rate ? "the mean calls of an hour, each day's pattern adding up to 24.00 (a day has 100 calls "
                              "or more, which LIST shows as *****)"
                            : "the calls of a day, each day's shares adding up to 1.00";
  summary.line("/,' Call rates: ',A", {form});
  Findings findings = apply_calls(area, tally, period.from, period.to, figures);
  const int days = period.to - period.from + 1;
  // Warns when more than a tenth of the dates are without calls, in whole numbers: of 30 days, 3
  // give 30 > 30 and no warning, 4 give 40 > 30 and one. It is put before the other warnings.
  if (period.dates_without_calls * 10 > days)
    findings.warnings.insert(findings.warnings.begin(),
                             std::to_string(period.dates_without_calls) + " of the " + std::to_string(days) +
                                 " dates have no call: the dates span much more than the calls do, and each counts");
  set_title(area, options, period);
  if (!findings.warnings.empty()) {
    summary.line("/,' Warnings'");
    for (const std::string& warning : findings.warnings) summary.line("' ',A", {warning});
  }
  // A value of 1 turns READ's checks off and 0 leaves them on. The next line asks the area and not
  // the option, because a template may bring its checks already off; so this must be set before
  // it.
  if (options.checks_off) area.error_checking = 1;
  if (refused_by_read(summary, findings, area.error_checking == 0)) return 1;
  return write_output(summary, file, options, area);
}

// Runs in the order that finds cheap mistakes first: options, output, area, precinct map, and then
// the calls, which may be long. Up to the counting a failure goes through refuse and returns 2;
// after it the Summary exists, and failures are told there and return 1.
int import_with(const Options& options, std::ostream& out, std::ostream& err) {
  std::string problem;
  const std::optional<CallOptions> call_options = call_options_of(options, problem);
  if (!call_options) return refuse(err, problem);
  // Every return before the commit leaves no file: the channel drops its staged
  // file when it is closed, and its signal guard on a signal.
  textio::Channel file(1);
  // Returning here or later without a commit needs no cleaning up, as the channel's destructor
  // does it. `file` is therefore handed on by reference down to write_output, the one place that
  // commits.
  if (!stage_output(file, options.output, problem)) return refuse(err, problem);

  // Reading *precincts and *tours without a test relies on earlier checks: run_import demands a
  // template or precincts, and the parser refuses precincts without tours.
  std::optional<Area> area = options.template_file
                                 ? read_template(*options.template_file, problem)
                                 : make_new_area(*options.precincts, *options.tours, options.first_hour, options.defaults, problem);
  if (!area) return refuse(err, problem);
  area->clock_hour = options.first_hour;
  // A copy, because some of what the counting needs is known only once the area is: whether busy
  // time is required, and the precinct map, whose names are checked against the area.
  CallOptions counting = *call_options;
  // Busy time is required of the calls when nothing else can give a service time: a template
  // brings its own, and a new area may take --service-minutes.
  counting.busy_needed = !area->from_template && !options.service_minutes;
  if (options.precinct_map) {
    counting.precinct_map = read_precinct_map(*options.precinct_map, *area, problem);
    if (!counting.precinct_map) return refuse(err, problem);
  }

  const InputFile calls_file(options.calls);
  if (!calls_file.is_open()) return refuse(err, "the calls file " + options.calls + " cannot be read");
  CsvReader csv(calls_file.descriptor(), counting.separator);
  // In the order of area->precincts, which must be kept: print_calls uses one index both for the
  // precinct's name and for its counts in the tally.
  std::vector<std::string> names;
  for (const Precinct& precinct : area->precincts) names.push_back(bare(precinct.name));
  // Eight places because weekdays are numbered 1 to 7 and index the array directly; place 0 stays
  // false.
  std::array<bool, 8> has_weekday{};
  for (const int w : area->weekdays) has_weekday[static_cast<std::size_t>(w)] = true;
  ReadFailure failure;
  // Two kinds of failure come back. No tally at all is a refusal with status 2, while a tally with
  // a `failure` that is not `ended` holds the rows counted before the file broke off.
  std::optional<Tally> tally = count_calls(csv, counting, names, has_weekday, problem, failure);
  if (!tally) return refuse(err, problem + " (" + options.calls + ")");

  Summary summary(out);
  // Partial counts are shown but not used: figures from the first part of a file would look like
  // those of the whole.
  if (failure.status != CsvReader::Status::ended) {
    print_rows(summary, options, *area, *tally);
    summary.line("/,' *** The calls file ',A,'.',/,'     No DATABASE is written.'",
                 {read_failure_text(failure.status, failure.line, failure.error)});
    return 1;
  }
  // The period is settled first but its absence is told after the rows and notices, so that the
  // user sees the counts that explain why no dates came out.
  const std::optional<Period> period = settle_period(*tally, counting, options.keep_partial_days, problem);
  print_rows(summary, options, *area, *tally);
  print_notices(summary, options, counting, *area, *tally);
  if (!period) {
    summary.line("/,' *** ',A,'.',/,'     No DATABASE is written.'", {problem});
    return 1;
  }
  print_partial_dates(summary, *period);
  if (too_many_left_out(summary, options, *area, *tally)) return 1;
  // Needed beside the test before it: with --max-left-out 100 that one never stops the run, even
  // when all rows are bad, and it passes a file without rows as well.
  if (tally->used == 0) {
    summary.line("/,' *** No call could be used: no DATABASE is written.'");
    return 1;
  }
  print_dates(summary, *area, period->from, period->to);
  print_calls(summary, *area, *tally);
  return write_figures(summary, file, options, *area, *tally, *period);
}

// The options of where the area comes from: a template, or a new area's files.
struct AreaOptions {
  // These point to options that the CLI::App owns; they are kept just long enough for
  // declare_options to say which exclude or need one another.
  CLI::Option* template_file = nullptr;
  CLI::Option* precincts = nullptr;
  CLI::Option* tours = nullptr;
};

// The files: the calls, the template or a new area's precincts and tours, and
// the new DATABASE.
AreaOptions add_file_options(CLI::App& app, Options& options) {
  // add_option keeps a reference to the member it fills at parsing, so `options` must stay in
  // place until then. --calls and --output are required here; the choice between --template and
  // --precincts is left to run_import.
  app.add_option("--calls", options.calls, "the calls: a CSV file with a header row")->required()->type_name("FILE");
  AreaOptions area;
  area.template_file =
      app.add_option("--template", options.template_file,
                     "the DATABASE whose area, tours, cars and speeds the new one takes")->type_name("FILE");
  area.precincts =
      app.add_option("--precincts", options.precincts,
                     "a new area's precincts: a CSV file of precinct, division, area, street_miles, b1, b2")
          ->type_name("FILE");
  area.tours =
      app.add_option("--tours", options.tours, "a new area's tours in clock hours, e.g. \"MIDNIGHT=0-8,DAY=8-16,EVENING=16-24\"")
          ->type_name("TOURS");
  app.add_option("--output", options.output, "the new DATABASE (a new file, never an existing one)")
      ->required()
      ->type_name("FILE");
  return area;
}

// How the calls file is written and counted: its columns, times and separator,
// the clock hour of the day's start, the dates used, the rows that may be left
// out, the partial days; and the new file's title and form of the call rates.
void add_counting_options(CLI::App& app, Options& options) {
  app.add_option("--column", options.columns,
                 "the header of a column of another name, e.g. received=\"Call Received\" (NAME one of received, "
                 "precinct, priority, cars, busy_minutes); may be given for each")
      ->type_name("NAME=HEADER");
  app.add_option("--time-format", options.time_format,
                 "how the times are written, e.g. \"%m/%d/%Y %I:%M %p\" (default YYYY-MM-DD HH:MM[:SS], or with T)")
      ->type_name("FORMAT");
  app.add_option("--first-hour", options.first_hour, "the clock hour at which DATABASE hour 1 and each day begin (0-23)")
      ->check(CLI::Range(0, 23))
      ->type_name("H");
  app.add_option("--from", options.from, "the first date whose calls are used (default the first call's)")
      ->type_name("YYYY-MM-DD");
  app.add_option("--to", options.to, "the last date whose calls are used (default the last call's)")
      ->type_name("YYYY-MM-DD");
  app.add_option("--title", options.title, "the new DATABASE's title (default the template's, or the dates)")
      ->type_name("TEXT");
  app.add_flag("--hourly-rate", options.hourly_rate,
               "write the call rate parameter as the mean calls an hour and the pattern against it (about 1.00 "
               "an hour, 24.00 a day), as the example area does, in place of the calls of a day and their shares "
               "(taken by itself where a day has 100 calls or more)");
  app.add_option("--separator", options.separator, "the character between the fields of the calls file (default ,)")
      ->type_name("C");
  // The default in the help text is typed by hand and must be changed together with
  // Options::max_left_out.
  app.add_option("--max-left-out", options.max_left_out,
                 "the most rows, in per cent, that may be left out as bad before nothing is written (default 5)")
      ->check(finite_range(0.0, 100.0))
      ->type_name("PERCENT");
  app.add_flag("--keep-partial-days", options.keep_partial_days,
               "count a first or last date whose calls fill only part of its hours (left out by default)");
}

// The values a row holds and how to take them, as read_value_options reads them:
// busy time, unit rows, maps of codes, rows dropped, the time zone, values that
// stand for none.
void add_value_options(CLI::App& app, Options& options) {
  app.add_option("--busy-from", options.busy_from,
                 "with --busy-to: the busy time of a row from the time in this column to the time in that")
      ->type_name("COLUMN");
  app.add_option("--busy-to", options.busy_to, "the column of the time the busy time ends (with --busy-from)")
      ->type_name("COLUMN");
  app.add_option("--busy-time-format", options.busy_time_format,
                 "how the times of --busy-from and --busy-to are written, when not as --time-format says")
      ->type_name("FORMAT");
  app.add_option("--busy-minutes", options.busy_minutes,
                 "the busy time as the sum of duration columns, e.g. \"traveltime+time_on_scene\" (minutes, or HH:MM:SS)")
      ->type_name("COL+COL");
  // The lower bound keeps out 0, a service time that READ refuses in every case; the upper, 1440,
  // is the minutes of a day (24 times 60).
  app.add_option("--service-minutes", options.service_minutes,
                 "a new area's service time in minutes, where the calls say nothing of busy time")
      ->check(finite_range(0.01, 1440.0))
      ->type_name("N");
  app.add_option("--call-id", options.call_id,
                 "the column of the call's number, in a file of one row per car sent: the rows of a call are its cars")
      ->type_name("COLUMN");
  app.add_option("--priority-map", options.priority_map,
                 "the priorities 1-3 of the file's codes, e.g. \"1*=1,2*=1,3*=2,0*=3\" or \"1=1,2=2,3-9=3\"")
      ->type_name("CODE=P,...");
  app.add_option("--precinct-map", options.precinct_map,
                 "a CSV file of two columns: a value of the precinct column as written, and its precinct")
      ->type_name("FILE.csv");
  app.add_option("--exclude", options.exclusions,
                 "drop the rows whose column holds one of the values, e.g. SelfInitiated=Y; may be given for each column")
      ->type_name("COLUMN=VALUE[|VALUE]");
  // Kept in a variable so that --times-in-utc can need it: without a zone there is no clock to
  // turn UTC times to.
  CLI::Option* zone = app.add_option("--time-zone", options.time_zone,
                                      "the area's zone, e.g. America/New_York: times with a zone (Z, +00) are counted "
                                      "by its clock")
                           ->type_name("ZONE");
  app.add_flag("--times-in-utc", options.times_in_utc,
               "with --time-zone: the times written without a zone are UTC too, counted by the zone's clock")
      ->needs(zone);
  app.add_option("--missing", options.missing,
                 "a value that stands for none, e.g. \"Jan 1 1900*\" (a final * for every value it begins); may be repeated")
      ->type_name("VALUE");
}

struct NewAreaSpeeds {
  // Handed back to declare_options, because a template brings its own speeds and must exclude both
  // of these.
  CLI::Option* response = nullptr;
  CLI::Option* patrol = nullptr;
};

// What the new DATABASE takes beside the calls: READ's checks, a new area's speeds.
NewAreaSpeeds add_writing_options(CLI::App& app, Options& options) {
  app.add_flag("--checks-off", options.checks_off,
               "write the DATABASE with READ's checks off (column 49), as for an area with hours without calls");
  NewAreaSpeeds speeds;
  // Fills the member of options.defaults directly, so without the option the value NewAreaDefaults
  // starts with stands. The default named in the help is typed by hand and has to follow it.
  speeds.response = app.add_option("--response-speed", options.defaults.response_speed,
                                         "a new area's response speed, miles per hour (default 24)")
                              ->check(finite_range(0.1, 999.9))
                              ->type_name("MPH");
  speeds.patrol = app.add_option("--patrol-speed", options.defaults.patrol_speed,
                                       "a new area's patrol speed, miles per hour (default 11)")
                            ->check(finite_range(0.1, 999.9))
                            ->type_name("MPH");
  return speeds;
}

// Every option, in the order --help lists them, and which go together: a
// template brings the area, its tours and speeds; a new area takes its precincts
// and tours both.
void declare_options(CLI::App& app, Options& options) {
  const AreaOptions area = add_file_options(app, options);
  add_counting_options(app, options);
  add_value_options(app, options);
  const NewAreaSpeeds speeds = add_writing_options(app, options);
  // Each excludes returns the option it was called on, so the whole chain belongs to --template.
  // --service-minutes is not in it: with a template it is accepted, and the template's service
  // figures are kept.
  area.template_file->excludes(area.precincts)->excludes(area.tours)->excludes(speeds.response)->excludes(speeds.patrol);
  // needs works one way, so the pair takes both lines: with this one alone, --tours without
  // --precincts would pass the parser.
  area.precincts->needs(area.tours);
  area.tours->needs(area.precincts);
}

// Nothing when the arguments are parsed and the import goes on; else the exit
// status of the help asked for or of a wrong option, said.
std::optional<int> parse_arguments(CLI::App& app, std::span<const std::string> arguments, std::ostream& out,
                                   std::ostream& err) {
  // CallForHelp derives from ParseError, so its handler must come first; in the other order a
  // request for help would be reported as a wrong option with status 2.
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "truv import: " << error.what() << "\n" << "Run truv import --help for the options.\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int run_import(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  // Declared before `app`, which holds references to its members and so must not outlive it.
  Options options;
  CLI::App app{std::string(description), "truv import"};
  declare_options(app, options);
  if (const std::optional<int> status = parse_arguments(app, arguments, out, err)) return *status;
  // The parser can say that two options exclude each other but is not told here that one of them
  // must be given. --tours need not be asked about, since --precincts brings it.
  if (!options.template_file && !options.precincts)
    return refuse(err, "give --template AREA.db, or --precincts PRECINCTS.csv and --tours for a new area");
  // Reading the calls and building the area can take much memory. When it runs out, the unwinding
  // of import_with closes its channel before the handler runs, so the message that nothing is
  // written holds.
  try {
    return import_with(options, out, err);
  } catch (const std::bad_alloc&) {
    // The staged file is gone with its channel.
    err << "truv import: the memory ran out; no DATABASE is written\n";
    return 1;
  }
}

}  // namespace import_calls
