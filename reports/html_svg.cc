#include "reports/html_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace reports {

namespace {

std::string hh00(int hour) {
  return std::string(1, static_cast<char>('0' + hour / 10)) + static_cast<char>('0' + hour % 10) + ":00";
}

}  // namespace

Scale scale_for(double largest) {
  double step = 1;
  while (true) {
    for (const double m : {1.0, 2.0, 5.0})
      if (largest <= 6 * m * step) return {std::max(1.0, std::ceil(largest / (m * step))) * m * step, m * step};
    step *= 10;
  }
}

double y_in(double value, const Scale& scale, double top, double bottom) {
  return bottom - (bottom - top) * std::clamp(value / scale.top, 0.0, 1.0);
}

std::string svg_number(double value) {
  char buffer[32];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return std::string(buffer, end.ptr);
}

std::string trimmed_field(const std::string& field) {
  const std::size_t start = field.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : field.substr(start);
}

std::string step_path(const std::array<float, day_hours + 1>& values, const std::array<bool, day_hours + 1>& known,
                      const Scale& scale, double top, double bottom, bool area) {
  std::string d;
  const std::string base = svg_number(bottom);
  int h = 1;
  while (h <= day_hours) {
    if (!known[static_cast<std::size_t>(h)]) {
      ++h;
      continue;
    }
    const int first = h;
    const std::string start_y = area ? base : svg_number(y_in(values[static_cast<std::size_t>(h)], scale, top, bottom));
    d += "M" + svg_number(x_at(first - 1)) + "," + start_y;
    for (; h <= day_hours && known[static_cast<std::size_t>(h)]; ++h) {
      const std::string y = svg_number(y_in(values[static_cast<std::size_t>(h)], scale, top, bottom));
      d += "L" + svg_number(x_at(h - 1)) + "," + y + "L" + svg_number(x_at(h)) + "," + y;
    }
    if (area) d += "L" + svg_number(x_at(h - 1)) + "," + base + "Z";
  }
  return d;
}

std::string text_at(double x, double y, std::string_view anchor, std::string_view text, std::string_view css) {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"" + std::string(anchor) + "\"" +
         (css.empty() ? std::string() : " class=\"" + std::string(css) + "\"") + ">" + escaped(text) + "</text>";
}

std::string rect(double x, double y, double width, double height, std::string_view css) {
  return "<rect class=\"" + std::string(css) + "\" x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" width=\"" +
         svg_number(width) + "\" height=\"" + svg_number(height) + "\"/>";
}

std::string path(std::string_view css, const std::string& d) {
  return d.empty() ? std::string() : "<path class=\"" + std::string(css) + "\" d=\"" + d + "\"/>";
}

std::string panel(const Scale& scale, double top, double bottom, std::string_view unit) {
  std::string svg;
  std::string grid;
  for (double v = scale.step; v < scale.top + scale.step / 2; v += scale.step) {
    const double y = y_in(v, scale, top, bottom);
    grid += "M" + svg_number(plot_left) + "," + svg_number(y) + "H" + svg_number(plot_right);
  }
  svg += path("grid", grid);
  for (double v = 0; v < scale.top + scale.step / 2; v += scale.step)
    svg += text_at(plot_left - 5, y_in(v, scale, top, bottom) + 4, "end", std::to_string(std::lround(v)));
  svg += text_at(4, top - 8, "start", unit);
  svg += path("frame", "M" + svg_number(plot_left) + "," + svg_number(top) + "H" + svg_number(plot_right) + "V" +
                           svg_number(bottom) + "H" + svg_number(plot_left) + "Z");
  return svg;
}

std::string clock_time(int clock_hour, int boundary) { return hh00((clock_hour + boundary) % 24); }

std::string clock_end(int clock_hour, int boundary) {
  const int hour = (clock_hour + boundary) % 24;
  return hh00(hour == 0 ? 24 : hour);
}

std::string clock_span(int clock_hour, const workspace::Hours& hours) {
  return clock_time(clock_hour, hours.first - 1) + "-" + clock_end(clock_hour, hours.last);
}

std::string hour_axis(double bottom, int clock_hour) {
  std::string svg;
  std::string ticks;
  for (int b = 0; b <= day_hours; b += 4) {
    ticks += "M" + svg_number(x_at(b)) + "," + svg_number(bottom) + "v4";
    // The last time ends at the edge of the view box, so that it is not cut.
    if (b < day_hours)
      svg += text_at(x_at(b), bottom + 16, "middle", clock_time(clock_hour, b), "clock");
    else
      svg += text_at(chart_width - 2, bottom + 16, "end", clock_end(clock_hour, b), "clock");
  }
  svg += path("tick", ticks);
  svg += text_at((plot_left + plot_right) / 2, bottom + 30, "middle",
                 clock_hour == 0 ? "time of day" : "time of day (hour 1 of the DATABASE begins at " +
                                                       clock_time(clock_hour, 0) + ")");
  return svg;
}

}  // namespace reports
