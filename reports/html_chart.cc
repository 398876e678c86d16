// The chart of one precinct-day on the page: the hourly load in busy cars against
// the cars on duty and the effective cars, the tours as bands, and from the
// queueing model the percentage of calls delayed and the minutes a call waits
// and travels, hour by hour, as inline SVG; saturated hours hatched and the
// standards of a MEET as reference lines.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "model/model.h"
#include "reports/html.h"
#include "reports/html_svg.h"
#include "reports/tables.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

namespace dr = workspace::dr;
namespace pd = workspace::pd;
namespace pr = workspace::pr;
namespace tr = workspace::tr;

// Whether the queueing model evaluates this many cars without stopping the run:
// below the car limit, as the evaluator tests it.
bool evaluable(const model::Evaluator& evaluator, float cars) {
  return std::trunc(cars + 2.0f) < static_cast<float>(evaluator.car_limit() + 2);
}

// A loaded period of the day as the chart reads it.
struct ChartPeriod {
  int record = 0;
  workspace::CoveringTour tour;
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
    p.tour = workspace::covering_tour(data, dir, day, r);
    p.hours = workspace::period_hours(data, dir, q);
    p.dispatch = model::period_dispatch(data, p.record);
    if (p.tour.record != 0) {
      p.f1 = data.get(p.tour.record, tr::p1_fraction);
      p.f2 = data.get(p.tour.record, tr::p2_fraction);
    }
    periods.push_back(p);
  }
  return periods;
}

// The day's hourly all-busy and prior-cars words, which the smoothed measures
// rewrite as they go: put back when the figures are made, so that the page and
// the hourly export never change what a later command computes.
class KeptHourWords {
 public:
  KeptHourWords(workspace::CurrentData& data, int day) : data_(data), day_(day) {
    for (int h = 1; h <= day_hours; ++h) {
      all_busy_[static_cast<std::size_t>(h)] = data.get(day, dr::hour_all_busy(h));
      prior_cars_[static_cast<std::size_t>(h)] = data.get(day, dr::hour_prior_cars(h));
    }
  }
  ~KeptHourWords() {
    for (int h = 1; h <= day_hours; ++h) {
      data_.set(day_, dr::hour_all_busy(h), all_busy_[static_cast<std::size_t>(h)]);
      data_.set(day_, dr::hour_prior_cars(h), prior_cars_[static_cast<std::size_t>(h)]);
    }
  }
  KeptHourWords(const KeptHourWords&) = delete;
  KeptHourWords& operator=(const KeptHourWords&) = delete;

 private:
  workspace::CurrentData& data_;
  int day_;
  std::array<float, day_hours + 1> all_busy_{}, prior_cars_{};
};

// The hour's share of a sum over hours: per call of the hour, 0 for an hour without calls.
float per_call(float sum, float calls) { return calls > 0 ? sum / calls : 0.0f; }

// The queueing figures hour by hour, with smoothing off: each hour alone, as the
// measures sum it into a period.
void plain_queueing(state::Run& run, int precinct, int day, const std::vector<ChartPeriod>& periods,
                    HourlyFigures& f) {
  workspace::CurrentData& data = run.data;
  for (const ChartPeriod& p : periods) {
    if (p.tour.record == 0) continue;
    const float e = data.get(p.record, pd::effective_cars);
    for (int h = p.hours.first; h <= p.hours.last; ++h) {
      const std::size_t i = static_cast<std::size_t>(h);
      const float calls = data.get(day, dr::hourly_calls(h));
      f.delayed[i] = 100.0f * model::all_busy_probability(run.evaluator, calls, data.get(day, dr::hourly_service(h)),
                                                          p.f1, p.f2, e, p.dispatch);
      const model::MeasureRange range =
          model::measure_range(data, {h, h}, precinct, day, p.tour.record, p.dispatch, e, 0);
      const float delay = model::class_delay_sum(run.evaluator, data, range);
      const float response = model::response_sum(run.evaluator, data, range);
      f.queue_delay[i] = per_call(delay, calls);
      f.travel[i] = per_call(response - delay, calls);
      f.delayed_known[i] = true;
    }
  }
}

