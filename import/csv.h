// CSV text as spreadsheets and dispatch systems write it: a header row, fields
// apart by a separator, a field in double quotes may hold the separator, line
// ends and doubled quotes; lines end in LF, CR LF or CR; a byte-order mark
// before the header is passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

namespace import_calls {

class CsvReader {
 public:
  CsvReader(std::string_view text, char separator);
  // The next row's fields, blanks around them removed; false after the last row.
  // The fields stay valid until the next call.
  bool next_row(std::vector<std::string_view>& fields);
  // The line the row last read starts on, counted from 1 (the header is line 1).
  int line() const { return row_line_; }
  // The line of a row whose quoted field has no closing quote: the field ran to
  // the end of the text. 0 when every quote is closed.
  int open_quote_line() const { return open_quote_line_; }

 private:
  std::string_view field(std::size_t& at);
  std::string_view text_;
  char separator_;
  std::size_t at_ = 0;
  int line_ = 1;
  int row_line_ = 0;
  int open_quote_line_ = 0;
  std::deque<std::string> unquoted_;  // fields whose quotes held doubled quotes
  std::size_t unquoted_used_ = 0;
};

// Blanks (and tabs) around a text removed.
std::string_view trimmed(std::string_view text);

}  // namespace import_calls
