// QUEUE-MEASURES: the embedded chain of busy cars, its two passes at the whole
// numbers of cars around n, the queue phase, the priority delays and the travel step.
#include "model/queueing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "textio/textio.h"

namespace model {

namespace {

// The model's one small-value threshold: fractions, moves and traffic below it are
// treated as absent, and a low-traffic indicator at or below it as no queueing.
constexpr double negligible = 0.0001;

// Indexed by priority p = 1..3 or cars per call k = 1..3, as planners number them.
using ByPriority = std::array<double, 4>;
// The moves up from a state: a call needing k cars, k = 1..3.
using Up = std::array<double, 4>;

}  // namespace

// The working storage of one evaluation, made once with the evaluator for the
// states its car limit allows, in one block so that the states an evaluation
// uses lie close together. The embedded chain is banded: from i busy cars the
// next event frees one car (to i - 1) or brings a call that takes 1, 2 or 3 (to
// i + 1 .. i + 3), so the chain and its elimination are kept as bands, and the
// waits H(i, j) only for the j = 1..3 cars a call can wait for. Every entry is
// written before it is read: nothing needs clearing, and nothing of one
// evaluation reaches the next.
struct Chain {
  explicit Chain(int states) : rows_(static_cast<std::size_t>(states) * 14 + 1), ups_(static_cast<std::size_t>(states) * 3) {
    double* next = rows_.data();
    for (double** row : {&down, &sojourn, &pivot, &factor, &visits, &normalised, &share, &delayed, &class_delayed[0],
                         &class_delayed[1], &class_delayed[2], &class_delayed[3]}) {
      *row = next;
      next += states;
    }
    reciprocal = next;  // states + 1 entries
    for (int k = 1; k <= states; ++k) reciprocal[k] = 1.0 / k;
    up = ups_.data();
    wait = up + states;
    upper = wait + states;
  }
  double* down;         // P(i, i - 1): the event after state i frees a car
  Up* up;               // P(i, i + k): it brings a call that takes k cars
  double* sojourn;      // R(i): mean time in state i
  Up* wait;             // H(i, j), j = 1..3: expected time until j of i busy cars are free
  // The elimination of A = I - P over the states 0..nc + 1, which both passes share:
  // a pass at m cars uses the states 0..m, and no column above m reaches one below.
  double* pivot;        // A(i, i) after the elimination
  Up* upper;            // A(i, i + k) after the elimination
  double* factor;       // f(i) = -A(i + 1, i) / A(i, i), the multiplier of row i
  double* visits;       // V(i) before the division by A(m, m): the product f(i) ... f(m - 1)
  double* normalised;   // V(i) of the pass
  double* share;        // pi(i): fraction of the time outside the queue phase with i busy
  double* delayed;      // X(i): probability that a call arriving in state i waits
  std::array<double*, 4> class_delayed;  // Xp(i): the same for a priority-p call
  double* reciprocal;   // 1/k, correctly rounded as the division is