// With smoothing on: the measures the tables sum over a period, taken over the
// period's first hours up to each hour in turn, so that each hour's share is the
// growth of the sum.
void smoothed_queueing(state::Run& run, int precinct, int day, const std::vector<ChartPeriod>& periods,
                       HourlyFigures& f) {
  workspace::CurrentData& data = run.data;
  for (const ChartPeriod& p : periods) {
    if (p.tour.record == 0) continue;
    const float e = data.get(p.record, pd::effective_cars);
    float delayed_before = 0, delay_before = 0, response_before = 0;
    for (int h = p.hours.first; h <= p.hours.last; ++h) {
      const std::size_t i = static_cast<std::size_t>(h);
      const model::MeasureRange range =
          model::measure_range(data, {p.hours.first, h}, precinct, day, p.tour.record, p.dispatch, e, 0);
      const float delayed = model::calls_delayed(run.evaluator, data, range);
      const float delay = model::class_delay_sum(run.evaluator, data, range);
      const float response = model::response_sum(run.evaluator, data, range);
      const float calls = data.get(day, dr::hourly_calls(h));
      f.delayed[i] = 100.0f * per_call(delayed - delayed_before, calls);
      f.queue_delay[i] = per_call(delay - delay_before, calls);
      f.travel[i] = per_call((response - delay) - (response_before - delay_before), calls);
      f.delayed_known[i] = true;
      delayed_before = delayed;
      delay_before = delay;
      response_before = response;
    }
  }
}

// The figures that need no queueing model.
HourlyFigures loaded_figures(const state::Run& run, int day, const std::vector<ChartPeriod>& periods) {
  const workspace::CurrentData& data = run.data;
  HourlyFigures f;
  for (const ChartPeriod& p : periods) {
    const auto& k = p.dispatch;
    // The load as model preparation sums it into the period's busy cars.
    const float cars_per_call = p.f1 * (k[0][0] + 2.0f * k[0][1] + 3.0f * k[0][2]) +
                                p.f2 * (k[1][0] + 2.0f * k[1][1] + 3.0f * k[1][2]) +
                                (1.0f - (p.f1 + p.f2)) * (k[2][0] + 2.0f * k[2][1] + 3.0f * k[2][2]);
    for (int h = p.hours.first; h <= p.hours.last; ++h) {
      const std::size_t i = static_cast<std::size_t>(h);
      const float rate = data.get(day, dr::hourly_calls(h));
      const float service = data.get(day, dr::hourly_service(h));
      f.known[i] = true;
      f.tour[i] = p.tour.number;
      f.calls[i] = rate;
      f.service[i] = 60.0f * service;
      f.cars[i] = data.get(p.record, pd::actual_cars);
      f.effective[i] = data.get(p.record, pd::effective_cars);
      // A period no worked tour covers keeps no load, as model preparation leaves it.
      f.load[i] = p.tour.record != 0 ? service * rate * cars_per_call : 0.0f;
    }
  }
  return f;
}

// Numbers in the SVG: one decimal is finer than a pixel.
std::string coordinate(double value) { return svg_number(value); }

// Figures in the data attributes: the shortest text of the single-precision value.
std::string figure(float value) { return shortest_text(value); }

std::string figures(const std::array<float, day_hours + 1>& values, const std::array<bool, day_hours + 1>& known) {
  std::string text;
  for (int h = 1; h <= day_hours; ++h) {
    if (h > 1) text += ' ';
    text += known[static_cast<std::size_t>(h)] ? figure(values[static_cast<std::size_t>(h)]) : "-";
  }
  return text;
}

// The queue delays as a table's H:MM field prints them, 99:99 when saturated.
std::string printed_delays(const HourlyFigures& f) {
  std::string text;
  for (int h = 1; h <= day_hours; ++h) {
    if (h > 1) text += ' ';
    const std::size_t i = static_cast<std::size_t>(h);
    text += f.delayed_known[i] ? trimmed_field(minutes_field(f.queue_delay[i])) : "-";
  }
  return text;
}

// The chart's geometry, in the units of its view box: hours run left to right,
// the cars panel above the panels of per cents (calls delayed, calls within
// target) and of minutes; the legend in three rows below.
constexpr double lane_top = 4;
constexpr double lane_height = 15;
constexpr double cars_top = 58;
constexpr double cars_bottom = 208;
constexpr double delayed_top = 238;
constexpr double delayed_bottom = 318;
constexpr double minutes_top = 348;
constexpr double minutes_bottom = 428;
constexpr double chart_height = 522;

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

