// QUEUE-MEASURES: the embedded chain of busy cars, its two passes at the whole
// numbers of cars around n, the queue phase, the priority delays and the travel step.
#include "model/queueing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <utility>
#include <vector>

#include "textio/textio.h"

namespace model {

namespace {

// The model's one small-value threshold: fractions, moves and traffic below it are
// treated as absent, and a low-traffic indicator at or below it as no queueing.
constexpr double negligible = 0.0001;

// Indexed by priority p = 1..3 or cars per call k = 1..3, as planners number them.
using ByPriority = std::array<double, 4>;

}  // namespace

// The working storage of an evaluation of more cars than the paths of fixed
// size take, made once with the evaluator for the states its car limit allows,
// in one block so that the states an evaluation uses lie close together. Every
// entry is written before it is read: nothing needs clearing, and nothing of one
// evaluation reaches the next.
struct Chain {
  explicit Chain(int states) : rows_(static_cast<std::size_t>(states) * 7) {
    double* next = rows_.data();
    for (double** row : {&sojourn, &factor, &visits, &normalised[0], &normalised[1], &share[0], &share[1]}) {
      *row = next;
      next += states;
    }
  }
  double* sojourn;      // R(i): mean time in state i
  double* factor;       // f(i) = -A(i + 1, i) / A(i, i), the multiplier of row i in the elimination
  double* visits;       // V(i) of the lower pass before the division by A(m, m)
  std::array<double*, 2> normalised;  // V(i) of the lower and the upper pass
  std::array<double*, 2> share;       // pi(i) of each pass

 private:
  std::vector<double> rows_;
};

namespace {

// The calls as the chain sees them, after the reduction for fewer than three cars.
struct CallMix {
  int most_cars = 3;  // MAXK, the most cars one call needs
  double service_time = 0;
  ByPriority fraction{};               // f1, f2, f3
  std::array<ByPriority, 4> needs{};   // Kp(k): fraction of priority-p calls that need k cars
  ByPriority need{};                   // Q(k): fraction of all calls that need k cars
};

// What one pass at m cars yields.
struct Pass {
  enum class End { complete, low_traffic, saturated };
  End end = End::complete;
  double busy_cars = 0;  // B(m)
  double all_busy = 0;   // Z(m)
  std::array<double, 4> delay{};  // D(class, m) in minutes, class 0 (all calls) .. 3
};


bool empty_class(int priority_class, const ByPriority& fraction) {
  return priority_class >= 1 && priority_class <= 3 && fraction[priority_class] < negligible;
}

// With fewer than three cars no call can take three (or, with one car, two): such
// calls are served by all the cars there are, for a service time stretched so
// that the car hours of the hour stay the same.
void reduce_for_few_cars(CallMix& mix, int whole_cars) {
  if (whole_cars >= 3) return;
  double three = 0;  // E3, mean cars per call
  for (int p = 1; p <= 3; ++p)
    three += mix.fraction[p] * (mix.needs[p][1] + 2 * mix.needs[p][2] + 3 * mix.needs[p][3]);
  mix.service_time *= three;
  if (whole_cars == 2) {
    mix.most_cars = 2;
    double two = 0;  // E2, mean cars per call when three-car calls take two
    for (int p = 1; p <= 3; ++p)
      two += mix.fraction[p] * (mix.needs[p][1] + 2 * mix.needs[p][2] + 2 * mix.needs[p][3]);
    // E2 is 0 only when no call needs a car; the service time is then 0 already.
    if (two > 0) mix.service_time /= two;
    for (int p = 1; p <= 3; ++p) {
      mix.needs[p][2] += mix.needs[p][3];
      mix.needs[p][3] = 0;
    }
  } else {
    mix.most_cars = 1;
    for (int p = 1; p <= 3; ++p) mix.needs[p] = {0, 1, 0, 0};
  }
}

// The class delays of a pass at m cars (minutes, all calls then classes 1..3)
// from its delay probabilities PDp, the waits WDp, EHp and WQp, pi(m), the time
// outside the queue phase 1 - PQ, PQ itself and g(m).
[[gnu::always_inline]] inline std::array<double, 4> priority_delays(const ByPriority& f, const ByPriority& pd, const ByPriority& wd,
                                      const ByPriority& eh, const ByPriority& wq, double lambda, double mu, int m,
                                      double pim, double outside, double queue_share, double last_start) {
  const ByPriority rate{0, f[1] * lambda, f[2] * lambda, f[3] * lambda};  // Lp
  const double gamma = 1 - last_start;
  const double tau = 1 / (m * mu);
  ByPriority rp{}, correction{};  // Rp, Cp
  for (int p = 1; p <= 3; ++p) {
    rp[p] = (outside * pd[p] * wd[p] + queue_share * eh[p]) * rate[p];
    correction[p] = (wd[p] * pd[p] - pim * tau) * outside + (eh[p] - tau) * queue_share;
  }
  const double d1 = ((wq[2] * gamma + eh[1]) * rp[2] + (wq[3] * gamma + eh[1]) * rp[3] + outside * pd[1] * wd[1] +
                     wq[1] * rp[1]) /
                    (1 - rate[1] * eh[1]);
  const double d2 = (rate[1] * d1 * eh[1] + (wq[1] + eh[2] - eh[1]) * rp[1] + (wq[3] * gamma + eh[2]) * rp[3] +
                     outside * wd[2] * pd[2] + wq[2] * rp[2] - correction[2] * rate[1] * eh[1]) /
                    (1 - (rate[2] * eh[2] + rate[1] * eh[1]));
  const double d3 = (rate[1] * d1 * eh[1] + rate[2] * d2 * eh[2] + (wq[1] - eh[1] + eh[3]) * rp[1] +
                     (wq[2] - eh[2] + eh[3]) * rp[2] + outside * pd[3] * wd[3] + wq[3] * rp[3] -
                     correction[3] * rate[1] * eh[1] - correction[3] * rate[2] * eh[2]) /
                    (1 - (rate[3] * eh[3] + rate[1] * eh[1] + rate[2] * eh[2]));
  const double w1 = d1 - correction[1];
  const double w2 = d2 - correction[2];
  const double w3 = d3 - correction[3];
  const double w0 = f[1] * w1 + f[2] * w2 + f[3] * w3;
  return {60 * w0, 60 * w1, 60 * w2, 60 * w3};
}

// The embedded chain over 0..nc + 1 busy cars and its two passes at nc and
// nc + 1 cars. With Fixed = 1..8 whole cars it works on local storage whose size
// the compiler knows, so that every loop unrolls and the values stay in
// registers; with Fixed = 0 it takes any whole cars of 3 or more, on the
// evaluator's storage. Every value is formed by the operations the model names,
// in its order, so the results do not depend on the path. What is left out adds
// exactly nothing: with OneCar (no call needs two or three cars) the terms for
// such calls are products of a zero fraction with finite values (the caller
// makes sure of that), and a sum that starts at +0 is unchanged by a zero of
// either sign.
template <int Fixed, bool OneCar>
class Passes {
 public:
  static constexpr int most = Fixed == 0 ? 3 : Fixed < 3 ? Fixed : 3;  // MAXK after the reduction

