// The fixed-column layout engine: the notation is parsed into items, which are
// then walked either to produce lines from values or to take values from records.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <limits>
#include <unordered_map>

#include "textio/textio.h"

namespace textio {

int Value::integer() const {
  if (kind_ == Kind::integer) return integer_;
  if (kind_ == Kind::real) {
    if (!(std::fabs(real_) < 2147483647.0)) return real_ < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return static_cast<int>(real_);
  }
  return 0;
}

float Value::real() const { return static_cast<float>(real_exact()); }

double Value::real_exact() const {
  if (kind_ == Kind::real) return real_;
  if (kind_ == Kind::integer) return integer_;
  return 0.0;
}

namespace {

struct Item {
  enum class Kind { integer, real, text, text_rest, blanks, literal, slash, open, group };
  Kind kind = Kind::literal;
  int repeat = 1;
  int width = 0;
  int decimals = 0;
  std::string literal;
  std::vector<Item> group;
};

// Layouts are constants of the program; a malformed one is a fault of the program
// itself, found by the first test that uses it.
[[noreturn]] void bad_layout(std::string_view layout, std::size_t at) {
  std::fprintf(stderr, "internal error: bad layout at %zu: %.*s\n", at, static_cast<int>(layout.size()),
               layout.data());
  std::abort();
}

class LayoutParser {
 public:
  explicit LayoutParser(std::string_view layout) : layout_(layout) {}

  std::vector<Item> parse_all() {
    std::vector<Item> items = parse_items();
    if (at_ != layout_.size()) bad_layout(layout_, at_);
    return items;
  }

 private:
  std::vector<Item> parse_items() {
    std::vector<Item> items;
    while (true) {
      while (at_ < layout_.size() && (layout_[at_] == ',' || layout_[at_] == ' ')) ++at_;
      if (at_ >= layout_.size() || layout_[at_] == ')') return items;
      items.push_back(parse_item());
    }
  }

  int number() {
    int n = 0;
    while (at_ < layout_.size() && std::isdigit(static_cast<unsigned char>(layout_[at_]))) {
      n = n * 10 + (layout_[at_] - '0');
      ++at_;
    }
    return n;
  }

  Item parse_item() {
    const bool counted = std::isdigit(static_cast<unsigned char>(layout_[at_]));
    const int count = counted ? number() : 1;
    if (at_ >= layout_.size()) bad_layout(layout_, at_);
    Item item;
    item.repeat = count;
    const char c = layout_[at_++];
    switch (c) {
      case 'I':
        item.kind = Item::Kind::integer;
        item.width = number();
        break;
      case 'F':
        item.kind = Item::Kind::real;
        item.width = number();
        if (at_ >= layout_.size() || layout_[at_] != '.') bad_layout(layout_, at_);
        ++at_;
        item.decimals = number();
        break;
      case 'A':
        item.kind = Item::Kind::text;
        item.width = number();
        if (item.width == 0) item.kind = Item::Kind::text_rest;
        break;
      case 'X':
        item.kind = Item::Kind::blanks;
        break;
      case '/':
        item.kind = Item::Kind::slash;
        break;
      case '\\':
        item.kind = Item::Kind::open;
        break;
      case '(':
        item.kind = Item::Kind::group;
        item.group = parse_items();
        if (at_ >= layout_.size() || layout_[at_] != ')') bad_layout(layout_, at_);
        ++at_;
        break;
      case '\'':
        item.kind = Item::Kind::literal;
        while (true) {
          if (at_ >= layout_.size()) bad_layout(layout_, at_);
          if (layout_[at_] == '\'') {
            if (at_ + 1 < layout_.size() && layout_[at_ + 1] == '\'') {
              item.literal += '\'';
              at_ += 2;
              continue;
            }
            ++at_;
            break;
          }
          item.literal += layout_[at_++];
        }
        break;
      default:
        bad_layout(layout_, at_ - 1);
    }
    return item;
  }

