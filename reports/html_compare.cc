// The page's comparison of plans: for every precinct-day that two or more DISPs
// showed, one chart that overlays each DISP's cars on duty, effective cars and
// per cent of calls delayed, and per tour a small table of the differences
// between the first DISP and each later one.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "reports/html.h"
#include "reports/html_svg.h"
#include "reports/tables.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

constexpr int series_styles = 6;
constexpr double cars_top = 16;
constexpr double cars_bottom = 176;
constexpr double delayed_top = 206;
constexpr double delayed_bottom = 296;
constexpr double legend_top = 364;
constexpr double legend_step = 18;

std::string series(std::size_t i) { return "series-" + std::to_string(i % series_styles + 1); }

// A precinct-day as one DISP showed it.
struct Shown {
  const state::ShownPlan* plan = nullptr;
  const state::ShownDay* day = nullptr;
};

std::string disp_label(const state::ShownPlan& plan) {
  return "Command " + std::to_string(plan.command) + (plan.run_name.empty() ? "" : ": " + plan.run_name);
}

// The hours of a DISP's figure that it knew.
std::array<bool, day_hours + 1> known_hours(const std::array<float, day_hours + 1>& values) {
  std::array<bool, day_hours + 1> known{};
  for (int h = 1; h <= day_hours; ++h) known[static_cast<std::size_t>(h)] = !std::isnan(values[static_cast<std::size_t>(h)]);
  return known;
}

std::string compare_svg(const std::vector<Shown>& disps) {
  double largest = 0;
  for (const Shown& shown : disps)
    for (int h = 1; h <= day_hours; ++h) {
      const state::ShownDay* d = shown.day;
      const std::size_t i = static_cast<std::size_t>(h);
      for (const float v : {d->cars[i], d->effective[i]})
        if (!std::isnan(v)) largest = std::max(largest, double(v));
    }
  const Scale cars = scale_for(largest);
  const Scale delayed{100, 25};
  const double height = legend_top + legend_step * static_cast<double>(disps.size());
  std::string commands;
  for (const Shown& d : disps) commands += (commands.empty() ? "" : " ") + std::to_string(d.plan->command);
  std::string svg = "<svg class=\"chart compare\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    svg_number(chart_width) + " " + svg_number(height) + "\" role=\"img\" data-precinct=\"" +
                    escaped(disps.front().day->precinct) + "\" data-day=\"" + escaped(disps.front().day->day) +
                    "\" data-commands=\"" + commands + "\">\n<title>" +
                    escaped(disps.front().day->precinct + ", DAY " + disps.front().day->day) +
                    ": cars on duty, effective cars and the percentage of calls delayed of each DISP, by hour"
                    "</title>\n";
  svg += panel(cars, cars_top, cars_bottom, "cars");
  svg += "\n" + panel(delayed, delayed_top, delayed_bottom, "% delayed");
  for (std::size_t k = 0; k < disps.size(); ++k) {
    const state::ShownDay& d = *disps[k].day;
    const std::string css = "line " + series(k);
    svg += "\n" + path(css, step_path(d.cars, known_hours(d.cars), cars, cars_top, cars_bottom, false));
    svg += "\n" + path(css + " dashed", step_path(d.effective, known_hours(d.effective), cars, cars_top, cars_bottom, false));
    svg += "\n" + path(css, step_path(d.delayed, known_hours(d.delayed), delayed, delayed_top, delayed_bottom, false));
  }
  svg += "\n" + hour_axis(delayed_bottom);
  for (std::size_t k = 0; k < disps.size(); ++k) {
    const double y = legend_top + legend_step * static_cast<double>(k);
    const std::string css = "line " + series(k);
    svg += "\n" + path(css, "M" + svg_number(plot_left) + "," + svg_number(y - 4) + "h18") +
           path(css + " dashed", "M" + svg_number(plot_left + 24) + "," + svg_number(y - 4) + "h18") +
           text_at(plot_left + 48, y, "start", disp_label(*disps[k].plan));
  }
  svg += "\n" + text_at(plot_right, legend_top - 18, "end",
                        "solid: cars on duty and % delayed; dashed: effective cars");
  return svg + "\n</svg>";
}

// A difference as the page shows it: signed, rounded as its field prints, no sign on zero.
std::string difference(float value, std::string_view layout) {
  std::string text = printed_text(layout, value);
  const bool zero = text.find_first_of("123456789") == std::string::npos;
  if (zero) return "0" + text.substr(text.find('.'));
  if (!zero && value > 0) text = "+" + text;
  return text;
}

constexpr std::string_view not_evaluated = "not evaluated";

std::string percent_text(float value) { return std::isnan(value) ? std::string(not_evaluated) : printed_text("F6.1", value); }

std::string response_text(float minutes) {
  return std::isnan(minutes) ? std::string(not_evaluated) : trimmed_field(seconds_field(minutes));
}

std::string cell(const std::string& text, bool name = false) {
  return std::string(name ? "<td class=\"name\">" : "<td>") + escaped(text) + "</td>";
}