  Passes(Chain& chain, const CallMix& mix, double lambda, double mu, int whole_cars)
      : chain_(chain), mix_(mix), lambda_(lambda), mu_(mu), nc_(Fixed ? Fixed : whole_cars) {}

  // The chain: at each event either a car frees (rate i mu) or a call arrives
  // (rate lambda) and takes the cars it needs. The subdiagonal of A = I - P is
  // eliminated row by row, which gives both passes their visits: a pass at m
  // cars uses the states 0..m, and no column above m reaches one below.
  [[gnu::always_inline]] inline void build() {
    const int nc = nc_;
    const int top = nc + 1;
    const double lambda = lambda_;
    const double mu = mu_;
    const auto& need = mix_.need;
    double* const r = r_store();
    double* const factor = factor_store();
    double* const visits = visits_store();
    r[0] = 1 / lambda;
    for (int i = 1; i <= top; ++i) r[i] = 1 / (i * mu + lambda);
    // Row 0: from no busy car the next event is a call.
    double pivot = 1;  // A(i, i)
    double u1 = -(1 <= most ? need[1] : 0.0);  // A(i, i + 1) .. A(i, i + 3)
    double u2 = -(2 <= most ? need[2] : 0.0);
    double u3 = -(3 <= most ? need[3] : 0.0);
    for (int i = 1; i <= top; ++i) {
      const double down = i * mu * r[i];  // P(i, i - 1)
      const double arrival = lambda * r[i];
      double up[4];  // P(i, i + k); moves with smaller values stay 0
      for (int k = 1; k <= 3; ++k) {
        const bool moves = k <= most && i + k <= top && need[k] >= negligible && arrival >= negligible;
        up[k] = moves ? arrival * need[k] : 0;
      }
      // f(i - 1) times row i - 1 added to row i.
      const double f = pivot != 0 ? down / pivot : 0;
      factor[i - 1] = f;
      pivot = 1 + f * u1;
      if (i == nc) pivot_[0] = pivot;
      u1 = -up[1] + f * u2;
      u2 = -up[2] + f * u3;
      u3 = -up[3];
    }
    pivot_[1] = pivot;
    factor_top_ = factor[nc];
    // V(l) = f(l) f(l+1) ... f(nc - 1), taken in that order; V(nc) = 1. The
    // upper pass has each of them times f(nc).
    for (int l = 0; l <= nc; ++l) visits[l] = 1;
    for (int i = 0; i < nc; ++i)
      for (int l = 0; l <= i; ++l) visits[l] *= factor[i];
    // H(i, j) = S (1/i + 1/(i-1) + ... + 1/(i-j+1)), the expected time until j of
    // i busy cars are free, for the states in which a call can wait.
    for (int i = first_wait_row(); i <= top; ++i) {
      double harmonic = 0;
      for (int j = 1; j <= 3; ++j) {
        if (j <= i) harmonic += 1.0 / (i - j + 1);
        h_[i - first_wait_row()][j] = j <= i ? mix_.service_time * harmonic : 0;
      }
    }
  }