  std::string_view layout_;
  std::size_t at_ = 0;
};

// Layouts are the program's own constants, and few: each is parsed the first
// time it is used and kept, as a pure function's answers can be.
struct LayoutHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

const std::vector<Item>& parse_layout(std::string_view layout) {
  static std::unordered_map<std::string, std::vector<Item>, LayoutHash, std::equal_to<>> parsed;
  // Most layouts are constants, asked for again and again at the same address:
  // a small table by address finds them without hashing their text, and the
  // text is still compared, so a layout at an address used before for another
  // text is looked up afresh. The map's entries never move.
  struct Recent {
    const char* address = nullptr;
    const std::string* text = nullptr;
    const std::vector<Item>* items = nullptr;
  };
  static constexpr std::size_t recent_size = 64;
  thread_local std::array<Recent, recent_size> recent{};
  Recent& entry = recent[(reinterpret_cast<std::uintptr_t>(layout.data()) >> 3 ^ layout.size()) % recent_size];
  if (entry.text != nullptr && entry.address == layout.data() && *entry.text == layout) return *entry.items;
  auto known = parsed.find(layout);
  if (known == parsed.end()) known = parsed.emplace(std::string(layout), LayoutParser(layout).parse_all()).first;
  entry = {layout.data(), &known->first, &known->second};
  return known->second;
}

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

std::string right_aligned(const std::string& digits, int width) {
  if (static_cast<int>(digits.size()) > width) return asterisks(width);
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

}  // namespace

namespace layout_detail {

// Fw.d: rounded to d decimals; no digit before the point when the integer part
// is 0 (except with d = 0); a minus sign only when the rounded value is negative.
// The general way, for any double.
std::string format_real(double value, int width, int decimals) {
  if (!std::isfinite(value)) return asterisks(width);
  if (std::fabs(value) >= 1e300) return asterisks(width);
  // Rounded exactly to d decimals, the nearest even digit on an exact tie, as
  // printf's %.*f rounds.
  char buffer[400];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, end.ptr);
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  if (decimals > 0) {
    if (text.rfind("0.", 0) == 0) {
      text.erase(0, 1);
    } else if (text.rfind("-0.", 0) == 0) {
      text.erase(1, 1);
    }
  }
  if (decimals == 0) text += '.';
  return right_aligned(text, width);
}

namespace {

constexpr std::uint64_t powers_of_ten[] = {1,         10,         100,         1000,         10000,
                                           100000,    1000000,    10000000,    100000000,    1000000000};
constexpr std::uint64_t powers_of_five[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};

// The digits of n, most significant first, at the end of `end`; returns their start.
char* digits_before(char* end, std::uint64_t n) {
  do {
    *--end = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return end;
}

void append_field(std::string& line, const char* text, std::size_t size, int width) {
  if (static_cast<int>(size) > width) {
    line.append(static_cast<std::size_t>(width), '*');
    return;
  }
  line.append(static_cast<std::size_t>(width) - size, ' ');
  line.append(text, size);
}

}  // namespace

// Fw.d of a single-precision value, exactly as the general way writes it: the
// value is m 2^e with m below 2^24, so m 5^d 2^(e+d), its value times 10^d, is
// rounded to an integer (the nearest, the even one on an exact tie) in 64 bits.
// False, with nothing written, for a value that is no float, d above 9, or a
// value too large for this (whose field would be asterisks at any width used).
bool append_single_real(std::string& line, double value, int width, int decimals) {
  if (decimals < 0 || decimals > 9 || !std::isfinite(value)) return false;
  const float single = static_cast<float>(value);
  if (static_cast<double>(single) != value) return false;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(single);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xff);
  std::uint64_t mantissa = bits & 0x7fffff;
  int exponent = -149;  // of a subnormal
  if (biased != 0) {
    mantissa |= 0x800000;
    exponent = biased - 150;
  }
  const std::uint64_t scaled = mantissa * powers_of_five[decimals];  // below 2^45
  const int shift = exponent + decimals;
  std::uint64_t n = 0;
  if (shift >= 0) {
    if (shift > 18) return false;
    n = scaled << shift;
  } else if (-shift < 64) {
    const int right = -shift;
    n = scaled >> right;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << right) - 1);
    const std::uint64_t half = std::uint64_t{1} << (right - 1);
    if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  }
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  char* start = end;
  const std::uint64_t whole = n / powers_of_ten[decimals];
  if (decimals > 0) {
    std::uint64_t fraction = n % powers_of_ten[decimals];
    for (int k = 0; k < decimals; ++k) {
      *--start = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    *--start = '.';
    if (whole != 0) start = digits_before(start, whole);
  } else {
    *--start = '.';
    start = digits_before(start, whole);
  }
  if (negative && n != 0) *--start = '-';
  append_field(line, start, static_cast<std::size_t>(end - start), width);
  return true;
}

// Iw: the digits with a leading minus sign, right-aligned; I0 at their own width.
void append_integer(std::string& line, int value, int width) {
  char buffer[16];
  char* const end = buffer + sizeof buffer;
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                            : static_cast<std::uint64_t>(value);
  char* start = digits_before(end, magnitude);
  if (value < 0) *--start = '-';
  const auto size = static_cast<std::size_t>(end - start);
  if (width == 0) {
    line.append(start, size);
    return;
  }
  append_field(line, start, size, width);
}

void append_real(std::string& line, double value, int width, int decimals) {
  if (!append_single_real(line, value, width, decimals)) line += format_real(value, width, decimals);
}

}  // namespace layout_detail

