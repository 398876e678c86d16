// QUEUE-MEASURES: the embedded chain of busy cars, its two passes at the whole
// numbers of cars around n, the queue phase, the priority delays and the travel step.
#include "model/queueing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "textio/textio.h"

namespace model {

// The two passes of an evaluation side by side: the pass at nc cars in lane 0
// and the pass at nc + 1 in lane 1 of one vector, so that one instruction does
// the same step of both. Lane by lane each operation is the one a pass alone
// would do, rounded alike, so the values are the same to the bit.
using Lanes = double __attribute__((vector_size(16)));
using LaneMask = decltype(Lanes{} < Lanes{});

// The working storage of an evaluation of more cars than the paths of fixed
// size take, made once with the evaluator for the states its car limit allows.
// Every entry is written before it is read: nothing needs clearing, and nothing
// of one evaluation reaches the next.
struct Chain {
  explicit Chain(int states)
      : sojourn(static_cast<std::size_t>(states)),
        factor(static_cast<std::size_t>(states)),
        visits(static_cast<std::size_t>(states) / 2 + 1),
        normalised(static_cast<std::size_t>(states)),
        share(static_cast<std::size_t>(states)) {}
  std::vector<double> sojourn;    // R(i): mean time in state i
  std::vector<double> factor;     // f(i) = -A(i + 1, i) / A(i, i), the multiplier of row i in the elimination
  std::vector<Lanes> visits;      // V(i) of the lower pass before the division by A(m, m), states 2q and 2q + 1 in q
  std::vector<Lanes> normalised;  // V(i) of the lower and the upper pass, state nc + 1 of the upper apart
  std::vector<Lanes> share;       // pi(i) of each pass, likewise
};

namespace {

// What one pass at m cars yields.
struct Pass {
  using End = PassFigures::End;
  End end = End::complete;
  double busy_cars = 0;  // B(m)
  double all_busy = 0;   // Z(m)
  std::array<double, 4> delay{};  // D(class, m) in minutes, class 0 (all calls) .. 3
};
// The passes store B(m) and Z(m) as one pair.
static_assert(offsetof(Pass, all_busy) == offsetof(Pass, busy_cars) + sizeof(double));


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

// The calls of an evaluation as the chain sees them at nc whole cars: the
// input's fractions, reduced for fewer than three cars (Q(k) not yet summed).
[[gnu::always_inline]] inline CallMix call_mix_of(const QueueInput& input, int whole_cars) {
  CallMix mix;
  mix.service_time = input.service_time;
  mix.fraction = {0, input.f1, input.f2, 1 - (input.f1 + input.f2)};
  for (std::size_t p = 1; p <= 3; ++p) {
    const auto& row = input.dispatch[p - 1];
    mix.needs[p] = {0, row[0], row[1], row[2]};
  }
  reduce_for_few_cars(mix, whole_cars);
  return mix;
}

// mu = 1 / S; a service time of 0 or less puts no load on the cars at all (and
// 1 / S would divide by zero).
[[gnu::always_inline]] inline double service_rate(const CallMix& mix) {
  return mix.service_time > 0 ? 1 / mix.service_time : 0;
}

// Negligible traffic: the call rate the chain works with, 0 when the calls put
// next to no load on n cars (or none at all).
[[gnu::always_inline]] inline double working_call_rate(double call_rate, double n, double mu) {
  return mu == 0 || call_rate / (n * mu) < negligible ? 0 : call_rate;
}

// Call mix: Q(k), the fraction of all calls that need k cars.
[[gnu::always_inline]] inline void add_needs(CallMix& mix) {
  for (int k = 1; k <= mix.most_cars; ++k)
    for (int p = 1; p <= 3; ++p) mix.need[k] += mix.fraction[p] * mix.needs[p][k];
}

// Lane by lane: `yes` where the mask is set, `no` elsewhere.
[[gnu::always_inline]] inline Lanes pick(LaneMask mask, Lanes yes, Lanes no) {
  return std::bit_cast<Lanes>((std::bit_cast<LaneMask>(yes) & mask) | (std::bit_cast<LaneMask>(no) & ~mask));
}
// Two neighbouring values of a pass, stored as one: the interpolation reads
// them two at a time, and a read is served from a store only when one store
// holds all it reads.
[[gnu::always_inline]] inline void put(double* to, Lanes values) { std::memcpy(to, &values, sizeof values); }

constexpr Lanes zeros{0.0, 0.0};
constexpr Lanes ones{1.0, 1.0};

using LanesByPriority = std::array<Lanes, 4>;

// The class delays of the two passes (minutes, all calls then classes 1..3)
// from their delay probabilities PDp, the waits WDp, EHp and WQp, their cars m,
// pi(m), the time outside the queue phase 1 - PQ, PQ itself and g(m).
[[gnu::always_inline]] inline std::array<Lanes, 4> priority_delays(
    const ByPriority& f, const LanesByPriority& pd, const LanesByPriority& wd, const LanesByPriority& eh,
    const LanesByPriority& wq, double lambda, double mu, Lanes m, Lanes pim, Lanes outside, Lanes queue_share,
    Lanes last_start) {
  const ByPriority rate{0, f[1] * lambda, f[2] * lambda, f[3] * lambda};  // Lp
  const Lanes gamma = 1.0 - last_start;
  const Lanes tau = 1.0 / (m * mu);
  LanesByPriority rp{}, correction{};  // Rp, Cp
  for (int p = 1; p <= 3; ++p) {
    rp[p] = (outside * pd[p] * wd[p] + queue_share * eh[p]) * rate[p];
    correction[p] = (wd[p] * pd[p] - pim * tau) * outside + (eh[p] - tau) * queue_share;
  }
  const Lanes d1 = ((wq[2] * gamma + eh[1]) * rp[2] + (wq[3] * gamma + eh[1]) * rp[3] + outside * pd[1] * wd[1] +
                    wq[1] * rp[1]) /
                   (1.0 - rate[1] * eh[1]);
  const Lanes d2 = (rate[1] * d1 * eh[1] + (wq[1] + eh[2] - eh[1]) * rp[1] + (wq[3] * gamma + eh[2]) * rp[3] +
                    outside * wd[2] * pd[2] + wq[2] * rp[2] - correction[2] * rate[1] * eh[1]) /
                   (1.0 - (rate[2] * eh[2] + rate[1] * eh[1]));
  const Lanes d3 = (rate[1] * d1 * eh[1] + rate[2] * d2 * eh[2] + (wq[1] - eh[1] + eh[3]) * rp[1] +
                    (wq[2] - eh[2] + eh[3]) * rp[2] + outside * pd[3] * wd[3] + wq[3] * rp[3] -
                    correction[3] * rate[1] * eh[1] - correction[3] * rate[2] * eh[2]) /
                   (1.0 - (rate[3] * eh[3] + rate[1] * eh[1] + rate[2] * eh[2]));
  const Lanes w1 = d1 - correction[1];
  const Lanes w2 = d2 - correction[2];
  const Lanes w3 = d3 - correction[3];
  const Lanes w0 = f[1] * w1 + f[2] * w2 + f[3] * w3;
  return {60.0 * w0, 60.0 * w1, 60.0 * w2, 60.0 * w3};
}

// The embedded chain over 0..nc + 1 busy cars and its two passes at nc and
// nc + 1 cars, side by side in the lanes. With Fixed = 1..8 whole cars it works
// on local storage whose size the compiler knows, so that every loop unrolls
// and the values stay in registers; with Fixed = 0 it takes any whole cars of 3
// or more, on the evaluator's storage. Every value is formed by the operations
// the model names, in its order, so the results do not depend on the path.
// What is left out adds exactly nothing: with UnitCar (every call of every
// priority needs one car) the terms for calls needing two or three are products
// of a zero fraction with finite values (the caller makes sure of that), a sum
// that starts at +0 is unchanged by a zero of either sign, and the sums of the
// three priorities are one and the same sum.
template <int Fixed, bool UnitCar>
class Passes {
 public:
  static constexpr int most = Fixed == 0 ? 3 : Fixed < 3 ? Fixed : 3;  // MAXK after the reduction
  static constexpr int priorities = UnitCar ? 1 : 3;                   // the priorities whose sums differ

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
    r[0] = 1 / lambda;
    // The moves up: none for a share of calls or an arrival probability below
    // the threshold. (The moves from the states nearest the top to above it
    // are made too: they change only entries of A that no pivot reads.)
    ByPriority taken{};
    for (int k = 1; k <= most; ++k) taken[k] = need[k] >= negligible ? need[k] : 0.0;
    // Row 0: from no busy car the next event is a call.
    double pivot = 1;  // A(i, i)
    double u1 = -(1 <= most ? need[1] : 0.0);  // A(i, i + 1) .. A(i, i + 3)
    double u2 = -(2 <= most ? need[2] : 0.0);
    double u3 = -(3 <= most ? need[3] : 0.0);
    // f(i - 1) times row i - 1 added to row i.
    const auto row = [&](int i, double cars) {
      const double leaving = cars * mu;
      r[i] = 1 / (leaving + lambda);
      const double down = leaving * r[i];  // P(i, i - 1)
      const double arrival = lambda * r[i];
      const bool arrives = arrival >= negligible;
      const double f = pivot != 0 ? down / pivot : 0;
      factor[i - 1] = f;
      pivot = 1 + f * u1;
      // -P(i, i + k) + f(i - 1) A(i - 1, i + k)
      u1 = -(arrives ? arrival * taken[1] : 0.0) + f * u2;
      u2 = -(arrives ? arrival * taken[2] : 0.0) + f * u3;
      u3 = -(arrives ? arrival * taken[3] : 0.0);
    };
    double cars = 1;
    for (int i = 1; i <= nc; ++i, cars += 1) row(i, cars);
    pivot_[0] = pivot;
    row(top, cars);
    pivot_[1] = pivot;
    factor_top_ = factor[nc];
    // V(l) = f(l) f(l+1) ... f(nc - 1), taken in that order; V(nc) = 1. The
    // upper pass has each of them times f(nc). Two states a vector, the rows
    // of the elimination two at a time: the lane of a state a row does not
    // reach is multiplied by 1, which changes no value.
    Lanes* const visits = visits_store();
    for (int pair = 0; pair <= nc / 2; ++pair) visits[pair] = ones;
    int i = 0;
    for (; i + 1 < nc; i += 2) {
      const double f0 = factor[i];
      const double f1 = factor[i + 1];
      for (int pair = 0; pair < i / 2; ++pair) visits[pair] = visits[pair] * f0 * f1;
      visits[i / 2] = visits[i / 2] * Lanes{f0, 1.0} * f1;
    }
    if (i < nc) {
      const double f0 = factor[i];
      for (int pair = 0; pair < i / 2; ++pair) visits[pair] *= f0;
      visits[i / 2] *= Lanes{f0, 1.0};
    }
    // H(i, j) = S (1/i + 1/(i-1) + ... + 1/(i-j+1)), the expected time until j of
    // i busy cars are free, for the states in which a call can wait: row `at`
    // of the lanes holds state nc - most + at and the one above it.
    double h[most + 1][4];
    for (int row = 0; row <= most; ++row) {
      const int i = nc - most + 1 + row;
      double harmonic = 0;
      for (int j = 1; j <= 3; ++j) {
        if (j <= i) harmonic += 1.0 / (i - j + 1);
        h[row][j] = j <= i ? mix_.service_time * harmonic : 0;
      }
    }
    for (int at = 1; at <= most; ++at)
      for (int j = 1; j <= 3; ++j) h_[at][j] = Lanes{h[at - 1][j], h[at][j]};
  }

