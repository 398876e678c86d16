/*
 * Drives the command reader with real command lines and checks the items, selection lists and
 * messages that come out. A fixture writes the lines to a file, opens it as the run's input and
 * sends the report to a string. Tests then pull items one after another, each call handing back
 * the previous item because its type decides whether a new line is read. Lists are checked through
 * the scratch words the items point to, so results depend on the state left by the calls before
 * them. The last test needs no fixture: it calls the level ordering directly.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "language/language.h"
#include "state/state.h"
#include "testing/session.h"

namespace {

using language::Item;
using language::ItemType;

// A run whose commands come from the given lines and whose report is a string.
struct Reader {
  // Members are initialized in the order they are declared: the console is built from both streams
  // and the run from the console, so this order must stay.
  std::istringstream keyboard;
  std::ostringstream screen;
  textio::Console console{keyboard, screen};
  state::Run run{console};
  // With console_ends at 2, read_command_line does not echo the lines it reads, so the report
  // holds messages alone and can be compared whole. Any other value adds the echo.
  explicit Reader(std::string_view lines, int console_ends = 2) {
    const std::string path = truv_testing::new_directory() + "/commands.txt";
    truv_testing::write_file(path, lines);
    // A fatal ASSERT cannot be used in a constructor, so a failed open is reported but the
    // constructor goes on.
    EXPECT_TRUE(run.input.open_existing_file(path));
    run.output.attach_console(console);
    run.console_ends = console_ends;
    // Both keyword tables must be filled before the first item is read: names are looked up in the
    // texts, and the kind found there becomes the item's type.
    language::build_keyword_texts(run.keywords);
    language::set_keyword_kinds(run.keywords, run.output);
  }
  // Passing end_item is what makes the reader fetch a new line, so whatever is left of the current
  // line is given up.
  Item first() { return language::next_item(run.reader, ItemType::end_item); }
  // Stays on the current line unless the previous item was an end_item; then it reads the next
  // command, just as first() does.
  Item next(const Item& previous) { return language::next_item(run.reader, previous.type); }
  // The text builds up over the whole run and is not cleared here, so a test that reads several
  // lines compares all their messages together.
  std::string shown() {
    console.finish();
    return screen.str();
  }
  // Elements count from 1 and lie two words apart, the integer before the real. Value lists take
  // three words an element and need list_value instead.
  int integer(const Item& item, int i = 1) { return language::list_integer(run.data, item.result2, i); }
  float real(const Item& item, int i = 1) { return language::list_real(run.data, item.result2, i); }
  std::string name(const Item& item, int i = 1) { return language::list_name(run.data, item.result2, i); }
};

TEST(NextItem, NumbersFollowTheCommandLanguageRules) {
  Reader r("5-3 1.2.3 - -.5 12AB 0.25\n");
  Item i = r.first();
  ASSERT_EQ(ItemType::number_list, i.type);
  EXPECT_EQ(5, r.integer(i));
  i = r.next(i);
  EXPECT_EQ(-3, r.integer(i));  // a "-" inside a number starts a new one
  i = r.next(i);
  // The second point ends the number, so "1.2.3" gives 1.2 and then .3. The integer word keeps
  // only the digits before the point.
  EXPECT_FLOAT_EQ(1.2f, r.real(i));
  EXPECT_EQ(1, r.integer(i));
  i = r.next(i);
  EXPECT_FLOAT_EQ(0.3f, r.real(i));
  i = r.next(i);
  EXPECT_EQ(0, r.integer(i));  // a lone "-" is the number 0
  EXPECT_EQ(0.0f, r.real(i));
  i = r.next(i);
  EXPECT_FLOAT_EQ(-0.5f, r.real(i));
  EXPECT_EQ(0, r.integer(i));
  i = r.next(i);
  // Digits stop at the first letter, and the next symbol starts right there without a blank:
  // "12AB" is 12 and then the name AB.
  EXPECT_EQ(12, r.integer(i));
  i = r.next(i);
  ASSERT_EQ(ItemType::name_list, i.type);
  EXPECT_EQ("AB      ", r.name(i));
  i = r.next(i);
  EXPECT_FLOAT_EQ(0.25f, r.real(i));
  EXPECT_EQ(ItemType::end_item, r.next(i).type);
}

TEST(NextItem, KeywordsNamesAndNoise) {
  Reader r("ALOC 40 CAR HOURS FOR\nread LIST\nPRECINCTS DISPLAY ABCDEFGHIJK -* *\n");
  Item i = r.first();
  ASSERT_EQ(ItemType::command_item, i.type);
  // For a keyword, result1 is its index in the keyword table; for a list it is the number of
  // elements.
  EXPECT_EQ(11, i.result1);
  i = r.next(i);
  EXPECT_EQ(40, r.integer(i));
  EXPECT_EQ(ItemType::end_item, r.next(i).type) << "CAR HOURS FOR are dropped";
  i = r.first();
  ASSERT_EQ(ItemType::command_item, i.type) << "lower-case letters are skipped one by one";
  EXPECT_EQ(17, i.result1);
  i = r.first();
  ASSERT_EQ(ItemType::level_item, i.type) << "PRECINCTS is compared by its first 8 characters";
  EXPECT_EQ(4, i.result1);
  i = r.next(i);
  ASSERT_EQ(ItemType::name_list, i.type) << "DISPLAY is not the command DISP";
  EXPECT_EQ("DISPLAY ", r.name(i));
  i = r.next(i);
  EXPECT_EQ("ABCDEFGH", r.name(i));
  // Names are cut to 8 characters, or filled with blanks up to 8, before they are compared or
  // stored.
  i = r.next(i);
  // A minus sign directly before "*" leaves number_symbol as a name, not as the number 0.
  EXPECT_EQ("-*      ", r.name(i));
  i = r.next(i);
  EXPECT_EQ("*       ", r.name(i));
}

TEST(NextItem, ListsAndTheirOrder) {
  // The leading DAY is there only to be passed over by the first call.
  Reader r("DAY (MON TUE WED) (1 2 3) (DAY FOR *) ()\n");
  Item i = r.next(r.first());
  ASSERT_EQ(ItemType::name_list, i.type);
  ASSERT_EQ(3, i.result1);
  EXPECT_EQ("WED     ", r.name(i, 1)) << "the last name typed lies at the base";
  EXPECT_EQ("MON     ", r.name(i, 3));
  i = r.next(i);
  ASSERT_EQ(ItemType::number_list, i.type);
  ASSERT_EQ(3, i.result1);
  // Scratch storage is taken downward, so 3 lies at the base at first, with 2 and 1 above it. The
  // reader then swaps the first and last pairs of words, which puts 1 at the base.
  EXPECT_EQ(1, r.integer(i, 1)) << "the first number typed lies at the base";
  EXPECT_EQ(3, r.integer(i, 3));
  i = r.next(i);
  ASSERT_EQ(ItemType::name_list, i.type);
  EXPECT_EQ(3, i.result1) << "no keyword inside a list";
  i = r.next(i);
  ASSERT_EQ(ItemType::name_list, i.type);
  // A closing parenthesis straight after the opening one counts as a name list with no elements,
  // not as an error.
  EXPECT_EQ(0, i.result1);
}

// Values read as SET reads them: "*", "+" and a minus sign mark the number they
// touch; "*" apart from a number is still a name, and "+" still a blank.
TEST(NextValueItem, MarksTheNumbersTheySignTouch) {
  using language::ValueMark;
  struct Value {
    float number;
    ValueMark mark;
  };
  struct Case {
    std::string_view line;
    ItemType type;
    std::vector<Value> values;
  };
  // In "+-.05" the plus is the mark and the minus belongs to the number, hence -0.05 marked plus.
  // A minus alone both marks the number and makes it negative.
  const Case cases[] = {
      {"*1.15", ItemType::value_list, {{1.15f, ValueMark::times}}},
      {"*.5", ItemType::value_list, {{0.5f, ValueMark::times}}},
      {"+2", ItemType::value_list, {{2.0f, ValueMark::plus}}},
      {"+-.05", ItemType::value_list, {{-0.05f, ValueMark::plus}}},
      {"-3", ItemType::value_list, {{-3.0f, ValueMark::minus}}},
      {"-.5", ItemType::value_list, {{-0.5f, ValueMark::minus}}},
      {"7", ItemType::value_list, {{7.0f, ValueMark::none}}},
      {"-", ItemType::value_list, {{0.0f, ValueMark::none}}},  // a lone "-" is the number 0
      {"+ 4", ItemType::value_list, {{4.0f, ValueMark::none}}},  // apart from the number: a blank
      {"(*1.15 +2 -3 4)",
       ItemType::value_list,
       {{1.15f, ValueMark::times}, {2.0f, ValueMark::plus}, {-3.0f, ValueMark::minus}, {4.0f, ValueMark::none}}},
      {"* 2", ItemType::name_list, {}},
      {"-*", ItemType::name_list, {}},
  };
  for (const Case& c : cases) {
    Reader r(std::string(c.line) + "\n");
    const Item i = language::next_value_item(r.run.reader, ItemType::end_item);
    ASSERT_EQ(c.type, i.type) << c.line;
    if (c.type != ItemType::value_list) continue;
    ASSERT_EQ(static_cast<int>(c.values.size()), i.result1) << c.line;
    for (std::size_t v = 0; v < c.values.size(); ++v) {
      const int element = static_cast<int>(v) + 1;
      EXPECT_FLOAT_EQ(c.values[v].number, language::list_value(r.run.data, i.result2, element)) << c.line;
      EXPECT_EQ(c.values[v].mark, language::list_value_mark(r.run.data, i.result2, element)) << c.line;
    }
  }
  // Elsewhere the signs keep their old meaning: "+" is passed over, "*" is a name.
  Reader r("+2 *1.15\n");
  Item i = r.first();
  ASSERT_EQ(ItemType::number_list, i.type);
  EXPECT_EQ(2.0f, r.real(i));
  EXPECT_EQ(ItemType::name_list, r.next(i).type);
  // A "*" in a list of values that marks no number is no number.
  Reader list("(*1.15 * 2)\n");
  // The first element makes this a list of numbers; the lone "*" then arrives as a name and breaks
  // it.
  EXPECT_EQ(ItemType::error_item, language::next_value_item(list.run.reader, ItemType::end_item).type);
  EXPECT_EQ("\n*** Invalid NUMBER LIST format - REENTER.\n", list.shown());
}

TEST(NextItem, ListErrorsGiveTheirMessages) {
  struct Case {
    std::string_view line;
    std::string_view message;
  };
  // The first symbol inside the parentheses decides the kind of list, and a later symbol of
  // another kind gives that kind's message. A line that ends, or a second "(", before any element
  // gives the general message, as does a ")" with no list open.
  const Case cases[] = {
      {"(1 A)", "\n*** Invalid NUMBER LIST format - REENTER."},
      {"(A 1)", "\n*** Invalid NAME LIST element - REENTER."},
      {"(", "\n*** Imvalid list format - REENTER."},
      {"((A)", "\n*** Imvalid list format - REENTER."},
      {")", "\n*** Imvalid list format - REENTER."},
  };
  for (const Case& c : cases) {
    Reader r(std::string(c.line) + "\n");
    // Taken before anything is read: "(1 A)" has already stored the 1 when the A fails, and the
    // base must return to this value.
    const int scratch = r.run.data.scratch_base();
    EXPECT_EQ(ItemType::error_item, r.first().type) << c.line;
    EXPECT_EQ(scratch, r.run.data.scratch_base()) << c.line << ": the list's scratch storage is given back";
    EXPECT_EQ(std::string(c.message) + "\n", r.shown()) << c.line;
  }
}

// A line ends at column 80, even when its last name ends there: only "&" takes a
// command on to the next line, so the next command's line is never read as this one's.
TEST(NextSymbol, AmpersandContinuesAndALineEndsAtColumnEighty) {
  std::string first = "READ";
  // Puts DAY in columns 78 to 80, so the scan position is 81 once the word has been read.
  first.resize(77, ' ');
  first += "DAY";
  std::string open_list = "LIST DAY (MON";
  // The text has 13 characters, so 67 blanks go in after the parenthesis: "(" stays in column 10
  // and MON ends in column 80.
  open_list.insert(10, 80 - open_list.size(), ' ');
  // Console_ends 0 turns the echo on, which is why the report is searched below and not compared
  // whole.
  Reader r(first + "\nLIST & ignored\nTUE\n" + open_list + "\nTUE)\n", 0);
  Item i = r.first();
  i = r.next(i);
  ASSERT_EQ(ItemType::level_item, i.type);
  EXPECT_EQ(ItemType::end_item, r.next(i).type) << "the line ends in column 80";
  i = r.next(r.first());
  ASSERT_EQ(ItemType::name_list, i.type) << "the next line is a command of its own";
  EXPECT_EQ("TUE     ", r.name(i)) << "after & the line goes on on the next one";
  EXPECT_EQ(ItemType::end_item, r.next(i).type);
  EXPECT_EQ("LIST & ignored TUE", r.run.line.command_text) << "a command's lines, each as typed";
  // A list still open in column 80 is not continued on the next line.
  i = r.next(r.first());
  ASSERT_EQ(ItemType::level_item, i.type);
  EXPECT_EQ(ItemType::error_item, r.next(i).type);
  const std::string shown = r.shown();
  EXPECT_NE(std::string::npos, shown.find("LIST & ignored")) << "each line read is echoed";
  EXPECT_NE(std::string::npos, shown.find("\n*** Invalid NAME LIST element - REENTER.\n")) << shown;
}

// Text beyond column 80 is never dropped: the line is refused, and its command ends.
TEST(NextSymbol, TextBeyondColumnEightyEndsTheCommand) {
  std::string line = "SET P 5 12";
  // Column 81 is blank and the extra text starts in column 82; the message shows it without that
  // blank.
  line.resize(81, ' ');
  Reader r(line + "PRECINCT HARBOR\n" + std::string(100, ' ') + "\n");
  EXPECT_THROW(r.first(), textio::CommandAbandoned);
  EXPECT_EQ("\n*** Text beyond column 80 is not read: PRECINCT HARBOR - REENTER.\n", r.shown());
  // The refused line has already been taken from the input, so this call reads the line of 100
  // blanks.
  EXPECT_EQ(ItemType::end_item, r.first().type) << "blanks beyond column 80 are no text";
}

// After its qualifiers a line may end, or end with a table letter alone; whatever
// else follows is named, from the item where it begins.
TEST(LineEnd, WhatFollowsTheQualifiersIsNamed) {
  struct Case {
    std::string_view line;
    std::string_view message;  // empty: the line ends as it should
  };
  // A table letter followed by more text is itself part of what is named, as in "P 3 9". After "&"
  // the letter is on an earlier line, so only the new line's text is named.
  const Case cases[] = {
      {"DAY MON", ""},
      {"DAY MON T", ""},
      {"FOR DAY MON CARS", ""},
      {"T (DAY) P HARBOR", "T (DAY) P HARBOR"},
      {"DAY FRI P 3 9", "P 3 9"},
      {"PRECINCT HARBOR F 3 FOR DAY MON", "F 3 FOR DAY MON"},
      {"DAY MON T &\nPRECINCT X", "PRECINCT X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Reader r(std::string(c.line) + "\n");
    const language::Qualifiers q = language::read_level_qualifiers(r.run.reader, r.first());
    EXPECT_EQ(c.message.empty(), language::qualifiers_end_line(r.run.reader, q.end));
    EXPECT_EQ(c.message.empty() ? "" : "\n*** Not understood: " + std::string(c.message) + " - REENTER.\n",
              r.shown());
  }
  // A command's own words at the end of its line.
  const std::array<std::string_view, 1> accepted = {"CURVE"};
  // The four lines give the three outcomes: 1 is the position of the accepted word, 0 means
  // nothing followed, and no value means the line was refused. After "CURVE 5" only the 5 is
  // named, since CURVE itself was accepted.
  Reader words("CURVE\nCURVE 5\n5 (A B)\n\n");
  EXPECT_EQ(1, language::line_end(words.run.reader, words.first(), accepted));
  EXPECT_EQ(std::nullopt, language::line_end(words.run.reader, words.first(), accepted));
  EXPECT_EQ(std::nullopt, language::line_end(words.run.reader, words.first(), accepted));
  EXPECT_EQ(0, language::line_end(words.run.reader, words.first(), accepted));
  EXPECT_EQ("\n*** Not understood: 5 - REENTER.\n\n*** Not understood: 5 (A B) - REENTER.\n", words.shown());
}

TEST(LevelQualifiers, ListsOrderAndErrors) {
  Reader r("DAY MON DAY TUE PRECINCT (P1 P2) TOUR X T\nDAY 5\nDAY MON 7\nTOUR (A 1)\n");
  language::Qualifiers q = language::read_level_qualifiers(r.run.reader, r.first());
  EXPECT_EQ(ItemType::table_item, q.end.type);
  EXPECT_EQ(1, r.run.directory.selection_count[1]);
  EXPECT_EQ("TUE     ", r.run.data.name(r.run.directory.selection_list[1])) << "naming a level again replaces it";
  EXPECT_EQ(2, r.run.directory.selection_count[4]);
  // TOUR is the fourth level named, too late for the three entries of the order, yet its list is
  // still stored.
  EXPECT_EQ(1, r.run.directory.selection_count[2]);
  // DAY, then DAY again (its code is there already, so entry 2 stays empty), then PRECINCT.
  EXPECT_EQ((std::array<int, 3>{1, 0, 3}), q.order);
  q = language::read_level_qualifiers(r.run.reader, r.first());
  EXPECT_EQ(ItemType::error_item, q.end.type);
  q = language::read_level_qualifiers(r.run.reader, r.first());
  EXPECT_EQ(ItemType::error_item, q.end.type);
  q = language::read_level_qualifiers(r.run.reader, r.first());
  EXPECT_EQ(ItemType::error_item, q.end.type);
  // The bad list in the last line gives two messages: one from reading the list, then one from the
  // level that received no names.
  EXPECT_EQ(
      "\n*** Invalid DAY      specification - REENTER.\n"
      "\n*** Invalid qualifier - REENTER\n"
      "\n*** Invalid NAME LIST element - REENTER.\n"
      "\n*** Invalid TOUR     specification - REENTER.\n",
      r.shown());
}

TEST(OrderLevels, NamedLevelsFirstThenTheFallbackOrder) {
  // 3 is named and struck from the fallback, the empty second entry takes the first one left, 2,
  // and the named 1 fills the third.
  EXPECT_EQ((std::array<int, 3>{3, 2, 1}), language::order_levels({3, 0, 1}, {3, 2, 1}));
  EXPECT_EQ((std::array<int, 3>{1, 3, 2}), language::order_levels({1, 0, 0}, {3, 2, 1}));
  EXPECT_EQ((std::array<int, 3>{2, 1, 3}), language::order_levels({2, 1, 0}, {3, 2, 1}));
  EXPECT_EQ((std::array<int, 3>{3, 2, 1}), language::order_levels({0, 0, 0}, {3, 2, 1}));
}

}  // namespace
