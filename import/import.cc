// `truv import`: its options, the run of an import and its summary.
#include "import/import.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

#include "import/area.h"
#include "import/calls.h"
#include "import/csv.h"
#include "import/figures.h"
#include "import/times.h"
#include "textio/textio.h"

namespace import_calls {

namespace {

constexpr std::string_view description =
    "truv import: a new DATABASE from the calls a dispatch system recorded.\n"
    "The calls file is a CSV file with a header row: the time a call was received,\n"
    "its precinct, priority (1-3), the cars sent and each car's busy minutes. With\n"
    "--template the area, its tours and cars come from a DATABASE; with --precincts\n"
    "and --tours the import makes a new area. See docs/import.md.\n"
    "Exit status: 0 when the new DATABASE is written, 1 when the calls gave nothing\n"
    "usable, 2 for a wrong option or an input file that does not fit.";

struct Options {
  std::string calls;
  std::string output;
  std::optional<std::string> template_file;
  std::optional<std::string> precincts;
  std::optional<std::string> tours;
  std::vector<std::string> columns;
  std::optional<std::string> time_format;
  int first_hour = 0;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> title;
  std::string separator = ",";
  bool hourly_rate = false;
  NewAreaDefaults defaults;
};

// The summary's lines, on the screen's console.
class Summary {
 public:
  explicit Summary(std::ostream& out) : console_(no_input_, out) {}
  ~Summary() { console_.finish(); }
  void line(std::string_view layout, std::initializer_list<textio::Value> values = {}) {
    textio::write_lines(console_, layout, values);
  }