// The table of one tour: the first DISP's figures, then each later DISP's
// differences from them.
std::string tour_table(const std::string& tour_word, const std::string& tour,
                       const std::vector<std::pair<const state::ShownPlan*, const state::ShownTour*>>& rows) {
  const state::ShownTour& first = *rows.front().second;
  std::string html = "<table class=\"compare\">\n<caption>" + escaped(tour_word + " " + tour) +
                     ": each later DISP against command " + std::to_string(rows.front().first->command) +
                     "</caption>\n<thead><tr><th class=\"name\" scope=\"col\">DISP</th><th scope=\"col\">NO. CARS"
                     "</th><th scope=\"col\">CAR HOURS</th><th scope=\"col\">% CALLS DELAYED</th><th scope=\"col\">"
                     "AVG. RESPONSE (QUEUE +TRVL)</th></tr></thead>\n<tbody>\n";
  html += "<tr class=\"first\">" + cell(disp_label(*rows.front().first), true) + cell(printed_text("F6.1", first.cars)) +
          cell(printed_text("F7.1", first.car_hours)) + cell(percent_text(first.percent_delayed)) +
          cell(response_text(first.response_minutes)) + "</tr>\n";
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const state::ShownTour& later = *rows[i].second;
    std::string delayed = std::string(not_evaluated);
    if (!std::isnan(later.percent_delayed) && !std::isnan(first.percent_delayed))
      delayed = difference(later.percent_delayed - first.percent_delayed, "F7.1");
    std::string response = std::string(not_evaluated);
    if (!std::isnan(later.response_minutes) && !std::isnan(first.response_minutes)) {
      if (shows_saturated(later.response_minutes) || shows_saturated(first.response_minutes))
        response = "saturated: " + response_text(first.response_minutes) + " then " +
                   response_text(later.response_minutes);
      else
        response = difference(later.response_minutes - first.response_minutes, "F9.2") + " min";
    }
    html += "<tr class=\"difference\">" + cell(disp_label(*rows[i].first), true) +
            cell(difference(later.cars - first.cars, "F7.1")) +
            cell(difference(later.car_hours - first.car_hours, "F8.1")) + cell(delayed) + cell(response) + "</tr>\n";
  }
  return html + "</tbody>\n</table>";
}

}  // namespace

void write_compare_section(const state::Run& run, textio::Channel& out) {
  const std::string precinct_word = name_text(run.keywords.level_word(workspace::precinct_level));
  const std::string tour_word = name_text(run.keywords.level_word(workspace::tour_level));
  // The precinct-days in the order the DISPs first showed them.
  std::vector<std::vector<Shown>> groups;
  std::map<std::pair<std::string, std::string>, std::size_t> group_of;
  for (const state::ShownPlan& plan : run.page.plans)
    for (const state::ShownDay& day : plan.days) {
      const auto [at, added] = group_of.try_emplace({day.precinct, day.day}, groups.size());
      if (added) groups.emplace_back();
      groups[at->second].push_back({&plan, &day});
    }
  write_page_text(
      out,
      "<section class=\"compare\" id=\"compare\">\n<h2>Comparison of the DISPs</h2>\n<p class=\"note\">Every "
      "precinct-day that two or more DISPs showed, each DISP's figures as they stood when it ran: the cars "
      "on duty and the effective cars hour by hour, and the percentage of calls that find all cars busy; "
      "below, per tour, the first DISP's figures and each later DISP's differences from them.</p>");
  int figures = 0;
  for (const std::vector<Shown>& group : groups) {
    if (group.size() < 2) continue;
    ++figures;
    const state::ShownDay& first = *group.front().day;
    std::string commands;
    for (std::size_t i = 0; i < group.size(); ++i)
      commands += (i == 0 ? "" : i + 1 == group.size() ? " and " : ", ") + std::to_string(group[i].plan->command);
    std::string html = "<figure class=\"chart compare\" id=\"compare-" + std::to_string(figures) + "\">\n<figcaption>" +
                       escaped("Comparison: " + precinct_word + " " + first.precinct + ", DAY " + first.day +
                               ", commands " + commands) +
                       "</figcaption>\n" + compare_svg(group) + "\n</figure>";
    // The tours in the order the DISPs showed them.
    std::vector<std::string> tours;
    for (const Shown& d : group)
      for (const state::ShownTour& t : d.day->tours)
        if (std::find(tours.begin(), tours.end(), t.name) == tours.end()) tours.push_back(t.name);
    for (const std::string& tour : tours) {
      std::vector<std::pair<const state::ShownPlan*, const state::ShownTour*>> rows;
      for (const Shown& d : group)
        for (const state::ShownTour& t : d.day->tours)
          if (t.name == tour) rows.emplace_back(d.plan, &t);
      if (rows.size() >= 2) html += "\n" + tour_table(tour_word, tour, rows);
    }
    write_page_text(out, html);
  }
  if (figures == 0) write_page_text(out, "<p class=\"note\">No precinct-day was shown by two or more DISPs.</p>");
  write_page_text(out, "</section>");
}

}  // namespace reports
