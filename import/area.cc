// The area of the new DATABASE: a template read record by record with the
// DATABASE format's reading layouts, or a new area from its precincts and tours.
#include "import/area.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <iterator>
#include <set>

#include "database/format.h"
#include "model/model.h"
#include "import/csv.h"
#include "textio/textio.h"

namespace import_calls {

namespace format = database::format;

namespace {

// A name as the commands type it: a capital letter, then capitals, digits, . or -.
bool is_name(std::string_view text) {
  // The empty test comes first so that text[0] exists. Lower case is refused, so a caller that
  // wants to accept it must raise the text first, as parse_tours does; the precincts file's names
  // are tested as typed.
  if (text.empty() || text.size() > 8 || text[0] < 'A' || text[0] > 'Z') return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; });
}

// Reads the records of the template one after another, stopping at the first
// that does not read, with its number and what was expected there.
class TemplateReader {
 public:
  explicit TemplateReader(const std::string& file) : file_(file), channel_(1) {}
  bool open() { return channel_.open_existing_file(file_); }
  // An empty result means that problem_ has been set, so callers just pass the failure up and
  // read_template fetches the text through problem(). The layout decides how many values come back
  // and of which kind; callers pick them by position.
  std::optional<std::vector<textio::Value>> read(std::string_view layout, std::string_view what) {
    textio::Record record = textio::read_record(channel_, layout);
    if (record.status == textio::Record::Status::ok) return std::move(record.values);
    if (record.status == textio::Record::Status::end_of_file) {
      // The record that is missing has not been read, so its number is one more than those read so
      // far.
      problem_ = "the template " + file_ + " ends before record " + std::to_string(channel_.records_read() + 1) +
                 " (" + std::string(what) + ")";
    } else {
      problem_ = "the template " + file_ + ", record " + std::to_string(record.record_number) + " (" +
                 std::string(what) + "), field " + std::to_string(record.bad_field) + ", column " +
                 std::to_string(record.bad_column) + ": '" + record.bad_text + "' is not a number";
    }
    return std::nullopt;
  }
  // What is wrong with the record last read, or with the template as a whole,
  // kept as the problem; false, for the step that found it to return.
  bool failed_at(std::string_view what) {
    // The number quoted is that of the last record read, so a check has to call this before the
    // next read. Checks that concern several records use failed, which gives no number.
    problem_ = "the template " + file_ + ", record " + std::to_string(channel_.records_read()) + ": " + std::string(what);
    return false;
  }
  bool failed(std::string_view what) {
    problem_ = "the template " + file_ + " " + std::string(what);
    return false;
  }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  textio::Channel channel_;
  std::string problem_;
};

// The whole text must be a number: from_chars stops at the first character it cannot use, so "8h"
// leaves a rest and is refused. Empty text, a leading blank or plus sign and a value too large for
// int are refused too.
std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> real_number(std::string_view text) {
  double value = 0.0;
  // from_chars does not take a plus sign, so one is dropped first. It does accept "inf" and "nan",
  // which is why make_new_area tests the result with isfinite as well.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<float>(value);
}

// A value as READ reads it back from the field the writer forms; NaN when no
// form of the field holds it.
float as_written(float value, format::Number form) {
  // The text formed for the DATABASE is parsed again, so the result carries the rounding of the
  // field. NaN stands for failure because comparisons such as > and <= are false for it, which
  // lets refused_by_read reject it without a separate test.
  const std::optional<format::Formed> formed = format::number_text(value, form);
  if (!formed) return std::numeric_limits<float>::quiet_NaN();
  const textio::Record read = textio::parse_records("F" + std::to_string(form.width) + ".0", std::span(&formed->text, 1));
  return read.status == textio::Record::Status::ok ? read.values[0].real() : std::numeric_limits<float>::quiet_NaN();
}