  // Both passes: at nc cars (lane 0) into `lower`, at nc + 1 (lane 1) into `upper`.
  [[gnu::always_inline]] inline void both(int mode, Pass& lower, Pass& upper) {
    const Cycle cycle = cycle_time();
    const Arrivals arrivals = arrivals_of(cycle);
    const double pi_top = time_shares(cycle);
    const Cumulative cumulative = cumulative_shares(pi_top);
    const AtStates pi_at = shares_at_the_top(pi_top);
    const Lanes work = initial_work(pi_at, arrivals);
    const QueuePhase queue = queue_phase(cycle, work, start_any());
    const Lanes busy_cars = busy_cars_of(queue, pi_at[most]);
    if (!end_or_go_on(mode, queue, arrivals, busy_cars, pi_at[most], lower, upper)) return;

    DelayShares shares = delay_probabilities(pi_at);
    LanesByPriority wait_delayed = waits_of_delayed(pi_at);  // WDp, times PDp
    LanesByPriority start_all_busy = starts_all_busy();
    QueuedWaits queued = queued_waits(cumulative, pi_at, shares, arrivals, queue);
    // A priority whose calls need no cars is never delayed and has no wait.
    for (int p = 1; p <= priorities; ++p)
      wait_delayed[p] = pick(shares.delayed[p] > zeros, wait_delayed[p] / shares.delayed[p], zeros);
    if constexpr (UnitCar) {
      for (int p = 2; p <= 3; ++p) {
        shares.delayed[p] = shares.delayed[1];
        wait_delayed[p] = wait_delayed[1];
        start_all_busy[p] = start_all_busy[1];
        queued.wait[p] = queued.wait[1];
      }
    }
    const std::array<Lanes, 4> delay = priority_delays(mix_.fraction, shares.delayed, wait_delayed, start_all_busy,
                                                       queued.wait, lambda_, mu_, cars(), pi_at[most], queue.outside,
                                                       queue.share, queued.last_start);
    store_delays(delay, lower, upper);
  }

