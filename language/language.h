// The command language every handler reads its line with: command lines become
// symbols, symbols become items (keywords, names, numbers, name lists and number
// lists), and level words with their names become the current command's
// selection lists. Lists live in scratch storage of CURRENT-DATA, so a list
// lives as long as its command.
//
// Each line read is echoed into the report unless both ends are the console.
// The end of the command input stops the run with its message; scratch storage
// that runs out while a list is built ends the command (the command loop puts
// the loaded data back).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "textio/textio.h"
#include "workspace/workspace.h"

namespace language {

// What next_item returns, valued as numbered.
enum class ItemType {
  level_item = 1,
  table_item = 2,
  command_item = 3,
  qualifier_item = 4,  // never returned: qualifier words are noise
  end_item = 5,
  number_list = 6,
  name_list = 7,
  error_item = 8,  // its message is already printed
  value_list = 9,  // what next_value_item gives for numbers: three words an element
};

struct Item {
  ItemType type = ItemType::end_item;
  int result1 = 0;  // keyword number, or the number of list elements
  int result2 = 0;  // base word of a list in scratch storage
};

enum class SymbolKind { end_of_line = 1, name = 2, number = 3, open = 4, close = 5 };

// Keyword kinds.
inline constexpr int level_kind = 1;
inline constexpr int table_letter_kind = 2;
inline constexpr int command_kind = 3;
inline constexpr int qualifier_kind = 4;

inline constexpr int keyword_count = 32;
inline constexpr int kind_count = 4;
// The keywords in table order: levels, table letters, commands, qualifiers. The
// DATABASE replaces the texts of TOUR, DIVISION and PRECINCT with its own words.
inline constexpr std::array<std::string_view, keyword_count> keyword_texts = {
    "DAY",  "TOUR",  "DIVISION", "PRECINCT", "P",    "C",    "T",    "F",    "A",     "ADD",
    "ALOC", "BEST",  "DISP",     "END",      "HEADR", "HELP", "LIST", "MEET", "READ",  "SET",
    "TARGET", "UNDO", "WRITE", "FOR",      "CAR",      "CARS",  "TO",   "BY",   "DATA", "HOUR",  "HOURS", "ON"};
// How many keywords each kind has, in table order.
inline constexpr std::array<int, kind_count> kind_sizes = {4, 5, 14, 9};
// The number of keywords before the first of kind t (1..4).
constexpr int kind_start(int t) {
  int start = 0;
  for (int k = 1; k < t; ++k) start += kind_sizes[static_cast<std::size_t>(k - 1)];
  return start;
}

// The whole vocabulary of the command language, built when the DATABASE is opened.
struct KeywordTable {
  std::array<int, kind_count + 1> kind_start{};        // by kind 1..4
  std::array<std::string, keyword_count + 1> text{};  // by keyword 1..32, 8 characters
  std::array<int, keyword_count + 1> kind{};

  // The text of level l (1 DAY, 2 TOUR, 3 DIVISION, 4 PRECINCT): keyword l.
  const std::string& level_word(int level) const { return text[static_cast<std::size_t>(level)]; }
};

// Keyword numbers of the table letters.
inline constexpr int letter_p = 5;
inline constexpr int letter_c = 6;
inline constexpr int letter_t = 7;
inline constexpr int letter_f = 8;
inline constexpr int letter_a = 9;

inline constexpr int line_columns = 80;

struct CommandLine {
  std::array<char, line_columns + 2> columns{};  // columns 1..80 of the line last read; 81 always blank
  int scan_position = line_columns + 1;
  // The column where the item read last begins on the line last read; 0 when it
  // began on a line before it (a list continued with "&").
  int item_column = 0;
  // The lines of the command being read, each as typed (without the blanks
  // around it), joined by a blank.
  std::string command_text;
};

// What the reader works on: the command channel and the report it echoes to,
// the workspace its lists live in and the directory that keeps the selection lists.
struct Reader {
  textio::Channel& input;
  textio::Channel& output;
  workspace::CurrentData& data;
  workspace::Directory& directory;
  const KeywordTable& keywords;
  CommandLine& line;
  const int& console_ends;  // 2: both ends are the console, and nothing is echoed
};

void build_keyword_texts(KeywordTable& keywords);
// The kinds, set after the DATABASE has put its level words in; out is where the
// table's internal stop would be written.
void set_keyword_kinds(KeywordTable& keywords, textio::Channel& out);

// Whether c goes on a name or a number of a command line: a capital letter, a
// digit, "." or "-" (a name begins with the letter).
bool is_word_character(char c);

// previous = end_item starts a new command line; anything else continues it.
// A line ends at column 80: a command goes on on the next line only after "&".
// A line with text beyond column 80 ends the command (a CommandAbandoned, after
// its message), and so does Ctrl-C at the keyboard while a continued line is read.
Item next_item(const Reader& reader, ItemType previous);

// How a value of a value list is given: as it stands, or against the value it
// changes: "*f" times it, "+d" plus d, and "-d" (a minus sign right before a digit
// or a point) the number -d, which the command may take as minus d.
enum class ValueMark { none = 0, times = 1, plus = 2, minus = 3 };
// next_item for a command's values (SET's): a number or a list of numbers, each
// of which may carry its mark ("*1.15", "+2", "-.5", "(*1.15 +2)"), is a
// value_list. "*" and "+" mark a number only when it follows them directly;
// elsewhere, and in every other item, "*" is a name and "+" is passed over like
// a blank. The other items are next_item's.
Item next_value_item(const Reader& reader, ItemType previous);

struct Qualifiers {
  Item end;                    // the first item that is not part of a level qualifier
  std::array<int, 3> order{};  // level codes in order of first mention, 0 = not filled
};
Qualifiers read_level_qualifiers(const Reader& reader, Item first);
std::array<int, 3> order_levels(const std::array<int, 3>& named, const std::array<int, 3>& fallback);

// What a command line holds after the last item a command reads, given `next`,
// the item after it (read already): the end of the line, or one of the words the
// command accepts there (a name or a keyword, by its first 8 characters), which
// the end of the line must follow. Returns 0 for the end of the line, k for
// accepted word k; nothing after a message that names the rest of the line, which
// the command would otherwise pass over.
std::optional<int> line_end(const Reader& reader, Item next, std::span<const std::string_view> accepted = {});
// The end of a line after its level qualifiers, given `end`, the item that ended
// them: the end of the line, or a table letter alone at the end of it, which is
// passed over. False after the message that names what follows (or when `end` is
// an error, whose message is out already).
bool qualifiers_end_line(const Reader& reader, Item end);

// Whether every level the command's qualifiers name has a loaded day, tour,
// division or precinct among its names; false after a REENTER message that names
// the first level and its names that match nothing. For after PREPARE-SELECTION.
bool selection_matches(const Reader& reader);

// The item read last as typed, on the line last read (a list continued on
// another line: its part on this one), for a message about it.
std::string item_text(const Reader& reader);
// A number of a command line as a message shows it: at most four decimals,
// without the zeros after the last digit (-5, .0001, 12.345).
std::string shown_number(double value);

// List elements, counted from the list's base word: a number is two words
// (integer part, real value), a name eight.
int list_integer(const workspace::CurrentData& data, int base, int i);
float list_real(const workspace::CurrentData& data, int base, int i);
std::string list_name(const workspace::CurrentData& data, int base, int i);
// Elements of a value list: three words, the number's integer part, its real
// value (the minus sign included), its mark.
float list_value(const workspace::CurrentData& data, int base, int i);
ValueMark list_value_mark(const workspace::CurrentData& data, int base, int i);

}  // namespace language