namespace {

using layout_detail::append_integer;
using layout_detail::append_real;

// Walks a layout over its values, building each line in `line` (cleared at the
// start of each line, so one buffer serves every line) and handing each
// finished line to the sink with whether it is left open.
template <class Sink>
class LineWriter {
 public:
  LineWriter(std::span<const Value> values, std::string& line, Sink& sink)
      : values_(values), current_(line), sink_(sink) {}

  void run(const std::vector<Item>& items) {
    current_.clear();
    while (true) {
      const std::size_t before = next_;
      walk(items);
      if (stopped_ || next_ >= values_.size() || next_ == before) break;
      // Values are left: a new line, and the layout again from its start.
      end_line();
    }
    sink_(std::string_view(current_), open_);
  }

 private:
  void end_line() {
    sink_(std::string_view(current_), false);
    current_.clear();
    open_ = false;
  }

  const Value* take() {
    if (next_ >= values_.size()) {
      stopped_ = true;
      return nullptr;
    }
    return &values_[next_++];
  }

  void walk(const std::vector<Item>& items) {
    for (const Item& item : items) {
      if (stopped_) return;
      switch (item.kind) {
        case Item::Kind::group:
          for (int r = 0; r < item.repeat && !stopped_; ++r) walk(item.group);
          break;
        case Item::Kind::integer:
          for (int r = 0; r < item.repeat; ++r) {
            const Value* v = take();
            if (!v) return;
            append_integer(current_, v->integer(), item.width);
          }
          break;
        case Item::Kind::real:
          for (int r = 0; r < item.repeat; ++r) {
            const Value* v = take();
            if (!v) return;
            append_real(current_, v->real_exact(), item.width, item.decimals);
          }
          break;
        case Item::Kind::text: {
          const Value* v = take();
          if (!v) return;
          const std::string& text = v->text();
          const auto width = static_cast<std::size_t>(item.repeat * item.width);
          const std::size_t kept = std::min(text.size(), width);
          current_.append(text, 0, kept);
          current_.append(width - kept, ' ');
          break;
        }
        case Item::Kind::text_rest: {
          const Value* v = take();
          if (!v) return;
          current_ += v->text();
          break;
        }
        case Item::Kind::blanks:
          current_.append(static_cast<std::size_t>(item.repeat), ' ');
          break;
        case Item::Kind::literal:
          current_ += item.literal;
          break;
        case Item::Kind::slash:
          for (int r = 0; r < item.repeat; ++r) end_line();
          break;
        case Item::Kind::open:
          open_ = true;
          break;
      }
    }
  }

