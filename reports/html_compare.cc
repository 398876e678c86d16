// The page's comparison of plans: the table of the plans, then for every
// precinct-day that two or more DISPs showed one chart that overlays each
// plan's cars on duty, effective cars and per cent of calls delayed, and per
// tour a small table of the differences between the baseline and each other
// DISP.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reports/html.h"
#include "reports/html_svg.h"
#include "reports/tables.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

// Vertical places in the units of the view box. The cars panel is 160 high and the delayed panel
// 90, with the hour axis hung from the lower one at 296. The legend's first baseline is at 364,
// and each of its lines adds 16 to the height of the figure, so three lines give 364 + 48 = 412.
constexpr double cars_top = 16;
constexpr double cars_bottom = 176;
constexpr double delayed_top = 206;
constexpr double delayed_bottom = 296;
constexpr double legend_top = 364;
constexpr double legend_step = 16;

// A precinct-day as one DISP showed it.
struct Shown {
  // Both pointers borrow from the run's list of plans. They hold only while that list and the days
  // inside it are neither moved nor resized.
  const state::ShownPlan* plan = nullptr;
  const state::ShownDay* day = nullptr;
};

// What a figure draws of one or more DISPs that showed a precinct-day alike.
struct Series {
  // The day of the first DISP in the series, standing for all of them. Only its cars, effective
  // cars and percentage delayed are known to be shared; its tours may differ from those of the
  // other plans.
  const state::ShownDay* day = nullptr;
  std::vector<const state::ShownPlan*> plans;
};

// The markers of a series on a line, every third hour from an hour of its own, so
// that lines drawn over each other still show their markers.
std::string line_markers(const SeriesStyle& style, const std::array<float, day_hours + 1>& values,
                         const Scale& scale, double top, double bottom) {
  std::vector<std::pair<double, double>> points;
  // A style whose first marked hour is 2 marks hours 2, 5, 8 and so on to 23. Each marker sits at
  // the middle of its hour, and an hour whose figure is NaN gets none.
  for (int h = style.first_marked_hour; h <= day_hours; h += 3) {
    const float v = values[static_cast<std::size_t>(h)];
    if (!std::isnan(v)) points.emplace_back(x_at(h - 1) + hour_width / 2, y_in(v, scale, top, bottom));
  }
  return markers(style, points);
}

// The hours of a DISP's figure that it knew.
std::array<bool, day_hours + 1> known_hours(const std::array<float, day_hours + 1>& values) {
  std::array<bool, day_hours + 1> known{};
  // NaN stands for a figure the DISP did not have. Element 0 is no hour and stays false.
  for (int h = 1; h <= day_hours; ++h) known[static_cast<std::size_t>(h)] = !std::isnan(values[static_cast<std::size_t>(h)]);
  return known;
}