// The standards drawn: per cents on the panel of per cents, minutes on the
// panel of minutes; the standards of cars are not drawn.
enum class StandardPanel { none, per_cent, minutes };
StandardPanel panel_of(int constraint) {
  switch (constraint) {
    case 1:
    case 7:
    case 16:
    case 17:
    case 18:
    case 19:
      return StandardPanel::per_cent;
    case 2:
    case 5:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return StandardPanel::minutes;
    default:
      return StandardPanel::none;
  }
}

std::string_view standard_words(int constraint) {
  switch (constraint) {
    case 1:
      return "cars' time on calls";
    case 2:
      return "travel time";
    case 5:
      return "patrol interval";
    case 7:
      return "calls delayed";
    case 8:
      return "priority 2 queue delay";
    case 9:
      return "priority 3 queue delay";
    case 10:
      return "queue delay";
    case 11:
      return "priority 2 response time";
    case 12:
      return "priority 3 response time";
    case 13:
      return "response time";
    case 14:
      return "priority 1 queue delay";
    case 15:
      return "priority 1 response time";
    case 16:
      return "priority 1 within target";
    case 17:
      return "priority 2 within target";
    case 18:
      return "priority 3 within target";
    case 19:
      return "calls within target";
    default:
      return "";
  }
}

// Standards 16 to 19 are shares that must be reached; the others bounds not to pass.
bool at_least(int constraint) { return constraint >= 16 && constraint <= 19; }

std::string standard_label(const state::MetStandard& s) {
  const bool per_cent = panel_of(s.constraint) == StandardPanel::per_cent;
  return "MEET C " + std::to_string(s.constraint) + ": " + std::string(standard_words(s.constraint)) +
         (at_least(s.constraint) ? " at least " : " at most ") +
         figure(s.value) + (per_cent ? " %" : " min") + " (command " + std::to_string(s.command) + ")";
}

std::string reference_line(const state::MetStandard& s, const Scale& scale, double top, double bottom) {
  const double y = y_in(s.value, scale, top, bottom);
  return "<g class=\"standard\" data-constraint=\"" + std::to_string(s.constraint) + "\" data-value=\"" +
         figure(s.value) + "\">" +
         path("standard-line", "M" + coordinate(plot_left) + "," + coordinate(y) + "H" + coordinate(plot_right)) +
         text_at(plot_right - 4, y - 3, "end", standard_label(s), "standard-label") + "</g>";
}

// A saturated hour: hatched over the three panels and labelled 99:99 in the panel of minutes.
std::string saturated_mark(int h, int clock_hour) {
  const double x = x_at(h - 1);
  std::string d;
  for (double y = cars_top + hour_width; y <= minutes_bottom; y += 8)
    d += "M" + coordinate(x) + "," + coordinate(y) + "L" + coordinate(x + hour_width) + "," +
         coordinate(y - hour_width);
  return "<g class=\"saturated\" data-hour=\"" + std::to_string(h) + "\"><title>hour " + std::to_string(h) + ", " +
         clock_span(clock_hour, {h, h}) + ": saturated, the calls are more than the cars can serve</title>" +
         rect(x, cars_top, hour_width, minutes_bottom - cars_top, "saturated-column") + path("hatch", d) +
         text_at(x + hour_width / 2, minutes_top + 11, "middle", "99:99", "saturated-label") + "</g>";
}

// The service levels the chart draws: the per cent of priority-1 calls and of
// all calls reached within target, hour by hour, each drawn where the hour has
// calls of its class (an hour without any reaches 0 per cent of none).
struct WithinTarget {
  std::array<float, day_hours + 1> priority_1{}, all{};
  std::array<bool, day_hours + 1> known{}, priority_1_drawn{}, all_drawn{};
};

