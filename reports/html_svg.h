// The drawing pieces the page's charts share: the hours along a panel, the
// scales, the series as steps, and the SVG elements they are made of. Private to
// reports/.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/html.h"
#include "workspace/workspace.h"

namespace reports {

// The view box: hours run left to right between plot_left and plot_right.
inline constexpr double chart_width = 720;
inline constexpr double plot_left = 52;
inline constexpr double plot_right = 708;
inline constexpr double hour_width = (plot_right - plot_left) / day_hours;

// The start of hour boundary + 1.
constexpr double x_at(int boundary) { return plot_left + hour_width * boundary; }

// A scale's top and the step of its grid.
struct Scale {
  double top;
  double step;
};
// The first of 1, 2, 5 times a power of ten that holds the largest value in at most six steps.
Scale scale_for(double largest);
double y_in(double value, const Scale& scale, double top, double bottom);

// A number in the SVG: one decimal is finer than a pixel.
std::string svg_number(double value);
// A field as a table prints it, without its leading blanks.
std::string trimmed_field(const std::string& field);

// A series as steps, hour by hour, broken where an hour is not known: a line, or
// an area down to zero.
std::string step_path(const std::array<float, day_hours + 1>& values, const std::array<bool, day_hours + 1>& known,
                      const Scale& scale, double top, double bottom, bool area);
std::string text_at(double x, double y, std::string_view anchor, std::string_view text, std::string_view css = {});
std::string rect(double x, double y, double width, double height, std::string_view css);
// Nothing for an empty path.
std::string path(std::string_view css, const std::string& d);
// A panel's frame, its horizontal grid and the figures of its scale, with its unit above.
std::string panel(const Scale& scale, double top, double bottom, std::string_view unit);
// The clock time, as HH:00, at which hour boundary + 1 of the DATABASE's day
// begins (0..23) when its hour 1 begins at clock_hour; and the time at which
// hour boundary ends (1..24), where midnight is 24:00.
std::string clock_time(int clock_hour, int boundary);
std::string clock_end(int clock_hour, int boundary);
// The clock times of the hours of a tour, from its start to its end (07:00-15:00).
std::string clock_span(int clock_hour, const workspace::Hours& hours);
// The clock times below a panel, every four hours, from the clock hour at which
// the DATABASE's hour 1 begins.
std::string hour_axis(double bottom, int clock_hour);

// The style of series k (from 0) of a figure of several: the comparison's plans,
// BEST's curve and ALOC's point. The first six differ in colour and marker;
// then the dash patterns and the markers combine, so that no two of the first
// 24 share a dash and a marker, which is all that tells them apart on paper.
// From the 25th on the marker is the series' number.
struct SeriesStyle {
  int colour = 0;  // 0-based
  int dash = 0;
  std::string marker;  // a shape, or the series' number
  bool numbered = false;
  int first_marked_hour = 1;  // every third hour from this one has a marker
};
SeriesStyle series_style(int k);
// The classes of its colour (series-1 ...), and of its colour and dash (dash-1 ...).
std::string colour_class(const SeriesStyle& style);
std::string style_classes(const SeriesStyle& style);
// A series' markers at these points: one path of its shapes, or its numbers.
std::string markers(const SeriesStyle& style, const std::vector<std::pair<double, double>>& points);

}  // namespace reports
