// The chart of one precinct-day on the page: the hourly load in busy cars against
// the cars on duty and the effective cars, the tours as bands, and the
// percentage of calls delayed by hour from the queueing model, as inline SVG.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/model.h"
#include "reports/html.h"
#include "reports/tables.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

namespace dr = workspace::dr;
namespace pd = workspace::pd;
namespace pr = workspace::pr;
namespace tr = workspace::tr;

// The tour record whose priority fractions the model preparation gives a period:
// the first worked tour that has the period (record r) as its first or last, so a
// period the overlay tour shares takes the bridged tour's. 0 when none covers it.
int covering_tour(const workspace::CurrentData& data, const workspace::Directory& dir, int day, int r) {
  for (int t = 1; t <= dir.tour_count; ++t) {
    const int tour = workspace::worked_tour_record(data, dir, day, t);
    if (tour == 0) continue;
    for (const int q : workspace::tour_periods(data, dir, t))
      if (data.at(dir.period_slot, q) == r) return tour;
  }
  return 0;
}

// Whether the queueing model evaluates this many cars without stopping the run:
// below the car limit, as the evaluator tests it.
bool evaluable(const model::Evaluator& evaluator, float cars) {
  return std::trunc(cars + 2.0f) < static_cast<float>(evaluator.car_limit() + 2);
}

// A loaded period of the day as the chart reads it.
struct ChartPeriod {
  int record = 0;
  int tour = 0;  // the covering tour record, 0 for none
  workspace::Hours hours;
  model::DispatchRows dispatch{};
  float f1 = 0, f2 = 0;
};

std::vector<ChartPeriod> chart_periods(const state::Run& run, int day) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  std::vector<ChartPeriod> periods;
  for (int q = 1; q <= dir.period_count; ++q) {
    const int r = data.at(dir.period_slot, q);
    if (r == 0) continue;
    ChartPeriod p;
    p.record = workspace::period_record(data, dir, day, q);
    p.tour = covering_tour(data, dir, day, r);
    p.hours = workspace::period_hours(data, dir, q);
    p.dispatch = model::period_dispatch(data, p.record);
    if (p.tour != 0) {
      p.f1 = data.get(p.tour, tr::p1_fraction);
      p.f2 = data.get(p.tour, tr::p2_fraction);
    }
    periods.push_back(p);
  }
  return periods;
}

// Per cent delayed, hour by hour, with smoothing on: the measure table 4 sums
// over a period, taken over the period's first hours up to each hour in turn, so
// that each hour's share is the growth of the sum. The measures rewrite the
// day's hourly all-busy words as they go: the words are put back after, so the
// page never changes what a later command computes.
void smoothed_delays(state::Run& run, int precinct, int day, const std::vector<ChartPeriod>& periods,
                     HourlyFigures& f) {
  workspace::CurrentData& data = run.data;
  std::array<float, day_hours + 1> all_busy{}, prior_cars{};
  for (int h = 1; h <= day_hours; ++h) {
    all_busy[static_cast<std::size_t>(h)] = data.get(day, dr::hour_all_busy(h));
    prior_cars[static_cast<std::size_t>(h)] = data.get(day, dr::hour_prior_cars(h));
  }
  for (const ChartPeriod& p : periods) {
    if (p.tour == 0) continue;
    const float e = data.get(p.record, pd::effective_cars);
    float before = 0;
    for (int h = p.hours.first; h <= p.hours.last; ++h) {
      const model::MeasureRange range =
          model::measure_range(data, {p.hours.first, h}, precinct, day, p.tour, p.dispatch, e, 0);
      const float sum = model::calls_delayed(run.evaluator, data, range);
      const float calls = data.get(day, dr::hourly_calls(h));
      f.delayed[static_cast<std::size_t>(h)] = calls > 0 ? 100.0f * (sum - before) / calls : 0.0f;
      f.delayed_known[static_cast<std::size_t>(h)] = true;
      before = sum;
    }
  }
  for (int h = 1; h <= day_hours; ++h) {
    data.set(day, dr::hour_all_busy(h), all_busy[static_cast<std::size_t>(h)]);
    data.set(day, dr::hour_prior_cars(h), prior_cars[static_cast<std::size_t>(h)]);
  }
}

