/*
 * Turns written dates and times into counts of days or seconds from 1970-01-01, and moves such
 * counts between a zone's clock and UTC. A reader of times takes the text from left to right with
 * one shared position, which the small helpers advance past what they accept; the fields found are
 * checked together and only then become seconds. Whatever is left of the text must be a zone, or
 * the time is refused. An offset is reported beside the clock time and not applied to it. Text
 * that can't be read gives an empty optional, not an exception.
 */
#include "import/times.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include <date/tz.h>

namespace import_calls {

namespace {

// The civil calendar's days from and to day numbers, after H. Hinnant's
// algorithms: years of 400 (146097 days) from 0000-03-01, so that the leap day
// is the last of a year.
constexpr int floor_div(int a, int b) { return (a >= 0 ? a : a - b + 1) / b; }

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the array unchecked; both callers test the range
// earlier in the same || chain.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads from 1 to `most` digits at `at`, at least `least`.
std::optional<int> digits(std::string_view text, std::size_t& at, int least, int most) {
  int value = 0;
  int n = 0;
  // Stops at `most` digits even when more follow, so fields without a separator can be read: with
  // two digits each, 0315 gives 3, then 15. On failure `at` may already have moved, so a caller
  // must give up and not try another reading from there.
  while (n < most && at < text.size() && is_digit(text[at])) {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++n;
  }
  if (n < least) return std::nullopt;
  return value;
}

// The cast to unsigned char is needed because toupper is undefined for a negative char, which
// bytes beyond ASCII can be.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A month's English name, whole or its first three letters, in any case.
std::optional<int> month_name(std::string_view text, std::size_t& at) {
  static constexpr std::array<std::string_view, 12> names = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                                             "MAY",     "JUNE",     "JULY",      "AUGUST",
                                                             "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  for (std::size_t m = 0; m < names.size(); ++m) {
    const std::string_view name = names[m];
    std::size_t n = 0;
    while (n < name.size() && at + n < text.size() && upper(text[at + n]) == name[n]) ++n;
    // The whole name, or its first three letters not followed by more letters.
    const bool more = at + n < text.size() && std::isalpha(static_cast<unsigned char>(text[at + n]));
    // Four letters of a longer name are neither case: "Sept" stops at n = 4 and is refused, while
    // "Sep" and "September" both give 9.
    if (n == name.size() || (n == 3 && !more)) {
      at += n;
      return static_cast<int>(m) + 1;
    }
  }
  return std::nullopt;
}

// The -1 values mark what was not read, and seconds_of refuses them. Minute and second start at 0,
// so a format without %M or %S still gives a time.
struct Fields {
  int year = -1;
  int month = -1;
  int day = -1;
  int hour = -1;
  int minute = 0;
  int second = 0;
  int half = 0;  // %p: 1 AM, 2 PM
};

// Checks the fields as a whole, once all are read, so their order in the text doesn't matter: %p
// may stand before or after %I.
std::optional<Seconds> seconds_of(const Fields& f) {
  int hour = f.hour;
  if (f.half != 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 counts as 0 before the half is added: 12 AM gives 0, 12 PM gives 12, 1 PM gives 13.
    hour = hour % 12 + (f.half == 2 ? 12 : 0);
  }
  if (f.year < 0 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in_month(f.year, f.month))
    return std::nullopt;
  // A leap second is taken as the second before it.
  if (hour < 0 || hour > 23 || f.minute > 59 || f.second > 60) return std::nullopt;
  // Held as 64-bit Seconds so that the product with 86400 is too; in a 32-bit int it would
  // overflow for days from 2038 on.
  const Seconds day = day_number(f.year, f.month, f.day);
  return day * 86400 + hour * 3600 + f.minute * 60 + (f.second == 60 ? 59 : f.second);
}

// A fraction of a second after the seconds: passed over. A colon before it is
// taken only before three digits (12:00:00:000AM), never before a time's next field.
void skip_fraction(std::string_view text, std::size_t& at) {
  if (at + 1 < text.size() && (text[at] == '.' || text[at] == ',') && is_digit(text[at + 1])) {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at;
  } else if (at + 3 < text.size() && text[at] == ':' && is_digit(text[at + 1]) && is_digit(text[at + 2]) &&
             is_digit(text[at + 3]) && (at + 4 == text.size() || !is_digit(text[at + 4]))) {
    at += 4;
  }
}

// A zone after a time: Z or UTC, or an offset +hh, +hhmm or +hh:mm (- west of
// Greenwich), a blank or none before it; its offset in seconds, the whole text read.
std::optional<int> read_zone(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  const std::string_view rest = text.substr(at);
  if (rest == "Z" || rest == "z" || rest == "UTC" || rest == "GMT") return 0;
  // Blanks alone after the time end here, so a time with trailing blanks is refused, not taken as
  // one without a zone.
  if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) return std::nullopt;
  const int sign = rest[0] == '-' ? -1 : 1;
  std::size_t i = 1;
  const auto hours = digits(rest, i, 2, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (i < rest.size()) {
    // The colon is optional, but minutes must follow it: +05:30 and +0530 both give 19800, while
    // "+05:" is refused.
    if (rest[i] == ':') ++i;
    const auto m = digits(rest, i, 2, 2);
    if (!m || *m > 59) return std::nullopt;
    minutes = *m;
  }
  if (i != rest.size()) return std::nullopt;
  return sign * (*hours * 3600 + minutes * 60);
}

// The common end of the readers: an empty clock passes through as a failure, the end of the text
// means no zone was named, and anything else must be a zone in full.
std::optional<Time> with_zone(std::optional<Seconds> clock, std::string_view text, std::size_t at) {
  if (!clock) return std::nullopt;
  if (at == text.size()) return Time{*clock, std::nullopt};
  const std::optional<int> offset = read_zone(text, at);
  if (!offset) return std::nullopt;
  return Time{*clock, offset};
}

}  // namespace

