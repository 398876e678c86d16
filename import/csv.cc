/*
 * Cuts text into rows and fields in one pass, with at_ as the cursor. next_row asks field for one
 * field at a time; field leaves the cursor on the character that stopped it, and next_row decides
 * whether the row goes on. Fields are views into the caller's text, which must outlive them, or
 * into unquoted_ where the quotes had to be rewritten.
 */
#include "import/csv.h"

namespace import_calls {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

CsvReader::CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (text_.starts_with(byte_order_mark)) at_ = byte_order_mark.size();
}

bool CsvReader::next_row(std::vector<std::string_view>& fields) {
  fields.clear();
  // The strings are kept and written over by the next row, which is why a row's views end there.
  unquoted_used_ = 0;
  // A line end closing the text starts no further row.
  if (at_ >= text_.size()) return false;
  // Taken before the fields are read, as line ends inside quotes move line_ on.
  row_line_ = line_;
  while (true) {
    fields.push_back(field(at_));
    if (at_ >= text_.size()) return true;
    const char c = text_[at_];
    if (c == separator_) {
      ++at_;
      continue;
    }
    // The end of the line: LF, CR LF or CR.
    ++at_;
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    ++line_;
    return true;
  }
}

// One field, from `at` to the separator or the line end it stops at.
std::string_view CsvReader::field(std::size_t& at) {
  const std::size_t size = text_.size();
  std::size_t start = at;
  while (start < size && (text_[start] == ' ' || text_[start] == '\t')) ++start;
  if (start < size && text_[start] == '"') {
    // Quoted: up to the quote that is not doubled; what follows it up to the
    // separator is kept too, as spreadsheets do.
    std::size_t i = start + 1;
    bool doubled = false;
    while (true) {
      const std::size_t quote = text_.find('"', i);
      for (std::size_t k = i; k < (quote == std::string_view::npos ? size : quote); ++k) {
        // CR LF counts once, at its LF.
        if (text_[k] == '\n' || (text_[k] == '\r' && (k + 1 >= size || text_[k + 1] != '\n'))) ++line_;
      }
      if (quote == std::string_view::npos) {
        open_quote_line_ = row_line_;
        at = size;
        return trimmed(text_.substr(start + 1));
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
    while (end < size && text_[end] != separator_ && text_[end] != '\n' && text_[end] != '\r') ++end;
    at = end;
    std::string_view inner = text_.substr(start + 1, inner_end - start - 1);
    const std::string_view rest = trimmed(text_.substr(i, end - i));
    if (!doubled && rest.empty()) return trimmed(inner);
    // A deque leaves its strings in place when it grows, so views handed out earlier in this row
    // hold; a vector could move them.
    if (unquoted_used_ == unquoted_.size()) unquoted_.emplace_back();
    std::string& made = unquoted_[unquoted_used_++];
    made.clear();
    for (std::size_t k = 0; k < inner.size(); ++k) {
      made += inner[k];
      // The field "a ""b""" comes out as a "b".
      if (inner[k] == '"') ++k;  // the second of a doubled quote
    }
    made += rest;
    return trimmed(made);
  }
  std::size_t end = start;
  while (end < size && text_[end] != separator_ && text_[end] != '\n' && text_[end] != '\r') ++end;
  at = end;
  return trimmed(text_.substr(start, end - start));
}

}  // namespace import_calls
