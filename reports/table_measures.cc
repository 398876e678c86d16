// The column values of one table row, built period by period from the period
// records and the queueing model, and their roll-up into the group above.
#include <algorithm>
#include <array>

#include "model/model.h"
#include "reports/tables.h"
#include "state/state.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

namespace dr = workspace::dr;
namespace pd = workspace::pd;
namespace pr = workspace::pr;
namespace tr = workspace::tr;

// What one period of a row contributes with.
struct Period {
  int record = 0;
  int source = 0;  // the tour record giving the speeds and priority fractions
  workspace::Hours hours;
  float h = 0;     // hours of the period
  float e = 0;     // effective cars
  float n = 0;     // actual cars
  float b = 0;     // busy cars
  float c = 0;     // expected calls
  model::DispatchRows d{};
  float f1 = 0, f2 = 0, f3 = 0;
  float response_speed = 0;
  float patrol_speed = 0;

  // Mean cars per call of priority p.
  float cars_per_call(int p) const {
    const auto& row = d[static_cast<std::size_t>(p - 1)];
    return row[0] + 2.0f * row[1] + 3.0f * row[2];
  }
};

Period period_of(const state::Run& run, int day, int q, int source) {
  const workspace::CurrentData& data = run.data;
  Period p;
  p.record = workspace::period_record(data, run.directory, day, q);
  p.source = source;
  p.hours = workspace::period_hours(data, run.directory, q);
  p.h = static_cast<float>(p.hours.count());
  p.e = data.get(p.record, pd::effective_cars);
  p.n = data.get(p.record, pd::actual_cars);
  p.b = data.get(p.record, pd::busy_cars);
  p.c = data.get(p.record, pd::calls);
  p.d = model::period_dispatch(run.data, p.record);
  p.f1 = data.get(source, tr::p1_fraction);
  p.f2 = data.get(source, tr::p2_fraction);
  p.f3 = data.get(source, tr::p3_fraction);
  p.response_speed = data.get(source, tr::response_speed);
  p.patrol_speed = data.get(source, tr::patrol_speed);
  return p;
}

model::MeasureRange range_of(const state::Run& run, const Period& p, int priority_class, int precinct, int day) {
  return model::measure_range(run.data, p.hours, precinct, day, p.source, p.d, p.e, priority_class);
}

// The divisions by the actual cars, by the mean cars per call and by the
// uncommitted cars times the patrol speed: a period where the divisor is 0 adds
// neither sum nor weight to that column, so a row with no other period shows 0.0
// and adds nothing to its group.
bool divides(float divisor) { return divisor != 0.0f; }

// Table 1: patrol car activity during the tour.
void add_activity(ColumnMatrices& m, const Period& p) {
  m.s(4, 3) += p.c;
  m.w(4, 3) += p.h;
  const float cpc = p.f1 * p.cars_per_call(1) + p.f2 * p.cars_per_call(2) + p.f3 * p.cars_per_call(3);
  if (divides(cpc)) {
    m.s(4, 4) += p.b * p.h * 60.0f / cpc;
    m.w(4, 4) += p.c;
  }
  if (divides(p.n)) {
    m.s(4, 5) += (p.b / p.n) * (p.h * p.n) * 100.0f;
    m.w(4, 5) += p.h * p.n;
    m.s(4, 6) += (1.0f - p.e / p.n) * (p.h * p.n) * 100.0f;
  }
  m.w(4, 6) = m.w(4, 5);
  m.s(4, 7) = m.s(4, 5) + m.s(4, 6);
  m.w(4, 7) = m.w(4, 5);
  m.s(4, 8) += std::max(p.e - p.b, 0.0f) * p.h;
  m.w(4, 8) += p.h;
}

// Table 2: time allocation of the cars starting the tour. The uncommitted time
// is not held at 0: it goes negative when the busy cars exceed the effective cars.
void add_time_allocation(ColumnMatrices& m, const Period& p, float cars, float n, float extra) {
  m.s(4, 3) += (extra / 100.0f + 1.0f) * (cars * n) * p.h;
  m.w(4, 3) += p.h;
  if (divides(p.n)) {
    m.s(4, 4) += ((p.e - p.b) * p.h / p.n) * cars;
    m.w(4, 4) = cars;
    m.s(4, 5) += (cars * p.h) * ((p.e - p.b) / p.n) * 100.0f;
    m.w(4, 5) += cars * p.h;
  }
}