  // One pass: at nc cars (lane 0) or at nc + 1 (lane 1).
  [[gnu::always_inline]] inline Pass pass(int lane, int mode) {
    Shares s;
    if (lane == 0) {
      s = shares<0>();
    } else {
      s = shares<1>();
    }
    return rest(lane, s, mode);
  }

  // Both passes, their loops over the states run together.
  [[gnu::always_inline]] inline void both(int mode, Pass& lower, Pass& upper) {
    Shares low, high;
    shares_both(low, high);
    lower = rest(0, low, mode);
    upper = rest(1, high, mode);
  }

 private:
  // What a pass takes from its time shares.
  struct Shares {
    double cycle = 0;        // T, time outside the queue phase per queue phase
    double arrivals = 0;     // Lambda, calls per cycle
    double per_arrival = 0;  // G
    double cumulative = 0;   // C(m)
    double cumulative_low = 0;  // C(m - MAXK)
  };

  // The storage: local arrays of known size, or the evaluator's.
  double* factor_store() {
    if constexpr (Fixed != 0) return factor_local_;
    else return chain_.factor;
  }
  double* r_store() {
    if constexpr (Fixed != 0) return r_local_;
    else return chain_.sojourn;
  }
  double* visits_store() {
    if constexpr (Fixed != 0) return visits_local_;
    else return chain_.visits;
  }
  double* v_store(int lane) {
    if constexpr (Fixed != 0) return v_local_[lane];
    else return chain_.normalised[static_cast<std::size_t>(lane)];
  }
  double* pi_store(int lane) {
    if constexpr (Fixed != 0) return pi_local_[lane];
    else return chain_.share[static_cast<std::size_t>(lane)];
  }

  int first_wait_row() const { return std::max(1, nc_ - most + 1); }
  double visits_of(int lane, int i) { return lane == 0 ? visits_store()[i] : visits_store()[i] * factor_top_; }

  // V(i) = the visits over A(m, m) (when it is not 0), T = sum V(i) R(i) and
  // pi(i) = R(i) V(i) / T, the fraction of time with i busy cars.
  template <int Lane>
  [[gnu::always_inline]] inline Shares shares() {
    const int m = nc_ + Lane;
    const double* const r = r_store();
    double* const v = v_store(Lane);
    double* const pi = pi_store(Lane);
    const double pivot = pivot_[Lane];
    if (pivot != 0) {
      for (int i = 0; i < m; ++i) v[i] = visits_of(Lane, i) / pivot;
      v[m] = 1 / pivot;
    } else {
      for (int i = 0; i < m; ++i) v[i] = visits_of(Lane, i);
      v[m] = 1;
    }
    Shares s;
    for (int i = 0; i <= m; ++i) s.cycle += v[i] * r[i];
    finish_shares(s, m, r, v, pi);
    return s;
  }

  [[gnu::always_inline]] inline void shares_both(Shares& low, Shares& high) {
    const int nc = nc_;
    const double* const r = r_store();
    const double* const visits = visits_store();
    double* const v0 = v_store(0);
    double* const v1 = v_store(1);
    const double p0 = pivot_[0];
    const double p1 = pivot_[1];
    if (p0 != 0 && p1 != 0) {
      for (int i = 0; i < nc; ++i) {
        v0[i] = visits[i] / p0;
        v1[i] = visits[i] * factor_top_ / p1;
      }
      v0[nc] = 1 / p0;
      v1[nc] = factor_top_ / p1;  // 1 f(nc) = f(nc)
      v1[nc + 1] = 1 / p1;
    } else {
      for (int i = 0; i <= nc; ++i) {
        v0[i] = p0 != 0 ? visits_of(0, i) / p0 : visits_of(0, i);
        v1[i] = p1 != 0 ? visits_of(1, i) / p1 : visits_of(1, i);
      }
      v1[nc + 1] = p1 != 0 ? 1 / p1 : 1;
    }
    for (int i = 0; i <= nc; ++i) {
      low.cycle += v0[i] * r[i];
      high.cycle += v1[i] * r[i];
    }
    high.cycle += v1[nc + 1] * r[nc + 1];
    finish_shares(low, nc, r, v0, pi_store(0));
    finish_shares(high, nc + 1, r, v1, pi_store(1));
  }

