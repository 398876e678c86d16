#include "import/csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace import_calls {

namespace {

// Rows are parsed in place in a buffer of this size; a row that reaches its end
// is moved to the front and the buffer filled again behind it.
constexpr std::size_t buffer_bytes = 1024 * 1024;
static_assert(buffer_bytes > 2 * max_row_bytes, "a row too long is found before the buffer is full");

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

}  // namespace

InputFile::InputFile(const std::string& name) {
  descriptor_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string read_failure_text(CsvReader::Status status, std::int64_t line, int error) {
  switch (status) {
    case CsvReader::Status::read_error:
      return "could not be read after line " + std::to_string(line) + ": " + std::strerror(error);
    case CsvReader::Status::row_too_long:
      return "has a line " + std::to_string(line) + " longer than " + std::to_string(max_row_bytes) +
             " bytes, which no row of such a file is";
    case CsvReader::Status::open_quote:
      return "has a quote opened on line " + std::to_string(line) +
             " that is never closed: the rest of the file would be one field of that row";
    case CsvReader::Status::reading:
    case CsvReader::Status::ended:
      break;
  }
  return {};
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

CsvReader::CsvReader(int descriptor, char separator) : descriptor_(descriptor), separator_(separator) {
  buffer_.resize(buffer_bytes);
  text_ = std::string_view(buffer_.data(), 0);
  refill();
  if (text_.starts_with(byte_order_mark)) at_ = byte_order_mark.size();
}

// Blanks around a field; a tab only where it is not the separator, so that an
// empty field between two tabs stays a field.
std::string_view CsvReader::trim(std::string_view text) const {
  const char* blanks = separator_ == '\t' ? " " : " \t";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Moves the row begun at at_ to the front of the buffer and reads behind it.
// False at the end of the file or on a read error (status_ then says so).
bool CsvReader::refill() {
  if (at_end_) return false;
  const std::size_t kept = text_.size() - at_;
  std::memmove(buffer_.data(), buffer_.data() + at_, kept);
  at_ = 0;
  std::size_t filled = kept;
  while (true) {
    const ssize_t n = ::read(descriptor_, buffer_.data() + filled, buffer_.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status_ = Status::read_error;
      errno_ = errno;
      at_end_ = true;
    } else if (n == 0) {
      at_end_ = true;
    } else {
      filled += static_cast<std::size_t>(n);
    }
    break;
  }
  text_ = std::string_view(buffer_.data(), filled);
  return status_ != Status::read_error;
}

bool CsvReader::next_row(std::vector<std::string_view>& fields) {
  if (status_ != Status::reading) return false;
  while (true) {
    if (at_ >= text_.size() && at_end_) {
      status_ = Status::ended;
      return false;
    }
    const std::size_t start = at_;
    row_line_ = line_;
    if (parse_row(fields) == Parse::done) {
      if (at_ - start > max_row_bytes) {
        status_ = Status::row_too_long;
        return false;
      }
      std::size_t end = at_;
      while (end > start && is_line_end(text_[end - 1])) --end;
      row_text_ = text_.substr(start, end - start);
      return true;
    }
    if (status_ == Status::open_quote) return false;
    // The row runs past what the buffer holds: read it again from its start.
    at_ = start;
    line_ = row_line_;
    if (text_.size() - start >= max_row_bytes) {
      // Most often a quote opened and never closed.
      status_ = quote_open_ ? Status::open_quote : Status::row_too_long;
      return false;
    }
    if (!refill()) return false;
  }
}

CsvReader::Parse CsvReader::parse_row(std::vector<std::string_view>& fields) {
  fields.clear();
  unquoted_used_ = 0;
  quote_open_ = false;
  while (true) {
    std::string_view value;
    if (field(at_, value) == Parse::need_more) return Parse::need_more;
    fields.push_back(value);
    if (at_ >= text_.size()) {
      if (!at_end_) return Parse::need_more;
      return Parse::done;
    }
    const char c = text_[at_];
    if (c == separator_) {
      ++at_;
      continue;
    }
    // The end of the line: LF, CR LF or CR.
    if (c == '\r' && at_ + 1 >= text_.size() && !at_end_) return Parse::need_more;
    ++at_;
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    ++line_;
    return Parse::done;
  }
}

// One field, from `at` to the separator or the line end it stops at.
CsvReader::Parse CsvReader::field(std::size_t& at, std::string_view& value) {
  const std::size_t size = text_.size();
  std::size_t start = at;
  while (start < size && text_[start] != separator_ && (text_[start] == ' ' || text_[start] == '\t')) ++start;
  if (start < size && text_[start] == '"') {
    // Quoted: up to the quote that is not doubled; what follows it up to the
    // separator is kept too, as spreadsheets do.
    std::size_t i = start + 1;
    bool doubled = false;
    while (true) {
      const std::size_t quote = text_.find('"', i);
      if (quote == std::string_view::npos || (quote + 1 >= size && !at_end_)) {
        quote_open_ = true;
        if (!at_end_) return Parse::need_more;
        status_ = Status::open_quote;
        at = size;
        return Parse::need_more;
      }
      for (std::size_t k = i; k < quote; ++k) {
        if (text_[k] == '\n' || (text_[k] == '\r' && text_[k + 1] != '\n')) ++line_;
      }
      if (quote + 1 < size && text_[quote + 1] == '"') {
        doubled = true;
        i = quote + 2;
        continue;
      }
      i = quote + 1;
      break;
    }
    const std::size_t inner_end = i - 1;
    std::size_t end = i;
    while (end < size && text_[end] != separator_ && !is_line_end(text_[end])) ++end;
    if (end >= size && !at_end_) return Parse::need_more;
    at = end;
    std::string_view inner = text_.substr(start + 1, inner_end - start - 1);
    const std::string_view rest = trim(text_.substr(i, end - i));
    if (!doubled && rest.empty()) {
      value = trim(inner);
      return Parse::done;
    }
    if (unquoted_used_ == unquoted_.size()) unquoted_.emplace_back();
    std::string& made = unquoted_[unquoted_used_++];
    made.clear();
    for (std::size_t k = 0; k < inner.size(); ++k) {
      made += inner[k];
      if (inner[k] == '"') ++k;  // the second of a doubled quote
    }
    made += rest;
    value = trim(made);
    return Parse::done;
  }
  std::size_t end = start;
  while (end < size && text_[end] != separator_ && !is_line_end(text_[end])) ++end;
  if (end >= size && !at_end_) return Parse::need_more;
  at = end;
  value = trim(text_.substr(start, end - start));
  return Parse::done;
}

}  // namespace import_calls