WithinTarget within_target(const HourlyFigures& f) {
  WithinTarget w;
  for (int h = 1; h <= day_hours; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    const HourServiceLevels& hour = f.levels[i];
    if (!hour.known) continue;
    w.known[i] = true;
    w.priority_1[i] = hour.within[0];
    w.all[i] = hour.within[all_calls_index];
    w.priority_1_drawn[i] = hour.calls[0] > 0;
    w.all_drawn[i] = hour.calls[all_calls_index] > 0;
  }
  return w;
}

// The legend's names of the service levels, with the targets in force.
std::string priority_1_within_words(const model::Targets& targets) {
  return "priority 1 within " + figure(targets.of(1)) + " min";
}
std::string all_calls_within_words(const model::Targets& targets) {
  if (one_target(targets)) return "all calls within " + figure(targets.of(1)) + " min";
  return "all calls within their targets (" + figure(targets.of(1)) + ", " + figure(targets.of(2)) + ", " +
         figure(targets.of(3)) + " min)";
}

// What the panel of minutes draws: the hours of its lines (evaluated and not
// saturated, a saturated hour having its 99:99 mark instead), the response as
// queue delay plus travel, and the largest figure, the standards of minutes included.
struct MinutesSeries {
  std::array<bool, day_hours + 1> known{};
  std::array<float, day_hours + 1> response{};
  double most = 0;
};

MinutesSeries minutes_series(const HourlyFigures& f, const std::vector<state::MetStandard>& standards) {
  MinutesSeries m;
  for (int h = 1; h <= day_hours; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    if (!f.delayed_known[i] || f.saturated(h)) continue;
    m.known[i] = true;
    m.response[i] = f.queue_delay[i] + f.travel[i];
    m.most = std::max({m.most, double(f.queue_delay[i]), double(m.response[i])});
  }
  for (const state::MetStandard& s : standards)
    if (panel_of(s.constraint) == StandardPanel::minutes) m.most = std::max(m.most, double(s.value));
  return m;
}

// Whether the queueing model gave any hour its figures.
bool any_evaluated(const HourlyFigures& f) {
  for (int h = 1; h <= day_hours; ++h)
    if (f.delayed_known[static_cast<std::size_t>(h)]) return true;
  return false;
}

// The scales of the three panels.
struct ChartScales {
  Scale cars;
  Scale per_cent;
  Scale minutes;
};

// The opening tag, with the figures as data attributes, and the chart's title.
std::string chart_opening(const std::string& precinct, const std::string& day, const HourlyFigures& f,
                          const WithinTarget& within, const model::Targets& targets, const Scale& cars) {
  const std::string label = precinct + ", DAY " + day;
  return "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + coordinate(chart_width) + " " +
         coordinate(chart_height) + "\" role=\"img\" data-precinct=\"" + escaped(precinct) + "\" data-day=\"" +
         escaped(day) + "\" data-cars=\"" + figures(f.cars, f.known) + "\" data-effective-cars=\"" +
         figures(f.effective, f.known) + "\" data-load=\"" + figures(f.load, f.known) + "\" data-percent-delayed=\"" +
         figures(f.delayed, f.delayed_known) + "\" data-queue-delay=\"" + printed_delays(f) +
         "\" data-within-target-p1=\"" + figures(within.priority_1, within.known) + "\" data-within-target-all=\"" +
         figures(within.all, within.known) + "\" data-targets=\"" + figure(targets.of(1)) + " " +
         figure(targets.of(2)) + " " + figure(targets.of(3)) + "\" data-cars-top=\"" + coordinate(cars.top) +
         "\">\n<title>" + escaped(label) +
         ": busy cars, cars on duty and effective cars, the percentage of calls delayed and of calls "
         "reached within target, and the minutes of queue delay and response, by hour</title>\n";
}

// The tours: ordinary tours shade the panels in turn; each has its bar in the
// lanes above, the overlay tour in a lane of its own.
std::string tour_shapes(const std::vector<TourBand>& bands) {
  std::string svg;
  int shade = 0;
  for (const TourBand& band : bands) {
    const double x = x_at(band.hours.first - 1);
    const double width = hour_width * band.hours.count();
    const double lane = band.overlay ? lane_top + lane_height + 3 : lane_top;
    if (!band.overlay) {
      const std::string css = ++shade % 2 == 1 ? "band-1" : "band-2";
      for (const auto& [top, bottom] : {std::pair{cars_top, cars_bottom}, std::pair{delayed_top, delayed_bottom},
                                        std::pair{minutes_top, minutes_bottom}})
        svg += rect(x, top, width, bottom - top, css);
    }
    svg += rect(x, lane, width, lane_height, band.overlay ? "lane-overlay" : "lane");
    svg += text_at(x + width / 2, lane + 11, "middle", band.name);
  }
  return svg;
}

