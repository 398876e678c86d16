// The main line of TRUV: the start-up dialogue, the command loop and its
// dispatch, HEADR and END; and the command language every handler reads its
// line with: symbols, items, lists and level qualifiers.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "textio/textio.h"
#include "workspace/workspace.h"

namespace shell {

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

// The whole vocabulary of the command language, built when the DATABASE is opened.
struct KeywordTable {
  static constexpr int keyword_count = 28;
  static constexpr int kind_count = 4;
  std::array<int, kind_count + 1> kind_start{};        // by kind 1..4
  std::array<std::string, keyword_count + 1> text{};  // by keyword 1..28, 8 characters
  std::array<int, keyword_count + 1> kind{};

  // The text of level l (1 DAY, 2 TOUR, 3 DIVISION, 4 PRECINCT): keyword l.
  const std::string& level_word(int level) const { return text[level]; }
};

// Keyword numbers of the table letters.
inline constexpr int letter_p = 5;
inline constexpr int letter_c = 6;
inline constexpr int letter_t = 7;
inline constexpr int letter_f = 8;
inline constexpr int letter_a = 9;

struct CommandLine {
  std::array<char, 82> columns{};  // columns 1..80 of the line last read; 81 always blank
  int scan_position = 81;
  SymbolKind remembered_kind = SymbolKind::end_of_line;
};

// One of each global record of a run, passed by reference to every handler.
struct Run {
  explicit Run(textio::Console& console_in) : console(console_in) {}

  textio::Console& console;
  textio::Channel input{10};
  textio::Channel output{11};
  textio::Channel database{19};
  textio::Channel csv{0};  // DISP's rows as CSV, when the --csv option names a file
  int console_ends = 0;    // how many of output and input are the console
  int keyboard_input = 0;  // 1 when commands are typed at the keyboard
  int command_count = 0;
  std::string run_name = std::string(60, ' ');
  int run_name_set = 0;
  workspace::CurrentData data{output};
  workspace::Directory directory;
  KeywordTable keywords;
  CommandLine line;
};

// Command language.
void build_keyword_texts(KeywordTable& keywords);
void set_keyword_kinds(Run& run);
// previous = end_item starts a new command line; anything else continues it.
Item next_item(Run& run, ItemType previous);

struct Qualifiers {
  Item end;                   // the first item that is not part of a level qualifier
  std::array<int, 3> order{};  // level codes in order of first mention, 0 = not filled
};
Qualifiers read_level_qualifiers(Run& run, Item first);
std::array<int, 3> order_levels(const std::array<int, 3>& named, const std::array<int, 3>& fallback);

// List elements, counted from the list's base word: a number is two words
// (integer part, real value), a name eight.
int list_integer(const Run& run, int base, int i);
float list_real(const Run& run, int base, int i);
std::string list_name(const Run& run, int base, int i);

// Reads and runs commands until END (or a fatal stop), each stop a textio::RunStopped.
void command_loop(Run& run);

// The program: options answer the start-up questions for scripted runs.
// Returns the exit status: 0 after END, non-zero after a fatal stop.
int run_program(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive);

}  // namespace shell