// Numbers in the SVG: one decimal is finer than a pixel.
std::string coordinate(double value) {
  char buffer[32];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return std::string(buffer, end.ptr);
}

// Figures in the data attributes: the shortest text of the single-precision value.
std::string figure(float value) {
  char buffer[32];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end.ptr);
}

std::string figures(const std::array<float, day_hours + 1>& values, const std::array<bool, day_hours + 1>& known) {
  std::string text;
  for (int h = 1; h <= day_hours; ++h) {
    if (h > 1) text += ' ';
    text += known[static_cast<std::size_t>(h)] ? figure(values[static_cast<std::size_t>(h)]) : "-";
  }
  return text;
}

// The chart's geometry, in the units of its view box: hours run left to right,
// the cars panel above the panel of calls delayed.
constexpr double chart_width = 720;
constexpr double plot_left = 52;
constexpr double plot_right = 708;
constexpr double hour_width = (plot_right - plot_left) / day_hours;
constexpr double lane_top = 4;
constexpr double lane_height = 15;
constexpr double cars_top = 58;
constexpr double cars_bottom = 208;
constexpr double delayed_top = 238;
constexpr double delayed_bottom = 318;
constexpr double chart_height = 372;

double x_at(int boundary) { return plot_left + hour_width * boundary; }  // the start of hour boundary + 1

// A scale's top: the first of 1, 2, 5 times a power of ten that holds the
// largest value in at most six steps.
struct Scale {
  double top;
  double step;
};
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

// A series as steps, hour by hour, broken where an hour is not known: a line, or
// an area down to zero.
std::string step_path(const std::array<float, day_hours + 1>& values, const std::array<bool, day_hours + 1>& known,
                      const Scale& scale, double top, double bottom, bool area) {
  std::string d;
  const std::string base = coordinate(bottom);
  int h = 1;
  while (h <= day_hours) {
    if (!known[static_cast<std::size_t>(h)]) {
      ++h;
      continue;
    }
    const int first = h;
    const std::string start_y =
        area ? base : coordinate(y_in(values[static_cast<std::size_t>(h)], scale, top, bottom));
    d += "M" + coordinate(x_at(first - 1)) + "," + start_y;
    for (; h <= day_hours && known[static_cast<std::size_t>(h)]; ++h) {
      const std::string y = coordinate(y_in(values[static_cast<std::size_t>(h)], scale, top, bottom));
      d += "L" + coordinate(x_at(h - 1)) + "," + y + "L" + coordinate(x_at(h)) + "," + y;
    }
    if (area) d += "L" + coordinate(x_at(h - 1)) + "," + base + "Z";
  }
  return d;
}

std::string text_at(double x, double y, std::string_view anchor, std::string_view text, std::string_view css = {}) {
  return "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" + std::string(anchor) + "\"" +
         (css.empty() ? std::string() : " class=\"" + std::string(css) + "\"") + ">" + escaped(text) + "</text>";
}

std::string rect(double x, double y, double width, double height, std::string_view css) {
  return "<rect class=\"" + std::string(css) + "\" x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" width=\"" +
         coordinate(width) + "\" height=\"" + coordinate(height) + "\"/>";
}

std::string path(std::string_view css, const std::string& d) {
  return d.empty() ? std::string() : "<path class=\"" + std::string(css) + "\" d=\"" + d + "\"/>";
}

// A panel's frame, its horizontal grid and the figures of its scale.
std::string panel(const Scale& scale, double top, double bottom, std::string_view unit) {
  std::string svg;
  std::string grid;
  for (double v = scale.step; v < scale.top + scale.step / 2; v += scale.step) {
    const double y = y_in(v, scale, top, bottom);
    grid += "M" + coordinate(plot_left) + "," + coordinate(y) + "H" + coordinate(plot_right);
  }
  svg += path("grid", grid);
  for (double v = 0; v < scale.top + scale.step / 2; v += scale.step)
    svg += text_at(plot_left - 5, y_in(v, scale, top, bottom) + 4, "end", std::to_string(std::lround(v)));
  svg += text_at(4, top - 8, "start", unit);
  svg += path("frame", "M" + coordinate(plot_left) + "," + coordinate(top) + "H" + coordinate(plot_right) + "V" +
                           coordinate(bottom) + "H" + coordinate(plot_left) + "Z");
  return svg;
}