  [[gnu::always_inline]] inline void finish_shares(Shares& s, int m, const double* r, const double* v, double* pi) {
    s.arrivals = lambda_ * s.cycle;
    s.per_arrival = s.arrivals != 0 ? 1 / s.arrivals : 0;
    if (s.cycle != 0) {
      for (int i = 0; i <= m; ++i) pi[i] = r[i] * v[i] / s.cycle;
    } else {
      for (int i = 0; i <= m; ++i) pi[i] = 0;
    }
    // C(i) = pi(1) + ... + pi(i), of which C(m - MAXK) and C(m) are read.
    const int low = m - most;
    for (int i = 1; i <= m; ++i) {
      s.cumulative += pi[i];
      if (i == low) s.cumulative_low = s.cumulative;
    }
  }

  // The rest of a pass at m cars: arrivals that would need more than the m cars
  // start the queue phase.
  [[gnu::always_inline]] inline Pass rest(int lane, const Shares& s, int mode) {
    const int m = nc_ + lane;
    const double lambda = lambda_;
    const double mu = mu_;
    const auto& k_need = mix_.needs;
    const auto& q = mix_.need;
    const double* const pi = pi_store(lane);
    const double arrivals = s.arrivals;
    const double per_arrival = s.per_arrival;

    // Delay probabilities: with m - i free cars a call waits when it needs more.
    // X(i) and Xp(i) for i = low + 1 .. m stand at i - low.
    const int low = m - most;  // the highest state in which no call waits
    double x[most + 1];
    double xp[4][most + 1];
    x[0] = 0;
    for (int p = 1; p <= 3; ++p) xp[p][0] = 0;
    ByPriority delayed{};  // PDp
    for (int i = low + 1; i <= m; ++i) {
      const int k = m - i + 1;
      const int at = i - low;
      if (OneCar && k > 1) {
        x[at] = 0;
        for (int p = 1; p <= 3; ++p) xp[p][at] = 0;
        continue;
      }
      x[at] = x[at - 1] + q[k];
      for (int p = 1; p <= 3; ++p) {
        xp[p][at] = xp[p][at - 1] + k_need[p][k];
        delayed[p] += pi[i] * xp[p][at];
      }
    }

    // Waits of delayed calls: a call needing k cars that arrives with i busy
    // waits for j = k - (m - i) of them to free.
    ByPriority wait_delayed{};  // WDp
    double initial_work = 0;    // U
    for (int i = std::max(1, low + 1); i <= m; ++i) {
      for (int j = 1; j <= most + i - m; ++j) {
        const int k = m - i + j;
        if (OneCar && k > 1) continue;
        const double hij = h_[i - first_wait_row()][j];
        for (int p = 1; p <= 3; ++p) wait_delayed[p] += k_need[p][k] * pi[i] * hij;
        if (per_arrival != 0) initial_work += q[k] * hij * pi[i] * arrivals;
      }
    }
    // A priority whose calls need no cars is never delayed and has no wait.
    for (int p = 1; p <= 3; ++p) wait_delayed[p] = delayed[p] > 0 ? wait_delayed[p] / delayed[p] : 0;
    ByPriority start_all_busy{};  // EHp: time until a waiting priority-p call can start, all cars busy
    double start_any = 0;         // EH
    const double* const hm = h_[m - first_wait_row()];
    for (int j = 1; j <= most; ++j) {
      if (OneCar && j > 1) continue;
      for (int p = 1; p <= 3; ++p) start_all_busy[p] += k_need[p][j] * hm[j];
      start_any += q[j] * hm[j];
    }

    // Saturation test and the queue phase.
    const double load = start_any * lambda;
    if (load >= 1) return {Pass::End::saturated};
    const double queue_time = initial_work / (1 - load);  // Qt
    const double queue_share = s.cycle + queue_time != 0 ? queue_time / (s.cycle + queue_time) : 0;  // PQ
    const double queue_calls = queue_time * lambda;  // Q lambda
    const double outside = 1 - queue_share;
    Pass pass;
    for (int i = 1; i < m; ++i) pass.busy_cars += i * pi[i] * outside;
    pass.busy_cars += m * (pi[m] * outside + queue_share);
    pass.all_busy = pi[m] * outside + queue_share;
    if (outside * per_arrival + queue_share <= negligible) {
      pass.end = Pass::End::low_traffic;
      return pass;
    }
    // The all-busy probability needs no delays.
    if (mode != delay_mode) return pass;

    // Priority delays.
    double in_reach = s.cumulative - s.cumulative_low;  // F
    ByPriority wait_queued{};  // WQp
    double last_start = 0;     // g(m)
    for (int i = low + 1; i <= m; ++i) {
      const int at = i - low;
      // With one car per call only a call that finds every car busy waits.
      if (OneCar && i < m) {
        in_reach -= pi[i];
        continue;
      }
      const double start = per_arrival != 0 ? x[at] * in_reach * arrivals : 0;
      // Qt is 0 only without a queue phase, which then adds no wait.
      const double g = queue_time != 0 ? (x[at] * queue_calls + start) / (i * mu * queue_time) : 0;
      ByPriority sp{};
      for (int j = 1; j <= most + i - m; ++j) {
        const int k = m - i + j;
        if (OneCar && k > 1) continue;
        const double hij = h_[i - first_wait_row()][j];
        for (int p = 1; p <= 3; ++p) sp[p] += k_need[p][k] * g * hij;
      }
      for (int p = 1; p <= 3; ++p)
        if (xp[p][at] > 0) wait_queued[p] += sp[p] / xp[p][at];
      in_reach -= pi[i];
      last_start = g;
    }
    pass.delay = priority_delays(mix_.fraction, delayed, wait_delayed, start_all_busy, wait_queued, lambda, mu, m,
                                 pi[m], outside, queue_share, last_start);
    return pass;
  }

