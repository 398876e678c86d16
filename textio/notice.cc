// The notice that follows a line whose total is too wide for its fixed column.
#include <cmath>
#include <string>

#include "textio/textio.h"

namespace textio {

namespace {

// The form of WRITE's notices of values too wide for their DATABASE fields.
constexpr std::string_view wide_figure_notice =
    "' *** ',A,' of ',A,' is ',A,': too wide for its column, printed as ',A,'.'";

std::string without_blanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

std::string full_figure(std::string_view item, double value) {
  if (!std::isfinite(value)) return "not a finite number";
  const std::size_t point = item.find('.');
  const bool integer = item.front() == 'I';
  const std::string decimals = integer || point == std::string_view::npos ? "0" : std::string(item.substr(point + 1));
  // Wide enough for any double: 309 digits, the sign, the point and the decimals.
  std::string text = without_blanks(format_line("F330." + decimals, {integer ? std::trunc(value) : value}));
  if (integer) text.pop_back();  // the point an F field of no decimals ends with
  return text;
}

bool note_wide_figure(Channel& channel, std::string_view item, double value, std::string_view what,
                      std::string_view place) {
  const std::size_t end = item.find('.');
  const int width = std::stoi(std::string(item.substr(1, end == std::string_view::npos ? item.npos : end - 1)));
  const std::string full = full_figure(item, value);
  if (std::isfinite(value) && static_cast<int>(full.size()) <= width) return false;
  write_lines(channel, wide_figure_notice, {what, place, full, std::string(static_cast<std::size_t>(width), '*')});
  return true;
}

}  // namespace textio
