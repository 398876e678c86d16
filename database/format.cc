// Forming the numbers of written DATABASE records.
#include <cmath>
#include <optional>
#include <string>

#include "database/format.h"
#include "textio/textio.h"

namespace database::format {

bool fits(const std::string& text) { return text.find('*') == std::string::npos; }

std::optional<Formed> number_text(double value, Number form) {
  if (!std::isfinite(value)) return std::nullopt;
  const std::string width = std::to_string(form.width);
  // With F5.2, 1234.5 fails at two decimals and at one, and fits at none with its point. 12345 has
  // no room even for the point, and goes out as the integer 12345.
  for (int d = form.decimals; d >= 0; --d) {
    const std::string text = textio::format_line("F" + width + "." + std::to_string(d), {value});
    if (fits(text)) return Formed{text, d == form.decimals};
    if (d != form.read_decimals) continue;
    const double digits = std::round(value * std::pow(10.0, d));
    // Keeps the cast to int below within the range of an int.
    if (std::fabs(digits) >= 1.0e9) continue;
    const std::string plain = textio::format_line("I" + width, {static_cast<int>(digits)});
    if (fits(plain)) return Formed{plain, false};
  }
  return std::nullopt;
}

std::optional<Formed> share_text(float share) {
  // A share of 0.29 becomes 0.295, then 29.5, and is cut to 29.
  const float hundredths = (share + 0.005f) * 100.0f;
  if (hundredths > -100.0f && hundredths < 1000.0f)
    return Formed{textio::format_line("I3", {static_cast<int>(hundredths)}), true};
  std::optional<Formed> formed = number_text(share, wide_share);
  // The field's own item here is I3, so even a text that fits F3.1 at once is reported as another
  // form.
  if (formed) formed->own = false;
  return formed;
}

}  // namespace database::format