struct TourBand {
  std::string name;
  workspace::Hours hours;
  bool overlay = false;
};

std::vector<TourBand> tour_bands(const state::Run& run, int day) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  std::vector<TourBand> bands;
  for (int t = 1; t <= dir.tour_count; ++t) {
    const int tour = workspace::worked_tour_record(data, dir, day, t);
    if (tour == 0) continue;
    bands.push_back({name_text(data.name(dir.tour_names, t)), workspace::tour_hours(data, dir, t),
                     data.get(tour, tr::status) == tr::overlay});
  }
  return bands;
}

std::string chart_svg(const std::string& precinct, const std::string& day, const HourlyFigures& f,
                      const std::vector<TourBand>& bands) {
  double largest = 0;
  float most_delayed = 0;
  bool any_delayed = false;
  for (int h = 1; h <= day_hours; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    if (f.known[i]) largest = std::max({largest, double(f.cars[i]), double(f.effective[i]), double(f.load[i])});
    if (f.delayed_known[i]) {
      any_delayed = true;
      most_delayed = std::max(most_delayed, f.delayed[i]);
    }
  }
  const Scale cars = scale_for(largest);
  Scale delayed{100, 50};
  for (const double top : {10.0, 20.0, 50.0})
    if (most_delayed <= top) {
      delayed = {top, top / 2};
      break;
    }

  const std::string label = precinct + ", DAY " + day;
  std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    coordinate(chart_width) + " " + coordinate(chart_height) + "\" role=\"img\" data-precinct=\"" +
                    escaped(precinct) + "\" data-day=\"" + escaped(day) + "\" data-cars=\"" +
                    figures(f.cars, f.known) + "\" data-effective-cars=\"" + figures(f.effective, f.known) +
                    "\" data-load=\"" + figures(f.load, f.known) + "\" data-percent-delayed=\"" +
                    figures(f.delayed, f.delayed_known) + "\">\n<title>" + escaped(label) +
                    ": busy cars, cars on duty and effective cars, and the percentage of calls delayed, by hour"
                    "</title>\n";

  // The tours: ordinary tours shade the panels in turn; each has its bar in the
  // lanes above, the overlay tour in a lane of its own.
  int shade = 0;
  for (const TourBand& band : bands) {
    const double x = x_at(band.hours.first - 1);
    const double width = hour_width * band.hours.count();
    const double lane = band.overlay ? lane_top + lane_height + 3 : lane_top;
    if (!band.overlay) {
      const std::string css = ++shade % 2 == 1 ? "band-1" : "band-2";
      svg += rect(x, cars_top, width, cars_bottom - cars_top, css);
      svg += rect(x, delayed_top, width, delayed_bottom - delayed_top, css);
    }
    svg += rect(x, lane, width, lane_height, band.overlay ? "lane-overlay" : "lane");
    svg += text_at(x + width / 2, lane + 11, "middle", band.name);
  }
  svg += "\n" + panel(cars, cars_top, cars_bottom, "cars");
  svg += "\n" + path("load", step_path(f.load, f.known, cars, cars_top, cars_bottom, true));
  svg += "\n" + path("cars", step_path(f.cars, f.known, cars, cars_top, cars_bottom, false));
  svg += "\n" + path("effective", step_path(f.effective, f.known, cars, cars_top, cars_bottom, false));
  svg += "\n" + panel(delayed, delayed_top, delayed_bottom, "% delayed");
  if (any_delayed)
    svg += "\n" + path("delayed", step_path(f.delayed, f.delayed_known, delayed, delayed_top, delayed_bottom, true));
  else
    svg += text_at((plot_left + plot_right) / 2, (delayed_top + delayed_bottom) / 2 + 4, "middle",
                   "not evaluated: the cars reach the car limit of the model");
  // Hours of the day along the bottom, every four hours.
  std::string ticks;
  for (int b = 0; b <= day_hours; b += 4) {
    ticks += "M" + coordinate(x_at(b)) + "," + coordinate(delayed_bottom) + "v4";
    svg += text_at(x_at(b), delayed_bottom + 16, "middle", std::to_string(b));
  }
  svg += path("tick", ticks);
  svg += text_at((plot_left + plot_right) / 2, delayed_bottom + 30, "middle", "hour of the day");
  // The legend.
  const double legend = chart_height - 6;
  svg += "\n" + rect(plot_left, legend - 9, 14, 9, "load") +
         text_at(plot_left + 18, legend, "start", "busy cars (load)");
  svg += path("cars", "M" + coordinate(plot_left + 150) + "," + coordinate(legend - 4) + "h18") +
         text_at(plot_left + 172, legend, "start", "cars on duty");
  svg += path("effective", "M" + coordinate(plot_left + 280) + "," + coordinate(legend - 4) + "h18") +
         text_at(plot_left + 302, legend, "start", "effective cars");
  svg += rect(plot_left + 420, legend - 9, 14, 9, "delayed") +
         text_at(plot_left + 438, legend, "start", "calls delayed (per cent)");
  return svg + "\n</svg>";
}

}  // namespace