// The panel of cars with the load, the cars on duty and the effective cars.
std::string cars_panel(const HourlyFigures& f, const Scale& cars) {
  return "\n" + panel(cars, cars_top, cars_bottom, "cars") + "\n" +
         path("load", step_path(f.load, f.known, cars, cars_top, cars_bottom, true)) + "\n" +
         path("cars", step_path(f.cars, f.known, cars, cars_top, cars_bottom, false)) + "\n" +
         path("effective", step_path(f.effective, f.known, cars, cars_top, cars_bottom, false));
}

// The queueing model's series on the panels of per cents and of minutes, and the saturated hours.
std::string queueing_series(const HourlyFigures& f, const WithinTarget& within, const MinutesSeries& m,
                            const ChartScales& scales, int clock_hour) {
  const Scale& per_cent = scales.per_cent;
  const Scale& minutes = scales.minutes;
  std::string svg;
  svg += "\n" + path("delayed", step_path(f.delayed, f.delayed_known, per_cent, delayed_top, delayed_bottom, true));
  svg += "\n" + path("within-p1", step_path(within.priority_1, within.priority_1_drawn, per_cent, delayed_top,
                                             delayed_bottom, false));
  svg += "\n" + path("within-all",
                     step_path(within.all, within.all_drawn, per_cent, delayed_top, delayed_bottom, false));
  svg += "\n" + path("queue", step_path(f.queue_delay, m.known, minutes, minutes_top, minutes_bottom, false));
  svg += "\n" + path("response", step_path(m.response, m.known, minutes, minutes_top, minutes_bottom, false));
  // A saturated hour is an evaluated one.
  for (int h = 1; h <= day_hours; ++h)
    if (f.saturated(h)) svg += "\n" + saturated_mark(h, clock_hour);
  return svg;
}

// In their place when no hour could be evaluated.
std::string not_evaluated_notes() {
  std::string svg;
  for (const double top : {delayed_top, minutes_top})
    svg += text_at((plot_left + plot_right) / 2, top + 44, "middle",
                   "not evaluated: the cars reach the car limit of the model");
  return svg;
}

std::string standard_lines(const std::vector<state::MetStandard>& standards, const ChartScales& scales) {
  std::string svg;
  for (const state::MetStandard& s : standards) {
    if (panel_of(s.constraint) == StandardPanel::per_cent)
      svg += "\n" + reference_line(s, scales.per_cent, delayed_top, delayed_bottom);
    else if (panel_of(s.constraint) == StandardPanel::minutes)
      svg += "\n" + reference_line(s, scales.minutes, minutes_top, minutes_bottom);
  }
  return svg;
}

// A line's sample in the legend, 18 units long, beside its words.
std::string legend_line(std::string_view css, double x, double y, std::string_view words) {
  return path(css, "M" + coordinate(x) + "," + coordinate(y - 4) + "h18") + text_at(x + 22, y, "start", words);
}

// An area's sample in the legend beside its words.
std::string legend_area(std::string_view css, double x, double y, std::string_view words) {
  return rect(x, y - 9, 14, 9, css) + text_at(x + 18, y, "start", words);
}

// The legend, in three rows.
std::string chart_legend(const model::Targets& targets) {
  const double first = chart_height - 42;
  const double second = chart_height - 24;
  const double third = chart_height - 6;
  return "\n" + legend_area("load", plot_left, first, "busy cars (load)") +
         legend_line("cars", plot_left + 150, first, "cars on duty") +
         legend_line("effective", plot_left + 280, first, "effective cars") +
         legend_area("delayed", plot_left + 420, first, "calls delayed (per cent)") + "\n" +
         legend_line("queue", plot_left, second, "queue delay (min)") +
         legend_line("response", plot_left + 150, second, "queue delay + travel") +
         path("hatch", "M" + coordinate(plot_left + 320) + "," + coordinate(second) + "l9,-9M" +
                           coordinate(plot_left + 325) + "," + coordinate(second) + "l9,-9") +
         text_at(plot_left + 340, second, "start", "saturated (99:99)") +
         legend_line("standard-line", plot_left + 470, second, "MEET standard") + "\n" +
         legend_line("within-p1", plot_left, third, priority_1_within_words(targets) + " (per cent)") +
         legend_line("within-all", plot_left + 280, third, all_calls_within_words(targets) + " (per cent)");
}

