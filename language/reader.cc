// The command language: command lines become symbols, symbols become items
// (keywords, names, numbers, name lists and number lists), and level words with
// their names become the selection lists of the current command.
#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <utility>

#include "language/language.h"

namespace language {

namespace {

constexpr std::string_view echo_line = "' ',80A1";
constexpr std::string_view end_of_commands =
    "/,' *** The command input has ended without an END command - EXECUTION TERMINATED'";
constexpr std::string_view too_long_command =
    "/,' *** Line ',I0,' of the command input is longer than ',I0,' characters: it holds no command - "
    "EXECUTION TERMINATED'";
constexpr std::string_view imvalid_list = "/,' *** Imvalid list format - REENTER.'";
constexpr std::string_view invalid_number_list = "/,' *** Invalid NUMBER LIST format - REENTER.'";
constexpr std::string_view invalid_name_list = "/,' *** Invalid NAME LIST element - REENTER.'";
constexpr std::string_view invalid_specification = "/,' *** Invalid ',8A1,' specification - REENTER.'";
constexpr std::string_view invalid_qualifier = "/,' *** Invalid qualifier - REENTER'";
// Text that a command would pass over: the rest of its line, named.
constexpr std::string_view not_understood = "/,' *** Not understood: ',A,' - REENTER.'";
constexpr std::string_view beyond_column_80 = "/,' *** Text beyond column 80 is not read: ',A,' - REENTER.'";

struct Symbol {
  SymbolKind kind = SymbolKind::end_of_line;
  std::string name;  // 8 characters for a NAME
  int integer = 0;
  float real = 0.0f;
  int column = 0;  // where it begins on the line
  ValueMark mark = ValueMark::none;  // of a number read as a value
};

Symbol punctuation(SymbolKind kind) {
  Symbol s;
  s.kind = kind;
  return s;
}

Symbol at_column(Symbol s, int column) {
  s.column = column;
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_number(char c) { return is_digit(c) || c == '.'; }

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The first line of a command, or a line that continues it after "&". The whole
// line is read, so that text beyond column 80, which a command line cannot hold,
// is refused rather than dropped.
void read_command_line(const Reader& reader, bool continued) {
  CommandLine& line = reader.line;
  const textio::Record record = textio::read_record(reader.input, "A");
  // Not read whole: a command file of one endless line would fill the memory.
  if (record.status != textio::Record::Status::ok && reader.input.line_too_long())
    textio::fatal(reader.output, too_long_command,
                  {reader.input.records_read() + 1, static_cast<int>(textio::longest_line)});
  if (record.status != textio::Record::Status::ok) {
    // Ctrl-C at the keyboard while a command's lines are read ends the command.
    if (textio::interrupt_pending()) textio::abandon_command();
    textio::fatal(reader.output, end_of_commands);
  }
  std::string text = record.values[0].text();
  const std::string beyond = text.size() > line_columns ? trimmed(std::string_view(text).substr(line_columns)) : "";
  text.resize(line_columns, ' ');
  for (int c = 1; c <= line_columns; ++c) line.columns[static_cast<std::size_t>(c)] = text[static_cast<std::size_t>(c - 1)];
  if (reader.console_ends != 2) textio::write_lines(reader.output, echo_line, {text});
  line.scan_position = 0;
  line.item_column = 0;
  const std::string typed = trimmed(text);
  line.command_text = !continued ? typed : typed.empty() ? line.command_text : line.command_text + " " + typed;
  if (!beyond.empty()) textio::abandon_command(reader.output, beyond_column_80, {beyond});
}

// Positions outside the line read as blank, so looking one column ahead needs no test of its own.
char column(const Reader& reader, int c) {
  return c >= 1 && c <= line_columns + 1 ? reader.line.columns[static_cast<std::size_t>(c)] : ' ';
}

// Cuts or pads the text to the fixed width of a name, the form in which keywords are stored and
// compared.
Symbol name_symbol(std::string_view text) {
  Symbol s;
  s.kind = SymbolKind::name;
  s.name = std::string(text);
  s.name.resize(workspace::name_words, ' ');
  return s;
}

// A number: digits with an optional leading "-" and an optional point. The real
// value is built as the command language always has, in single precision.
Symbol number_symbol(const Reader& reader) {
  CommandLine& line = reader.line;
  Symbol s;
  s.kind = SymbolKind::number;
  long long value = 0;
  int sign = 1;
  char c = column(reader, line.scan_position);
  bool fraction = false;
  if (c == '-') {
    sign = -1;
    // "-*" is a name of its own and not a minus sign, so both columns are passed and no number is
    // built.
    if (column(reader, line.scan_position + 1) == '*') {
      line.scan_position += 2;
      return name_symbol("-*");
    }
  } else if (c == '.') {
    fraction = true;
  } else {
    value = c - '0';
  }
  while (!fraction) {
    // Stops on the first column that isn't part of the number and leaves the position there for
    // the next symbol. That is how "12AB" gives 12 and then AB.
    c = column(reader, ++line.scan_position);
    if (is_digit(c)) {
      // Beyond nine digits the integer part no longer fits a word; it stops growing.
      if (value < 100000000000000000LL) value = value * 10 + (c - '0');
    } else if (c == '.') {
      fraction = true;
    } else {
      break;
    }
  }
  const long long signed_value = value * sign;
  // Only the integer part is held to the range of an int; the real value comes from the unclamped
  // number. 3000000000 gives the integer 2147483647 and a real of about 3e9.
  s.integer = static_cast<int>(std::clamp<long long>(signed_value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  if (!fraction) {
    s.real = static_cast<float>(signed_value);
    return s;
  }
  float real = static_cast<float>(value);
  float scale = 1.0f;
  while (is_digit(c = column(reader, ++line.scan_position))) {
    // Each digit is divided by its own power of ten and added in turn, so 0.25 is 0 + 2/10 +
    // 5/100. Every step rounds to single precision, and another order of steps could change the
    // last bits.
    scale = scale * 10.0f;
    real = real + static_cast<float>(c - '0') / scale;
  }
  // The sign comes last because the digits were added to the magnitude: "-1.5" is built as 1.5 and
  // then negated.
  s.real = static_cast<float>(sign) * real;
  return s;
}

// A number with its mark, when symbols are read as values: "*" or "+" right
// before a number (a signed one after "+"), or the number's own minus sign right
// before a digit or a point. Nothing otherwise.
std::optional<Symbol> marked_number(const Reader& reader) {
  CommandLine& line = reader.line;
  const char c = column(reader, line.scan_position);
  const char next = column(reader, line.scan_position + 1);
  ValueMark mark = ValueMark::none;
  if (c == '*' && starts_number(next)) mark = ValueMark::times;
  if (c == '+' && (starts_number(next) || (next == '-' && starts_number(column(reader, line.scan_position + 2)))))
    mark = ValueMark::plus;
  if (mark != ValueMark::none) {
    ++line.scan_position;
  } else if (c == '-' && starts_number(next)) {
    mark = ValueMark::minus;
  } else {
    return std::nullopt;
  }
  Symbol s = number_symbol(reader);
  s.mark = mark;
  return s;
}

// new_command: the first symbol of a command, on a new line. Otherwise the line
// goes on where the last symbol ended, and a line used up (its last symbol may
// end in column 80) is at its end: only "&" takes a command to the next line.
Symbol next_symbol(const Reader& reader, bool new_command, bool values = false) {
  CommandLine& line = reader.line;
  line.columns[line_columns + 1] = ' ';
  if (!new_command && line.scan_position > line_columns) return {};
  bool read = new_command;
  bool continued = false;
  bool advance = read;
  while (true) {
    if (read) {
      read_command_line(reader, continued);
      read = false;
    }
    if (advance) {
      if (++line.scan_position > line_columns) {
        line.scan_position = line_columns + 1;
        return {};
      }
    }
    advance = true;
    const char c = column(reader, line.scan_position);
    if (c == ' ') continue;
    if (values) {
      const int start = line.scan_position;
      if (std::optional<Symbol> s = marked_number(reader)) return at_column(*s, start);
    }
    if (!is_word_character(c)) {
      switch (c) {
        case '&':  // the rest of the line is ignored; the command goes on on the next line
          read = true;
          continued = true;
          continue;
        case ')':
          return at_column(punctuation(SymbolKind::close), line.scan_position++);
        case '(':
          return at_column(punctuation(SymbolKind::open), line.scan_position++);
        case '*':
          return at_column(name_symbol("*"), line.scan_position++);
        default:  // lower-case letters and every other character are ignored like blanks
          continue;
      }
    }
    const int start = line.scan_position;
    if (c >= 'A' && c <= 'Z') {
      while (is_word_character(column(reader, line.scan_position))) ++line.scan_position;
      std::string text;
      for (int i = start; i < line.scan_position && i < start + workspace::name_words; ++i) text += column(reader, i);
      return at_column(name_symbol(text), start);
    }
    return at_column(number_symbol(reader), start);
  }
}

// Returns 0 for a word that is no keyword. Both sides are padded to the same width, so DISPLAY
// doesn't match DISP.
int find_keyword(const KeywordTable& keywords, const std::string& name) {
  for (int k = 1; k <= keyword_count; ++k)
    if (keywords.text[static_cast<std::size_t>(k)] == name) return k;
  return 0;
}

int take_name(const Reader& reader, const std::string& name) {
  const int base = reader.data.take_scratch(workspace::name_words);
  reader.data.set_name(base, name);
  return base;
}

// A number is two words; a value three, its mark last.
int number_words(bool values) { return values ? 3 : 2; }

int take_number(const Reader& reader, const Symbol& s, bool values = false) {
  const int base = reader.data.take_scratch(number_words(values));
  reader.data.set_integer(base, s.integer);
  reader.data.set_real(base + 1, s.real);
  if (values) reader.data.set_integer(base + 2, static_cast<int>(s.mark));
  return base;
}

Item list_item(const Reader& reader, int remembered_scratch, bool values) {
  Symbol s = next_symbol(reader, false, values);
  if (s.kind == SymbolKind::number) {
    const int words = number_words(values);
    int count = 0;
    int base = reader.data.scratch_base();
    while (s.kind != SymbolKind::close) {
      if (s.kind != SymbolKind::number) {
        textio::write_lines(reader.output, invalid_number_list);
        reader.data.put_back_scratch(remembered_scratch);
        return {ItemType::error_item};
      }
      base = take_number(reader, s, values);
      ++count;
      s = next_symbol(reader, false, values);
    }
    // Taken downward, the first number typed lies highest; turn the list round.
    for (int i = 1; i <= count / 2; ++i) {
      const int low = base + words * (i - 1);
      const int high = base + words * (count - i);
      for (int w = 0; w < words; ++w) {
        const int keep = reader.data.integer(low + w);
        reader.data.set_integer(low + w, reader.data.integer(high + w));
        reader.data.set_integer(high + w, keep);
      }
    }
    return {values ? ItemType::value_list : ItemType::number_list, count, base};
  }
  if (s.kind == SymbolKind::name || s.kind == SymbolKind::close) {
    // Name lists stay as taken: the last name typed lies at the base.
    int count = 0;
    int base = reader.data.scratch_base();
    while (s.kind != SymbolKind::close) {
      if (s.kind != SymbolKind::name) {
        textio::write_lines(reader.output, invalid_name_list);
        reader.data.put_back_scratch(remembered_scratch);
        return {ItemType::error_item};
      }
      base = take_name(reader, s.name);
      ++count;
      s = next_symbol(reader, false);
    }
    return {ItemType::name_list, count, base};
  }
  textio::write_lines(reader.output, imvalid_list);
  return {ItemType::error_item};
}

Item next_item_of(const Reader& reader, ItemType previous, bool values) {
  const int remembered_scratch = reader.data.scratch_base();
  bool new_command = previous == ItemType::end_item;
  while (true) {
    const Symbol s = next_symbol(reader, std::exchange(new_command, false), values);
    if (s.kind != SymbolKind::end_of_line) reader.line.item_column = s.column;
    switch (s.kind) {
      case SymbolKind::end_of_line:
        return {ItemType::end_item};
      case SymbolKind::name: {
        const int k = find_keyword(reader.keywords, s.name);
        if (k == 0) return {ItemType::name_list, 1, take_name(reader, s.name)};
        const int kind = reader.keywords.kind[static_cast<std::size_t>(k)];
        if (kind == qualifier_kind) continue;  // FOR, CARS, HOURS ... are noise outside lists
        return {static_cast<ItemType>(kind), k};
      }
      case SymbolKind::number:
        return {values ? ItemType::value_list : ItemType::number_list, 1, take_number(reader, s, values)};
      case SymbolKind::close:
        textio::write_lines(reader.output, imvalid_list);
        return {ItemType::error_item};
      case SymbolKind::open:
        return list_item(reader, remembered_scratch, values);
    }
  }
}

}  // namespace

Item next_item(const Reader& reader, ItemType previous) { return next_item_of(reader, previous, false); }

Item next_value_item(const Reader& reader, ItemType previous) { return next_item_of(reader, previous, true); }

// Takes pairs of a level word and its names until another item comes, and returns that item for
// the caller to judge.
Qualifiers read_level_qualifiers(const Reader& reader, Item first) {
  workspace::Directory& dir = reader.directory;
  const int remembered_scratch = reader.data.scratch_base();
  Qualifiers q;
  int n = 0;
  // Clears what an earlier command selected, so a level not named now has a count of 0.
  for (int l = 1; l <= 4; ++l) dir.selection_count[static_cast<std::size_t>(l)] = 0;
  Item item = first;
  while (item.type == ItemType::level_item) {
    const int level = item.result1 - reader.keywords.kind_start[level_kind];
    item = next_item(reader, item.type);
    // After a faulty list in parentheses two messages appear: the one next_item has already
    // printed and the one for the level.
    if (item.type != ItemType::name_list) {
      textio::write_lines(reader.output, invalid_specification, {reader.keywords.level_word(level)});
      reader.data.put_back_scratch(remembered_scratch);
      q.end = {ItemType::error_item};
      return q;
    }
    // Naming a level again replaces its list.
    dir.selection_list[static_cast<std::size_t>(level)] = item.result2;
    dir.selection_count[static_cast<std::size_t>(level)] = item.result1;
    // Counts mentions, not different levels: a fourth mention still sets its selection list but
    // gets no place in the order.
    if (++n <= 3) {
      // Precincts are ordered under the division's code. A code already present is not entered
      // again, and its place stays 0 for order_levels to fill.
      const int code = level == workspace::precinct_level ? workspace::division_level : level;
      if (std::find(q.order.begin(), q.order.end(), code) == q.order.end())
        q.order[static_cast<std::size_t>(n - 1)] = code;
    }
    item = next_item(reader, item.type);
  }
  // A table letter, the end of the line or an error already reported may follow the levels; a
  // number, a name or a command is refused below.
  if (item.type == ItemType::error_item || item.type == ItemType::table_item || item.type == ItemType::end_item) {
    q.end = item;
    return q;
  }
  textio::write_lines(reader.output, invalid_qualifier);
  q.end = {ItemType::error_item};
  return q;
}

namespace {

// The rest of the line last read from a column (from column 1 when the item
// began on a line before it), as typed.
std::string rest_of_line(const CommandLine& line, int from) {
  const int first = from >= 1 ? from : 1;
  return trimmed(std::string_view(line.columns.data() + first, static_cast<std::size_t>(line_columns - first + 1)));
}

// The text of a keyword, or of a single name, blank-filled to 8 characters.
std::string item_word(const Reader& reader, const Item& item) {
  if (item.type == ItemType::name_list && item.result1 == 1) return list_name(reader.data, item.result2, 1);
  if (item.type == ItemType::level_item || item.type == ItemType::table_item || item.type == ItemType::command_item)
    return reader.keywords.text[static_cast<std::size_t>(item.result1)];
  return {};
}

}  // namespace

std::string item_text(const Reader& reader) {
  const CommandLine& line = reader.line;
  const int first = line.item_column >= 1 ? line.item_column : 1;
  const int last = std::min(line.scan_position - 1, line_columns);
  if (last < first) return {};
  return trimmed(std::string_view(line.columns.data() + first, static_cast<std::size_t>(last - first + 1)));
}

std::string shown_number(double value) {
  std::string text = trimmed(textio::format_line("F40.4", {value}));
  if (text.find('*') != std::string::npos) return text;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  if (text.empty() || text == "-") return "0";
  return text;
}

std::optional<int> line_end(const Reader& reader, Item next, std::span<const std::string_view> accepted) {
  if (next.type == ItemType::end_item) return 0;
  if (next.type == ItemType::error_item) return std::nullopt;
  const int from = reader.line.item_column;
  const std::string word = item_word(reader, next);
  for (std::size_t k = 0; k < accepted.size() && !word.empty(); ++k) {
    std::string wanted(accepted[k].substr(0, workspace::name_words));
    wanted.resize(workspace::name_words, ' ');
    if (word != wanted) continue;
    const Item after = next_item(reader, next.type);
    if (after.type == ItemType::end_item) return static_cast<int>(k + 1);
    if (after.type == ItemType::error_item) return std::nullopt;
    textio::write_lines(reader.output, not_understood, {rest_of_line(reader.line, reader.line.item_column)});
    return std::nullopt;
  }
  textio::write_lines(reader.output, not_understood, {rest_of_line(reader.line, from)});
  return std::nullopt;
}

bool qualifiers_end_line(const Reader& reader, Item end) {
  if (end.type == ItemType::end_item) return true;
  if (end.type != ItemType::table_item) return false;
  // The letter is passed over when it ends the line; what follows it is named from the letter on.
  const int from = reader.line.item_column;
  const int line_read = reader.input.records_read();
  const Item next = next_item(reader, end.type);
  if (next.type == ItemType::end_item) return true;
  if (next.type == ItemType::error_item) return false;
  // A letter at the end of a line continued with "&": what follows it begins the next.
  const bool same_line = reader.input.records_read() == line_read;
  textio::write_lines(reader.output, not_understood,
                      {rest_of_line(reader.line, same_line ? from : reader.line.item_column)});
  return false;
}

bool is_word_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A place with a named level keeps it and strikes it from the fallback; an empty place takes the
// first fallback level left. With {1, 0, 0} and {3, 2, 1}, 1 is struck and the rest follow as 3
// and 2.
std::array<int, 3> order_levels(const std::array<int, 3>& named, const std::array<int, 3>& fallback) {
  std::array<int, 3> work = fallback;
  std::array<int, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (named[i] != 0) {
      out[i] = named[i];
      for (int& w : work)
        if (w == named[i]) w = 0;
    } else {
      for (int& w : work) {
        if (w != 0) {
          out[i] = w;
          w = 0;
          break;
        }
      }
    }
  }
  return out;
}

int list_integer(const workspace::CurrentData& data, int base, int i) { return data.integer(base + 2 * (i - 1)); }
float list_real(const workspace::CurrentData& data, int base, int i) { return data.real(base + 2 * (i - 1) + 1); }
std::string list_name(const workspace::CurrentData& data, int base, int i) {
  return data.name(base + workspace::name_words * (i - 1));
}
float list_value(const workspace::CurrentData& data, int base, int i) {
  return data.real(base + number_words(true) * (i - 1) + 1);
}
ValueMark list_value_mark(const workspace::CurrentData& data, int base, int i) {
  return static_cast<ValueMark>(data.integer(base + number_words(true) * (i - 1) + 2));
}

}  // namespace language