// January and February count as months 10 and 11 of the year before. For 1970-01-01, y is 1969,
// era 4, year_of_era 369 and day_of_year 306; day_of_era is then 135080, and 4 * 146097 + 135080 -
// 719468 = 0. The date is not checked here.
int day_number(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  // Must round down, not toward zero: January of year 0 has y = -1, which belongs to era -1 as its
  // year 399.
  const int era = floor_div(y, 400);
  const int year_of_era = y - era * 400;
  // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31, 61, 92 and so on.
  const int day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The inverse of day_number: day 0 gives era 4, day_of_era 135080, year_of_era 369, day_of_year
// 306 and mp 10, which is January 1, and the year gets its 1 back for January and February.
CivilDate civil_date(int n) {
  const int z = n + 719468;
  const int era = floor_div(z, 146097);
  const int day_of_era = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters only on the era's last
  // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where without it 146000 / 365 would give
  // 400.
  const int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int mp = (5 * day_of_year + 2) / 153;
  const int day = day_of_year - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 1970-01-01 was a Thursday.
int weekday(int n) {
  // The remainder is negative for a negative sum, hence the correction below: day 0 gives 3 and so
  // 4, Thursday; day -4 gives -1, then 6, and so 7, Sunday.
  const int from_monday = (n + 3) % 7;
  return (from_monday < 0 ? from_monday + 7 : from_monday) + 1;
}

std::string date_text(int n) {
  const CivilDate c = civil_date(n);
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", c.year, c.month, c.day);
  return text.data();
}

std::optional<int> read_date(std::string_view text) {
  std::size_t at = 0;
  const auto year = digits(text, at, 4, 4);
  // The order of the tests matters: text[at++] is reached only when `at` is inside the text, and
  // it steps over the separator while testing it.
  if (!year || at >= text.size() || text[at++] != '-') return std::nullopt;
  const auto month = digits(text, at, 2, 2);
  if (!month || at >= text.size() || text[at++] != '-') return std::nullopt;
  const auto day = digits(text, at, 2, 2);
  if (!day || at != text.size()) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  return day_number(*year, *month, *day);
}

std::optional<TimeFormat> TimeFormat::make(std::string_view format) {
  bool date = false;
  bool hour = false;
  bool twelve = false;
  bool half = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // A % at the very end is refused here, which lets read_custom take the character after a %
    // without a bounds check.
    if (++i == format.size()) return std::nullopt;
    switch (format[i]) {
      case 'Y': case 'y': case 'm': case 'b': case 'd': case 'M': case 'S': case '%':
        date = date || format[i] == 'd';
        break;
      case 'H':
        hour = true;
        break;
      case 'I':
        twelve = true;
        break;
      case 'p':
        half = true;
        break;
      case 'z':
        break;
      default:
        return std::nullopt;
    }
  }
  const bool has_year = format.find("%Y") != std::string_view::npos || format.find("%y") != std::string_view::npos;
  const bool has_month = format.find("%m") != std::string_view::npos || format.find("%b") != std::string_view::npos;
  // A clock of 12 hours needs its AM or PM, and the hour its clock.
  if (!date || !has_year || !has_month || (twelve != half) || (hour == twelve)) return std::nullopt;
  TimeFormat made;
  // Never empty here, since a format without %d was refused above; read can therefore take an
  // empty format_ as the default forms.
  made.format_ = std::string(format);
  return made;
}

std::optional<Time> TimeFormat::read(std::string_view text) const {
  return format_.empty() ? read_iso(text) : read_custom(text);
}

std::optional<Time> TimeFormat::read_iso(std::string_view text) const {
  Fields f;
  std::size_t at = 0;
  const auto year = digits(text, at, 4, 4);
  if (!year || at >= text.size() || text[at++] != '-') return std::nullopt;
  const auto month = digits(text, at, 2, 2);
  if (!month || at >= text.size() || text[at++] != '-') return std::nullopt;
  const auto day = digits(text, at, 2, 2);
  if (!day || at >= text.size() || (text[at] != ' ' && text[at] != 'T')) return std::nullopt;
  ++at;
  const auto hour = digits(text, at, 2, 2);
  if (!hour || at >= text.size() || text[at++] != ':') return std::nullopt;
  const auto minute = digits(text, at, 2, 2);
  if (!minute) return std::nullopt;
  f.second = 0;
  // Seconds are optional, and a fraction is looked for only after them; a zone may follow the
  // minutes directly, as in 12:30+01:00.
  if (at < text.size() && text[at] == ':') {
    ++at;
    const auto second = digits(text, at, 2, 2);
    if (!second) return std::nullopt;
    f.second = *second;
    skip_fraction(text, at);
  }
  f.year = *year;
  f.month = *month;
  f.day = *day;
  f.hour = *hour;
  f.minute = *minute;
  return with_zone(seconds_of(f), text, at);
}

std::optional<Time> TimeFormat::read_custom(std::string_view text) const {
  Fields f;
  std::size_t at = 0;
  const std::string_view format = format_;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == ' ') {
      if (at >= text.size() || text[at] != ' ') return std::nullopt;
      while (at < text.size() && text[at] == ' ') ++at;
      continue;
    }
    if (c != '%') {
      if (at >= text.size() || text[at] != c) return std::nullopt;
      ++at;
      continue;
    }
    std::optional<int> value;
    switch (format[++i]) {
      case '%':
        if (at >= text.size() || text[at] != '%') return std::nullopt;
        ++at;
        // Goes on with the format loop, past the check of `value` below, which a percent sign
        // doesn't set.
        continue;
      case 'Y':
        value = digits(text, at, 4, 4);
        if (value) f.year = *value;
        break;
      case 'y':
        value = digits(text, at, 2, 2);
        if (value) f.year = *value + (*value >= 69 ? 1900 : 2000);
        break;
      case 'm':
        value = digits(text, at, 1, 2);
        if (value) f.month = *value;
        break;
      case 'b':
        value = month_name(text, at);
        if (value) f.month = *value;
        break;
      case 'd':
        value = digits(text, at, 1, 2);
        if (value) f.day = *value;
        break;
      case 'H':
      case 'I':
        value = digits(text, at, 1, 2);
        if (value) f.hour = *value;
        break;
      case 'M':
        value = digits(text, at, 1, 2);
        if (value) f.minute = *value;
        break;
      case 'S':
        value = digits(text, at, 1, 2);
        if (value) f.second = *value;
        // Passed over here, before the next item, so that an AM or PM right after the fraction is
        // found by %p.
        skip_fraction(text, at);
        break;
      case 'p':
        if (at + 1 < text.size() && upper(text[at + 1]) == 'M' && (upper(text[at]) == 'A' || upper(text[at]) == 'P')) {
          f.half = upper(text[at]) == 'A' ? 1 : 2;
          at += 2;
          // Only marks the item as read for the check after the switch; the half itself is in
          // f.half.
          value = 0;
        }
        break;
      case 'z': {
        // The zone ends the time: what follows %z in the format must be nothing.
        const std::optional<Time> time = with_zone(seconds_of(f), text, at);
        // Unlike the end of the format, %z demands a zone: a text that stops before it is refused.
        if (!time || !time->offset || i + 1 != format.size()) return std::nullopt;
        return time;
      }
    }
    if (!value) return std::nullopt;
  }
  return with_zone(seconds_of(f), text, at);
}