// NaN never equals itself, so two NaNs are matched explicitly. Without that, two DISPs alike in
// every figure but with the same unevaluated hour would be drawn as separate series. The
// comparison is exact, with no tolerance.
bool same_values(const std::array<float, day_hours + 1>& a, const std::array<float, day_hours + 1>& b) {
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

// DISPs that drew the same figures are one series, in the order of their first.
std::vector<Series> series_of(const std::vector<Shown>& disps) {
  std::vector<Series> all;
  for (const Shown& shown : disps) {
    // Comparing with the first day of each series is enough, since every later member matched it.
    // All three sets of figures must agree: two plans with equal cars but different delays remain
    // two series.
    const auto same = std::find_if(all.begin(), all.end(), [&](const Series& s) {
      return same_values(s.day->cars, shown.day->cars) && same_values(s.day->effective, shown.day->effective) &&
             same_values(s.day->delayed, shown.day->delayed);
    });
    if (same != all.end())
      same->plans.push_back(shown.plan);
    else
      all.push_back({shown.day, {shown.plan}});
  }
  return all;
}

// Joins the command numbers as a phrase: "3", "3 and 5", or "3, 5 and 7". The test for the first
// item comes before the test for the last, so a single command gets no "and".
std::string commands_text(const std::vector<const state::ShownPlan*>& plans) {
  std::string text;
  for (std::size_t i = 0; i < plans.size(); ++i)
    text += (i == 0 ? "" : i + 1 == plans.size() ? " and " : ", ") + std::to_string(plans[i]->command);
  return text;
}

// The legend's lines of a series: its commands by the run's name they carry.
std::vector<std::string> legend_lines(const Series& series) {
  // A list searched by name, not a map, so that the lines keep the order in which the names first
  // appear. Commands 2 and 5 named A with an unnamed 3 between them give "Commands 2 and 5: A",
  // then "Command 3".
  std::vector<std::pair<std::string, std::vector<const state::ShownPlan*>>> by_name;
  for (const state::ShownPlan* plan : series.plans) {
    const auto same =
        std::find_if(by_name.begin(), by_name.end(), [&](const auto& n) { return n.first == plan->run_name; });
    if (same != by_name.end())
      same->second.push_back(plan);
    else
      by_name.push_back({plan->run_name, {plan}});
  }
  std::vector<std::string> lines;
  for (const auto& [name, plans] : by_name)
    lines.push_back((plans.size() == 1 ? "Command " : "Commands ") + commands_text(plans) +
                    (name.empty() ? "" : ": " + name));
  return lines;
}

// Draws one precinct-day. The list must not be empty and its entries must all be of the same
// precinct and day, because the title and the data attributes are taken from the first.
std::string compare_svg(const std::vector<Shown>& disps, int clock_hour) {
  const std::vector<Series> all = series_of(disps);
  double largest = 0;
  // The legend's lines are counted before anything is drawn because the view box, written first,
  // needs the full height. The count and the drawing both rely on legend_lines, so they agree.
  std::size_t legend_count = 0;
  for (const Series& s : all) {
    legend_count += legend_lines(s).size();
    for (int h = 1; h <= day_hours; ++h) {
      const std::size_t i = static_cast<std::size_t>(h);
      // Cars on duty and effective cars share one panel, so its scale must cover the larger of the
      // two over every series. NaN is left out; if no hour is known the largest stays 0.
      for (const float v : {s.day->cars[i], s.day->effective[i]})
        if (!std::isnan(v)) largest = std::max(largest, double(v));
    }
  }
  const Scale cars = scale_for(largest);
  // The percentage scale is fixed, not fitted to the data, so the lower panels of different
  // precinct-days can be compared by eye.
  const Scale delayed{100, 25};
  const double height = legend_top + legend_step * static_cast<double>(legend_count);
  std::string commands;
  for (const Shown& d : disps) commands += (commands.empty() ? "" : " ") + std::to_string(d.plan->command);
  const state::ShownDay& first = *disps.front().day;
  std::string svg = "<svg class=\"chart compare\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    svg_number(chart_width) + " " + svg_number(height) + "\" role=\"img\" data-precinct=\"" +
                    escaped(first.precinct) + "\" data-day=\"" + escaped(first.day) + "\" data-commands=\"" +
                    commands + "\">\n<title>" + escaped(first.precinct + ", DAY " + first.day) +
                    ": cars on duty, effective cars and the percentage of calls delayed of each DISP, by hour"
                    "</title>\n";
  svg += panel(cars, cars_top, cars_bottom, "cars");
  svg += "\n" + panel(delayed, delayed_top, delayed_bottom, "% delayed");
  for (std::size_t k = 0; k < all.size(); ++k) {
    // The style depends only on the place of the series in the list. The legend loop below asks
    // for it with the same index, which is what ties a legend entry to its lines.
    const SeriesStyle style = series_style(static_cast<int>(k));
    const state::ShownDay& d = *all[k].day;
    std::string series_commands;
    for (const state::ShownPlan* plan : all[k].plans)
      series_commands += (series_commands.empty() ? "" : " ") + std::to_string(plan->command);
    const std::string css = "line " + style_classes(style);
    // One group holds the three lines of a series and their markers. The first two lines use the
    // cars scale and the upper panel, the third the percentage scale and the lower panel; each
    // markers call must repeat the scale and edges of its line or the markers would leave it.
    svg += "\n<g class=\"series\" data-series=\"" + std::to_string(k + 1) + "\" data-commands=\"" + series_commands +
           "\" data-marker=\"" + style.marker + "\">" +
           path(css + " on-duty", step_path(d.cars, known_hours(d.cars), cars, cars_top, cars_bottom, false)) +
           path(css + " effective-line",
                step_path(d.effective, known_hours(d.effective), cars, cars_top, cars_bottom, false)) +
           path(css, step_path(d.delayed, known_hours(d.delayed), delayed, delayed_top, delayed_bottom, false)) +
           line_markers(style, d.cars, cars, cars_top, cars_bottom) +
           line_markers(style, d.effective, cars, cars_top, cars_bottom) +
           line_markers(style, d.delayed, delayed, delayed_top, delayed_bottom) + "</g>";
  }
  svg += "\n" + hour_axis(delayed_bottom, clock_hour);
  // The baseline of the next legend line, carried on from one series to the next. A series with
  // several names takes several lines but has one sample, beside its first.
  double y = legend_top;
  for (std::size_t k = 0; k < all.size(); ++k) {
    const SeriesStyle style = series_style(static_cast<int>(k));
    const std::string sample = "M" + svg_number(plot_left) + "," + svg_number(y - 4) + "h36";
    // The sample is 36 long with its marker at 18, the middle, and both lie 4 above the baseline,
    // level with the text.
    svg += "\n<g class=\"legend\" data-series=\"" + std::to_string(k + 1) + "\">" +
           path("line on-duty " + style_classes(style), sample) + markers(style, {{plot_left + 18, y - 4}});
    for (const std::string& line : legend_lines(all[k])) {
      svg += text_at(plot_left + 44, y, "start", line);
      y += legend_step;
    }
    svg += "</g>";
  }
  // The note goes 20 above the legend's first line, in the space under the hour axis.
  svg += "\n" + text_at(plot_right, legend_top - 20, "end",
                        "thick: cars on duty; thin: effective cars; below: % of calls delayed");
  return svg + "\n</svg>";
}

constexpr std::string_view not_evaluated = "not evaluated";

std::string percent_text(float value) { return std::isnan(value) ? std::string(not_evaluated) : printed_text("F6.1", value); }

// The response time is printed by way of seconds_field, while the differences in tour_table are
// printed in minutes, so the two kinds of row need not look alike.
std::string response_text(float minutes) {
  return std::isnan(minutes) ? std::string(not_evaluated) : trimmed_field(seconds_field(minutes));
}

// Text is escaped here, so callers pass it raw; text escaped beforehand would show its entities on
// the page.
std::string cell(const std::string& text, bool name = false) {
  return std::string(name ? "<td class=\"name\">" : "<td>") + escaped(text) + "</td>";
}

std::string disp_label(const state::ShownPlan& plan) {
  return "Command " + std::to_string(plan.command) + (plan.run_name.empty() ? "" : ": " + plan.run_name);
}

using TourRows = std::vector<std::pair<const state::ShownPlan*, const state::ShownTour*>>;

// A per cent's difference in points, where both DISPs have the figure.
std::string percent_difference(float later, float first) {
  // With either figure missing there is nothing to subtract, and NaN must not reach the printing
  // of the difference.
  if (std::isnan(later) || std::isnan(first)) return std::string(not_evaluated);
  return difference(later - first, "F7.1");
}

// The table of one tour: the first row's figures (the baseline's, where it
// showed the tour), then each other DISP's differences from them.
std::string tour_table(const std::string& tour_word, int clock_hour, const TourRows& rows) {
  // The caller passes at least one row and has already put the reference row in front. The caption
  // names that row's command, which need not be the baseline's.
  const state::ShownTour& first = *rows.front().second;
  std::string html = "<table class=\"compare\">\n<caption>" +
                     escaped(tour_word + " " + first.name + ", " + clock_span(clock_hour, first.hours)) +
                     ": each DISP against command " + std::to_string(rows.front().first->command) +
                     "</caption>\n<thead><tr><th class=\"name\" scope=\"col\">DISP</th><th scope=\"col\">NO. CARS"
                     "</th><th scope=\"col\">CAR HOURS</th><th scope=\"col\">% CALLS DELAYED</th><th scope=\"col\">"
                     "AVG. RESPONSE (QUEUE +TRVL)</th><th scope=\"col\">% PRIORITY 1 WITHIN TARGET</th><th scope=\"col\">"
                     "% ALL CALLS WITHIN TARGET</th></tr></thead>\n<tbody>\n";
  html += "<tr class=\"first\">" + cell(disp_label(*rows.front().first), true) + cell(printed_text("F6.1", first.cars)) +
          cell(printed_text("F7.1", first.car_hours)) + cell(percent_text(first.percent_delayed)) +
          cell(response_text(first.response_minutes)) + cell(percent_text(first.within_target_p1)) +
          cell(percent_text(first.within_target_all)) + "</tr>\n";
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const state::ShownTour& later = *rows[i].second;
    // Three outcomes: "not evaluated" stays if either response is NaN; if either is saturated,
    // both are given as they print, since subtracting them would give no meaningful number of
    // minutes; otherwise the difference is shown in minutes.
    std::string response = std::string(not_evaluated);
    if (!std::isnan(later.response_minutes) && !std::isnan(first.response_minutes)) {
      if (shows_saturated(later.response_minutes) || shows_saturated(first.response_minutes))
        response = "saturated: " + response_text(first.response_minutes) + " then " +
                   response_text(later.response_minutes);
      else
        response = difference(later.response_minutes - first.response_minutes, "F9.2") + " min";
    }
    // Every difference is later minus first, so a plus means more than the reference row: 5 cars
    // against 4 is plus 1, and 10 per cent delayed against 12.5 is minus 2.5 points.
    html += "<tr class=\"difference\">" + cell(disp_label(*rows[i].first), true) +
            cell(difference(later.cars - first.cars, "F7.1")) +
            cell(difference(later.car_hours - first.car_hours, "F8.1")) +
            cell(percent_difference(later.percent_delayed, first.percent_delayed)) + cell(response) +
            cell(percent_difference(later.within_target_p1, first.within_target_p1)) +
            cell(percent_difference(later.within_target_all, first.within_target_all)) + "</tr>\n";
  }
  return html + "</tbody>\n</table>";
}