// What READ, with its checks on, refuses of a precinct's geography, as it would
// say it; empty when it reads.
std::string refused_by_read(const Precinct& p) {
  // The figures are tested after the round trip through their fields: a small positive area that
  // rounds to 0 there is refused, though the number in the precincts file was above 0.
  const float area = as_written(p.area, format::area);
  const float street_miles = as_written(p.street_miles, format::street_miles);
  const float b1 = as_written(p.b1, format::unavailability);
  const float b2 = as_written(p.b2, format::unavailability);
  // The condition is written as the negation of what is allowed, not as a list of what is
  // forbidden, so that a NaN from as_written lands on the refusing side. The tests below keep the
  // same form.
  if (!(b1 >= -0.999f && b1 <= 0.999f && b2 >= 0.0f && b2 <= 0.999f))
    return "b1 and b2, as written, must lie within -0.999 to 0.999 and 0 to 0.999";
  if (!(area > 0.0f)) return "the area, as written, must be above 0";
  // The area is known to be above 0 here, so the division is defined. The limit itself is refused:
  // an area of 2 with 6 street miles gives exactly 3 and fails, while 7 street miles give 3.5 and
  // pass.
  if (!(street_miles / area > 3.0f)) return "street_miles must be more than 3 times the area";
  if (!model::travel_figures_finite(area, street_miles)) return "the area and street miles are too large or too small";
  return {};
}

std::string upper_text(std::string_view text) {
  std::string made(text);
  // toupper is defined for values of unsigned char and EOF, so a char that may be negative is
  // converted first.
  for (char& c : made) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return made;
}

// A tour of --tours in clock hours: from `from` (0..23) for `hours` hours.
struct ClockTour {
  std::string name;
  int from;
  int hours;
  // The distance from the start is taken around the clock, so a tour may pass midnight. With from
  // 22 and 8 hours, hour 2 is 4 hours in and covered, while hour 6 is 8 hours in and not. Adding
  // 24 keeps the remainder from being negative.
  bool covers(int clock_hour) const { return (clock_hour - from + 24) % 24 < hours; }
  // The end is the first clock hour after the tour: 22 for 8 hours gives 6.
  int to() const { return (from + hours) % 24; }
};

// Takes the list apart at its commas and stops at the first bad item, with problem set. A comma at
// the very end is tolerated because nothing is left to parse after it; an empty item before
// another comma has no equals sign and is refused.
std::optional<std::vector<ClockTour>> parse_tours(std::string_view tours, std::string& problem) {
  std::vector<ClockTour> parsed;
  std::set<std::string> names;
  std::string_view rest = tours;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = trimmed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::size_t equals = item.find('=');
    // The dash is sought after the equals sign because a tour name may contain one: in "A-1=8-16"
    // the dash that counts is the one between 8 and 16.
    const std::size_t dash = item.find('-', equals == std::string_view::npos ? 0 : equals);
    const std::string name = upper_text(trimmed(item.substr(0, equals)));
    std::optional<int> from;
    std::optional<int> to;
    if (equals != std::string_view::npos && dash != std::string_view::npos) {
      from = whole_number(trimmed(item.substr(equals + 1, dash - equals - 1)));
      to = whole_number(trimmed(item.substr(dash + 1)));
    }
    // Both 0 and 24 stand for midnight, so the two hours are compared modulo 24. A tour of the
    // whole day, such as 0-24, is refused, which leaves lengths of 1 to 23 hours.
    if (!from || !to || *from < 0 || *from > 24 || *to < 0 || *to > 24 || *from % 24 == *to % 24) {
      problem = "--tours: '" + std::string(item) + "' is not NAME=FROM-TO with two different clock hours 0 to 24";
      return std::nullopt;
    }
    if (!is_name(name)) {
      problem = "--tours: the tour name '" + name +
                "' must be a capital letter followed by capitals, digits, '.' or '-', at most 8";
      return std::nullopt;
    }
    if (!names.insert(name).second) {
      problem = "--tours names the tour " + name + " twice";
      return std::nullopt;
    }
    // Reduced to clock hours and a length: 22-6 becomes from 22 for 8 hours, and 16-24 becomes
    // from 16 for 8 hours. A start of 24 is stored as 0.
    parsed.push_back({name, *from % 24, (*to - *from + 24) % 24});
  }
  if (parsed.empty()) problem = "--tours names no tour";
  return parsed.empty() ? std::nullopt : std::optional(parsed);
}

