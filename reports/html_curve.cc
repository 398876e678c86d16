// BEST's curve on the page: in the section of the BEST ... CURVE, the table of
// its steps with the figures the report prints, and a chart of the least
// objective against car hours with the budget marked and ALOC's point, with the
// same budget, beside the deployment BEST put in place.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports/html.h"
#include "reports/html_svg.h"
#include "reports/tables.h"
#include "state/state.h"

namespace reports {

namespace {

// The chart's geometry, in the units of its view box: car hours run left to
// right, the objective up from 0; the legend in three rows below.
constexpr double left = 86;  // room for the objective's figures
constexpr double right = 700;
constexpr double top = 24;
constexpr double bottom = 264;
constexpr double legend_top = 322;
constexpr double legend_step = 18;
constexpr double height = legend_top + 2 * legend_step + 10;
constexpr double inset = 12;  // between the frame and the first and last car hours

// A step whose objective is more than this many times the larger of BEST's and
// ALOC's is drawn at the top edge, its figure in the table: the penalties of
// saturated hours, millions of call-minutes, would flatten the rest of the curve.
constexpr double most_over_reference = 10;

// The series of the chart, in the styles every figure of several gives them.
constexpr int curve_series = 0;
constexpr int aloc_series = 1;
constexpr int best_series = 2;

std::string_view objective_unit(int function) { return function == 2 || function == 3 ? "call-minutes" : "calls"; }

// A figure as the report prints it, two decimals and whole however wide.
std::string printed_figure(double value) { return printed_text("F40.2", static_cast<float>(value)); }

// An axis from low to high with a step of 1, 2 or 5 times a power of ten, at
// most `steps` steps, its ends on steps.
struct Axis {
  double low = 0;
  double high = 1;
  double step = 1;
};
Axis axis_for(double low, double high, int steps) {
  double unit = std::pow(10.0, std::floor(std::log10((high - low) / steps)));
  // No power of ten to step by (a span too small for a double's exponent): one step.
  if (!(unit > 0) || !std::isfinite(unit)) return {low, high, high - low};
  while (true) {
    for (const double m : {1.0, 2.0, 5.0}) {
      const double step = m * unit;
      if (high - low <= steps * step) return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
    }
    unit *= 10;
  }
}

// An axis's figure: whole, or with the decimals its step needs.
std::string tick_text(double value, double step) {
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  char buffer[64];
  const std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, end.ptr);
}

// The place of a point: car hours along, the objective up, held at the top edge.
struct Plane {
  Axis hours;
  Axis objective;
  // Kept off the frame, so that the budget's line and the end points show.
  double x(double car_hours) const {
    return left + inset + (car_hours - hours.low) / (hours.high - hours.low) * (right - left - 2 * inset);
  }
  double y(double value) const {
    if (above(value)) return top;
    return bottom - (bottom - top) * std::max(value / objective.high, 0.0);
  }
  bool above(double value) const { return !(value <= objective.high); }
};

Plane plane_of(const state::BestCurve& curve) {
  double first = curve.points.front().car_hours;
  double last = std::max<double>(curve.budget, curve.points.back().car_hours);
  if (curve.aloc_objective) {
    first = std::min(first, double(curve.aloc_car_hours));
    last = std::max(last, double(curve.aloc_car_hours));
  }
  if (last <= first) {
    first -= 1;
    last += 1;
  }
  double reference = std::isfinite(curve.objective) ? curve.objective : 0;
  if (curve.aloc_objective && std::isfinite(*curve.aloc_objective))
    reference = std::max(reference, *curve.aloc_objective);
  double largest = std::max(reference, 0.0);
  for (const state::CurvePoint& p : curve.points)
    if (std::isfinite(p.objective) && (!(reference > 0) || p.objective <= most_over_reference * reference))
      largest = std::max(largest, p.objective);
  // The car hours run from the first step to the last, their ticks within; the objective up to a tick.
  Axis hours = axis_for(first, last, 8);
  hours.low = first;
  hours.high = last;
  return {hours, axis_for(0, largest > 0 ? largest : 1, 6)};
}

std::string line_to(char command, double x, double y) { return command + svg_number(x) + "," + svg_number(y); }

// The frame, the grid of the objective, and the figures of both axes with their names.
std::string axes(const Plane& plane, int function) {
  std::string grid;
  std::string svg;
  for (double v = 0; v <= plane.objective.high + plane.objective.step / 2; v += plane.objective.step) {
    const double y = plane.y(v);
    if (v > 0) grid += line_to('M', left, y) + "H" + svg_number(right);
    svg += text_at(left - 5, y + 4, "end", tick_text(v, plane.objective.step));
  }
  std::string ticks;
  const double step = plane.hours.step;
  for (double h = std::ceil(plane.hours.low / step) * step; h <= plane.hours.high + step / 1e6; h += step) {
    ticks += line_to('M', plane.x(h), bottom) + "v4";
    svg += text_at(plane.x(h), bottom + 16, "middle", tick_text(h, step));
  }
  svg += text_at(4, top - 10, "start", "objective (" + std::string(objective_unit(function)) + ")");
  svg += text_at((left + right) / 2, bottom + 32, "middle", "car hours");
  return path("grid", grid) + svg + path("tick", ticks) +
         path("frame", line_to('M', left, top) + "H" + svg_number(right) + "V" + svg_number(bottom) + "H" +
                           svg_number(left) + "Z");
}

// BEST's least objective at each step, a line through markers; a step above
// the scale has an arrow at the top edge instead of its marker.
std::string curve_line(const state::BestCurve& curve, const Plane& plane, int& above) {
  const SeriesStyle style = series_style(curve_series);
  std::string d;
  std::string arrows;
  std::vector<std::pair<double, double>> points;
  for (const state::CurvePoint& p : curve.points) {
    const double x = plane.x(p.car_hours);
    const double y = plane.y(p.objective);
    d += line_to(d.empty() ? 'M' : 'L', x, y);
    if (plane.above(p.objective)) {
      ++above;
      arrows += line_to('M', x, top + 12) + "V" + svg_number(top + 1) + "m-3.5,4l3.5,-4l3.5,4";
    } else {
      points.emplace_back(x, y);
    }
  }
  return "<g class=\"series\" data-series=\"" + std::to_string(curve_series + 1) + "\" data-marker=\"" +
         style.marker + "\">" + path("line " + style_classes(style), d) + markers(style, points) + "</g>" +
         path("above-scale", arrows);
}

// A point of its own: BEST's deployment or ALOC's, labelled beside its marker.
std::string point_series(int k, std::string_view css, double car_hours, double objective, const Plane& plane,
                         std::string_view label, double label_dy) {
  const SeriesStyle style = series_style(k);
  const double x = plane.x(car_hours);
  const double y = plane.y(objective);
  return "<g class=\"series " + std::string(css) + "\" data-series=\"" + std::to_string(k + 1) + "\" data-marker=\"" +
         style.marker + "\" data-car-hours=\"" + std::to_string(std::llround(car_hours)) + "\" data-objective=\"" +
         shortest_text(static_cast<float>(objective)) + "\">" + markers(style, {{x, y}}) +
         text_at(x - 7, y + label_dy, "end", label) + "</g>";
}

std::string budget_mark(const state::BestCurve& curve, const Plane& plane) {
  const double x = plane.x(curve.budget);
  return "<g class=\"budget\" data-car-hours=\"" + std::to_string(curve.budget) + "\">" +
         path("budget-line", line_to('M', x, top) + "V" + svg_number(bottom)) +
         text_at(x - 4, top + 24, "end", "budget " + std::to_string(curve.budget), "budget-label") + "</g>";
}

std::string aloc_words(const state::BestCurve& curve) {
  if (!curve.aloc_objective) return "ALOC with the same budget would reach the car limit";
  return "ALOC with the same budget: " + std::to_string(curve.aloc_car_hours) + " car hours, objective " +
         printed_figure(*curve.aloc_objective);
}

std::string legend(const state::BestCurve& curve, int above) {
  const double first = legend_top, second = legend_top + legend_step, third = legend_top + 2 * legend_step;
  const SeriesStyle line = series_style(curve_series);
  std::string svg = path("line " + style_classes(line), line_to('M', left, first - 4) + "h36") +
                    markers(line, {{left + 18, first - 4}}) +
                    text_at(left + 44, first, "start", "BEST: the least objective within each step's car hours");
  svg += path("budget-line", line_to('M', left + 380, first - 10) + "v12") +
         text_at(left + 388, first, "start", "the budget, " + std::to_string(curve.budget) + " car hours");
  svg += markers(series_style(best_series), {{left + 18, second - 4}}) +
         text_at(left + 44, second, "start",
                 "BEST's deployment: " + std::to_string(curve.car_hours) + " car hours, objective " +
                     printed_figure(curve.objective));
  if (curve.aloc_objective) svg += markers(series_style(aloc_series), {{left + 18, third - 4}});
  svg += text_at(left + 44, third, "start", aloc_words(curve));
  if (above > 0)
    svg += path("above-scale", line_to('M', left + 384, second + 2) + "V" + svg_number(second - 9) +
                                   "m-3.5,4l3.5,-4l3.5,4") +
           text_at(left + 394, second, "start",
                   std::to_string(above) + (above == 1 ? " step" : " steps") + " above the scale (in the table)");
  return svg;
}

std::string figures_of(const state::BestCurve& curve, double (*figure)(const state::CurvePoint&)) {
  std::string text;
  for (const state::CurvePoint& p : curve.points)
    text += (text.empty() ? "" : " ") + shortest_text(static_cast<float>(figure(p)));
  return text;
}

std::string curve_svg(const state::BestCurve& curve) {
  const Plane plane = plane_of(curve);
  std::string hours;
  for (const state::CurvePoint& p : curve.points) hours += (hours.empty() ? "" : " ") + std::to_string(p.car_hours);
  std::string svg = "<svg class=\"chart curve\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    svg_number(chart_width) + " " + svg_number(height) + "\" role=\"img\" data-car-hours=\"" + hours +
                    "\" data-objective=\"" + figures_of(curve, [](const state::CurvePoint& p) { return p.objective; }) +
                    "\" data-gap=\"" +
                    figures_of(curve, [](const state::CurvePoint& p) { return double(state::shown_gap(p.gap)); }) +
                    "\" data-car-hours-axis=\"" + shortest_text(static_cast<float>(plane.hours.low)) + " " +
                    shortest_text(static_cast<float>(plane.hours.high)) + "\" data-objective-top=\"" +
                    shortest_text(static_cast<float>(plane.objective.high)) + "\">\n<title>" +
                    escaped(curve.command_text) +
                    ": the least objective BEST finds at each step of car hours, the budget, BEST's deployment and "
                    "ALOC's with the same budget</title>\n";
  svg += axes(plane, curve.objective_function);
  int above = 0;
  svg += "\n" + budget_mark(curve, plane);
  svg += "\n" + curve_line(curve, plane, above);
  if (curve.aloc_objective)
    svg += "\n" + point_series(aloc_series, "aloc", double(curve.aloc_car_hours), *curve.aloc_objective, plane,
                                "ALOC", 12);
  svg += "\n" + point_series(best_series, "best", double(curve.car_hours), curve.objective, plane, "BEST", -6);
  svg += "\n" + legend(curve, above);
  return svg + "\n</svg>";
}

// The steps as the report's lines print them.
PageTable curve_table(const state::BestCurve& curve) {
  PageTable table;
  table.caption = "The least objective at each step (" + std::string(objective_unit(curve.objective_function)) + ")";
  table.headings = {"CAR HOURS", "OBJECTIVE", "SAVED A CAR HOUR", "GAP"};
  for (const state::CurvePoint& p : curve.points)
    table.rows.push_back({PageRow::Kind::row, ' ', std::to_string(p.car_hours),
                          {printed_figure(p.objective), p.gain ? printed_figure(*p.gain) : "",
                           printed_figure(state::shown_gap(p.gap))}});
  return table;
}

std::string curve_summary(const state::BestCurve& curve) {
  const std::size_t steps = curve.points.size();
  std::string summary = "a curve of " + std::to_string(steps) + (steps == 1 ? " step, " : " steps, ") +
                        std::to_string(curve.points.front().car_hours) + " to " +
                        std::to_string(curve.points.back().car_hours) + " car hours: BEST " +
                        printed_figure(curve.objective) + " " + std::string(objective_unit(curve.objective_function)) +
                        " with " + std::to_string(curve.car_hours) + " car hours";
  if (curve.aloc_objective) summary += ", ALOC " + printed_figure(*curve.aloc_objective);
  return summary;
}

}  // namespace

void add_best_curve(state::Run& run, const state::BestCurve& curve) {
  if (!contents_wanted(run) || curve.points.empty()) return;
  start_page_section(run, curve.command_text);
  set_page_summary(run, curve_summary(curve));
  if (!page_wanted(run)) return;
  add_page_table(run, curve_table(curve));
  add_page_figure(run, "chart curve", curve.command_text + ": the objective against car hours", curve_svg(curve));
}

}  // namespace reports