 private:
  // T of each pass, state nc + 1 counted in the upper's, and V(nc + 1) of the upper.
  struct Cycle {
    Lanes time;
    double v_top;
  };
  struct Arrivals {
    Lanes per_cycle;    // Lambda, calls per cycle
    LaneMask arriving;  // Lambda is not 0
    Lanes per_arrival;  // G
  };
  // C(i) = pi(1) + ... + pi(i), of which C(m) and C(m - MAXK) are read.
  struct Cumulative {
    Lanes through_m;
    Lanes below_reach;
  };
  // pi of the states in which a call can wait, by `at`.
  using AtStates = std::array<Lanes, most + 1>;
  struct QueuePhase {
    LaneMask saturated;
    Lanes time;     // Qt
    Lanes share;    // PQ
    Lanes calls;    // Q lambda
    Lanes outside;  // 1 - PQ
  };
  // The delay probabilities, by `at`: X of all calls and Xp of each priority,
  // summed from the top, and PDp.
  struct DelayShares {
    double x[most + 1];
    double xp[4][most + 1];
    LanesByPriority delayed{};
  };
  struct QueuedWaits {
    LanesByPriority wait{};  // WQp
    Lanes last_start = zeros;  // g(m)
  };

  // m of each pass.
  Lanes cars() const { return Lanes{static_cast<double>(nc_), static_cast<double>(nc_ + 1)}; }