// Whether the tours cover each clock hour once.
bool cover_the_day_once(const std::vector<ClockTour>& tours, std::size_t left_out) {
  // left_out is the index of a tour to ignore; the number of tours as left_out ignores none. An
  // hour without a tour fails just as an hour with two does.
  for (int h = 0; h < 24; ++h) {
    int n = 0;
    for (std::size_t t = 0; t < tours.size(); ++t) n += t != left_out && tours[t].covers(h) ? 1 : 0;
    if (n != 1) return false;
  }
  return true;
}

// The one overlay tour a DATABASE holds: a tour that, left out, leaves tours that
// cover the day once, and that begins within one of them and ends within the
// next. Its index, or the number of tours when there is none.
std::size_t overlay_of(const std::vector<ClockTour>& tours) {
  // Each tour is tried as the overlay k, against each other tour as the one it begins in. With
  // 0-8, 8-16, 16-24 and 20-4, leaving out 20-4 covers the day; it begins 4 hours into 16-24 and
  // ends 4 hours past midnight, within 0-8, so its index 3 is returned.
  for (std::size_t k = 0; k < tours.size(); ++k) {
    if (!cover_the_day_once(tours, k)) continue;
    const ClockTour& o = tours[k];
    for (std::size_t a = 0; a < tours.size(); ++a) {
      if (a == k) continue;
      const ClockTour& before = tours[a];
      // It begins after the start of `before`, and ends after the start of the
      // next tour and before its end.
      const int into_before = (o.from - before.from + 24) % 24;
      // Hours from the end of `before` to the end of the overlay, around the clock. Zero means
      // that both end together, so the overlay does not reach into the next tour and is turned
      // down below.
      const int past_end = (o.from + o.hours - before.to() + 24) % 24;
      // Among the tours without the overlay, the next one starts at the hour where `before` ends.
      // The overlay is kept out of the search by address, since t refers to an element of the same
      // vector.
      const std::size_t next = static_cast<std::size_t>(
          std::find_if(tours.begin(), tours.end(),
                       [&](const ClockTour& t) { return &t != &tours[k] && t.from == before.to(); }) -
          tours.begin());
      if (next == tours.size() || next == a) continue;
      if (into_before > 0 && into_before < before.hours && o.hours > before.hours - into_before && past_end > 0 &&
          past_end < tours[next].hours)
        return k;
    }
  }
  return tours.size();
}

// The clock hours where tours overlap, as "14-16, 22-24".
std::string overlaps(const std::vector<ClockTour>& tours) {
  std::string text;
  for (int h = 0; h < 24; ++h) {
    auto many = [&](int hour) {
      return std::count_if(tours.begin(), tours.end(), [&](const ClockTour& t) { return t.covers(hour % 24); }) > 1;
    };
    // Only the first hour of a run of overlapping hours opens an entry. The guard on h keeps hour
    // 0 from looking back, so an overlap through midnight shows as two ranges, for example "0-2,
    // 22-24".
    if (!many(h) || (h > 0 && many(h - 1))) continue;
    int end = h;
    while (end < 24 && many(end)) ++end;
    text += (text.empty() ? "" : ", ") + std::to_string(h) + "-" + std::to_string(end);
  }
  return text;
}

}  // namespace