std::string chart_svg(const std::string& precinct, const std::string& day, const HourlyFigures& f,
                      const std::vector<TourBand>& bands, double cars_extent,
                      const std::vector<state::MetStandard>& standards, int clock_hour,
                      const model::Targets& targets) {
  const MinutesSeries minutes = minutes_series(f, standards);
  const ChartScales scales{scale_for(cars_extent), {100, 25}, scale_for(minutes.most)};
  const WithinTarget within = within_target(f);
  std::string svg = chart_opening(precinct, day, f, within, targets, scales.cars);
  svg += tour_shapes(bands);
  svg += cars_panel(f, scales.cars);
  svg += "\n" + panel(scales.per_cent, delayed_top, delayed_bottom, "per cent");
  svg += "\n" + panel(scales.minutes, minutes_top, minutes_bottom, "minutes");
  svg += any_evaluated(f) ? queueing_series(f, within, minutes, scales, clock_hour) : not_evaluated_notes();
  svg += standard_lines(standards, scales);
  svg += "\n" + hour_axis(minutes_bottom, clock_hour);
  return svg + chart_legend(targets) + "\n</svg>";
}

}  // namespace

bool HourlyFigures::saturated(int h) const {
  const std::size_t i = static_cast<std::size_t>(h);
  return delayed_known[i] && shows_saturated(queue_delay[i]);
}

bool day_evaluable(state::Run& run, int day) {
  const workspace::CurrentData& data = run.data;
  for (const ChartPeriod& p : chart_periods(run, day)) {
    if (p.tour.record != 0 && !evaluable(run.evaluator, data.get(p.record, pd::effective_cars))) return false;
    if (data.smoothing_on() == 0) continue;
    for (int h = p.hours.first; h <= p.hours.last; ++h)
      if (!evaluable(run.evaluator, data.get(day, dr::hour_prior_cars(h)))) return false;
  }
  return true;
}

HourlyFigures hourly_figures(state::Run& run, int precinct, int day) {
  const std::vector<ChartPeriod> periods = chart_periods(run, day);
  HourlyFigures f = loaded_figures(run, day, periods);
  // An evaluation at the car limit would stop the run: a day with such cars has no queueing figures.
  if (!day_evaluable(run, day)) return f;
  {
    const KeptHourWords kept(run.data, day);
    if (run.data.smoothing_on() != 0)
      smoothed_queueing(run, precinct, day, periods, f);
    else
      plain_queueing(run, precinct, day, periods, f);
  }
  // Once for the chart, the hourly export and the plans alike: they cost more than the rest.
  f.levels = hourly_service_levels(run, precinct, day);
  for (int h = 1; h <= day_hours; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    f.levels[i].known = f.levels[i].known && f.known[i] && f.delayed_known[i];
  }
  return f;
}

double chart_cars_extent(const state::Run& run, int day) {
  const HourlyFigures f = loaded_figures(run, day, chart_periods(run, day));
  double largest = 0;
  for (int h = 1; h <= day_hours; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    if (f.known[i]) largest = std::max({largest, double(f.cars[i]), double(f.effective[i]), double(f.load[i])});
  }
  return largest;
}