// Table 3: average delays of calls, in minutes.
void add_delays(state::Run& run, ColumnMatrices& m, const Period& p, int precinct, int day) {
  struct Column {
    int m;
    int priority_class;
    bool response;  // with the travel time
    float weight;
  };
  const Column columns[] = {
      {3, 2, false, p.c * p.f2}, {4, 2, true, p.c * p.f2}, {5, 3, false, p.c * p.f3},
      {6, 3, true, p.c * p.f3},  {7, 0, false, p.c},       {8, 0, true, p.c},
  };
  for (const Column& col : columns) {
    const model::MeasureRange range = range_of(run, p, col.priority_class, precinct, day);
    m.s(4, col.m) += col.response ? model::response_sum(run.evaluator, run.data, range) : model::class_delay_sum(run.evaluator, run.data, range);
    m.w(4, col.m) += col.weight;
  }
}

// Table 4: calls delayed and the patrol interval (hours).
void add_calls_delayed(state::Run& run, ColumnMatrices& m, const Period& p, int precinct, int day) {
  // The model does not tell the priorities apart here: the four columns are equal.
  const float delayed = 100.0f * model::calls_delayed(run.evaluator, run.data, range_of(run, p, 0, precinct, day));
  for (int col = 3; col <= 6; ++col) {
    m.s(4, col) += delayed;
    m.w(4, col) += p.c;
  }
  const float patrolling = (p.e - p.b) * p.patrol_speed;
  if (divides(patrolling)) {
    m.s(4, 7) += run.data.get(precinct, pr::street_miles) / patrolling * p.h;
    m.w(4, 7) += p.h;
  }
}

// Table 5: statistics from the model's internal calculations.
void add_statistics(state::Run& run, ColumnMatrices& m, const Period& p, int precinct, int day) {
  for (int priority = 1; priority <= workspace::priority_classes; ++priority) {
    m.s(4, 2 + priority) += p.cars_per_call(priority) * p.h;
    m.w(4, 2 + priority) += p.h;
  }
  // The priority-3 share from the first two fractions, not the stored word.
  const float f3 = 1.0f - p.f1 - p.f2;
  m.s(4, 6) += (p.cars_per_call(1) * p.f1 + p.cars_per_call(2) * p.f2 + p.cars_per_call(3) * f3) * p.h;
  m.w(4, 6) += p.h;
  const model::MeasureRange range = range_of(run, p, 1, precinct, day);
  m.s(4, 7) += model::class_delay_sum(run.evaluator, run.data, range);
  m.w(4, 7) += p.c * p.f1;
  m.s(4, 8) += model::response_sum(run.evaluator, run.data, range);
  m.w(4, 8) += p.c * p.f1;
}

// Table 6: the calls reached within their targets and the 90th percentile of
// their response time, by priority and of all calls, over the hours of the
// tour's periods together: a row's percentile is that of all its calls, and
// each column's weight is the calls it counts.
constexpr int service_level_classes[] = {1, 2, 3, 0};  // columns 3 to 6, and 7 to 10
constexpr int first_percentile_column = 7;
constexpr double percentile_share = 0.9;

void set_service_levels(ColumnMatrices& m, const model::ResponseTimes& times, const model::Targets& targets) {
  const std::array<float, 4> within = times.per_cent_within(targets);
  for (int i = 0; i < 4; ++i) {
    const int c = service_level_classes[i];
    const float calls = static_cast<float>(times.calls(c));
    m.s(4, 3 + i) = within[static_cast<std::size_t>(c)] * calls;
    m.w(4, 3 + i) = calls;
    m.s(4, first_percentile_column + i) = times.percentile(c, percentile_share) * calls;
    m.w(4, first_percentile_column + i) = calls;
  }
}

}  // namespace