// Turns the text of --tours into periods and tours counted in DATABASE hours 1 to 24, where hour 1
// is the clock hour first_hour. The checks come before any conversion because the arithmetic
// further down relies on no tour running over the end of the day.
std::optional<TourLayout> lay_out_tours(std::string_view tours_text, int first_hour, std::string& problem) {
  const std::optional<std::vector<ClockTour>> tours = parse_tours(tours_text, problem);
  if (!tours) return std::nullopt;
  const bool partition = cover_the_day_once(*tours, tours->size());
  // An index equal to the number of tours stands for "no overlay" in the rest of this method. It
  // is also the right value when the tours already cover the day once, so partition has to be
  // tested beside it.
  const std::size_t overlay = partition ? tours->size() : overlay_of(*tours);
  if (!partition && overlay == tours->size()) {
    // Empty when no hour has two tours, so the fault must be an uncovered hour. When there are
    // both gaps and overlaps, the message names the overlaps.
    const std::string where = overlaps(*tours);
    problem = "--tours: " +
              (where.empty() ? std::string("the tours do not cover the 24 hours of the day")
                             : "the tours overlap at the clock hours " + where) +
              ". A DATABASE holds tours that cover the day once, one after another, and at most one overlay tour "
              "more, which begins within one tour and ends within the next";
    return std::nullopt;
  }
  // The day must begin where an ordinary tour does, and not within the overlay tour.
  std::vector<int> starts;
  for (std::size_t t = 0; t < tours->size(); ++t) {
    if (t == overlay) continue;
    const int from = (*tours)[t].from;
    // The overlay runs across this start if it covers both the hour itself and the hour before.
    // With an overlay 20-4, a day starting at 0 would cut it in two, so of the starts 0, 8 and 16
    // just 8 and 16 remain.
    const bool crossed = overlay != tours->size() && (*tours)[overlay].covers(from) &&
                         (*tours)[overlay].covers((from + 23) % 24);
    if (!crossed) starts.push_back(from);
  }
  // A first_hour outside 0 to 23 is caught here too, as it equals no start. The list has at least
  // one entry for the message: tours are shorter than a day, so two or more ordinary ones are
  // needed to fill it, and the overlay crosses one start.
  if (std::find(starts.begin(), starts.end(), first_hour) == starts.end()) {
    std::sort(starts.begin(), starts.end());
    problem = "--tours: the DATABASE's day, which begins at clock hour " + std::to_string(first_hour) +
              ", must begin where a tour does" + (overlay != tours->size() ? " and not within the overlay tour" : "") +
              ": give --first-hour " + std::to_string(starts.front());
    // Joins the remaining choices as "8 or 16", or "0, 8 or 16" when there are three.
    for (std::size_t i = 1; i < starts.size(); ++i) problem += (i + 1 == starts.size() ? " or " : ", ") + std::to_string(starts[i]);
    return std::nullopt;
  }

  // Periods: from every start of a tour, and from the end of the overlay tour, in DATABASE hours.
  auto hour_of = [first_hour](int clock) { return (clock - first_hour + 24) % 24 + 1; };
  // A set sorts the starts and drops repeats. With first_hour 8, tours 0-8, 8-16, 16-24 and
  // overlay 20-4, the starts become 17, 1, 9 and 13, and the overlay's end adds 21. Hour 1 is
  // present because first_hour was found among the tour starts.
  std::set<int> period_starts;
  for (const ClockTour& t : *tours) period_starts.insert(hour_of(t.from));
  // The end of the overlay falls inside an ordinary tour, so it needs a boundary of its own;
  // otherwise the overlay would end in the middle of a period.
  if (overlay != tours->size()) period_starts.insert(hour_of((*tours)[overlay].to()));
  TourLayout layout;
  const std::vector<int> firsts(period_starts.begin(), period_starts.end());
  // A period ends one hour before the next begins, and the last one ends at 24. The starts 1, 9,
  // 13, 17 and 21 give the ends 8, 12, 16, 20 and 24.
  for (std::size_t p = 0; p < firsts.size(); ++p) layout.period_ends.push_back(p + 1 < firsts.size() ? firsts[p + 1] - 1 : 24);
  // The number of starts not later than the hour is the period's number, counted from 1: with
  // starts 1, 9, 13, 17 and 21, hour 20 has four of them and lies in period 4.
  auto period_of = [&](int hour) {
    return static_cast<int>(std::upper_bound(firsts.begin(), firsts.end(), hour) - firsts.begin());
  };
  auto add = [&](const ClockTour& t) {
    const int first = hour_of(t.from);
    const int last = first + t.hours - 1;
    const int first_period = period_of(first);
    const int last_period = period_of(last);
    // A tour of a single period gets 0 as its last period, the convention read_tours accepts in a
    // template. The overlay 20-4 with a day from 8 has hours 13 to 20 and periods 3 to 4; the tour
    // 8-16 has hours 1 to 8 and periods 1 and 0.
    layout.tours.push_back({name8(t.name), first_period, last_period == first_period ? 0 : last_period, first, last});
  };
  for (std::size_t t = 0; t < tours->size(); ++t)
    if (t != overlay) add((*tours)[t]);
  if (overlay != tours->size()) {
    // The overlay goes in after the ordinary tours, wherever it stood in the text; those keep the
    // order in which they were given.
    add((*tours)[overlay]);
    layout.overlay = true;
  }
  return layout;
}

