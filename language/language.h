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
  SymbolKind remembered_kind = SymbolKind::end_of_line;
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

// previous = end_item starts a new command line; anything else continues it.
Item next_item(const Reader& reader, ItemType previous);

struct Qualifiers {
  Item end;                    // the first item that is not part of a level qualifier
  std::array<int, 3> order{};  // level codes in order of first mention, 0 = not filled
};
Qualifiers read_level_qualifiers(const Reader& reader, Item first);
std::array<int, 3> order_levels(const std::array<int, 3>& named, const std::array<int, 3>& fallback);

// List elements, counted from the list's base word: a number is two words
// (integer part, real value), a name eight.
int list_integer(const workspace::CurrentData& data, int base, int i);
float list_real(const workspace::CurrentData& data, int base, int i);
std::string list_name(const workspace::CurrentData& data, int base, int i);

}  // namespace language