  // V(i) = the visits over A(m, m) (when it is not 0) and T = sum V(i) R(i).
  // State nc + 1 belongs to the upper pass alone.
  [[gnu::always_inline]] inline Cycle cycle_time() {
    const int nc = nc_;
    const double* const r = r_store();
    const Lanes* const visits = visits_store();
    Lanes* const v = v_store();
    const Lanes pivots{pivot_[0], pivot_[1]};
    const double upper_factor = factor_top_;
    Lanes cycle = zeros;  // T
    // Two states of the visits at a time, as the lanes of the two passes.
    const auto normalise = [&](auto divide) {
      for (int pair = 0; pair <= nc / 2; ++pair) {
        const Lanes lower_visits = visits[pair];
        const Lanes upper_visits = lower_visits * upper_factor;
        const int i = 2 * pair;
        v[i] = divide(Lanes{lower_visits[0], upper_visits[0]});
        cycle += v[i] * r[i];
        if (i + 1 > nc) break;
        v[i + 1] = divide(Lanes{lower_visits[1], upper_visits[1]});
        cycle += v[i + 1] * r[i + 1];
      }
    };
    if (pivot_[0] != 0 && pivot_[1] != 0) {
      normalise([&](Lanes raw) { return raw / pivots; });
    } else {
      const LaneMask pivoted = pivots != zeros;
      normalise([&](Lanes raw) { return pick(pivoted, raw / pivots, raw); });
    }
    const double v_top = pivot_[1] != 0 ? 1 / pivot_[1] : 1;
    cycle[1] += v_top * r[nc + 1];
    return {cycle, v_top};
  }

  [[gnu::always_inline]] inline Arrivals arrivals_of(const Cycle& cycle) const {
    const Lanes arrivals = lambda_ * cycle.time;
    const LaneMask arriving = arrivals != zeros;
    return {arrivals, arriving, pick(arriving, 1.0 / arrivals, zeros)};
  }

  // pi(i) = R(i) V(i) / T, the fraction of time with i busy cars; pi(0) is
  // read by nothing. The upper pass's pi(nc + 1) is returned.
  [[gnu::always_inline]] inline double time_shares(const Cycle& cycle) {
    const int nc = nc_;
    const double* const r = r_store();
    const Lanes* const v = v_store();
    Lanes* const pi = pi_store();
    // The states at the top come first: the queue phase waits for them.
    const double pi_top = cycle.time[1] != 0 ? r[nc + 1] * cycle.v_top / cycle.time[1] : 0;
    if (cycle.time[0] != 0 && cycle.time[1] != 0) {
      for (int i = nc; i >= 1; --i) pi[i] = r[i] * v[i] / cycle.time;
    } else {
      const LaneMask cycled = cycle.time != zeros;
      for (int i = nc; i >= 1; --i) pi[i] = pick(cycled, r[i] * v[i] / cycle.time, zeros);
    }
    return pi_top;
  }

  [[gnu::always_inline]] inline Cumulative cumulative_shares(double pi_top) {
    const int nc = nc_;
    const Lanes* const pi = pi_store();
    Lanes cumulative = zeros;
    const int lower_low = nc - most;  // m - MAXK of the lower pass; the upper's is one more
    for (int i = 1; i <= lower_low; ++i) cumulative += pi[i];
    Lanes cumulative_low{cumulative[0], 0.0};
    cumulative += pi[lower_low + 1];
    cumulative_low[1] = cumulative[1];
    for (int i = lower_low + 2; i <= nc; ++i) cumulative += pi[i];
    cumulative[1] += pi_top;
    return {cumulative, cumulative_low};
  }

  // Arrivals that would need more than the m cars start the queue phase. The
  // states in which a call can wait are counted from the top: `at` = 1..most
  // stands for state m - most + at of each pass.
  [[gnu::always_inline]] inline AtStates shares_at_the_top(double pi_top) {
    const int nc = nc_;
    const Lanes* const pi = pi_store();
    AtStates pi_at;
    for (int at = 1; at <= most; ++at) {
      const int i = nc - most + at;
      pi_at[at] = Lanes{pi[i][0], i < nc ? pi[i + 1][1] : pi_top};
    }
    return pi_at;
  }

  // U, the work in the system when the queue phase starts.
  [[gnu::always_inline]] inline Lanes initial_work(const AtStates& pi_at, const Arrivals& arrivals) const {
    const auto& q = mix_.need;
    Lanes work = zeros;
    for (int at = 1; at <= most; ++at) {
      for (int j = 1; j <= at; ++j) {
        const int k = most - at + j;
        if (UnitCar && k > 1) continue;
        work += q[k] * h_[at][j] * pi_at[at] * arrivals.per_cycle;
      }
    }
    // Without arrivals there is no initial work. The lane is set once the sum is
    // made, which leaves the sum of a lane with arrivals as it was.
    return pick(arrivals.arriving, work, zeros);
  }

  // EH, the time until a waiting call can start with all cars busy.
  [[gnu::always_inline]] inline Lanes start_any() const {
    const auto& q = mix_.need;
    Lanes start = zeros;
    for (int j = 1; j <= most; ++j) {
      if (UnitCar && j > 1) continue;
      start += q[j] * h_[most][j];
    }
    return start;
  }

