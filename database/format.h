// The DATABASE file format: fixed-column text records, read by counting (no
// record says what it is). Each record's layout for reading and for writing; the
// reader takes every numeric field more widely than the writer makes it (F5.0 for
// F5.2, F3.2 from written integers), and the columns always agree.
//
//   header       1 record
//   title        1 record, when the header's title digit is not 0
//   day names    ten a record: (DAY-COUNT - 1) / 10 + 1 records
//   period map   1 record
//   tours        TOUR-COUNT records
//   precincts    PRECINCT-COUNT blocks: the precinct record, then per day of the
//                DATABASE the day parameters, the call and service patterns, a
//                tour data record per tour (in tour order) and the period values:
//                TOUR-COUNT + 4 records a day.
//
// The writer sets the reals of its records and the pattern values as texts in the
// records' columns (A5, A3), each formed with its own item (F5.2, I3); a value too
// wide for that item takes another form that reads back as it shows (Number). The
// counts, digits and periods are written with their I items directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace database::format {

// A number of a written record: its columns and the decimals of its own item
// (F5.2: 5 and 2), and the decimals the reader gives the field when it holds no
// point. A value too wide for its own item takes the first that holds it of:
// fewer decimals, down to none, the point where it stands; and, at the reader's
// decimals, the digits without a point (an F5.0 field holding 12345 reads 12345,
// an F3.1 field holding 123 reads 12.3). A value no form holds is not written.
struct Number {
  int width;
  int decimals;
  int read_decimals;
};

// A value's text in its field, and whether it is the form of the field's own
// item; a value too wide for that item takes the first other form that holds it,
// the one with the most decimals. Nothing when no form holds it or it is not a
// finite number. WRITE and the import of calls form every real so.
struct Formed {
  std::string text;
  bool own = true;
};
std::optional<Formed> number_text(double value, Number form);
// A share (or factor) of a pattern record: 100 x share, rounded as share + 0.005,
// times 100, truncated, in single precision, as the reader's F3.2 gives it back;
// beyond three columns, in the forms of wide_share.
std::optional<Formed> share_text(float share);
// Whether a formed field holds its value (a field too narrow is all asterisks).
bool fits(const std::string& text);

// Header. Columns 1-8 the DIVISION level word, 11-18 the PRECINCT word, 21-28 the
// TOUR word; 30-31 DIVISION-LIMIT, 33-35 PRECINCT-COUNT, 37-39 DAY-COUNT,
// 41-42 PERIOD-COUNT (1..24), 44-45 TOUR-COUNT; digits in 47 overlay in use (the
// last tour is the overlay tour), 49 error checking (0 on), 51 smoothing (1 on),
// 53 title follows. The writer adds a blank in column 54.
// A city of more than 999 precincts takes the blank column 32 for the count's
// fourth digit: the count is read from columns 32-35, where the blank of every
// smaller count reads as nothing, so that every file reads as it always has.
// Columns 55-56, after the writer's blank, hold the clock hour (0-23) at which
// hour 1 begins. A file without them, as every file of a day that begins at
// midnight is, reads as 0, and the writer writes them only for another hour.
inline constexpr std::string_view header_read =
    "8A1,2X,8A1,2X,8A1,1X,I2,I4,1X,I3,1X,I2,1X,I2,1X,I1,3(1X,I1),1X,I2";
inline constexpr std::string_view header_write = "2(8A1,2X),8A1,1X,I2,I4,1X,I3,1X,2(I2,1X),4(I1,1X)";
inline constexpr std::string_view header_write_clock_hour = "2(8A1,2X),8A1,1X,I2,I4,1X,I3,1X,2(I2,1X),4(I1,1X),I2";
inline constexpr int last_clock_hour = 23;

// Title: columns 1-60.
inline constexpr std::string_view title = "60A1";

// Day names: 8 columns each, ten a record; the writer writes only the columns used.
inline constexpr std::string_view day_names = "80A1";
inline constexpr std::string_view day_names_write = "A";
inline constexpr int day_names_per_record = 10;

// Period map: per period its last hour, in columns 1-2, 4-5, ... (the first period
// starts at hour 1, each later one an hour after the end of the one before).
inline constexpr std::string_view period_map = "24(I2,1X)";
// Only the DATABASE's own periods are read: what follows them on the record is a remark.
inline std::string period_map_read(int period_count) { return std::to_string(period_count) + "(I2,1X)"; }

// Tour: 1-8 name, 10-11 first period, 13-14 last period (0: the first period alone).
inline constexpr std::string_view tour = "8A1,1X,I2,1X,I2";

// Precinct: 1-8 name, 10-17 its division's name, 20-24 area, 26-30 street miles,
// 32-36 B1, 38-42 B2.
// Written 8A1,1X,8A1,2X,F5.2,1X,F5.1,2(1X,F5.3).
inline constexpr std::string_view precinct_read = "8A1,1X,8A1,1X,4(1X,F5.0)";
inline constexpr std::string_view precinct_write = "8A1,1X,8A1,2X,A5,1X,A5,2(1X,A5)";
inline constexpr Number area{5, 2, 0};
inline constexpr Number street_miles{5, 1, 0};
inline constexpr Number unavailability{5, 3, 0};

// Day parameters: 1-5 call rate, 7-11 service time (minutes), 13 the overlay digit.
// Written 2(F5.2,1X),I1.
inline constexpr std::string_view day_parameters_read = "2(F5.0,1X),I1";
inline constexpr std::string_view day_parameters_write = "2(A5,1X),I1";
inline constexpr Number call_rate{5, 2, 0};
inline constexpr Number service_time{5, 2, 0};

// Call pattern and service pattern: per hour 1..24 a share (a factor) in hundredths,
// 3 columns each. The writer writes the 24 call values and the 24 service values as
// one list: two records. Each is written 24I3, the share times 100 (share + 0.005,
// times 100, truncated), which the reader's two implied decimals give back; a share
// of 10 or more, or of -1 or less, has no such digits, and is written with its point.
inline constexpr std::string_view pattern_read = "24F3.2";
inline constexpr std::string_view patterns_write = "24(A3)";
inline constexpr Number wide_share{3, 1, 2};

// Tour data: twelve fields of 5 columns, each followed by a blank: actual cars,
// response speed, patrol speed, the fractions of priority-1 and priority-2 calls,
// extra officers per car (per cent), then per priority 1, 2, 3 the fractions of its
// calls answered by 2 and by 3 cars. A record holding one blank reads as twelve zeros.
// Written 3(F5.1,1X),2(F5.3,1X),F5.1,1X,6(F5.3,1X).
inline constexpr std::string_view tour_data_read = "5(F5.0,1X),7(F5.0,1X)";
inline constexpr std::string_view tour_data_write = "12(A5,1X)";
inline constexpr Number cars{5, 1, 0};
inline constexpr Number speed{5, 1, 0};
inline constexpr Number fraction{5, 3, 0};
inline constexpr Number extra{5, 1, 0};
inline constexpr std::string_view blank_tour_data = "' '";

// Period values: per period one value, 3 columns each; the writer writes one field
// per period of the DATABASE. Written 24F3.1.
inline constexpr std::string_view period_values = "24F3.1";
inline constexpr std::string_view period_values_write = "24(A3)";
inline constexpr Number period_value{3, 1, 1};

}  // namespace database::format