 private:
  std::istringstream no_input_;
  textio::Console console_;
};

std::string right(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

std::string line_list(const std::vector<int>& lines, std::int64_t count) {
  std::string text;
  for (const int line : lines) text += (text.empty() ? "" : ", ") + std::to_string(line);
  if (count > static_cast<std::int64_t>(lines.size())) text += ", ...";
  return text;
}

void print_rows(Summary& s, const Options& options, const Area& area, const Tally& tally) {
  s.line("' Calls file ',A", {options.calls});
  s.line("' Rows read      ',I10", {static_cast<int>(tally.rows)});
  s.line("' Rows used      ',I10", {static_cast<int>(tally.used)});
  std::int64_t left_out = 0;
  for (const std::int64_t n : tally.left_out) left_out += n;
  s.line("' Rows left out  ',I10", {static_cast<int>(left_out)});
  const std::array<std::string, reason_count> reasons = {
      "time cannot be read", bare(area.level_words[1]) + " not in the area", "priority not 1, 2 or 3",
      "cars not a whole number of 1 or more", "minutes missing, negative or above a day"};
  for (int r = 0; r < reason_count; ++r) {
    if (tally.left_out[static_cast<std::size_t>(r)] == 0) continue;
    std::string reason = reasons[static_cast<std::size_t>(r)];
    reason.resize(std::max<std::size_t>(reason.size(), 40), ' ');
    s.line("3X,A,I8,'  at line',A,1X,A",
           {reason, static_cast<int>(tally.left_out[static_cast<std::size_t>(r)]),
            tally.first_lines[static_cast<std::size_t>(r)].size() > 1 ? "s" : "",
            line_list(tally.first_lines[static_cast<std::size_t>(r)], tally.left_out[static_cast<std::size_t>(r)])});
  }
  if (tally.open_quote_line > 0)
    s.line("' *** A quote opened on line ',A,' is never closed: the rest of the file is one field of that row.'",
           {std::to_string(tally.open_quote_line)});
  if (tally.empty_rows > 0) s.line("' Empty lines    ',I10,' (passed over)'", {static_cast<int>(tally.empty_rows)});
  if (tally.outside_period > 0)
    s.line("' Calls outside the dates ',I10", {static_cast<int>(tally.outside_period)});
  if (tally.on_other_days > 0)
    s.line("' Calls on weekdays the DATABASE has no day for ',I10", {static_cast<int>(tally.on_other_days)});
}

void print_dates(Summary& s, const Area& area, int from, int to) {
  s.line("/,' Dates ',A,' to ',A,': ',A,' day',A",
         {date_text(from), date_text(to), std::to_string(to - from + 1), to > from ? "s" : ""});
  std::string names;
  std::string counts;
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
  std::vector<std::int64_t> day_totals(area.days.size(), 0);
  for (int p = 0; p < static_cast<int>(area.precincts.size()); ++p) {
    std::string row;
    std::int64_t total = 0;
    for (std::size_t d = 0; d < area.days.size(); ++d) {
      std::int64_t calls = 0;
      for (int h = 1; h <= 24; ++h)
        for (const std::int32_t n : tally.at(p, area.weekdays[d], h).calls) calls += n;
      row += right(std::to_string(calls), 9);
      total += calls;
      day_totals[d] += calls;
    }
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
  for (std::size_t c = 0; c < headers.size(); ++c) headers[c] = std::string(column_names[c]);
  for (const std::string& mapping : mappings) {
    const std::size_t equals = mapping.find('=');
    const std::string name = equals == std::string::npos ? mapping : mapping.substr(0, equals);
    const auto found = std::find(column_names.begin(), column_names.end(), name);
    if (equals == std::string::npos || found == column_names.end() || mapping.size() == equals + 1) {
      problem = "--column " + mapping + ": give NAME=HEADER, NAME one of received, precinct, priority, cars, busy_minutes";
      return std::nullopt;
    }
    headers[static_cast<std::size_t>(found - column_names.begin())] = mapping.substr(equals + 1);
  }
  return headers;
}

int refuse(std::ostream& err, const std::string& problem) {
  err << "truv import: " << problem << "\n";
  return 2;
}

int import_with(const Options& options, std::ostream& out, std::ostream& err) {
  std::string problem;
  const std::optional<std::array<std::string, 5>> headers = column_headers(options.columns, problem);
  if (!headers) return refuse(err, problem);
  CallOptions call_options;
  call_options.headers = *headers;
  call_options.first_hour = options.first_hour;
  if (options.separator.size() != 1) return refuse(err, "--separator takes one character");
  call_options.separator = options.separator[0];
  if (options.time_format) {
    const std::optional<TimeFormat> format = TimeFormat::make(*options.time_format);
    if (!format)
      return refuse(err, "--time-format '" + *options.time_format +
                             "' needs %Y or %y, %m or %b, %d, and %H or %I with %p, and only those items (see docs/import.md)");
    call_options.time_format = *format;
  }
  for (const auto& [given, date] : {std::pair{&options.from, &call_options.from}, std::pair{&options.to, &call_options.to}}) {
    if (!*given) continue;
    *date = read_date(**given);
    if (!*date) return refuse(err, "the date '" + **given + "' is not a date YYYY-MM-DD");
  }
  if (call_options.from && call_options.to && *call_options.to < *call_options.from)
    return refuse(err, "--to " + *options.to + " comes before --from " + *options.from);

  // A file is never replaced: an existing output is refused before anything is read.
  std::error_code error;
  if (std::filesystem::symlink_status(options.output, error).type() != std::filesystem::file_type::not_found)
    return refuse(err, "the output " + options.output + " exists; it is never overwritten");
  std::filesystem::path folder = std::filesystem::path(options.output).parent_path();
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder, error))
    return refuse(err, "the output " + options.output + " cannot be made: its folder " + folder.string() + " does not exist");

  std::optional<Area> area = options.template_file
                                 ? read_template(*options.template_file, problem)
                                 : make_new_area(*options.precincts, *options.tours, options.first_hour, options.defaults, problem);
  if (!area) return refuse(err, problem);
  area->clock_hour = options.first_hour;

  const std::optional<std::string> text = file_text(options.calls);
  if (!text) return refuse(err, "the calls file " + options.calls + " cannot be read");
  std::vector<std::string> names;
  for (const Precinct& precinct : area->precincts) names.push_back(bare(precinct.name));
  std::array<bool, 8> has_weekday{};
  for (const int w : area->weekdays) has_weekday[static_cast<std::size_t>(w)] = true;
  const std::optional<Tally> tally = count_calls(*text, call_options, names, has_weekday, problem);
  if (!tally) return refuse(err, problem + " (" + options.calls + ")");

  Summary summary(out);
  print_rows(summary, options, *area, *tally);
  if (tally->used == 0) {
    summary.line("/,' *** No call could be used: no DATABASE is written.'");
    return 1;
  }
  const int from = call_options.from.value_or(*tally->first_day);
  const int to = call_options.to.value_or(*tally->last_day);
  print_dates(summary, *area, from, to);
  print_calls(summary, *area, *tally);

  const std::vector<std::string> warnings = apply_calls(*area, *tally, from, to, options.hourly_rate);
  if (options.title) {
    area->title_set = 1;
    area->title = *options.title;
  } else if (!area->from_template) {
    area->title = "CALLS OF " + date_text(from) + " TO " + date_text(to);
  }
  area->title.resize(60, ' ');
  if (!warnings.empty()) {
    summary.line("/,' Warnings'");
    for (const std::string& warning : warnings) summary.line("' ',A", {warning});
  }

  if (const std::optional<Misfit> misfit = write_area(nullptr, *area)) {
    summary.line("/,' *** ',A,' of ',A,' is ',A,': no form of its DATABASE field holds it.',/,'     No DATABASE is written.'",
                 {misfit->what, misfit->place, std::string(trimmed(misfit->value))});
    return 1;
  }
  textio::Channel file(1);
  if (!file.stage_new_file(options.output)) {
    summary.line("/,' *** The new DATABASE ',A,' cannot be made: it exists, or its folder takes no new file.'",
                 {options.output});
    return 1;
  }
  write_area(&file, *area);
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
               {options.output, std::to_string(area->precincts.size()), bare(area->level_words[1]),
                std::to_string(area->days.size()), std::to_string(area->tours.size()), bare(area->level_words[2])});
  return 0;
}

}  // namespace