// The precinct-days in the order the DISPs first showed them.
std::vector<std::vector<Shown>> precinct_days(const state::Run& run) {
  std::vector<std::vector<Shown>> groups;
  // Holds places in the list of groups, not pointers to them, because the list may move its
  // elements as it grows.
  std::map<std::pair<std::string, std::string>, std::size_t> group_of;
  for (const state::ShownPlan& plan : run.page.plans)
    for (const state::ShownDay& day : plan.days) {
      // The size offered is the place a new group would take. The first precinct-day gets 0 and
      // the next new one 1; for one already met the offer is ignored and its old place comes back.
      const auto [at, added] = group_of.try_emplace({day.precinct, day.day}, groups.size());
      if (added) groups.emplace_back();
      // The loops run by reference, so these are addresses of the run's own plans and days, not of
      // copies that end with the loop.
      groups[at->second].push_back({&plan, &day});
    }
  return groups;
}

// A precinct-day's figure and, per tour in the order the DISPs showed them, its
// table, the baseline's row first where it showed the tour.
std::string compare_figure(const state::Run& run, const std::vector<Shown>& group, int number) {
  const std::string precinct_word = name_text(run.keywords.level_word(workspace::precinct_level));
  const std::string tour_word = name_text(run.keywords.level_word(workspace::tour_level));
  const int clock_hour = run.directory.clock_hour;
  const state::ShownDay& first = *group.front().day;
  std::vector<const state::ShownPlan*> plans;
  for (const Shown& d : group) plans.push_back(d.plan);
  std::string html = "<figure class=\"chart compare\" id=\"compare-" + std::to_string(number) + "\">\n<figcaption>" +
                     escaped("Comparison: " + precinct_word + " " + first.precinct + ", DAY " + first.day +
                             ", commands " + commands_text(plans)) +
                     "</figcaption>\n" + compare_svg(group, clock_hour) + "\n</figure>";
  // Gathers the tour names over all the DISPs, each once, so a tour that only a later plan showed
  // is still considered. Tours are matched by name alone.
  std::vector<std::string> tours;
  for (const Shown& d : group)
    for (const state::ShownTour& t : d.day->tours)
      if (std::find(tours.begin(), tours.end(), t.name) == tours.end()) tours.push_back(t.name);
  const state::ShownPlan* baseline = baseline_plan(run);
  for (const std::string& tour : tours) {
    TourRows rows;
    for (const Shown& d : group)
      for (const state::ShownTour& t : d.day->tours)
        if (t.name == tour) rows.emplace_back(d.plan, &t);
    const auto base = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first == baseline; });
    // Moves the baseline's row to the front and keeps the order of the others: commands 2, 3, 5
    // with baseline 5 become 5, 2, 3. If the baseline did not show the tour nothing moves, and the
    // first DISP serves as the reference.
    if (base != rows.end()) std::rotate(rows.begin(), base, base + 1);
    // A tour that gave a single row has nothing to be compared with and gets no table.
    if (rows.size() >= 2) html += "\n" + tour_table(tour_word, clock_hour, rows);
  }
  return html;
}

}  // namespace