  std::span<const Value> values_;
  std::size_t next_ = 0;
  bool stopped_ = false;
  std::string& current_;
  Sink& sink_;
  bool open_ = false;
};

// The line being built. Lines are written one at a time and never while another
// is being built, so one buffer, kept with its capacity, serves them all.
std::string& line_buffer() {
  thread_local std::string line;
  return line;
}

template <class Sink>
void write_layout(std::string_view layout, std::span<const Value> values, Sink sink) {
  LineWriter<Sink>(values, line_buffer(), sink).run(parse_layout(layout));
}

// Numeric input fields: blanks are ignored and a field of blanks is 0.
std::string without_blanks(std::string_view field) {
  std::string text;
  for (char c : field)
    if (c != ' ' && c != '\t') text += c;
  return text;
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The usual numeric field, read without the general way: blanks, an optional
// sign, digits and, in a real field, one decimal point. `digits` holds the
// digits' value (leading zeros left out, at most 15 significant digits, so it
// is exact in a double), `decimals` how many of them follow the point (-1
// without a point). False for any other field, which the general way reads.
struct PlainNumber {
  bool negative = false;
  bool any_digit = false;
  std::uint64_t digits = 0;
  int decimals = -1;
};

bool plain_number(std::string_view field, bool point_allowed, PlainNumber& number) {
  int significant = 0;
  bool signed_yet = false;
  for (const char c : field) {
    if (c == ' ' || c == '\t') continue;
    if (c >= '0' && c <= '9') {
      number.any_digit = true;
      if (number.decimals >= 0) ++number.decimals;
      if (number.digits == 0 && c == '0') continue;
      if (++significant > 15) return false;
      number.digits = number.digits * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c == '.' && point_allowed && number.decimals < 0) {
      number.decimals = 0;
    } else if ((c == '-' || c == '+') && !signed_yet && !number.any_digit && number.decimals < 0) {
      number.negative = c == '-';
    } else {
      return false;
    }
    signed_yet = true;
  }
  return true;
}

constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::optional<int> parse_integer(std::string_view field, bool quick = true) {
  PlainNumber plain;
  if (quick && plain_number(field, false, plain) && plain.digits <= 2147483647ULL) {
    const auto value = static_cast<int>(plain.digits);
    return plain.negative ? -value : value;
  }
  std::string text = without_blanks(field);
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (!all_digits(digits)) return std::nullopt;
  long long value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > 2147483647LL) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

// Fw.d: without a decimal point the last d digits are decimals; an exponent
// (E, D, or a bare sign) may follow the digits.
std::optional<double> parse_real(std::string_view field, int decimals, bool quick = true) {
  // Digits times a power of ten that are both exact doubles: one division (or
  // product), correctly rounded, gives the double nearest to the decimal value,
  // as the general conversion does.
  PlainNumber plain;
  if (quick && plain_number(field, true, plain) && decimals >= 0 && decimals <= 22) {
    if (!plain.any_digit) return 0.0;
    const int scale = plain.decimals >= 0 ? plain.decimals : decimals;
    if (scale <= 22) {
      const double value = static_cast<double>(plain.digits) / exact_powers_of_ten[scale];
      return plain.negative ? -value : value;
    }
  }
  const std::string text = without_blanks(field);
  std::size_t at = 0;
  std::string sign;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) sign = text[at++];
  std::string whole, fraction;
  bool point = false;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) whole += text[at++];
  if (at < text.size() && text[at] == '.') {
    point = true;
    ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) fraction += text[at++];
  }
  long exponent = 0;
  if (at < text.size()) {
    if (whole.empty() && fraction.empty()) return std::nullopt;
    std::size_t e = at;
    if (text[e] == 'E' || text[e] == 'e' || text[e] == 'D' || text[e] == 'd') ++e;
    bool negative_exponent = false;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) negative_exponent = text[e++] == '-';
    else if (e == at) return std::nullopt;
    std::string_view digits = std::string_view(text).substr(e);
    if (digits.empty() || !all_digits(digits) || digits.size() > 4) return std::nullopt;
    exponent = std::strtol(std::string(digits).c_str(), nullptr, 10);
    if (negative_exponent) exponent = -exponent;
  }
  if (whole.empty() && fraction.empty()) return 0.0;
  if (!point) exponent -= decimals;
  // Formed as decimal text so that the conversion rounds once, correctly.
  const std::string number = (sign == "-" ? sign : std::string()) + (whole.empty() ? "0" : whole) + "." + fraction +
                             "e" + std::to_string(exponent);
  double value = 0;
  const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), value);
  // Beyond a double's range the value is no number a word can hold; below it, 0.
  if (read.ec == std::errc::result_out_of_range) {
    if (exponent > 0) return std::nullopt;
    value = 0;
  }
  // A word holds a single-precision real: a value beyond its range is no number it can hold.
  if (!std::isfinite(static_cast<float>(value))) return std::nullopt;
  return value;
}

}  // namespace