// Names are held as exactly eight characters, longer text cut and shorter text padded with blanks.
// Compare such a name with another padded one, or pass both through bare first.
std::string name8(std::string_view name) {
  std::string made(name.substr(0, 8));
  made.resize(8, ' ');
  return made;
}

// Undoes the padding of name8 for messages and comparisons. Leading and inner blanks stay, and a
// name of blanks alone gives empty text.
std::string bare(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1));
}

std::optional<int> weekday_of_name(std::string_view name) {
  static constexpr std::array<std::string_view, 7> names = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                                            "FRIDAY", "SATURDAY", "SUNDAY"};
  const std::string word = upper_text(bare(name));
  // A single letter would not tell Tuesday from Thursday or Saturday from Sunday; two letters do,
  // so at most one name can match.
  if (word.size() < 2) return std::nullopt;
  // THUR and THURS, TUES and WEDS are the weekday's usual short forms too.
  for (std::size_t d = 0; d < names.size(); ++d) {
    // Matching by beginning also serves names cut to eight characters: "WEDNESDA" is still
    // Wednesday. The result counts from Monday as 1.
    if (names[d].starts_with(word)) return static_cast<int>(d) + 1;
  }
  if (word == "WEDS") return 3;
  return std::nullopt;
}

namespace {

// The numbers of records of each kind the header of a template gives.
struct TemplateCounts {
  int precincts = 0;
  int days = 0;
  int periods = 0;
  int tours = 0;
};

// The header: the level words and the switches go into the area.
std::optional<TemplateCounts> read_header(TemplateReader& reader, Area& area) {
  // The values are taken by position: three words, the division limit, four counts, then the
  // switches. The counts steer how many records each later step reads, so they are checked before
  // anything else is read.
  const auto header = reader.read(format::header_read, "the header");
  if (!header) return std::nullopt;
  const std::vector<textio::Value>& h = *header;
  area.level_words = {name8(h[0].text()), name8(h[1].text()), name8(h[2].text())};
  area.division_limit = h[3].integer();
  const TemplateCounts counts{h[4].integer(), h[5].integer(), h[6].integer(), h[7].integer()};
  area.overlay_in_use = h[8].integer();
  area.error_checking = h[9].integer();
  area.smoothing_on = h[10].integer();
  area.title_set = h[11].integer() != 0 ? 1 : 0;
  if (counts.precincts < 1 || counts.days < 1 || counts.tours < 1 || area.division_limit < 1) {
    reader.failed_at("the header must count at least one day, one tour, one precinct and one division");
    return std::nullopt;
  }
  // More than 24 periods could not each end at an hour of their own within the day, which
  // read_period_map requires.
  if (counts.periods < 1 || counts.periods > 24) {
    reader.failed_at("the number of periods must be 1 to 24");
    return std::nullopt;
  }
  return counts;
}

bool read_title(TemplateReader& reader, Area& area) {
  // The title record is there just when the header's switch is set. Reading it regardless would
  // take the first day-name record for the title and shift all the steps after it.
  if (area.title_set == 0) return true;
  const auto title = reader.read(format::title, "the title");
  if (!title) return false;
  area.title = (*title)[0].text();
  return true;
}

// The day names, and the weekday each stands for: the calls are counted by weekday.
bool read_days(TemplateReader& reader, int day_count, Area& area) {
  // One record carries several names of eight columns each; the last may be used in part, which
  // the min bounds to the days the header counts.
  for (int first = 0; first < day_count; first += format::day_names_per_record) {
    const auto names = reader.read(format::day_names, "a day-name record");
    if (!names) return false;
    const std::string& text = (*names)[0].text();
    for (int d = first; d < std::min(day_count, first + format::day_names_per_record); ++d)
      area.days.push_back(name8(text.substr(static_cast<std::size_t>(8 * (d - first)), 8)));
  }
  // Checked once all the names are in. Since no weekday may come twice, "MON" and "MONDAY"
  // together are refused and a template holds at most seven days. area.weekdays stays parallel to
  // area.days.
  std::set<int> weekdays;
  for (const std::string& day : area.days) {
    const std::optional<int> weekday = weekday_of_name(day);
    if (!weekday)
      return reader.failed("has a day " + bare(day) +
                           " that names no day of the week: the calls are counted by weekday (MON to SUN)");
    if (!weekdays.insert(*weekday).second) return reader.failed("has two days for the weekday of " + bare(day));
    area.weekdays.push_back(*weekday);
  }
  return true;
}

bool read_period_map(TemplateReader& reader, int period_count, Area& area) {
  const auto map = reader.read(format::period_map_read(period_count), "the period map");
  if (!map) return false;
  for (int p = 0; p < period_count; ++p) {
    const int end = (*map)[static_cast<std::size_t>(p)].integer();
    // Strictly increasing ends leave no period empty: each runs from the hour after the previous
    // end up to its own. The p > 0 test also keeps back() from being called on an empty vector.
    if (end < 1 || end > 24 || (p > 0 && end <= area.period_ends.back()))
      return reader.failed_at("the periods must end at increasing hours within 1 to 24");
    area.period_ends.push_back(end);
  }
  return true;
}

// The tours, each with the DATABASE hours of its periods.
bool read_tours(TemplateReader& reader, const TemplateCounts& counts, Area& area) {
  for (int t = 0; t < counts.tours; ++t) {
    const auto tour = reader.read(format::tour, "a tour record");
    if (!tour) return false;
    Tour made{name8((*tour)[0].text()), (*tour)[1].integer(), (*tour)[2].integer()};
    // Period numbers count from 1, and a last period of 0 means that the tour has the first one
    // alone. The range is checked here because the numbers index area.period_ends just below.
    if (made.first_period < 1 || made.first_period > counts.periods || made.last_period < 0 ||
        made.last_period > counts.periods || (made.last_period != 0 && made.last_period < made.first_period))
      return reader.failed_at("tour " + bare(made.name) + " has periods outside the period map");
    // The tour starts the hour after the preceding period ends, or at hour 1. With period ends 8,
    // 16 and 24, a tour of periods 2 to 3 gets hours 9 to 24. The period map must therefore have
    // been read already.
    made.first_hour = made.first_period == 1 ? 1 : area.period_ends[static_cast<std::size_t>(made.first_period - 2)] + 1;
    made.last_hour = area.period_ends[static_cast<std::size_t>((made.last_period != 0 ? made.last_period : made.first_period) - 1)];
    area.tours.push_back(made);
  }
  return true;
}

// The records of one precinct's day: its parameters, its two patterns, a tour
// data record per tour and its period values.
std::optional<DayBlock> read_day_block(TemplateReader& reader, const TemplateCounts& counts) {
  DayBlock day;
  const auto parameters = reader.read(format::day_parameters_read, "a day parameter record");
  if (!parameters) return std::nullopt;
  day.call_rate = (*parameters)[0].real();
  day.service_time = (*parameters)[1].real();
  day.overlay_day = (*parameters)[2].integer();
  // Both patterns have the same layout and follow each other in the file, calls first, so the
  // order of this list is the order of the records.
  for (std::array<float, 24>* pattern : {&day.call_pattern, &day.service_pattern}) {
    const auto values = reader.read(format::pattern_read,
                                    pattern == &day.call_pattern ? "a call pattern record" : "a service pattern record");
    if (!values) return std::nullopt;
    for (int hour = 0; hour < 24; ++hour) (*pattern)[static_cast<std::size_t>(hour)] = (*values)[static_cast<std::size_t>(hour)].real();
  }
  for (int t = 0; t < counts.tours; ++t) {
    const auto values = reader.read(format::tour_data_read, "a tour data record");
    if (!values) return std::nullopt;
    TourData data{};
    for (int f = 0; f < tour_field::count; ++f) data[static_cast<std::size_t>(f)] = (*values)[static_cast<std::size_t>(f)].real();
    day.tours.push_back(data);
  }
  const auto values = reader.read(format::period_values, "a period value record");
  if (!values) return std::nullopt;
  // Just as many values as the header counts periods are kept from the record.
  for (int q = 0; q < counts.periods; ++q) day.period_values.push_back((*values)[static_cast<std::size_t>(q)].real());
  return day;
}

// The precincts, each with its geography and its day blocks; a name given twice is refused.
bool read_precincts(TemplateReader& reader, const TemplateCounts& counts, Area& area) {
  std::set<std::string> names;
  for (int p = 0; p < counts.precincts; ++p) {
    const auto record = reader.read(format::precinct_read, "a precinct record");
    if (!record) return false;
    const std::vector<textio::Value>& r = *record;
    Precinct precinct{name8(r[0].text()), name8(r[1].text()), r[2].real(), r[3].real(), r[4].real(), r[5].real(), {}};
    // The test stands before the day blocks are read, so that the record number in the message is
    // that of the precinct record.
    if (!names.insert(bare(precinct.name)).second)
      return reader.failed_at("the precinct " + bare(precinct.name) + " comes twice");
    for (int d = 0; d < counts.days; ++d) {
      std::optional<DayBlock> day = read_day_block(reader, counts);
      if (!day) return false;
      precinct.days.push_back(std::move(*day));
    }
    area.precincts.push_back(std::move(precinct));
  }
  return true;
}

}  // namespace