  // Saturation test and the queue phase.
  [[gnu::always_inline]] inline QueuePhase queue_phase(const Cycle& cycle, Lanes work, Lanes start) const {
    const Lanes load = start * lambda_;
    const LaneMask saturated = load >= ones;
    const Lanes queue_time = work / (1.0 - load);
    const Lanes with_queue = cycle.time + queue_time;
    const Lanes queue_share = with_queue[0] != 0 && with_queue[1] != 0
                                  ? queue_time / with_queue
                                  : pick(with_queue != zeros, queue_time / with_queue, zeros);
    return {saturated, queue_time, queue_share, queue_time * lambda_, 1.0 - queue_share};
  }

  // B(m), the busy cars of each pass; pi_m is pi(m), the share of time with
  // every car busy before the queue phase.
  [[gnu::always_inline]] inline Lanes busy_cars_of(const QueuePhase& queue, Lanes pi_m) {
    const int nc = nc_;
    const Lanes* const pi = pi_store();
    Lanes busy_cars = zeros;
    double busy = 1;
    for (int i = 1; i < nc; ++i, busy += 1) busy_cars += busy * pi[i] * queue.outside;
    busy_cars[1] += static_cast<double>(nc) * pi[nc][1] * queue.outside[1];
    busy_cars += cars() * (pi_m * queue.outside + queue.share);
    return busy_cars;
  }

  // Each pass's busy cars and all-busy probability, or its end where it
  // saturates or nothing queues. True when a pass goes on to its delays.
  [[gnu::always_inline]] inline bool end_or_go_on(int mode, const QueuePhase& queue, const Arrivals& arrivals,
                                                  Lanes busy_cars, Lanes pi_m, Pass& lower, Pass& upper) const {
    const Lanes all_busy = pi_m * queue.outside + queue.share;
    const LaneMask quiet = queue.outside * arrivals.per_arrival + queue.share <= Lanes{negligible, negligible};
    Pass* const passes[2] = {&lower, &upper};
    bool delays = false;
    for (int lane = 0; lane < 2; ++lane) {
      Pass& pass = *passes[lane];
      pass = Pass{};
      if (queue.saturated[lane]) {
        pass.end = Pass::End::saturated;
        continue;
      }
      put(&pass.busy_cars, Lanes{busy_cars[lane], all_busy[lane]});
      // Without queueing there are no delays to give; the all-busy probability needs none.
      if (quiet[lane]) pass.end = Pass::End::low_traffic;
      else delays = delays || mode == delay_mode;
    }
    return delays;
  }

  // Delay probabilities: with m - i free cars a call waits when it needs more.
  [[gnu::always_inline]] inline DelayShares delay_probabilities(const AtStates& pi_at) const {
    const auto& q = mix_.need;
    DelayShares shares;
    auto& x = shares.x;
    auto& xp = shares.xp;
    x[0] = 0;
    for (int p = 1; p <= 3; ++p) xp[p][0] = 0;
    for (int at = 1; at <= most; ++at) {
      const int k = most - at + 1;
      if (UnitCar && k > 1) {
        x[at] = 0;
        for (int p = 1; p <= 3; ++p) xp[p][at] = 0;
        continue;
      }
      x[at] = x[at - 1] + q[k];
      for (int p = 1; p <= priorities; ++p) {
        xp[p][at] = xp[p][at - 1] + need_of(p, k);
        shares.delayed[p] += pi_at[at] * xp[p][at];
      }
    }
    return shares;
  }

  // Waits of delayed calls: a call needing k cars that arrives with i busy
  // waits for j = k - (m - i) of them to free. Their sums, not yet over PDp.
  [[gnu::always_inline]] inline LanesByPriority waits_of_delayed(const AtStates& pi_at) const {
    LanesByPriority wait_delayed{};
    for (int at = 1; at <= most; ++at) {
      for (int j = 1; j <= at; ++j) {
        const int k = most - at + j;
        if (UnitCar && k > 1) continue;
        for (int p = 1; p <= priorities; ++p) wait_delayed[p] += need_of(p, k) * pi_at[at] * h_[at][j];
      }
    }
    return wait_delayed;
  }

  // EHp: the time until a waiting priority-p call can start, all cars busy.
  [[gnu::always_inline]] inline LanesByPriority starts_all_busy() const {
    LanesByPriority start_all_busy{};
    for (int j = 1; j <= most; ++j) {
      if (UnitCar && j > 1) continue;
      for (int p = 1; p <= priorities; ++p) start_all_busy[p] += need_of(p, j) * h_[most][j];
    }
    return start_all_busy;
  }