HourlyFigures hourly_figures(state::Run& run, int precinct, int day) {
  const workspace::CurrentData& data = run.data;
  HourlyFigures f;
  const std::vector<ChartPeriod> periods = chart_periods(run, day);
  bool all_evaluable = true;
  for (const ChartPeriod& p : periods) {
    const auto& k = p.dispatch;
    // The load as model preparation sums it into the period's busy cars.
    const float cars_per_call = p.f1 * (k[0][0] + 2.0f * k[0][1] + 3.0f * k[0][2]) +
                                p.f2 * (k[1][0] + 2.0f * k[1][1] + 3.0f * k[1][2]) +
                                (1.0f - (p.f1 + p.f2)) * (k[2][0] + 2.0f * k[2][1] + 3.0f * k[2][2]);
    const float e = data.get(p.record, pd::effective_cars);
    if (p.tour != 0 && !evaluable(run.evaluator, e)) all_evaluable = false;
    for (int h = p.hours.first; h <= p.hours.last; ++h) {
      const std::size_t i = static_cast<std::size_t>(h);
      const float rate = data.get(day, dr::hourly_calls(h));
      const float service = data.get(day, dr::hourly_service(h));
      f.known[i] = true;
      f.cars[i] = data.get(p.record, pd::actual_cars);
      f.effective[i] = e;
      // A period no worked tour covers keeps no load, as model preparation leaves it.
      f.load[i] = p.tour != 0 ? service * rate * cars_per_call : 0.0f;
      if (data.smoothing_on() != 0 && !evaluable(run.evaluator, data.get(day, dr::hour_prior_cars(h))))
        all_evaluable = false;
    }
  }
  // An evaluation at the car limit would stop the run: a day with such cars has no percentages.
  if (!all_evaluable) return f;
  if (data.smoothing_on() != 0) {
    smoothed_delays(run, precinct, day, periods, f);
    return f;
  }
  for (const ChartPeriod& p : periods) {
    if (p.tour == 0) continue;
    const float e = data.get(p.record, pd::effective_cars);
    for (int h = p.hours.first; h <= p.hours.last; ++h) {
      const std::size_t i = static_cast<std::size_t>(h);
      const float z = model::all_busy_probability(run.evaluator, data.get(day, dr::hourly_calls(h)),
                                                  data.get(day, dr::hourly_service(h)), p.f1, p.f2, e, p.dispatch);
      f.delayed[i] = 100.0f * z;
      f.delayed_known[i] = true;
    }
  }
  return f;
}

void add_page_chart(state::Run& run, int precinct, int day) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  const std::string precinct_name = name_text(data.name(precinct + pr::name));
  const std::string day_name =
      name_text(data.name(dir.day_names, data.at(dir.loaded_day, workspace::day_position(dir, precinct, day))));
  const HourlyFigures f = hourly_figures(run, precinct, day);
  const std::string caption = name_text(run.keywords.level_word(workspace::precinct_level)) + " " + precinct_name +
                              ", DAY " + day_name;
  const std::string svg = chart_svg(precinct_name, day_name, f, tour_bands(run, day));
  const std::string figure_html =
      "<figure class=\"chart\">\n<figcaption>" + escaped(caption) + "</figcaption>\n" + svg + "\n</figure>";
  run.page.push_back({run.command_count, figure_html});
}

}  // namespace reports