  Chain& chain_;
  const CallMix& mix_;
  double lambda_;
  double mu_;
  int nc_;
  std::array<double, 2> pivot_{1, 1};  // A(m, m) of the lower and the upper pass
  double factor_top_ = 0;              // f(nc)
  double h_[4][4]{};                   // H(i, j) from the first state in which a call can wait
  static constexpr int cap = Fixed ? Fixed + 2 : 1;
  double factor_local_[cap];
  double r_local_[cap];
  double visits_local_[cap];
  double v_local_[2][cap];
  double pi_local_[2][cap];
};

template <int Fixed, bool OneCar>
void run_passes(Chain& chain, const CallMix& mix, double lambda, double mu, int whole_cars, int mode, Pass& lower,
                Pass& upper, bool have_lower, bool have_upper) {
  Passes<Fixed, OneCar> passes(chain, mix, lambda, mu, whole_cars);
  passes.build();
  if (!have_lower && !have_upper) {
    passes.both(mode, lower, upper);
    return;
  }
  if (!have_lower) lower = passes.pass(0, mode);
  if (lower.end != Pass::End::complete || have_upper) return;
  upper = passes.pass(1, mode);
}

// The common end of every exit: the result by mode and, in delay mode, the travel step.
QueueOutcome finish(const QueueInput& input, TravelContext& travel, double call_rate, double delay, double all_busy,
                    double busy_cars, double distance) {
  QueueOutcome outcome;
  outcome.call_rate = call_rate;
  outcome.all_busy = all_busy;
  outcome.busy_cars = busy_cars;
  if (input.mode != delay_mode) {
    outcome.result = all_busy;
    return outcome;
  }
  outcome.result = delay;
  outcome.travel_time =
      static_cast<double>(travel.street_factor) * travel.root_area * distance / travel.travel_speed * 60;
  travel.last_travel_time = static_cast<float>(outcome.travel_time);
  return outcome;
}

QueueOutcome empty_class_exit(const QueueInput& input, TravelContext& travel, double call_rate, double busy_cars) {
  return finish(input, travel, call_rate, 0, 0, busy_cars, travel_distance(input.cars - busy_cars));
}

// The queue grows without bound: all cars are busy and no car is free to travel.
QueueOutcome saturation_exit(const QueueInput& input, TravelContext& travel, double call_rate) {
  return finish(input, travel, call_rate, saturated_delay, 1, input.cars, travel_distance(0.0));
}

// Nothing queues: delay 0 and all-busy 0 for every class, with these busy cars.
QueueCore quiet(double call_rate, double busy_cars) {
  QueueCore core;
  core.call_rate = call_rate;
  core.busy_cars = busy_cars;
  core.has_delays = true;
  return core;
}

QueueCore saturated(double call_rate, double cars) {
  QueueCore core;
  core.call_rate = call_rate;
  core.all_busy = 1;
  core.busy_cars = cars;
  core.delay = {saturated_delay, saturated_delay, saturated_delay, saturated_delay};
  core.saturated = true;
  core.has_delays = true;
  return core;
}

using PassRunner = void (*)(Chain&, const CallMix&, double, double, int, int, Pass&, Pass&, bool, bool);

// The paths of fixed size: 1..8 whole cars; index 0 is the path of any size.
constexpr int most_fixed_cars = 8;
template <bool OneCar, int... N>
constexpr std::array<PassRunner, sizeof...(N) + 1> pass_runners(std::integer_sequence<int, N...>) {
  return {&run_passes<0, OneCar>, &run_passes<N + 1, OneCar>...};
}
constexpr auto one_car_runners = pass_runners<true>(std::make_integer_sequence<int, most_fixed_cars>{});
constexpr auto mixed_runners = pass_runners<false>(std::make_integer_sequence<int, most_fixed_cars>{});

// No call needs two or three cars, and every value the left-out terms would
// multiply is a finite number, so that each of those terms is a zero.
bool one_car_per_call(const CallMix& mix, double lambda) {
  for (int p = 1; p <= 3; ++p)
    if (!(mix.needs[p][2] == 0 && mix.needs[p][3] == 0) || !std::isfinite(mix.fraction[p])) return false;
  return std::isfinite(lambda) && std::isfinite(mix.service_time);
}

// The key of a pass: the inputs of its evaluation with its whole cars in place of the cars.
KeptKey pass_key(const KeptKey& hour, int cars) {
  KeptKey key = hour;
  key.cars = static_cast<std::uint32_t>(cars);
  return key;
}

constexpr std::uint32_t with_delays = 2;

bool find_pass(const KeptTable& passes, const KeptKey& key, bool delays, Pass& pass) {
  const KeptTable::Found found = passes.find(key);
  if (found.slot == nullptr) return false;
  pass.end = static_cast<Pass::End>((found.state >> 2) & 3);
  // A pass that ended early has no delays to give in either mode.
  if (delays && pass.end == Pass::End::complete && (found.state & with_delays) == 0) return false;
  const auto& values = found.slot->values;
  pass.busy_cars = values[0];
  pass.all_busy = values[1];
  for (std::size_t c = 0; c <= 3; ++c) pass.delay[c] = values[2 + c];
  return true;
}

void store_pass(KeptTable& passes, const KeptKey& key, bool delays, const Pass& pass) {
  const std::uint32_t state = (delays ? with_delays : 0) | static_cast<std::uint32_t>(pass.end) << 2;
  passes.store(key, state, {pass.busy_cars, pass.all_busy, pass.delay[0], pass.delay[1], pass.delay[2], pass.delay[3]});
}

// Everything of an evaluation of at least one car that does not depend on the
// class asked for: the reduction for few cars, the chain, the two passes and
// their interpolation. All-busy mode leaves the delays out. With `kept`, the
// passes from 3 cars on (where the call mix is as given) are served from it
// and kept in it.
QueueCore evaluate_core(Chain& chain, EvaluationCache* kept, const KeptKey* key, const QueueInput& input) {
  const double n = input.cars;
  CallMix mix;
  mix.service_time = input.service_time;
  mix.fraction = {0, input.f1, input.f2, 1 - (input.f1 + input.f2)};
  for (int p = 1; p <= 3; ++p)
    for (int k = 1; k <= 3; ++k) mix.needs[p][k] = input.dispatch[p - 1][k - 1];

  // Fewer than three cars.
  const int whole_cars = static_cast<int>(n);  // nc
  const int upper_cars = whole_cars + 1;       // nc1
  reduce_for_few_cars(mix, whole_cars);

  // Negligible traffic. A service time of 0 or less puts no load on the cars at
  // all, so it is negligible too (and 1 / S would divide by zero).
  double lambda = input.call_rate;
  const double mu = mix.service_time > 0 ? 1 / mix.service_time : 0;
  if (mu == 0 || lambda / (n * mu) < negligible) lambda = 0;
  // Without calls nothing queues: delay 0, all-busy 0, and no car is busy.
  if (lambda == 0) return quiet(0, 0);

  // Call mix.
  for (int k = 1; k <= mix.most_cars; ++k)
    for (int p = 1; p <= 3; ++p) mix.need[k] += mix.fraction[p] * mix.needs[p][k];

  // Embedded chain, then the passes at nc and nc + 1 cars.
  const bool delays = input.mode == delay_mode;
  const bool keep_passes = kept != nullptr && key != nullptr && whole_cars >= 3;
  Pass lower, upper;
  bool have_lower = false;
  bool have_upper = false;
  if (keep_passes) {
    have_lower = find_pass(kept->passes, pass_key(*key, whole_cars), delays, lower);
    have_upper = find_pass(kept->passes, pass_key(*key, upper_cars), delays, upper);
    kept->passes_served += (have_lower ? 1 : 0) + (have_upper ? 1 : 0);
  }
  if (!have_lower || (lower.end == Pass::End::complete && !have_upper)) {
    const std::size_t path = whole_cars <= most_fixed_cars ? static_cast<std::size_t>(whole_cars) : 0;
    const PassRunner run = one_car_per_call(mix, lambda) ? one_car_runners[path] : mixed_runners[path];
    run(chain, mix, lambda, mu, whole_cars, input.mode, lower, upper, have_lower, have_upper);
    if (keep_passes) {
      if (!have_lower) store_pass(kept->passes, pass_key(*key, whole_cars), delays, lower);
      if (!have_upper && lower.end == Pass::End::complete) store_pass(kept->passes, pass_key(*key, upper_cars), delays, upper);
    }
  }
  if (lower.end == Pass::End::saturated) return saturated(lambda, n);
  if (lower.end == Pass::End::low_traffic) return quiet(lambda, lower.busy_cars);
  if (upper.end == Pass::End::saturated) return saturated(lambda, n);

  // Interpolation for fractional cars; w = 1 for a whole number.
  const double w = upper_cars - n;
  QueueCore core;
  core.call_rate = lambda;
  core.has_delays = delays;
  core.busy_cars = upper.busy_cars + (lower.busy_cars - upper.busy_cars) * w;
  if (upper.end == Pass::End::low_traffic) {
    // No queueing at the upper point: delay and all-busy fall linearly to 0
    // there. Its busy cars are known all the same (close to the load), so they
    // are interpolated as usual; taking 0 for them would make the busy cars fall
    // as cars are added, and the travel time jump at every whole car.
    core.all_busy = lower.all_busy * w;
    for (int c = 0; c <= 3; ++c) core.delay[c] = lower.delay[c] * w;
    return core;
  }
  core.all_busy = upper.all_busy + (lower.all_busy - upper.all_busy) * w;
  for (int c = 0; c <= 3; ++c) core.delay[c] = upper.delay[c] + (lower.delay[c] - upper.delay[c]) * w;
  return core;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The bits of a value that is a single-precision word; false when it is not one.
bool word_bits(double value, std::uint32_t& word) {
  const float single = static_cast<float>(value);
  if (bits(static_cast<double>(single)) != bits(value)) return false;
  word = std::bit_cast<std::uint32_t>(single);
  return true;
}

// The key of inputs that are words: false when the table of mixes is full.
bool key_of_words(MixTable& mixes, float call_rate, float service_time, float f1, float f2, float cars,
                  const DispatchRows& dispatch, KeptKey& key) {
  MixWords mix;
  mix[0] = std::bit_cast<std::uint32_t>(f1);
  mix[1] = std::bit_cast<std::uint32_t>(f2);
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t k = 0; k < 3; ++k) mix[2 + 3 * p + k] = std::bit_cast<std::uint32_t>(dispatch[p][k]);
  key.call_rate = std::bit_cast<std::uint32_t>(call_rate);
  key.service_time = std::bit_cast<std::uint32_t>(service_time);
  key.cars = std::bit_cast<std::uint32_t>(cars);
  key.mix = mixes.number_of(mix);
  return key.mix != 0;
}

// The key of an evaluation's inputs: none when a value is no word (the
// smoothing's call rate with carried calls, for one) or the mixes are full.
std::optional<KeptKey> key_of(MixTable& mixes, const QueueInput& input) {
  std::uint32_t words[5];
  if (!word_bits(input.call_rate, words[0]) || !word_bits(input.service_time, words[1]) ||
      !word_bits(input.f1, words[2]) || !word_bits(input.f2, words[3]) || !word_bits(input.cars, words[4]))
    return std::nullopt;
  KeptKey key;
  if (!key_of_words(mixes, std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]), std::bit_cast<float>(words[2]),
                    std::bit_cast<float>(words[3]), std::bit_cast<float>(words[4]), input.dispatch, key))
    return std::nullopt;
  return key;
}