std::array<HourServiceLevels, day_hours + 1> hourly_service_levels(state::Run& run, int precinct, int day) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  std::array<HourServiceLevels, day_hours + 1> hours{};
  for (int q = 1; q <= dir.period_count; ++q) {
    const int r = data.at(dir.period_slot, q);
    if (r == 0) continue;
    const int source = workspace::covering_tour_record(data, dir, day, r);
    if (source == 0) continue;
    Period p = period_of(run, day, q, source);
    if (!run.evaluator.can_evaluate(p.e)) continue;
    const workspace::Hours period_hours = p.hours;
    for (int h = period_hours.first; h <= period_hours.last; ++h) {
      p.hours = {h, h};
      model::ResponseTimes times;
      times.add(run.evaluator, run.data, range_of(run, p, 0, precinct, day));
      HourServiceLevels& hour = hours[static_cast<std::size_t>(h)];
      hour.known = true;
      // Each hour's priorities evaluated once for every class; the per cent
      // formed as per_cent_within forms it.
      const std::array<double, 4> reached = times.calls_within(run.targets);
      for (std::size_t i = 0; i < 4; ++i) {
        const int c = service_level_classes[i];
        hour.calls[i] = times.calls(c);
        hour.calls_within[i] = reached[static_cast<std::size_t>(c)];
        hour.within[i] = hour.calls[i] > 0 ? static_cast<float>(100 * hour.calls_within[i] / hour.calls[i]) : 0.0f;
        hour.percentile[i] = times.percentile(c, percentile_share);
      }
    }
  }
  return hours;
}

void clear_level(ColumnMatrices& matrices, int level) {
  for (int m = 1; m <= matrix_columns; ++m) {
    matrices.s(level, m) = 0.0f;
    matrices.w(level, m) = 0.0f;
  }
  matrices.response_times[static_cast<std::size_t>(level)].clear();
}

void end_group_response_times(ColumnMatrices& m, int level, int roll, bool averaged) {
  const model::ResponseTimes& times = m.response_times[static_cast<std::size_t>(level)];
  if (level >= 2 && folded_columns(6, roll) >= first_percentile_column)
    m.response_times[static_cast<std::size_t>(level - 1)].add(times);
  if (!averaged) return;
  for (int i = 0; i < 4; ++i) {
    const int col = first_percentile_column + i;
    m.s(level, col) = m.w(level, col) > 0.0f ? times.percentile(service_level_classes[i], percentile_share) : 0.0f;
  }
}

void table_row(state::Run& run, ColumnMatrices& m, int t, int precinct, int day, int tour_record, int tour,
               int roll) {
  const workspace::CurrentData& data = run.data;
  const workspace::Directory& dir = run.directory;
  // 1-2. Cars and car hours, set rather than added.
  const float n = static_cast<float>(workspace::tour_hours(data, dir, tour).count());
  const float cars = data.get(tour_record, tr::actual_cars);
  m.s(4, 1) = cars;
  m.w(4, 1) = 1.0f;
  m.s(4, 2) = cars * n;
  m.w(4, 2) = 1.0f;

  // 3. The tour's first and last period. The overlay tour takes its speeds and
  // priority fractions period by period from the tours it bridges.
  const bool overlay = data.get(tour_record, tr::status) == tr::overlay;
  const workspace::TourPeriods periods = workspace::tour_periods(data, dir, tour);
  // Table 6 gives the tour's calls in place of its car hours.
  if (t == 6) m.s(4, 2) = 0.0f;
  model::ResponseTimes& times = m.response_times[4];
  for (int j = 1; j <= 2; ++j) {
    const int q = periods.periods[static_cast<std::size_t>(j - 1)];
    if (q < 1) continue;
    const int source =
        !overlay ? tour_record : workspace::tour_record(run.directory, day, j == 1 ? dir.overlap_tour_1 : dir.overlap_tour_2);
    const Period p = period_of(run, day, q, source);
    switch (t) {
      case 1:
        add_activity(m, p);
        break;
      case 2:
        add_time_allocation(m, p, cars, n, data.get(tour_record, tr::extra));
        break;
      case 3:
        add_delays(run, m, p, precinct, day);
        break;
      case 4:
        add_calls_delayed(run, m, p, precinct, day);
        break;
      case 5:
        add_statistics(run, m, p, precinct, day);
        break;
      case 6:
        m.s(4, 2) += p.c;
        times.add(run.evaluator, run.data, range_of(run, p, 0, precinct, day));
        break;
    }
  }
  if (t == 6) {
    set_service_levels(m, times, run.targets);
    if (folded_columns(t, roll) >= first_percentile_column) m.response_times[3].add(times);
  }

  // 4. Fold into the inner group; a column without weight adds nothing.
  const int k = table_columns(t);
  for (int col = 1; col <= folded_columns(t, roll); ++col) {
    if (m.w(4, col) == 0.0f) m.s(4, col) = 0.0f;
    m.s(3, col) += m.s(4, col);
    m.w(3, col) += m.w(4, col);
  }
  // 5. The row's own values.
  for (int col = 1; col <= k; ++col)
    if (m.w(4, col) != 0.0f) m.s(4, col) /= m.w(4, col);
}

}  // namespace reports