std::optional<TimeZone> TimeZone::locate(const std::string& name) {
  try {
    TimeZone zone;
    // The zone belongs to the library's database; only a pointer to it is kept, so copies of a
    // TimeZone share it. locate_zone throws a runtime_error for an unknown name, which becomes an
    // empty result.
    zone.zone_ = date::locate_zone(name);
    return zone;
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

Seconds TimeZone::local(Seconds instant) const {
  const auto* zone = static_cast<const date::time_zone*>(zone_);
  return zone->to_local(date::sys_seconds{std::chrono::seconds{instant}}).time_since_epoch().count();
}

// Undoes local, except around clock changes: every clock time in a skipped hour gives the same
// instant, and the second pass of a repeated hour comes back as the first.
Seconds TimeZone::instant(Seconds local) const {
  const auto* zone = static_cast<const date::time_zone*>(zone_);
  const date::local_seconds clock{std::chrono::seconds{local}};
  const date::local_info info = zone->get_info(clock);
  switch (info.result) {
    case date::local_info::unique:
    case date::local_info::ambiguous:  // the first offset is the one before the clocks went back
      // Offsets are positive east of Greenwich, so they are subtracted: 01:30 at an offset of -4
      // hours is 05:30 UTC.
      return local - info.first.offset.count();
    case date::local_info::nonexistent:
      // The clocks moved at info.second.begin: the hour skipped is taken as that instant.
      return info.second.begin.time_since_epoch().count();
  }
  return local - info.first.offset.count();
}

}  // namespace import_calls