// An evaluation kept: the call rate is the input's or 0, so one bit tells it.
constexpr std::uint32_t hour_delays = 2;
constexpr std::uint32_t hour_saturated = 4;
constexpr std::uint32_t hour_calls_kept = 8;

void store_hour(KeptTable& hours, const KeptKey& key, std::uint64_t hash, double input_rate, const QueueCore& core) {
  const std::uint32_t state = (core.has_delays ? hour_delays : 0) | (core.saturated ? hour_saturated : 0) |
                              (bits(core.call_rate) == bits(input_rate) ? hour_calls_kept : 0);
  hours.store(key, hash, state, {core.all_busy, core.busy_cars, core.delay[0], core.delay[1], core.delay[2], core.delay[3]});
}

QueueCore hour_of(const KeptTable::Found& found, double input_rate) {
  QueueCore core;
  const auto& values = found.slot->values;
  core.call_rate = (found.state & hour_calls_kept) != 0 ? input_rate : 0.0;
  core.all_busy = values[0];
  core.busy_cars = values[1];
  for (std::size_t c = 0; c <= 3; ++c) core.delay[c] = values[2 + c];
  core.saturated = (found.state & hour_saturated) != 0;
  core.has_delays = (found.state & hour_delays) != 0;
  return core;
}

}  // namespace