  // WQp, the waits of calls that queue, and g(m).
  [[gnu::always_inline]] inline QueuedWaits queued_waits(const Cumulative& cumulative, const AtStates& pi_at,
                                                         const DelayShares& shares, const Arrivals& arrivals,
                                                         const QueuePhase& queue) const {
    const int nc = nc_;
    const double mu = mu_;
    const auto& x = shares.x;
    const auto& xp = shares.xp;
    Lanes in_reach = cumulative.through_m - cumulative.below_reach;  // F
    QueuedWaits waits;
    const LaneMask queueing = queue.time != zeros;
    for (int at = 1; at <= most; ++at) {
      // With one car per call only a call that finds every car busy waits.
      if (UnitCar && at < most) {
        in_reach -= pi_at[at];
        continue;
      }
      const Lanes state{static_cast<double>(nc - most + at), static_cast<double>(nc + 1 - most + at)};
      const Lanes start = pick(arrivals.arriving, x[at] * in_reach * arrivals.per_cycle, zeros);
      // Qt is 0 only without a queue phase, which then adds no wait.
      const Lanes g = pick(queueing, (x[at] * queue.calls + start) / (state * mu * queue.time), zeros);
      // A priority none of whose calls would wait here adds nothing.
      for (int p = 1; p <= priorities; ++p) {
        if (!(xp[p][at] > 0)) continue;
        Lanes sp = zeros;  // Sp
        for (int j = 1; j <= at; ++j) {
          const int k = most - at + j;
          if (UnitCar && k > 1) continue;
          sp += need_of(p, k) * g * h_[at][j];
        }
        waits.wait[p] += sp / xp[p][at];
      }
      in_reach -= pi_at[at];
      waits.last_start = g;
    }
    return waits;
  }

  // The class delays of the passes that went on to them.
  [[gnu::always_inline]] inline static void store_delays(const std::array<Lanes, 4>& delay, Pass& lower, Pass& upper) {
    Pass* const passes[2] = {&lower, &upper};
    for (int lane = 0; lane < 2; ++lane) {
      if (passes[lane]->end != Pass::End::complete) continue;
      put(&passes[lane]->delay[0], Lanes{delay[0][lane], delay[1][lane]});
      put(&passes[lane]->delay[2], Lanes{delay[2][lane], delay[3][lane]});
    }
  }