int run_import(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  Options options;
  CLI::App app{std::string(description), "truv import"};
  app.add_option("--calls", options.calls, "the calls: a CSV file with a header row")->required()->type_name("FILE");
  CLI::Option* template_option =
      app.add_option("--template", options.template_file,
                     "the DATABASE whose area, tours, cars and speeds the new one takes")->type_name("FILE");
  CLI::Option* precincts_option =
      app.add_option("--precincts", options.precincts,
                     "a new area's precincts: a CSV file of precinct, division, area, street_miles, b1, b2")
          ->type_name("FILE");
  CLI::Option* tours_option =
      app.add_option("--tours", options.tours, "a new area's tours in clock hours, e.g. \"MIDNIGHT=0-8,DAY=8-16,EVENING=16-24\"")
          ->type_name("TOURS");
  app.add_option("--output", options.output, "the new DATABASE (a new file, never an existing one)")
      ->required()
      ->type_name("FILE");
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
               "an hour, 24.00 a day), as the example area does, in place of the calls of a day and their shares");
  app.add_option("--separator", options.separator, "the character between the fields of the calls file (default ,)")
      ->type_name("C");
  CLI::Option* response = app.add_option("--response-speed", options.defaults.response_speed,
                                         "a new area's response speed, miles per hour (default 24)")
                              ->check(CLI::Range(0.1f, 999.9f))
                              ->type_name("MPH");
  CLI::Option* patrol = app.add_option("--patrol-speed", options.defaults.patrol_speed,
                                       "a new area's patrol speed, miles per hour (default 11)")
                            ->check(CLI::Range(0.1f, 999.9f))
                            ->type_name("MPH");
  template_option->excludes(precincts_option)->excludes(tours_option)->excludes(response)->excludes(patrol);
  precincts_option->needs(tours_option);
  tours_option->needs(precincts_option);
  try {
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "truv import: " << error.what() << "\n" << "Run truv import --help for the options.\n";
    return 2;
  }
  if (!options.template_file && !options.precincts)
    return refuse(err, "give --template AREA.db, or --precincts PRECINCTS.csv and --tours for a new area");
  return import_with(options, out, err);
}

}  // namespace import_calls