namespace {

// A tour's service levels from the hours of its periods, as table 6 takes them
// over the same hours: the calls reached within target over the calls, of
// priority 1 and of all calls, and the target of its average response.
void add_service_levels(const state::Run& run, int tour, const std::array<HourServiceLevels, day_hours + 1>& levels,
                        state::ShownTour& shown) {
  std::array<double, 4> calls{}, within{};
  for (const int q : workspace::tour_periods(run.data, run.directory, tour).periods) {
    if (q < 1) continue;
    const workspace::Hours hours = workspace::period_hours(run.data, run.directory, q);
    for (int h = hours.first; h <= hours.last; ++h)
      for (std::size_t i = 0; i < calls.size(); ++i) {
        calls[i] += levels[static_cast<std::size_t>(h)].calls[i];
        within[i] += levels[static_cast<std::size_t>(h)].calls_within[i];
      }
  }
  const auto share = [](double reached, double of) { return of > 0 ? static_cast<float>(100 * reached / of) : 0.0f; };
  shown.within_target_p1 = share(within[0], calls[0]);
  shown.within_target_all = share(within[all_calls_index], calls[all_calls_index]);
  shown.target_calls_p1 = static_cast<float>(calls[0]);
  shown.target_calls_all = static_cast<float>(calls[all_calls_index]);
  const model::Targets& t = run.targets;
  if (one_target(t)) {
    shown.response_target = t.of(1);
  } else {
    double weighted = 0, weights = 0;
    for (int p = 1; p <= workspace::priority_classes; ++p) {
      weighted += calls[static_cast<std::size_t>(p - 1)] * t.of(p);
      weights += calls[static_cast<std::size_t>(p - 1)];
    }
    // A tour without calls has an average response of none: any target holds it.
    shown.response_target = weights > 0 ? static_cast<float>(weighted / weights) : t.of(1);
  }
}

}  // namespace

std::vector<state::ShownTour> shown_tours(state::Run& run, int precinct, int day,
                                          const std::array<HourServiceLevels, day_hours + 1>& levels) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  const bool evaluated = day_evaluable(run, day);
  const KeptHourWords kept(run.data, day);
  std::vector<state::ShownTour> tours;
  for (const workspace::TourStep step : workspace::tours(data, dir, day)) {
    state::ShownTour tour;
    tour.name = name_text(data.name(dir.tour_names, step.tour));
    tour.hours = workspace::tour_hours(data, dir, step.tour);
    tour.overlay = data.get(step.record, tr::status) == tr::overlay;
    tour.cars = data.get(step.record, tr::actual_cars);
    tour.car_hours = tour.cars * static_cast<float>(tour.hours.count());
    tour.percent_delayed = std::nanf("");
    tour.response_minutes = std::nanf("");
    tour.priority_1_response_minutes = std::nanf("");
    tour.within_target_p1 = std::nanf("");
    tour.within_target_all = std::nanf("");
    if (evaluated) {
      // A row of table t, its value and its weight in column m.
      const auto row = [&](int t, int m) {
        ColumnMatrices matrices;
        table_row(run, matrices, t, precinct, day, step.record, step.tour, 1);
        return std::pair{matrices.s(4, m), matrices.w(4, m)};
      };
      std::tie(tour.percent_delayed, tour.calls) = row(4, 6);
      tour.response_minutes = row(3, 8).first;
      std::tie(tour.priority_1_response_minutes, tour.priority_1_calls) = row(5, 8);
      add_service_levels(run, step.tour, levels, tour);
    }
    tours.push_back(tour);
  }
  return tours;
}

std::string precinct_name_of(const state::Run& run, int precinct) {
  return name_text(run.data.name(precinct + pr::name));
}

std::string day_name_of_record(const state::Run& run, int precinct, int day) {
  const workspace::Directory& dir = run.directory;
  return name_text(run.data.name(dir.day_names, run.data.at(dir.loaded_day, workspace::day_position(dir, precinct, day))));
}

void add_page_chart(state::Run& run, int precinct, int day, const HourlyFigures& figures, double cars_extent) {
  const std::string precinct_name = precinct_name_of(run, precinct);
  const std::string day_name = day_name_of_record(run, precinct, day);
  std::vector<state::MetStandard> standards;
  for (const state::MetStandard& s : run.page.standards)
    if (s.precinct == precinct_name && s.day == day_name && panel_of(s.constraint) != StandardPanel::none)
      standards.push_back(s);
  add_page_figure(run, "chart",
                  name_text(run.keywords.level_word(workspace::precinct_level)) + " " + precinct_name + ", DAY " +
                      day_name,
                  chart_svg(precinct_name, day_name, figures, tour_bands(run, day), cars_extent, standards,
                            run.directory.clock_hour, run.targets));
}

}  // namespace reports
