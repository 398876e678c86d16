// Dates and times of the calls: day numbers of the civil calendar, and the
// readers of a time as a dispatch system writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace import_calls {

// A day number counts days from 1970-01-01 (day 0), backwards before it.
int day_number(int year, int month, int day);
struct CivilDate {
  int year;
  int month;
  int day;
};
CivilDate civil_date(int day_number);
// 1 Monday .. 7 Sunday, as the days of the week are counted here.
int weekday(int day_number);
// YYYY-MM-DD.
std::string date_text(int day_number);
// A date as YYYY-MM-DD; nothing when it is none.
std::optional<int> read_date(std::string_view text);

// A time read: its seconds from 1970-01-01 00:00, local clock time as written.
using Seconds = std::int64_t;
// A time as written, and the zone it names, when it names one: Z or UTC, or an
// offset from UTC (+01:00, -0500, +00), in seconds east of Greenwich.
struct Time {
  Seconds clock = 0;
  std::optional<int> offset;
  bool operator==(const Time&) const = default;
};

// How the times of the calls are written. The default takes YYYY-MM-DD HH:MM,
// YYYY-MM-DD HH:MM:SS and the same with a T between date and time (ISO 8601),
// the seconds with a fraction or not. A format of its own uses %Y (four-digit
// year), %y (two digits: 69-99 the 1900s, 00-68 the 2000s), %m, %d, %H, %I (1-12,
// with %p: AM or PM), %M, %S (a fraction after it is passed over), %b (a month's
// English name or its first three letters), %% a percent sign; a blank stands for
// one or more blanks, any other character for itself. Numbers may have one digit
// less than their most (%m takes 1 and 01). After the seconds, a fraction is
// passed over, written .125, ,125 or, as some databases do, :125. A zone after
// the time (Z, UTC, +01:00, +0100, +01, with a blank before it or not) is read
// whether the format names it or not; %z names it where it stands.
class TimeFormat {
 public:
  TimeFormat() = default;
  // Nothing when the format has an unknown % item or lacks a date or an hour.
  static std::optional<TimeFormat> make(std::string_view format);
  std::optional<Time> read(std::string_view text) const;

 private:
  std::optional<Time> read_iso(std::string_view text) const;
  std::optional<Time> read_custom(std::string_view text) const;
  std::string format_;  // empty: the default forms
};

// An IANA time zone of the system's zone database (America/New_York), read
// through the date library: the clock times of instants as that zone's clocks
// showed them, daylight-saving time included.
class TimeZone {
 public:
  // Nothing for a name the zone database does not have.
  static std::optional<TimeZone> locate(const std::string& name);
  // The zone's clock time of an instant (seconds from 1970-01-01 00:00 UTC).
  Seconds local(Seconds instant) const;
  // The instant of a clock time of the zone: of a clock hour that came twice
  // (when the clocks went back) the first; of one that never came (when they went
  // forward) the instant the clocks moved.
  Seconds instant(Seconds local) const;

 private:
  const void* zone_ = nullptr;  // the library's zone
};

}  // namespace import_calls
