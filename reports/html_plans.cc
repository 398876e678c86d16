// The table of the plans: a row for every DISP that printed a table, with the
// area-wide figures of all it showed (its car hours, the calls-weighted average
// response of all calls and of priority 1, the per cent of calls delayed, the
// precinct-tours within the response target, the per cent of priority-1 calls
// and of all calls reached within target, and the targets) and their
// differences from the baseline's, on the page and as CSV. A DISP keeps only
// these totals for it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "reports/html.h"
#include "reports/html_svg.h"
#include "reports/reports.h"
#include "reports/tables.h"
#include "state/state.h"

namespace reports {

namespace {

// A figure of a plan, or why it has none.
struct PlanFigure {
  enum class Kind { number, saturated, none };
  Kind kind = Kind::number;
  double value = 0;
};

PlanFigure number(double value) { return {PlanFigure::Kind::number, value}; }

// A calls-weighted average. An average over a saturated tour is saturated, as
// the tour's delay grows without bound; one without calls (none of the class, or
// none the model could evaluate) is none.
PlanFigure average(double sum, double weight, bool saturated) {
  if (saturated) return {PlanFigure::Kind::saturated, 0};
  if (!(weight > 0)) return {PlanFigure::Kind::none, 0};
  return number(sum / weight);
}

// How the page prints a figure and its difference.
enum class PlanUnit { car_hours, minutes, per_cent, count };

// A measure of the table: its name in the CSV file (its difference's name adds
// _difference), its heading on the page, its unit and its figure from a plan's
// totals. A new measure is a new line of plan_measures, and reaches the page and
// the CSV file from there. The targets are columns of the CSV file; on the page
// the note under the table names them, which keeps the table within a printed page.
struct PlanMeasure {
  std::string_view name;
  std::string_view heading;
  PlanUnit unit;
  PlanFigure (*figure)(const state::PlanTotals&);
  bool on_page = true;
};

const auto plan_measures = std::to_array<PlanMeasure>({
    {"car_hours", "CAR HOURS", PlanUnit::car_hours,
     [](const state::PlanTotals& t) { return number(t.car_hours); }},
    {"average_response_minutes", "AVG. RESPONSE, ALL CALLS (QUEUE +TRVL)", PlanUnit::minutes,
     [](const state::PlanTotals& t) { return average(t.response, t.calls, t.response_saturated); }},
    {"priority_1_response_minutes", "AVG. RESPONSE, PRIORITY 1 (QUEUE +TRVL)", PlanUnit::minutes,
     [](const state::PlanTotals& t) {
       return average(t.priority_1_response, t.priority_1_calls, t.priority_1_saturated);
     }},
    {"percent_delayed", "% CALLS DELAYED", PlanUnit::per_cent,
     [](const state::PlanTotals& t) { return average(t.calls_delayed, t.calls, false); }},
    {"precinct_tours", "PRECINCT-TOURS SHOWN", PlanUnit::count,
     [](const state::PlanTotals& t) { return number(t.precinct_tours); }},
    {"tours_within_target", "PRECINCT-TOURS WITHIN THE RESPONSE TARGET", PlanUnit::count,
     [](const state::PlanTotals& t) { return number(t.tours_within_target); }},
    {"within_target_p1", "% PRIORITY 1 WITHIN TARGET", PlanUnit::per_cent,
     [](const state::PlanTotals& t) { return average(t.within_target_p1, t.target_calls_p1, false); }},
    {"within_target_all", "% ALL CALLS WITHIN TARGET", PlanUnit::per_cent,
     [](const state::PlanTotals& t) { return average(t.within_target_all, t.target_calls_all, false); }},
    {"target_p1", "PRIORITY 1 TARGET", PlanUnit::minutes,
     [](const state::PlanTotals& t) { return number(t.targets.of(1)); }, false},
    {"target_p2", "PRIORITY 2 TARGET", PlanUnit::minutes,
     [](const state::PlanTotals& t) { return number(t.targets.of(2)); }, false},
    {"target_p3", "PRIORITY 3 TARGET", PlanUnit::minutes,
     [](const state::PlanTotals& t) { return number(t.targets.of(3)); }, false},
});

// Why a plan's figures are not all they might be, as the CSV file's mark says it.
std::string plan_mark(const state::ShownPlan& plan) {
  std::vector<std::string_view> marks;
  if (!plan.complete) marks.push_back("cut_short");
  if (plan.totals.evaluated_tours < plan.totals.precinct_tours) marks.push_back("not_evaluated");
  if (plan.totals.response_saturated || plan.totals.priority_1_saturated) marks.push_back("saturated");
  std::string mark;
  for (const std::string_view m : marks) mark += (mark.empty() ? "" : " ") + std::string(m);
  return mark;
}

std::string figure_text(const PlanFigure& figure, PlanUnit unit) {
  switch (figure.kind) {
    case PlanFigure::Kind::saturated:
      return "saturated";
    case PlanFigure::Kind::none:
      return "none";
    case PlanFigure::Kind::number:
      break;
  }
  const float v = static_cast<float>(figure.value);
  switch (unit) {
    case PlanUnit::car_hours:
      return printed_text("F12.1", v);
    case PlanUnit::minutes:
      return trimmed_field(seconds_field(v));
    case PlanUnit::per_cent:
      return printed_text("F6.1", v);
    case PlanUnit::count:
      break;
  }
  return std::to_string(std::lround(figure.value));
}

bool both_numbers(const PlanFigure& a, const PlanFigure& b) {
  return a.kind == PlanFigure::Kind::number && b.kind == PlanFigure::Kind::number;
}

std::string difference_text(double d, PlanUnit unit) {
  switch (unit) {
    case PlanUnit::car_hours:
      return difference(static_cast<float>(d), "F13.1");
    case PlanUnit::minutes:
      return difference(static_cast<float>(d), "F9.2") + " min";
    case PlanUnit::per_cent:
      return difference(static_cast<float>(d), "F7.1");
    case PlanUnit::count:
      break;
  }
  const long n = std::lround(d);
  return (n > 0 ? "+" : "") + std::to_string(n);
}

// A figure in a data attribute or the CSV file: the shortest text of its
// single-precision value, empty where there is none.
std::string figure_field(const PlanFigure& figure) {
  return figure.kind == PlanFigure::Kind::number ? shortest_text(static_cast<float>(figure.value)) : std::string();
}

// The difference of the figures as the file gives them, in single precision.
PlanFigure difference_figure(const PlanFigure& figure, const PlanFigure& base) {
  if (!both_numbers(figure, base)) return {PlanFigure::Kind::none, 0};
  return number(static_cast<float>(figure.value) - static_cast<float>(base.value));
}

std::string plan_cell(const state::ShownPlan& plan, const state::ShownPlan& base, const PlanMeasure& measure) {
  const PlanFigure figure = measure.figure(plan.totals);
  const PlanFigure from = measure.figure(base.totals);
  const bool is_base = &plan == &base;
  std::string html = "<td data-measure=\"" + std::string(measure.name) + "\" data-value=\"" + figure_field(figure) +
                     "\" data-difference=\"" + figure_field(difference_figure(figure, from)) + "\">" +
                     escaped(figure_text(figure, measure.unit));
  if (is_base)
    html += "<span class=\"difference\">baseline</span>";
  else if (both_numbers(figure, from))
    html += "<span class=\"difference\">" +
            escaped(difference_text(difference_figure(figure, from).value, measure.unit)) + "</span>";
  return html + "</td>";
}

// The targets as the table's note and a plan's line name them.
std::string targets_text(const model::Targets& t) {
  const auto minutes = [](float target) { return shortest_text(target) + " min"; };
  if (one_target(t)) return minutes(t.of(1)) + " for every priority";
  return "priority 1 " + minutes(t.of(1)) + ", priority 2 " + minutes(t.of(2)) + ", priority 3 " + minutes(t.of(3));
}

bool targets_differ(const state::Run& run) {
  const std::vector<state::ShownPlan>& plans = run.page.plans;
  return std::any_of(plans.begin(), plans.end(),
                     [&](const state::ShownPlan& p) { return !(p.totals.targets == plans.front().totals.targets); });
}

std::string plan_name_cell(const state::ShownPlan& plan, bool targets_named) {
  std::string html = "<th scope=\"row\" class=\"name\">Command " + std::to_string(plan.command) + ": <code>" +
                     escaped(plan.command_text) + "</code>";
  if (!plan.run_name.empty()) html += "<span class=\"run-name\">" + escaped(plan.run_name) + "</span>";
  if (!plan.complete) html += "<span class=\"plan-note\">ended before its tables did</span>";
  if (plan.totals.evaluated_tours < plan.totals.precinct_tours)
    html += "<span class=\"plan-note\">" +
            std::to_string(plan.totals.precinct_tours - plan.totals.evaluated_tours) +
            " precinct-tours not evaluated: their cars reach the car limit of the model</span>";
  if (targets_named)
    html += "<span class=\"plan-note\">targets: " + escaped(targets_text(plan.totals.targets)) + "</span>";
  return html + "</th>";
}

// The plan of the command now running, if it has one, for a run or a const run.
template <class Run>
auto* plan_of_running_command(Run& run) {
  auto& plans = run.page.plans;
  return !plans.empty() && plans.back().command == run.command_count ? &plans.back() : nullptr;
}

void add_tours(state::PlanTotals& totals, const std::vector<state::ShownTour>& tours) {
  for (const state::ShownTour& tour : tours) {
    totals.car_hours += tour.car_hours;
    // The overlay tour's calls are those of the tours it bridges.
    if (tour.overlay) continue;
    ++totals.precinct_tours;
    if (std::isnan(tour.percent_delayed)) continue;
    ++totals.evaluated_tours;
    totals.calls += tour.calls;
    totals.calls_delayed += double(tour.percent_delayed) * tour.calls;
    const bool saturated = shows_saturated(tour.response_minutes);
    if (saturated)
      totals.response_saturated = true;
    else
      totals.response += double(tour.response_minutes) * tour.calls;
    // A tour without priority-1 calls has no priority-1 response to count.
    if (tour.priority_1_calls > 0) {
      if (shows_saturated(tour.priority_1_response_minutes))
        totals.priority_1_saturated = true;
      else
        totals.priority_1_response += double(tour.priority_1_response_minutes) * tour.priority_1_calls;
      totals.priority_1_calls += tour.priority_1_calls;
    }
    if (!saturated && tour.response_minutes <= tour.response_target) ++totals.tours_within_target;
    totals.within_target_p1 += double(tour.within_target_p1) * tour.target_calls_p1;
    totals.target_calls_p1 += tour.target_calls_p1;
    totals.within_target_all += double(tour.within_target_all) * tour.target_calls_all;
    totals.target_calls_all += tour.target_calls_all;
  }
}


constexpr std::string_view plans_csv_identity = "command,run_name,command_text,baseline_command,mark";
constexpr std::string_view csv_line = "A";

std::string plans_csv_header() {
  std::string header(plans_csv_identity);
  for (const PlanMeasure& m : plan_measures)
    header += "," + std::string(m.name) + "," + std::string(m.name) + "_difference";
  return header;
}

}  // namespace

void start_shown_plan(state::Run& run, std::string command_text) {
  if (!plans_wanted(run)) return;
  state::ShownPlan plan;
  plan.command = run.command_count;
  plan.run_name = run_name_text(run);
  plan.command_text = std::move(command_text);
  plan.totals.targets = run.targets;
  run.page.plans.push_back(std::move(plan));
}

void keep_shown_day(state::Run& run, int precinct, int day, const HourlyFigures* figures) {
  state::ShownPlan* plan = plan_of_running_command(run);
  if (plan == nullptr) return;
  // The service levels cost more than the rest: those of the chart's hours, or made here once.
  std::vector<state::ShownTour> tours =
      shown_tours(run, precinct, day, figures != nullptr ? figures->levels : hourly_service_levels(run, precinct, day));
  add_tours(plan->totals, tours);
  if (!contents_wanted(run) || figures == nullptr) return;
  state::ShownDay shown;
  shown.precinct = precinct_name_of(run, precinct);
  shown.day = day_name_of_record(run, precinct, day);
  for (int h = 1; h <= day_hours; ++h) {
    const std::size_t i = static_cast<std::size_t>(h);
    shown.cars[i] = figures->known[i] ? figures->cars[i] : std::nanf("");
    shown.effective[i] = figures->known[i] ? figures->effective[i] : std::nanf("");
    shown.delayed[i] = figures->delayed_known[i] ? figures->delayed[i] : std::nanf("");
  }
  shown.tours = std::move(tours);
  plan->days.push_back(std::move(shown));
}

void finish_shown_plan(state::Run& run) {
  if (state::ShownPlan* plan = plan_of_running_command(run)) plan->complete = true;
}

const state::ShownPlan* current_plan(const state::Run& run) { return plan_of_running_command(run); }

const state::ShownPlan* baseline_plan(const state::Run& run) {
  const std::vector<state::ShownPlan>& plans = run.page.plans;
  if (plans.empty()) return nullptr;
  const auto named = std::find_if(plans.begin(), plans.end(),
                                  [&](const state::ShownPlan& p) { return p.command == run.baseline_command; });
  return named != plans.end() ? &*named : &plans.front();
}

std::string plans_table(const state::Run& run) {
  const state::ShownPlan* base = baseline_plan(run);
  if (base == nullptr)
    return "<p class=\"note\" id=\"plans\">No DISP printed a table: there are no plans to compare.</p>";
  std::string html = "<table class=\"plans\" id=\"plans\" data-baseline=\"" + std::to_string(base->command) +
                     "\">\n<caption>The plans: every DISP that printed a table, against command " +
                     std::to_string(base->command) +
                     "</caption>\n<thead><tr><th class=\"name\" scope=\"col\">DISP</th>";
  for (const PlanMeasure& m : plan_measures)
    if (m.on_page) html += "<th scope=\"col\">" + escaped(m.heading) + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  const bool differ = targets_differ(run);
  for (const state::ShownPlan& plan : run.page.plans) {
    html += "<tr class=\"plan" + std::string(&plan == base ? " baseline" : "") + "\" data-command=\"" +
            std::to_string(plan.command) + "\">" + plan_name_cell(plan, differ);
    for (const PlanMeasure& m : plan_measures)
      if (m.on_page) html += plan_cell(plan, *base, m);
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>";
  std::string note = "Each DISP's figures are those of all the tours it showed (the overlay tour's car hours, but not "
                     "its calls, which are those of the tours it bridges), with its difference from the baseline's "
                     "below; the differences mean most between DISPs of the same precinct-days. The service levels "
                     "are table 6's per cent of calls reached within their priority's target, weighted by calls. A "
                     "precinct-tour is within the response target when its average response, all calls, is within "
                     "the target of its calls: the priorities' targets weighted by its calls of each, the one "
                     "target when all are the same. " +
                     (differ ? std::string("The targets differ between the DISPs: each row names its own.")
                             : "The targets, as TARGET set them: " +
                                   targets_text(run.page.plans.front().totals.targets) + ".");
  if (run.baseline_command != 0 && base->command != run.baseline_command)
    note += " Command " + std::to_string(run.baseline_command) +
            ", which --baseline names, printed no table: the baseline is the first DISP that did.";
  return html + "\n<p class=\"note\">" + escaped(note) + "</p>";
}

bool open_plans_csv(state::Run& run, const std::string& path) { return run.plans_csv.stage_new_file(path); }

void write_plans_csv(state::Run& run) {
  textio::write_lines(run.plans_csv, csv_line, {plans_csv_header()});
  const state::ShownPlan* base = baseline_plan(run);
  for (const state::ShownPlan& plan : run.page.plans) {
    std::string line = std::to_string(plan.command) + "," + csv_field(run, plan.run_name) + "," +
                       csv_field(run, plan.command_text) + "," + std::to_string(base->command) + "," + plan_mark(plan);
    for (const PlanMeasure& m : plan_measures) {
      const PlanFigure figure = m.figure(plan.totals);
      line += "," + figure_field(figure) + "," + figure_field(difference_figure(figure, m.figure(base->totals)));
    }
    textio::write_lines(run.plans_csv, csv_line, {line});
  }
}

}  // namespace reports