namespace layout_detail {
std::optional<double> read_real_field(std::string_view field, int decimals, bool quick) {
  return parse_real(field, decimals, quick);
}
std::optional<int> read_integer_field(std::string_view field, bool quick) { return parse_integer(field, quick); }
}  // namespace layout_detail

namespace {

// The values a layout reads: one a numeric field, one a text item.
std::size_t values_read(const std::vector<Item>& items) {
  std::size_t count = 0;
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::Kind::group:
        count += static_cast<std::size_t>(item.repeat) * values_read(item.group);
        break;
      case Item::Kind::integer:
      case Item::Kind::real:
        count += static_cast<std::size_t>(item.repeat);
        break;
      case Item::Kind::text:
      case Item::Kind::text_rest:
        ++count;
        break;
      default:
        break;
    }
  }
  return count;
}

// Reads records through `next(owned, record)`, which sets `record` to the next
// line (kept in `owned` when it has no other home) and returns false when no
// line is left.
template <class Next>
class RecordReader {
 public:
  explicit RecordReader(Next next) : next_(std::move(next)) {}

  Record run(const std::vector<Item>& items) {
    if (!advance()) return end_of_file();
    result_.values.reserve(values_read(items));
    walk(items);
    if (!done_) result_.record_number = record_number_;
    return std::move(result_);
  }

 private:
  bool advance() {
    if (!next_(owned_, record_)) return false;
    position_ = 0;
    ++record_number_;
    return true;
  }

  Record end_of_file() {
    Record r;
    r.status = Record::Status::end_of_file;
    r.record_number = record_number_ + 1;
    return r;
  }

  // The next `width` columns, blank-filled past the end of the record.
  std::string columns(int width) {
    std::string field;
    if (position_ < record_.size()) field = record_.substr(position_, static_cast<std::size_t>(width));
    field.resize(static_cast<std::size_t>(width), ' ');
    return field;
  }

  // A numeric field ends at its width or just after a comma inside it. The
  // columns it has in the record (those past the end are blanks, which a
  // numeric field ignores), and its width in `columns`.
  std::string_view numeric_field(int width, std::size_t& field_columns) {
    std::string_view field;
    if (position_ < record_.size()) field = record_.substr(position_, static_cast<std::size_t>(width));
    const std::size_t comma = field.find(',');
    if (comma != std::string_view::npos) {
      field = field.substr(0, comma);
      field_columns = comma;
      position_ += comma + 1;
    } else {
      field_columns = static_cast<std::size_t>(width);
      position_ += static_cast<std::size_t>(width);
    }
    return field;
  }

  void fail(std::size_t column, std::string_view field, std::size_t field_columns) {
    std::string text(field);
    text.resize(field_columns, ' ');
    result_.status = Record::Status::bad_field;
    result_.bad_field = static_cast<int>(result_.values.size()) + 1;
    result_.bad_column = static_cast<int>(column) + 1;
    result_.bad_text = std::move(text);
    result_.record_number = record_number_;
    done_ = true;
  }