Evaluator::Evaluator(textio::Channel& out, int car_limit)
    : out_(out),
      car_limit_(car_limit),
      chain_(std::make_unique<Chain>(car_limit + 1)),
      cache_(std::make_unique<EvaluationCache>()) {}

Evaluator::~Evaluator() = default;

// An evaluation of n cars uses the states up to trunc(n) + 1 busy cars.
void Evaluator::check_car_limit(double cars) const {
  if (std::trunc(cars + 2) >= car_limit_ + 2) {
    textio::write_lines(out_, car_limit_message);
    if (car_limit_ != default_car_limit) textio::write_lines(out_, car_limit_of_the_run, {car_limit_});
    textio::abandon_command();
  }
}

void Evaluator::fit_cache_to_hours(long long hours) { cache_->fit_to_hours(hours); }

namespace {

// QUEUE-MEASURES with the key of its inputs and its hash when they have one (and caching is on).
QueueOutcome evaluate_keyed(Evaluator& evaluator, TravelContext& travel, const QueueInput& input, const KeptKey* key,
                            std::uint64_t hash) {
  const double n = input.cars;
  // Car limit.
  evaluator.check_car_limit(n);

  // Empty class.
  const ByPriority fraction{0, input.f1, input.f2, 1 - (input.f1 + input.f2)};
  if (empty_class(input.priority_class, fraction)) return empty_class_exit(input, travel, input.call_rate, 0);

  // Below one car (or no number at all) there is no state to stand on: the
  // calls cannot be served, as in a saturated hour.
  if (!(n >= 1)) return saturation_exit(input, travel, input.call_rate);

  EvaluationCache& cache = evaluator.cache();
  ++cache.evaluations;
  const bool delays = input.mode == delay_mode;
  const KeptTable::Found known = key != nullptr ? cache.hours.find(*key, hash) : KeptTable::Found{};
  QueueCore core;
  if (known.slot != nullptr && (!delays || (known.state & hour_delays) != 0)) {
    ++cache.served;
    core = hour_of(known, input.call_rate);
  } else {
    core = evaluate_core(evaluator.chain(), key != nullptr ? &cache : nullptr, key, input);
    if (key != nullptr) store_hour(cache.hours, *key, hash, input.call_rate, core);
  }

  // Callers pass classes 0..3; any other number is read as all calls rather than
  // reaching past the class delays.
  const int c = input.priority_class >= 1 && input.priority_class <= 3 ? input.priority_class : 0;
  const double distance = core.saturated ? travel_distance(0.0) : travel_distance(n - core.busy_cars);
  return finish(input, travel, core.call_rate, core.delay[c], core.all_busy, core.busy_cars, distance);
}

}  // namespace