// Prints a difference with its sign. The layout must have a decimal point, because the zero case
// cuts the text there.
std::string difference(float value, std::string_view layout) {
  std::string text = printed_text(layout, value);
  // The test is on the printed digits, not the value, so a difference that rounds away shows as a
  // plain zero: -0.04 to one decimal has no digit from 1 to 9 and becomes "0.0", with neither a
  // minus nor a plus.
  if (text.find_first_of("123456789") == std::string::npos) return "0" + text.substr(text.find('.'));
  return value > 0 ? "+" + text : text;
}

void write_compare_section(const state::Run& run, textio::Channel& out) {
  write_page_text(
      out,
      "<section class=\"compare\" id=\"compare\">\n<h2>Comparison of the DISPs</h2>\n<p class=\"note\">First the "
      "plans, a row for each DISP that printed a table, with the figures of all it showed and their differences "
      "from the baseline. Then every precinct-day that two or more DISPs showed, each DISP's figures as they "
      "stood when it ran: the cars on duty and the effective cars hour by hour, and the percentage of calls that "
      "find all cars busy (DISPs that showed the day alike are drawn once); below, per tour, the baseline's "
      "figures (or the first DISP's, where the baseline did not show the tour) and each other DISP's "
      "differences from them.</p>");
  // The table of plans is written even when no precinct-day can be compared.
  write_page_text(out, plans_table(run));
  int figures = 0;
  for (const std::vector<Shown>& group : precinct_days(run)) {
    // Skipped before the number is raised, so the figures' ids run compare-1, compare-2 without
    // gaps, and a count still at 0 afterwards means that no figure was written.
    if (group.size() < 2) continue;
    write_page_text(out, compare_figure(run, group, ++figures));
  }
  if (figures == 0) write_page_text(out, "<p class=\"note\">No precinct-day was shown by two or more DISPs.</p>");
  write_page_text(out, "</section>");
}

}  // namespace reports