  void walk(const std::vector<Item>& items) {
    for (const Item& item : items) {
      if (done_) return;
      switch (item.kind) {
        case Item::Kind::group:
          for (int r = 0; r < item.repeat && !done_; ++r) walk(item.group);
          break;
        case Item::Kind::integer:
          for (int r = 0; r < item.repeat && !done_; ++r) {
            const std::size_t column = position_;
            std::size_t field_columns = 0;
            const std::string_view field = numeric_field(item.width, field_columns);
            if (std::optional<int> v = parse_integer(field)) result_.values.emplace_back(*v);
            else fail(column, field, field_columns);
          }
          break;
        case Item::Kind::real:
          for (int r = 0; r < item.repeat && !done_; ++r) {
            const std::size_t column = position_;
            std::size_t field_columns = 0;
            const std::string_view field = numeric_field(item.width, field_columns);
            if (std::optional<double> v = parse_real(field, item.decimals)) {
              result_.values.emplace_back(static_cast<float>(*v));
            } else {
              fail(column, field, field_columns);
            }
          }
          break;
        case Item::Kind::text:
          result_.values.emplace_back(columns(item.repeat * item.width));
          position_ += static_cast<std::size_t>(item.repeat * item.width);
          break;
        case Item::Kind::text_rest:
          result_.values.emplace_back(position_ < record_.size() ? std::string(record_.substr(position_)) : std::string());
          position_ = std::max(position_, record_.size());
          break;
        case Item::Kind::blanks:
          position_ += static_cast<std::size_t>(item.repeat);
          break;
        case Item::Kind::literal:
          position_ += item.literal.size();
          break;
        case Item::Kind::slash:
          for (int r = 0; r < item.repeat && !done_; ++r) {
            if (!advance()) {
              result_ = end_of_file();
              done_ = true;
            }
          }
          break;
        case Item::Kind::open:
          break;
      }
    }
  }

  Next next_;
  std::string owned_;
  std::string_view record_;
  std::size_t position_ = 0;
  int record_number_ = 0;
  Record result_;
  bool done_ = false;
};

template <class Next>
Record read_with(Next next, std::string_view layout) {
  return RecordReader<Next>(std::move(next)).run(parse_layout(layout));
}

}  // namespace

std::vector<Line> format_lines(std::string_view layout, std::span<const Value> values) {
  std::vector<Line> lines;
  write_layout(layout, values, [&lines](std::string_view text, bool open) { lines.push_back({std::string(text), open}); });
  return lines;
}

std::string format_line(std::string_view layout, std::initializer_list<Value> values) {
  std::string joined;
  write_layout(layout, std::span<const Value>(values.begin(), values.size()), [&joined](std::string_view text, bool) {
    joined += text;
    joined += '\n';
  });
  joined.pop_back();
  return joined;
}

void write_lines(Channel& channel, std::string_view layout, std::span<const Value> values) {
  write_layout(layout, values, [&channel](std::string_view text, bool open) { channel.write_line(text, open); });
}

void write_lines(Channel& channel, std::string_view layout, std::initializer_list<Value> values) {
  write_lines(channel, layout, std::span<const Value>(values.begin(), values.size()));
}

void write_lines(Console& console, std::string_view layout, std::initializer_list<Value> values) {
  write_layout(layout, std::span<const Value>(values.begin(), values.size()),
               [&console](std::string_view text, bool open) { console.write_line(text, open); });
}

void fatal(Channel& channel, std::string_view layout, std::initializer_list<Value> values) {
  write_lines(channel, layout, values);
  stop_run(1);
}

void stop_run(int exit_status) { throw RunStopped{exit_status}; }

Record read_record(Channel& channel, std::string_view layout) {
  Record record = read_with(
      [&channel](std::string& owned, std::string_view& line) {
        if (!channel.read_line(owned)) return false;
        line = owned;
        return true;
      },
      layout);
  // Record numbers count in the channel, which may have been read before: a failure
  // is in the record last read, a missing record is the one after it.
  record.record_number = channel.records_read() + (record.status == Record::Status::end_of_file ? 1 : 0);
  return record;
}

Record parse_records(std::string_view layout, std::span<const std::string> lines) {
  std::size_t next = 0;
  return read_with(
      [&](std::string&, std::string_view& line) {
        if (next >= lines.size()) return false;
        line = lines[next++];
        return true;
      },
      layout);
}

}  // namespace textio
