/*
 * Builds the text of SVG charts of a day's hours, as strings that the caller joins; nothing is
 * kept between calls. A chart's largest value gives a Scale, and the same scale, top and bottom
 * must then go to the panel, the step paths and the marker heights, or the curves would not fit
 * the grid. Coordinates are written with one decimal through one function, and path data gathers
 * in a string that becomes an element only if it is not empty. A series' number gives its style,
 * from which its classes and markers follow.
 */
#include "reports/html_svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace reports {

namespace {

// Writes exactly two digits, so the hour must be 0 to 99; 24 is a proper value here, for a span
// that ends at midnight.
std::string hh00(int hour) {
  return std::string(1, static_cast<char>('0' + hour / 10)) + static_cast<char>('0' + hour % 10) + ":00";
}

constexpr int colours = 6;
// marker_at tests for these names and draws one it does not test for as a plus, so a new shape
// needs a branch there too.
constexpr std::array<std::string_view, 6> marker_shapes = {"circle", "square", "triangle", "diamond", "cross", "plus"};
constexpr int dashes = 4;  // solid, long, dotted, dash-dot: the classes dash-1 to dash-4
// 24 series. As there are as many shapes as colours, this is also the number of different pairs of
// colour and dash.
constexpr int shaped_series = dashes * static_cast<int>(marker_shapes.size());

// A shape's marker at (x, y), reaching 3.5 units from its centre, as a part of a path.
std::string marker_at(const std::string& shape, double x, double y) {
  const std::string at = "M" + svg_number(x) + "," + svg_number(y);
  // Two half circles, as SVG draws nothing for an arc that ends where it starts.
  if (shape == "circle") return at + "m-3.5,0a3.5,3.5 0 1,0 7,0a3.5,3.5 0 1,0 -7,0";
  if (shape == "square") return at + "m-3,-3h6v6h-6z";
  if (shape == "triangle") return at + "m0,-4l3.5,6.5h-7z";
  if (shape == "diamond") return at + "m0,-4l4,4l-4,4l-4,-4z";
  if (shape == "cross") return at + "m-3,-3l6,6m0,-6l-6,6";
  return at + "m-4,0h8m-4,-4v8";
}

}  // namespace

// Tries steps of 1, 2, 5, 10, 20 and so on until six reach the largest value, then rounds the top
// up to a whole step. For 7, six steps of 1 are too few, so the step is 2 and the top 8. A largest
// value of 0 still gets a top of 1, so that y_in has no zero to divide by.
Scale scale_for(double largest) {
  double step = 1;
  while (true) {
    for (const double m : {1.0, 2.0, 5.0})
      if (largest <= 6 * m * step) return {std::max(1.0, std::ceil(largest / (m * step))) * m * step, m * step};
    step *= 10;
  }
}

double y_in(double value, const Scale& scale, double top, double bottom) {
  // SVG's y grows downwards, so a larger value is taken further from the bottom. A value beyond
  // the scale is drawn at the panel's edge.
  return bottom - (bottom - top) * std::clamp(value / scale.top, 0.0, 1.0);
}

std::string svg_number(double value) {
  char buffer[32];
  // to_chars ignores the locale, so the decimal mark is a point, and it writes no closing null:
  // end.ptr marks the end.
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return std::string(buffer, end.ptr);
}

std::string trimmed_field(const std::string& field) {
  const std::size_t start = field.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : field.substr(start);
}

// Element h, from 1, is the hour between x_at(h - 1) and x_at(h); element 0 is not read. A run of
// known hours makes a subpath of its own, so an unknown hour leaves a gap: with only hours 3 and 4
// known, the path goes from x_at(2) to x_at(4).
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
    // h is now one past the run's last hour, so x_at(h - 1) is that hour's right edge.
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
  // The half step keeps the line at the top despite rounding in the sum. The line at 0 is left to
  // the frame.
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

// Midnight as an end is 24:00, where clock_time gives 00:00.
std::string clock_end(int clock_hour, int boundary) {
  const int hour = (clock_hour + boundary) % 24;
  return hh00(hour == 0 ? 24 : hour);
}

// The hours count from 1 and include the last, so the span starts at boundary first - 1: hours 1
// to 16 of a day that begins at 8 give 08:00-24:00.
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

// k counts from 0. The colour changes with each series and the dash after every six; adding the
// round shifts the shapes, so that a colour returns with another shape. Series 7 has colour 1,
// dash 1 and shape 2, the triangle. From 24 on the pairs of colour and dash repeat, so the marker
// is the series' number from 1, as 25 for k = 24.
SeriesStyle series_style(int k) {
  const int round = k / colours;
  const int shapes = static_cast<int>(marker_shapes.size());
  SeriesStyle style{k % colours, round % dashes, {}, k >= shaped_series, 1 + k % 3};
  style.marker = style.numbered ? std::to_string(k + 1)
                                : std::string(marker_shapes[static_cast<std::size_t>((k + round) % shapes)]);
  return style;
}

// The style counts colours from 0, the classes from 1.
std::string colour_class(const SeriesStyle& style) { return "series-" + std::to_string(style.colour + 1); }

std::string style_classes(const SeriesStyle& style) {
  return colour_class(style) + " dash-" + std::to_string(style.dash + 1);
}

// Shapes share one path element, while numbers need a text element for each point; a style uses
// one or the other, so one of the two strings stays empty.
std::string markers(const SeriesStyle& style, const std::vector<std::pair<double, double>>& points) {
  std::string d;
  std::string numbers;
  for (const auto& [x, y] : points) {
    if (style.numbered)
      numbers += text_at(x, y + 3, "middle", style.marker, "marker-number " + colour_class(style));
    else
      d += marker_at(style.marker, x, y);
  }
  return path("marker " + colour_class(style), d) + numbers;
}

}  // namespace reports
