// CSV text as spreadsheets and dispatch systems write it: a header row, fields
// apart by a separator, a field in double quotes may hold the separator, line
// ends and doubled quotes; lines end in LF, CR LF or CR; a byte-order mark
// before the header is passed over.
//
// The text is read as it streams from a file, a buffer at a time, so that a
// file of any size takes the same memory; a row longer than max_row_bytes is
// refused, as is a quote never closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace import_calls {

// No row of a calls file, a precincts file or a map holds more: a longer one is
// no such file (or a quote opened and never closed).
inline constexpr std::size_t max_row_bytes = 64 * 1024;

class CsvReader {
 public:
  // Reads the open file `descriptor` (not closed here).
  CsvReader(int descriptor, char separator);
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next row's fields, blanks around them removed; false after the last row,
  // or when the reading stops (status() says why). The fields, and row_text(),
  // stay valid until the next call.
  bool next_row(std::vector<std::string_view>& fields);
  enum class Status { reading, ended, read_error, row_too_long, open_quote };
  Status status() const { return status_; }
  int read_errno() const { return errno_; }  // with read_error
  // The line the row last read (or refused) starts on, counted from 1 (the header is line 1).
  std::int64_t line() const { return row_line_; }
  // The row last read as it stands in the file, line end excluded.
  std::string_view row_text() const { return row_text_; }

 private:
  enum class Parse { done, need_more };
  Parse parse_row(std::vector<std::string_view>& fields);
  Parse field(std::size_t& at, std::string_view& value);
  bool refill();
  std::string_view trim(std::string_view text) const;

  int descriptor_ = -1;
  char separator_;
  std::vector<char> buffer_;
  std::string_view text_;   // what the buffer holds, from its start
  bool at_end_ = false;     // nothing more to read into the buffer
  bool quote_open_ = false; // the row being parsed ran out of text inside quotes
  std::size_t at_ = 0;
  std::int64_t line_ = 1;
  std::int64_t row_line_ = 0;
  Status status_ = Status::reading;
  int errno_ = 0;
  std::string_view row_text_;
  std::deque<std::string> unquoted_;  // fields whose quotes held doubled quotes
  std::size_t unquoted_used_ = 0;
};

// A file open for reading, closed when this goes; not open when it cannot be read.
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  bool is_open() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

// Why a CsvReader stopped before the end of its text, said of `line`; empty when it did not.
std::string read_failure_text(CsvReader::Status status, std::int64_t line, int error);

// Blanks (and tabs) around a text removed.
std::string_view trimmed(std::string_view text);

}  // namespace import_calls