  // Kp(k); with one car for every call the left-out terms aside it is 1, and
  // the operations with it that change nothing are seen as such.
  double need_of(int p, int k) const {
    if constexpr (UnitCar) return 1.0;
    else return mix_.needs[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
  }

  // The storage: local arrays of known size, or the evaluator's.
  template <class T>
  T* store(T* local, std::vector<T>& evaluators) {
    if constexpr (Fixed != 0) return local;
    else return evaluators.data();
  }
  double* factor_store() { return store(factor_local_, chain_.factor); }
  double* r_store() { return store(r_local_, chain_.sojourn); }
  Lanes* visits_store() { return store(visits_local_, chain_.visits); }
  Lanes* v_store() { return store(v_local_, chain_.normalised); }
  Lanes* pi_store() { return store(pi_local_, chain_.share); }

  Chain& chain_;
  const CallMix& mix_;
  double lambda_;
  double mu_;
  int nc_;
  std::array<double, 2> pivot_{1, 1};  // A(m, m) of the lower and the upper pass
  double factor_top_ = 0;              // f(nc)
  Lanes h_[most + 1][4]{};             // H(i, j) of the states in which a call can wait, by `at`
  static constexpr int cap = Fixed ? Fixed + 2 : 1;
  double factor_local_[cap];
  double r_local_[cap];
  Lanes visits_local_[cap / 2 + 1];
  Lanes v_local_[cap];
  Lanes pi_local_[cap];
};

template <int Fixed, bool UnitCar>
void run_passes(Chain& chain, const CallMix& mix, double lambda, double mu, int whole_cars, int mode, Pass& lower,
                Pass& upper) {
  Passes<Fixed, UnitCar> passes(chain, mix, lambda, mu, whole_cars);
  passes.build();
  passes.both(mode, lower, upper);
}

// The same passes on a processor with AVX-512 (F and VL), whose 32 vector
// registers hold the values that the 16 of the baseline spill to the stack and
// read back: at 5 cars the evaluation is about a fifth quicker. Only the
// instructions differ. Each operation is the same IEEE operation on the same
// values, and the build fuses no product and sum into one, so every value is
// the same to the bit.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <int Fixed, bool UnitCar>
[[gnu::target("avx512f,avx512vl")]] void run_passes_wide(Chain& chain, const CallMix& mix, double lambda, double mu,
                                                       int whole_cars, int mode, Pass& lower, Pass& upper) {
  Passes<Fixed, UnitCar> passes(chain, mix, lambda, mu, whole_cars);
  passes.build();
  passes.both(mode, lower, upper);
}
#else
template <int Fixed, bool UnitCar>
void run_passes_wide(Chain& chain, const CallMix& mix, double lambda, double mu, int whole_cars, int mode, Pass& lower,
                     Pass& upper) {
  run_passes<Fixed, UnitCar>(chain, mix, lambda, mu, whole_cars, mode, lower, upper);
}
#endif

// Whether this processor (and its system, which must save the registers) runs
// them; never where they are not built.
bool processor_runs_wide_paths() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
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

using PassRunner = void (*)(Chain&, const CallMix&, double, double, int, int, Pass&, Pass&);

// The paths of fixed size: 1..8 whole cars; index 0 is the path of any size.
constexpr int most_fixed_cars = 8;
template <bool UnitCar, bool Wide, int... N>
constexpr std::array<PassRunner, sizeof...(N) + 1> pass_runners(std::integer_sequence<int, N...>) {
  if constexpr (Wide) return {&run_passes_wide<0, UnitCar>, &run_passes_wide<N + 1, UnitCar>...};
  else return {&run_passes<0, UnitCar>, &run_passes<N + 1, UnitCar>...};
}
using Runners = std::array<PassRunner, most_fixed_cars + 1>;
constexpr Runners one_car_runners = pass_runners<true, false>(std::make_integer_sequence<int, most_fixed_cars>{});
constexpr Runners mixed_runners = pass_runners<false, false>(std::make_integer_sequence<int, most_fixed_cars>{});
constexpr Runners wide_one_car_runners = pass_runners<true, true>(std::make_integer_sequence<int, most_fixed_cars>{});
constexpr Runners wide_mixed_runners = pass_runners<false, true>(std::make_integer_sequence<int, most_fixed_cars>{});

// Every call of every priority needs one car, and every value the left-out
// terms would multiply is a finite number, so that each of those terms is a zero.
bool one_car_per_call(const CallMix& mix, double lambda) {
  for (int p = 1; p <= 3; ++p)
    if (!(mix.needs[p][1] == 1 && mix.needs[p][2] == 0 && mix.needs[p][3] == 0) || !std::isfinite(mix.fraction[p]))
      return false;
  return std::isfinite(lambda) && std::isfinite(mix.service_time);
}

// The runner of the passes at whole_cars: a path of fixed size where there is
// one, else the path of any size; one car per call where every call takes one.
template <bool Wide>
[[gnu::always_inline]] inline PassRunner pass_runner(const CallMix& mix, double lambda, int whole_cars) {
  const std::size_t path = whole_cars <= most_fixed_cars ? static_cast<std::size_t>(whole_cars) : 0;
  const Runners& runners = one_car_per_call(mix, lambda) ? (Wide ? wide_one_car_runners : one_car_runners)
                                                          : (Wide ? wide_mixed_runners : mixed_runners);
  return runners[path];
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

// Interpolation for fractional cars between the passes at nc and nc + 1 cars;
// w = 1 for a whole number. Made in the caller's place, as every outcome of
// evaluate_core is.
QueueCore interpolated(double lambda, bool delays, const Pass& lower, const Pass& upper, double w) {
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

// Everything of an evaluation of at least one car that does not depend on the
// class asked for: the reduction for few cars, the chain, the two passes and
// their interpolation. All-busy mode leaves the delays out. With `kept`, the
// passes from 3 cars on (where the call mix is as given) are served from it
// and kept in it. With Wide it runs the passes of the wide paths, for an
// evaluation made on them.
template <bool Wide>
[[gnu::always_inline]] inline QueueCore evaluate_core(Chain& chain, EvaluationCache* kept, const KeptKey* key,
                                                      const QueueInput& input) {
  const double n = input.cars;
  // Fewer than three cars.
  const int whole_cars = static_cast<int>(n);  // nc
  const int upper_cars = whole_cars + 1;       // nc1
  CallMix mix = call_mix_of(input, whole_cars);

  const double mu = service_rate(mix);
  const double lambda = working_call_rate(input.call_rate, n, mu);
  // Without calls nothing queues: delay 0, all-busy 0, and no car is busy.
  if (lambda == 0) return quiet(0, 0);
  add_needs(mix);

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
    const PassRunner run = pass_runner<Wide>(mix, lambda, whole_cars);
    // Both passes are made side by side, the one kept as well: it costs nothing more.
    if (!have_lower && !have_upper) {
      run(chain, mix, lambda, mu, whole_cars, input.mode, lower, upper);
    } else {
      Pass made_lower, made_upper;
      run(chain, mix, lambda, mu, whole_cars, input.mode, made_lower, made_upper);
      if (!have_lower) lower = made_lower;
      if (!have_upper) upper = made_upper;
    }
    if (keep_passes) {
      if (!have_lower) store_pass(kept->passes, pass_key(*key, whole_cars), delays, lower);
      if (!have_upper && lower.end == Pass::End::complete) store_pass(kept->passes, pass_key(*key, upper_cars), delays, upper);
    }
  }
  if (lower.end == Pass::End::saturated) return saturated(lambda, n);
  if (lower.end == Pass::End::low_traffic) return quiet(lambda, lower.busy_cars);
  if (upper.end == Pass::End::saturated) return saturated(lambda, n);

  return interpolated(lambda, delays, lower, upper, upper_cars - n);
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
    : out_(&out),
      car_limit_(car_limit),
      chain_(std::make_unique<Chain>(car_limit + 1)),
      cache_(std::make_unique<EvaluationCache>()),
      wide_paths_(processor_runs_wide_paths()) {}

Evaluator::~Evaluator() = default;

void Evaluator::set_wide_paths(bool on) { wide_paths_ = on && processor_runs_wide_paths(); }

// An evaluation of n cars uses the states up to trunc(n) + 1 busy cars.
void Evaluator::check_car_limit(double cars) const {
  if (std::trunc(cars + 2) >= car_limit_ + 2) {
    textio::write_lines(*out_, car_limit_message);
    if (car_limit_ != default_car_limit) textio::write_lines(*out_, car_limit_of_the_run, {car_limit_});
    textio::abandon_command();
  }
}

void Evaluator::fit_cache_to_hours(long long hours) { cache_->fit_to_hours(hours); }

namespace {

// Car limit: the test in line (n + 2 reaches the whole number limit + 2 just
// when its whole part does), the stop apart.
[[gnu::always_inline]] inline void stop_at_car_limit(const Evaluator& evaluator, double n) {
  if (!(n + 2 < evaluator.car_limit() + 2)) evaluator.check_car_limit(n);
}

// QUEUE-MEASURES with the key of its inputs and its hash when they have one (and caching is on).
template <bool Wide>
[[gnu::always_inline]] inline QueueOutcome evaluate_keyed_on(Evaluator& evaluator, TravelContext& travel,
                                                             const QueueInput& input, const KeptKey* key,
                                                             std::uint64_t hash) {
  const double n = input.cars;
  stop_at_car_limit(evaluator, n);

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
  const bool served = known.slot != nullptr && (!delays || (known.state & hour_delays) != 0);
  // Made in its place, not copied: a copy would read the words just written.
  const QueueCore core = served ? hour_of(known, input.call_rate)
                                : evaluate_core<Wide>(evaluator.chain(), key != nullptr ? &cache : nullptr, key, input);
  if (served) ++cache.served;
  else if (key != nullptr) store_hour(cache.hours, *key, hash, input.call_rate, core);

  // Callers pass classes 0..3; any other number is read as all calls rather than
  // reaching past the class delays.
  const int c = input.priority_class >= 1 && input.priority_class <= 3 ? input.priority_class : 0;
  const double distance = core.saturated ? travel_distance(0.0) : travel_distance(n - core.busy_cars);
  return finish(input, travel, core.call_rate, core.delay[c], core.all_busy, core.busy_cars, distance);
}

QueueOutcome evaluate_keyed_narrow(Evaluator& evaluator, TravelContext& travel, const QueueInput& input,
                                   const KeptKey* key, std::uint64_t hash) {
  return evaluate_keyed_on<false>(evaluator, travel, input, key, hash);
}

// The whole evaluation on the wide paths: the steps around the passes gain
// from the registers as the passes do.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx512f,avx512vl")]]
#endif
QueueOutcome evaluate_keyed_wide(Evaluator& evaluator, TravelContext& travel, const QueueInput& input,
                                 const KeptKey* key, std::uint64_t hash) {
  return evaluate_keyed_on<true>(evaluator, travel, input, key, hash);
}

QueueOutcome evaluate_keyed(Evaluator& evaluator, TravelContext& travel, const QueueInput& input, const KeptKey* key,
                            std::uint64_t hash) {
  return evaluator.wide_paths() ? evaluate_keyed_wide(evaluator, travel, input, key, hash)
                                : evaluate_keyed_narrow(evaluator, travel, input, key, hash);
}

}  // namespace

QueueOutcome evaluate_queue(Evaluator& evaluator, TravelContext& travel, const QueueInput& input) {
  const std::optional<KeptKey> key = evaluator.caching() ? key_of(evaluator.cache().mixes, input) : std::nullopt;
  return evaluate_keyed(evaluator, travel, input, key ? &*key : nullptr, key ? KeptTable::hash_of(*key) : 0);
}

namespace {
PassFigures figures_of(const Pass& pass) { return {pass.end, pass.all_busy, pass.delay}; }
}  // namespace

QueuePasses evaluate_passes(Evaluator& evaluator, const QueueInput& input) {
  const double n = input.cars;
  stop_at_car_limit(evaluator, n);
  QueuePasses passes;
  if (!(n >= 1)) {
    passes.lower.end = passes.upper.end = PassFigures::End::saturated;
    return passes;
  }
  const int whole_cars = static_cast<int>(n);
  passes.whole_cars = whole_cars;
  passes.lower_weight = (whole_cars + 1) - n;
  passes.mix = call_mix_of(input, whole_cars);
  passes.service_rate = service_rate(passes.mix);
  passes.call_rate = working_call_rate(input.call_rate, n, passes.service_rate);
  if (passes.call_rate == 0) {
    passes.lower.end = passes.upper.end = PassFigures::End::low_traffic;
    return passes;
  }
  add_needs(passes.mix);
  const PassRunner run = evaluator.wide_paths() ? pass_runner<true>(passes.mix, passes.call_rate, whole_cars)
                                                : pass_runner<false>(passes.mix, passes.call_rate, whole_cars);
  Pass lower, upper;
  run(evaluator.chain(), passes.mix, passes.call_rate, passes.service_rate, whole_cars, delay_mode, lower, upper);
  passes.lower = figures_of(lower);
  passes.upper = figures_of(upper);
  return passes;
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