std::optional<Area> read_template(const std::string& file, std::string& problem) {
  TemplateReader reader(file);
  if (!reader.open()) {
    problem = "the template " + file + " cannot be opened";
    return std::nullopt;
  }
  Area area;
  area.from_template = true;
  const std::optional<TemplateCounts> counts = read_header(reader, area);
  // The && chain keeps the order of the records in the file and stops at the first step that
  // fails, so the problem reported is the first one. Later steps also use what earlier ones
  // stored: the title switch, then the period ends.
  const bool read = counts && read_title(reader, area) && read_days(reader, counts->days, area) &&
                    read_period_map(reader, counts->periods, area) && read_tours(reader, *counts, area) &&
                    read_precincts(reader, *counts, area);
  if (!read) {
    problem = reader.problem();
    return std::nullopt;
  }
  return area;
}

std::optional<Area> make_new_area(const std::string& precincts_file, std::string_view tours, int first_hour,
                                  const NewAreaDefaults& defaults, std::string& problem) {
  Area area;
  // Returns nullopt itself, so that a check can set the problem and leave in one statement.
  auto failed = [&](std::string text) {
    problem = std::move(text);
    return std::nullopt;
  };
  area.level_words = {name8("DIVISION"), name8("PRECINCT"), name8("TOUR")};
  area.title_set = 1;
  for (const char* day : {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}) area.days.push_back(name8(day));
  // Parallel to the day names above: MON is 1 and SUN is 7, the same numbers weekday_of_name
  // gives.
  area.weekdays = {1, 2, 3, 4, 5, 6, 7};

  // The tours are laid out before the precincts are read because each precinct's day blocks are
  // sized by the number of tours and periods. lay_out_tours has already set problem when it fails.
  const std::optional<TourLayout> layout = lay_out_tours(tours, first_hour, problem);
  if (!layout) return std::nullopt;
  area.period_ends = layout->period_ends;
  area.tours = layout->tours;
  area.overlay_in_use = layout->overlay ? 1 : 0;

  const InputFile file(precincts_file);
  if (!file.is_open()) return failed("the precincts file " + precincts_file + " cannot be read");
  CsvReader csv(file.descriptor(), ',');
  std::vector<std::string_view> fields;
  static constexpr std::array<std::string_view, 6> columns = {"precinct", "division", "area", "street_miles", "b1", "b2"};
  // at[c] is the position in the file of columns[c]. The header may therefore name the columns in
  // any order and in either case, and further columns are ignored; if a name comes twice, the
  // first is used.
  std::array<std::size_t, 6> at{};
  // A lambda rather than a ready text, because the status and line of the reader are wanted as
  // they are when reading stops.
  auto stopped = [&] {
    return "the precincts file " + precincts_file + " " + read_failure_text(csv.status(), csv.line(), csv.read_errno());
  };
  if (!csv.next_row(fields))
    return failed(csv.status() == CsvReader::Status::ended ? "the precincts file " + precincts_file + " is empty" : stopped());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto found = std::find_if(fields.begin(), fields.end(), [&](std::string_view f) {
      return upper_text(f) == upper_text(columns[c]);
    });
    if (found == fields.end())
      return failed("the precincts file " + precincts_file + " has no column " + std::string(columns[c]) +
                    " (its header must name precinct, division, area, street_miles, b1 and b2)");
    at[c] = static_cast<std::size_t>(found - fields.begin());
  }
  std::set<std::string> divisions;
  std::set<std::string> names;
  while (csv.next_row(fields)) {
    if (fields.size() == 1 && fields[0].empty()) continue;  // an empty line
    const std::string where = "the precincts file " + precincts_file + ", line " + std::to_string(csv.line());
    // A row shorter than the header yields empty text for what it lacks, which the name and number
    // checks then refuse with the line number.
    auto field = [&](int c) { return at[c] < fields.size() ? fields[at[c]] : std::string_view(); };
    const std::string name(field(0));
    const std::string division(field(1));
    if (!is_name(name) || !is_name(division))
      return failed(where + ": a precinct and a division must be names: a capital letter followed by capitals, "
                            "digits, '.' or '-', at most 8");
    if (!names.insert(name).second) return failed(where + ": the precinct " + name + " comes twice");
    Precinct precinct;
    precinct.name = name8(name);
    precinct.division = name8(division);
    // In the order of columns from index 2 on, so that column c fills values[c - 2]. Changing
    // either list means changing the other.
    std::array<float*, 4> values = {&precinct.area, &precinct.street_miles, &precinct.b1, &precinct.b2};
    for (int c = 2; c < 6; ++c) {
      const std::optional<float> value = real_number(field(c));
      if (!value || !std::isfinite(*value))
        return failed(where + ": " + std::string(columns[c]) + " '" + std::string(field(c)) + "' is not a number");
      *values[static_cast<std::size_t>(c - 2)] = *value;
    }
    // Refused now, with the line at fault, rather than when the finished DATABASE is read.
    if (const std::string refused = refused_by_read(precinct); !refused.empty()) return failed(where + ": " + refused);
    divisions.insert(division);
    // Each precinct gets a block for each of the seven days, with one TourData per tour and one
    // value per period. The service pattern is flat at 1, the period values are 0 and the two
    // speeds come from defaults; the call rate, service time and call pattern are not set here.
    for (std::size_t d = 0; d < area.days.size(); ++d) {
      DayBlock day;
      day.overlay_day = area.overlay_in_use;  // the overlay tour works every day
      day.service_pattern.fill(1.0f);
      TourData tour{};
      tour[tour_field::response_speed] = defaults.response_speed;
      tour[tour_field::patrol_speed] = defaults.patrol_speed;
      day.tours.assign(area.tours.size(), tour);
      day.period_values.assign(area.period_ends.size(), 0.0f);
      precinct.days.push_back(std::move(day));
    }
    area.precincts.push_back(std::move(precinct));
  }
  // next_row also returns false when reading fails, so without this test a file that broke off
  // would pass as a shorter list of precincts.
  if (csv.status() != CsvReader::Status::ended) return failed(stopped());
  if (area.precincts.empty()) return failed("the precincts file " + precincts_file + " names no precinct");
  // The number of different divisions named, which is at least 1 because at least one precinct was
  // accepted.
  area.division_limit = static_cast<int>(divisions.size());
  return area;
}

}  // namespace import_calls