 private:
  std::vector<double> rows_;
  std::vector<Up> ups_;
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

// The embedded chain over 0..top busy cars: at each event either a car frees
// (rate i mu) or a call arrives (rate lambda) and takes the cars it needs.
void build_chain(Chain& chain, const CallMix& mix, double lambda, double mu, int top) {
  const int most = mix.most_cars;
  chain.sojourn[0] = 1 / lambda;
  chain.down[0] = 0;
  for (int k = 1; k <= 3; ++k) chain.up[0][k] = k <= most ? mix.need[k] : 0;
  for (int i = 1; i <= top; ++i) {
    chain.sojourn[i] = 1 / (i * mu + lambda);
    chain.down[i] = i * mu * chain.sojourn[i];
    const double arrival = lambda * chain.sojourn[i];
    for (int k = 1; k <= 3; ++k) {
      const bool moves = k <= most && i + k <= top && mix.need[k] >= negligible && arrival >= negligible;
      chain.up[i][k] = moves ? arrival * mix.need[k] : 0;
    }
    // One of i busy cars frees at rate i mu, so waiting for j of them takes
    // S (1/i + 1/(i-1) + ... + 1/(i-j+1)).
    double harmonic = 0;
    for (int j = 1; j <= 3; ++j) {
      if (j <= i) harmonic += chain.reciprocal[i - j + 1];
      chain.wait[i][j] = j <= i ? mix.service_time * harmonic : 0;
    }
  }
}

// Solves the chain over 0..top once for both passes: the only move down from a
// state is to the state below, so eliminating the subdiagonal of I - P row by row
// gives the visits state by state. Row i + 1 takes f(i) times row i, which reaches
// no further than column i + 3.
void eliminate(Chain& chain, int top) {
  for (int i = 0; i <= top; ++i) {
    chain.pivot[i] = 1;
    for (int k = 1; k <= 3; ++k) chain.upper[i][k] = -chain.up[i][k];
  }
  for (int i = 0; i < top; ++i) {
    const double f = chain.pivot[i] != 0 ? -(-chain.down[i + 1]) / chain.pivot[i] : 0;
    chain.factor[i] = f;
    chain.pivot[i + 1] += f * chain.upper[i][1];
    chain.upper[i + 1][1] += f * chain.upper[i][2];
    chain.upper[i + 1][2] += f * chain.upper[i][3];
  }
}

// The visits of the pass at m cars before their division by A(m, m): V(i) is the
// product f(i) f(i+1) ... f(m-1), taken in that order, and V(m) = 1. The pass at
// m + 1 has each of them times f(m).
void products_of_factors(Chain& chain, int m) {
  for (int i = 0; i <= m; ++i) chain.visits[i] = 1;
  for (int i = 0; i < m; ++i)
    for (int l = 0; l <= i; ++l) chain.visits[l] *= chain.factor[i];
}

void next_products(Chain& chain, int m) {
  for (int l = 0; l <= m; ++l) chain.visits[l] *= chain.factor[m];
  chain.visits[m + 1] = 1;
}

// One pass over the states 0..m, whose visits (before their division by A(m, m))
// stand in the chain: arrivals that would need more than the m cars start the
// queue phase.
Pass solve_pass(Chain& chain, const CallMix& mix, double lambda, double mu, int m, int mode) {
  const int most = mix.most_cars;
  const auto& k_need = mix.needs;
  const auto& q = mix.need;
  auto& pi = chain.share;
  const auto& r = chain.sojourn;
  const auto& h = chain.wait;

  double* const v = chain.normalised;
  const double last_pivot = chain.pivot[m];
  for (int i = 0; i <= m; ++i) v[i] = last_pivot != 0 ? chain.visits[i] / last_pivot : chain.visits[i];
  double cycle = 0;  // T, time outside the queue phase per queue phase
  for (int i = 0; i <= m; ++i) cycle += v[i] * r[i];
  const double arrivals = lambda * cycle;                  // Lambda, calls per cycle
  const double per_arrival = arrivals != 0 ? 1 / arrivals : 0;  // G
  for (int i = 0; i <= m; ++i) pi[i] = cycle != 0 ? r[i] * v[i] / cycle : 0;
  // Delay probabilities: with m - i free cars a call waits when it needs more.
  const int low = m - most;  // the highest state in which no call waits
  auto& x = chain.delayed;
  auto& xp = chain.class_delayed;
  x[low] = 0;
  for (int p = 1; p <= 3; ++p) xp[p][low] = 0;
  ByPriority delayed{};  // PDp
  for (int i = low + 1; i <= m; ++i) {
    const int k = m - i + 1;
    x[i] = x[i - 1] + q[k];
    for (int p = 1; p <= 3; ++p) {
      xp[p][i] = xp[p][i - 1] + k_need[p][k];
      delayed[p] += pi[i] * xp[p][i];
    }
  }

  // Waits of delayed calls: a call needing k cars that arrives with i busy waits
  // for j = k - (m - i) of them to free.
  ByPriority wait_delayed{};  // WDp
  double initial_work = 0;    // U
  for (int i = std::max(1, low + 1); i <= m; ++i) {
    for (int j = 1; j <= most + i - m; ++j) {
      const int k = m - i + j;
      for (int p = 1; p <= 3; ++p) wait_delayed[p] += k_need[p][k] * pi[i] * h[i][j];
      if (per_arrival != 0) initial_work += q[k] * h[i][j] * pi[i] * arrivals;
    }
  }
  // C(i) = pi(1) + ... + pi(i), of which C(m - MAXK) and C(m) are read.
  double cumulative = 0;
  double cumulative_low = 0;
  for (int i = 1; i <= m; ++i) {
    cumulative += pi[i];
    if (i == low) cumulative_low = cumulative;
  }
  // A priority whose calls need no cars is never delayed and has no wait.
  for (int p = 1; p <= 3; ++p) wait_delayed[p] = delayed[p] > 0 ? wait_delayed[p] / delayed[p] : 0;
  ByPriority start_all_busy{};  // EHp: time until a waiting priority-p call can start, all cars busy
  double start_any = 0;         // EH
  for (int j = 1; j <= most; ++j) {
    for (int p = 1; p <= 3; ++p) start_all_busy[p] += k_need[p][j] * h[m][j];
    start_any += q[j] * h[m][j];
  }

  // Saturation test and the queue phase.
  const double load = start_any * lambda;
  if (load >= 1) return {Pass::End::saturated};
  const double queue_time = initial_work / (1 - load);  // Qt
  const double queue_share = cycle + queue_time != 0 ? queue_time / (cycle + queue_time) : 0;  // PQ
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
  double in_reach = cumulative - cumulative_low;  // F
  ByPriority wait_queued{};  // WQp
  double last_start = 0;     // g(m)
  for (int i = low + 1; i <= m; ++i) {
    const double s = per_arrival != 0 ? x[i] * in_reach * arrivals : 0;
    // Qt is 0 only without a queue phase, which then adds no wait.
    const double g = queue_time != 0 ? (x[i] * queue_calls + s) / (i * mu * queue_time) : 0;
    ByPriority sp{};
    for (int j = 1; j <= most + i - m; ++j) {
      const int k = m - i + j;
      for (int p = 1; p <= 3; ++p) sp[p] += k_need[p][k] * g * h[i][j];
    }
    for (int p = 1; p <= 3; ++p)
      if (xp[p][i] > 0) wait_queued[p] += sp[p] / xp[p][i];
    in_reach -= pi[i];
    last_start = g;
  }
  const ByPriority& f = mix.fraction;
  const ByPriority& wd = wait_delayed;
  const ByPriority& pd = delayed;
  const ByPriority& eh = start_all_busy;
  const ByPriority& wq = wait_queued;
  const ByPriority rate{0, f[1] * lambda, f[2] * lambda, f[3] * lambda};  // Lp
  const double gamma = 1 - last_start;
  const double tau = 1 / (m * mu);
  const double pim = pi[m];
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
  pass.delay = {60 * w0, 60 * w1, 60 * w2, 60 * w3};
  return pass;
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

// Everything of an evaluation of at least one car that does not depend on the
// class asked for: the reduction for few cars, the chain, the two passes and
// their interpolation. All-busy mode leaves the delays out.
QueueCore evaluate_core(Chain& chain, const QueueInput& input) {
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
  build_chain(chain, mix, lambda, mu, upper_cars);
  eliminate(chain, upper_cars);
  products_of_factors(chain, whole_cars);
  const Pass lower = solve_pass(chain, mix, lambda, mu, whole_cars, input.mode);
  if (lower.end == Pass::End::saturated) return saturated(lambda, n);
  if (lower.end == Pass::End::low_traffic) return quiet(lambda, lower.busy_cars);
  next_products(chain, whole_cars);
  const Pass upper = solve_pass(chain, mix, lambda, mu, upper_cars, input.mode);
  if (upper.end == Pass::End::saturated) return saturated(lambda, n);

  // Interpolation for fractional cars; w = 1 for a whole number.
  const double w = upper_cars - n;
  QueueCore core;
  core.call_rate = lambda;
  core.has_delays = input.mode == delay_mode;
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

EvaluationCache::Key EvaluationCache::key_of(const QueueInput& input) {
  Key key;
  key.words = {bits(input.call_rate), bits(input.service_time), bits(input.f1), bits(input.f2), bits(input.cars)};
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 3; ++k) key.dispatch[static_cast<std::size_t>(3 * p + k)] = std::bit_cast<std::uint32_t>(input.dispatch[p][k]);
  return key;
}

// A multiply and a rotation a word: the inputs of neighbouring hours differ in
// their low bits, which the product carries into the high ones the slot is taken from.
std::size_t EvaluationCache::slot_of(const Key& key) {
  std::uint64_t h = 0;
  const auto mix = [&h](std::uint64_t word) { h = std::rotl((h ^ word) * 0x9e3779b97f4a7c15ULL, 29); };
  for (const std::uint64_t w : key.words) mix(w);
  for (std::size_t i = 0; i + 1 < key.dispatch.size(); i += 2)
    mix(static_cast<std::uint64_t>(key.dispatch[i]) << 32 | key.dispatch[i + 1]);
  mix(key.dispatch.back());
  return static_cast<std::size_t>((h * 0x9e3779b97f4a7c15ULL) >> 32) % slots;
}

const QueueCore* EvaluationCache::find(const Key& key, bool delays) const {
  if (table_.empty()) return nullptr;
  const Slot& slot = table_[slot_of(key)];
  if (!slot.used || !(slot.key == key) || (delays && !slot.core.has_delays)) return nullptr;
  return &slot.core;
}

void EvaluationCache::store(const Key& key, const QueueCore& core) {
  if (table_.empty()) table_.resize(slots);
  Slot& slot = table_[slot_of(key)];
  slot.used = true;
  slot.key = key;
  slot.core = core;
}

QueueOutcome evaluate_queue(Evaluator& evaluator, TravelContext& travel, const QueueInput& input) {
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
  const EvaluationCache::Key key = EvaluationCache::key_of(input);
  QueueCore core;
  if (const QueueCore* known = evaluator.caching() ? cache.find(key, delays) : nullptr) {
    ++cache.served;
    core = *known;
  } else {
    core = evaluate_core(evaluator.chain(), input);
    if (evaluator.caching()) cache.store(key, core);
  }

  // Callers pass classes 0..3; any other number is read as all calls rather than
  // reaching past the class delays.
  const int c = input.priority_class >= 1 && input.priority_class <= 3 ? input.priority_class : 0;
  const double distance = core.saturated ? travel_distance(0.0) : travel_distance(n - core.busy_cars);
  return finish(input, travel, core.call_rate, core.delay[c], core.all_busy, core.busy_cars, distance);
}

QueueWords queue_measures(Evaluator& evaluator, TravelContext& travel, int mode, int priority_class, float& call_rate,
                          float service_time, float f1, float f2, float cars, const DispatchRows& dispatch) {
  const QueueOutcome outcome =
      evaluate_queue(evaluator, travel, {mode, priority_class, call_rate, service_time, f1, f2, cars, dispatch});
  call_rate = static_cast<float>(outcome.call_rate);
  return {static_cast<float>(outcome.result), static_cast<float>(outcome.all_busy)};
}

float all_busy_probability(Evaluator& evaluator, float call_rate, float service_time, float f1, float f2, float cars,
                           const DispatchRows& rows) {
  TravelContext unused;  // all-busy mode computes no travel time
  return queue_measures(evaluator, unused, all_busy_mode, 0, call_rate, service_time, f1, f2, cars, rows).result;
}

}  // namespace model
