/*
 * Checks the fixed-column writer and reader against literal strings, so blanks, signs and
 * asterisks count character by character. The writing tests pass a layout and values to
 * format_line, which joins the produced lines with a newline, or to format_lines where the open
 * flag matters. The reading tests go through the local parse helper and look at the status before
 * the values. The notice test alone needs a channel, attached to a console over string streams.
 * Each test builds its own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "textio/textio.h"

namespace {

using textio::format_line;
using textio::Record;
using textio::Value;

TEST(WriteLines, RealsRoundThenFitOrTurnToAsterisks) {
  struct Case {
    std::string_view layout;
    double value;
    std::string_view text;
  };
  // The width is tested after rounding: F5.1 leaves three digits before the point, so 999.94 gives
  // 999.9 and just fits. 12.25 is exact in binary, a true tie at one decimal, and goes to the even
  // digit, 12.2.
  const Case cases[] = {
      {"F5.1", 1234.5f, "*****"}, {"F5.1", 999.94f, "999.9"}, {"F5.1", 999.96f, "*****"},  // 1000.0 is too wide
      {"F5.2", 0.5f, "  .50"},    {"F5.2", -0.25f, " -.25"},  // no digit before the point
      {"F5.0", 0.0f, "   0."},    {"F5.0", 4.0f, "   4."},    {"F4.1", 12.25f, "12.2"},
      {"F5.2", -0.001f, "  .00"},  // rounds to zero: no sign
      {"F6.1", 9.0e35, "******"}, {"F5.3", 0.1f, " .100"},    {"F3.1", 0.0f, " .0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, format_line(c.layout, {c.value})) << c.layout << " " << c.value;
}

TEST(WriteLines, IntegersRightAlignOrTurnToAsterisks) {
  EXPECT_EQ("-3", format_line("I2", {-3}));
  // The sign takes a column: -10 needs three characters and I2 has two.
  EXPECT_EQ("**", format_line("I2", {-10}));
  EXPECT_EQ("   42", format_line("I5", {42}));
  EXPECT_EQ("  7", format_line("I3", {7.9f}));  // a real in an integer field is truncated
  EXPECT_EQ("record 12.", format_line("'record ',I0,'.'", {12}));  // I0 takes the width it needs
}

// A total too wide for its column: the notice gives it in full, with the column's
// decimals; a total the column holds gives none.
TEST(WideFigureNotice, FollowsOnlyAFigureItsColumnCannotHold) {
  struct Case {
    std::string_view item;
    double value;
    std::string_view notice;  // empty: none
  };
  // 3.0e9 is beyond a 32-bit int, so the full figure cannot pass through an integer value. For
  // F6.1, 9999.96 becomes 10000.0, seven characters against a width of six. A NaN has no width to
  // compare and gives the notice whatever the column.
  const Case cases[] = {
      {"I4", 9999, ""},
      {"I4", 11896, " *** TOTAL of GRAND is 11896: too wide for its column, printed as ****."},
      {"I4", -1000, " *** TOTAL of GRAND is -1000: too wide for its column, printed as ****."},
      {"I4", 3.0e9, " *** TOTAL of GRAND is 3000000000: too wide for its column, printed as ****."},
      {"F6.1", 9999.94, ""},
      // Rounds to 10000.0, which is too wide.
      {"F6.1", 9999.96, " *** TOTAL of GRAND is 10000.0: too wide for its column, printed as ******."},
      {"F5.2", 123.456, " *** TOTAL of GRAND is 123.46: too wide for its column, printed as *****."},
      {"F6.1", 123456.7, " *** TOTAL of GRAND is 123456.7: too wide for its column, printed as ******."},
      {"F6.1", std::nan(""), " *** TOTAL of GRAND is not a finite number: too wide for its column, printed as ******."},
  };
  for (const Case& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    {
      // The channel keeps a pointer to the console, so it is declared second and destroyed first.
      // Both are gone before the output is compared.
      textio::Console console(in, out);
      textio::Channel channel(11);
      channel.attach_console(console);
      EXPECT_EQ(!c.notice.empty(), textio::note_wide_figure(channel, c.item, c.value, "TOTAL", "GRAND"))
          << c.item << " " << c.value;
    }
    // The notice's first blank is carriage control, which the screen does not show, hence
    // substr(1); the finished line adds the newline.
    EXPECT_EQ(c.notice.empty() ? std::string() : std::string(c.notice.substr(1)) + "\n", out.str())
        << c.item << " " << c.value;
  }
}

TEST(WriteLines, TextsFillTheirFieldFromTheLeft) {
  EXPECT_EQ("MON     |", format_line("8A1,'|'", {"MON"}));
  // Nine letters in an eight-column field: the text is cut on the right, where a number would turn
  // to asterisks.
  EXPECT_EQ("PRECINCT", format_line("A8", {"PRECINCTS"}));
  EXPECT_EQ(" Run Name: as typed", format_line("' Run Name: ',A", {"as typed"}));
  EXPECT_EQ(" DAY MON     ; TOUR     DAY     ",
            format_line("' DAY ',A8,';',1X,A8,1X,A8", {"MON", "TOUR", "DAY"}));
}

TEST(WriteLines, SlashesMakeLinesAndGroupsRepeat) {
  // A slash ends the current line even when it is empty, so the leading one gives an empty first
  // line and the trailing one an empty last line.
  EXPECT_EQ("\n Maximum size of CURRENT-DATA was  1234 Words\n",
            format_line("/,' Maximum size of CURRENT-DATA was ',I5,' Words',/", {1234}));
  EXPECT_EQ(" 1 2 3", format_line("3(1X,I1)", {1, 2, 3}));
  EXPECT_EQ("  A  B", format_line("2(2X,A1)", {"A", "B"}));
  EXPECT_EQ("\n\n", format_line("//"));
}

TEST(WriteLines, OutputStopsAtTheFirstItemWithoutAValue) {
  EXPECT_EQ(" 1 2 ", format_line("3(1X,I1)", {1, 2}));  // the blank before the missing value is written
  EXPECT_EQ("  5 x", format_line("I3,' x',I3", {5}));
}

TEST(WriteLines, LeftoverValuesStartTheLayoutAgainOnANewLine) {
  // 2I3 uses two values a pass, so five values make three lines and the last stops after one
  // field.
  EXPECT_EQ("  1  2\n  3  4\n  5", format_line("2I3", {1, 2, 3, 4, 5}));
}

TEST(WriteLines, TrailingBackslashLeavesTheLineOpen) {
  std::vector<Value> values;
  // The C++ escape leaves one backslash in the layout. It opens only the line it ends, not the one
  // the slash finished.
  const std::vector<textio::Line> lines = textio::format_lines("/,' Command? ',\\", values);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("", lines[0].text);
  EXPECT_FALSE(lines[0].open);
  EXPECT_EQ(" Command? ", lines[1].text);
  EXPECT_TRUE(lines[1].open);
}

TEST(WriteLines, ApostrophesDoubleInsideLiterals) {
  EXPECT_EQ(" it's", format_line("' it''s'"));
}

// Takes a vector so that tests can pass a braced list. The lines live only for the call; the
// returned Record owns its texts.
Record parse(std::string_view layout, std::vector<std::string> lines) {
  return textio::parse_records(layout, lines);
}

TEST(ReadRecord, NumericFieldsIgnoreBlanksAndImplyDecimals) {
  struct Case {
    std::string_view layout;
    std::string record;
    float value;
  };
  // A point in the field overrides the layout's decimals: " 5." is 5, while "  5" under F3.2 is
  // 0.05. Blanks drop out, so "1 2 3" reads as 123 and gives 1.23. Implied decimals apply before
  // the exponent: 12D1 under F8.2 is 0.12 times ten, 1.2.
  const Case cases[] = {
      {"F3.2", "  5", 0.05f}, {"F3.2", " 5.", 5.0f},   {"F3.2", "   ", 0.0f},  {"F3.2", "123", 1.23f},
      {"F5.0", "   12", 12.0f}, {"F5.0", " 1.5 ", 1.5f}, {"F5.2", "1 2 3", 1.23f}, {"F5.0", "1.E2 ", 100.0f},
      {"F5.0", "-2.5 ", -2.5f}, {"F3.1", " 15", 1.5f},  {"F5.0", "", 0.0f},   {"F8.2", "12D1", 1.2f},
  };
  for (const Case& c : cases) {
    const Record r = parse(c.layout, {c.record});
    ASSERT_EQ(Record::Status::ok, r.status) << c.layout << " '" << c.record << "'";
    EXPECT_FLOAT_EQ(c.value, r.values.at(0).real()) << c.layout << " '" << c.record << "'";
  }
}

TEST(ReadRecord, IntegersAndCommaEndedFields) {
  Record r = parse("I2,1X,I3,1X,I3", {" 5  40   7"});
  ASSERT_EQ(Record::Status::ok, r.status);
  EXPECT_EQ(5, r.values[0].integer());
  EXPECT_EQ(40, r.values[1].integer());
  EXPECT_EQ(7, r.values[2].integer());
  // A comma ends its field; the next item starts right after the comma.
  r = parse("F5.0,F5.0", {"1.5,2.25"});
  ASSERT_EQ(Record::Status::ok, r.status);
  EXPECT_FLOAT_EQ(1.5f, r.values[0].real());
  EXPECT_FLOAT_EQ(2.25f, r.values[1].real());
  // By width alone the first I3 would take "1,2".
  r = parse("3I3", {"1,2,3"});
  EXPECT_EQ(1, r.values[0].integer());
  EXPECT_EQ(2, r.values[1].integer());
  EXPECT_EQ(3, r.values[2].integer());
}

TEST(ReadRecord, ShortRecordsReadAsBlanks) {
  // Two texts and four reals make six values, though the record has only two characters.
  const Record r = parse("8A1,1X,8A1,1X,4(1X,F5.0)", {"P1"});
  ASSERT_EQ(Record::Status::ok, r.status);
  ASSERT_EQ(6u, r.values.size());
  EXPECT_EQ("P1      ", r.values[0].text());
  EXPECT_EQ("        ", r.values[1].text());
  EXPECT_FLOAT_EQ(0.0f, r.values[5].real());
}

TEST(ReadRecord, NumbersBeyondAWordAreUnreadable) {
  // 1.0E99 exceeds single precision and eleven nines exceed an int, while 1.0E30 still fits a
  // float.
  EXPECT_EQ(Record::Status::bad_field, parse("F8.0", {"1.0E99"}).status);
  EXPECT_EQ(Record::Status::bad_field, parse("I12", {"99999999999"}).status);
  EXPECT_EQ(Record::Status::bad_field, parse("F5.0", {"1.2.3"}).status);
  EXPECT_EQ(Record::Status::ok, parse("F8.0", {"1.0E30"}).status);
}

TEST(ReadRecord, UnreadableFieldIsReportedWithItsPlace) {
  // The second field covers columns 4 to 6, so the column reported is where the field starts, not
  // column 6 where the x stands.
  const Record r = parse("I2,1X,I3,1X,I3", {" 5  4x   7"});
  EXPECT_EQ(Record::Status::bad_field, r.status);
  EXPECT_EQ(2, r.bad_field);
  EXPECT_EQ(4, r.bad_column);
  EXPECT_EQ(" 4x", r.bad_text);
  EXPECT_EQ(1, r.record_number);
}

TEST(ReadRecord, SlashReadsTheNextRecordAndEndOfFileIsReported) {
  // The slash drops the rest of the first record, so the 9 is never read.
  Record r = parse("I2,/,I2", {" 1 9", " 2"});
  ASSERT_EQ(Record::Status::ok, r.status);
  EXPECT_EQ(1, r.values[0].integer());
  EXPECT_EQ(2, r.values[1].integer());
  EXPECT_EQ(2, r.record_number);
  r = parse("I2,/,I2", {" 1"});
  EXPECT_EQ(Record::Status::end_of_file, r.status);
  r = parse("I2", {});
  EXPECT_EQ(Record::Status::end_of_file, r.status);
}

TEST(ReadRecord, TextFieldsTakeTheirColumns) {
  const Record r = parse("80A1", {"MON     TUE"});
  ASSERT_EQ(Record::Status::ok, r.status);
  EXPECT_EQ(80u, r.values[0].text().size());
  EXPECT_EQ("MON     TUE", r.values[0].text().substr(0, 11));
}

}  // namespace