QueueOutcome evaluate_queue(Evaluator& evaluator, TravelContext& travel, const QueueInput& input) {
  const std::optional<KeptKey> key = evaluator.caching() ? key_of(evaluator.cache().mixes, input) : std::nullopt;
  return evaluate_keyed(evaluator, travel, input, key ? &*key : nullptr, key ? KeptTable::hash_of(*key) : 0);
}

// The inputs are words already: their key needs no test.
HourKey hour_key(Evaluator& evaluator, float call_rate, float service_time, float f1, float f2, float cars,
                 const DispatchRows& dispatch) {
  HourKey hour;
  hour.keyed = evaluator.caching() &&
               key_of_words(evaluator.cache().mixes, call_rate, service_time, f1, f2, cars, dispatch, hour.key);
  if (hour.keyed) hour.hash = KeptTable::hash_of(hour.key);
  return hour;
}

QueueWords queue_measures(Evaluator& evaluator, TravelContext& travel, const HourKey& hour, int mode, int priority_class,
                          float& call_rate, float service_time, float f1, float f2, float cars,
                          const DispatchRows& dispatch) {
  const bool other = hour.keyed && (hour.key.call_rate != std::bit_cast<std::uint32_t>(call_rate) ||
                                    hour.key.service_time != std::bit_cast<std::uint32_t>(service_time) ||
                                    hour.key.cars != std::bit_cast<std::uint32_t>(cars));
  if (other) return queue_measures(evaluator, travel, mode, priority_class, call_rate, service_time, f1, f2, cars, dispatch);
  const QueueInput input{mode, priority_class, call_rate, service_time, f1, f2, cars, dispatch};
  const QueueOutcome outcome = evaluate_keyed(evaluator, travel, input, hour.keyed ? &hour.key : nullptr, hour.hash);
  call_rate = static_cast<float>(outcome.call_rate);
  return {static_cast<float>(outcome.result), static_cast<float>(outcome.all_busy)};
}

QueueWords queue_measures(Evaluator& evaluator, TravelContext& travel, int mode, int priority_class, float& call_rate,
                          float service_time, float f1, float f2, float cars, const DispatchRows& dispatch) {
  const HourKey hour = hour_key(evaluator, call_rate, service_time, f1, f2, cars, dispatch);
  return queue_measures(evaluator, travel, hour, mode, priority_class, call_rate, service_time, f1, f2, cars, dispatch);
}

bool kept_beyond_caches(Evaluator& evaluator) {
  constexpr std::size_t cached_slots = std::size_t{1} << 17;  // 8 MB of slots
  return evaluator.caching() && evaluator.cache().hours.slots() >= cached_slots;
}

void prefetch_queue_measures(Evaluator& evaluator, const HourKey& hour) {
  if (hour.keyed) evaluator.cache().hours.prefetch(hour.hash);
}

float all_busy_probability(Evaluator& evaluator, float call_rate, float service_time, float f1, float f2, float cars,
                           const DispatchRows& rows) {
  TravelContext unused;  // all-busy mode computes no travel time
  return queue_measures(evaluator, unused, all_busy_mode, 0, call_rate, service_time, f1, f2, cars, rows).result;
}

}  // namespace model
