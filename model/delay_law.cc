// The delay law of a precinct-hour: the queue phase of the chain at a whole
// number of cars, the clearing time of the calls ahead of a waiting call, and
// the laws of the three priorities at the whole cars around the hour's cars.
#include "model/delay_law.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace model {

namespace {

// H(i, j) = S (1/i + 1/(i-1) + .. + 1/(i-j+1)): the mean time until j of i busy cars are free.
double time_to_free(double service, int i, int j) {
  double harmonic = 0;
  for (int r = i - j + 1; r <= i; ++r) harmonic += 1.0 / r;
  return service * harmonic;
}

// The embedded chain over 0..m busy cars, solved as the evaluation solves it:
// the subdiagonal of A = I - P eliminated row by row, of which only the band of
// the moves up (at most MAXK states) is ever filled, and the visits
// V(j) = f(j) f(j+1) .. f(m-1) / A(m, m). Gives the share of time pi(i) in
// each state and T, the mean time of a cycle (pi empty when T is 0).
struct TimeShares {
  std::vector<double> pi;
  double cycle = 0;
};
TimeShares time_shares(const CallMix& mix, double lambda, double mu, int m) {
  const std::size_t top = static_cast<std::size_t>(m);
  std::vector<double> sojourn(top + 1);  // R(i)
  std::vector<double> factor(top + 1);   // f(i)
  const ByPriority& q = mix.need;
  ByPriority taken{};  // moves up too rare to count are none
  for (int k = 1; k <= mix.most_cars; ++k) taken[k] = q[k] >= negligible ? q[k] : 0.0;
  // From no busy car the next event is a call.
  sojourn[0] = 1 / lambda;
  double pivot = 1;  // A(i, i)
  ByPriority band{0, -(mix.most_cars >= 1 ? q[1] : 0.0), -(mix.most_cars >= 2 ? q[2] : 0.0),
                  -(mix.most_cars >= 3 ? q[3] : 0.0)};  // A(i, i + 1) .. A(i, i + 3)
  for (std::size_t i = 1; i <= top; ++i) {
    const double leaving = static_cast<double>(i) * mu;
    sojourn[i] = 1 / (leaving + lambda);
    const double arrival = lambda * sojourn[i];
    const double up = arrival >= negligible ? arrival : 0.0;
    const double f = pivot != 0 ? leaving * sojourn[i] / pivot : 0;
    factor[i - 1] = f;
    pivot = 1 + f * band[1];
    band = {0, -up * taken[1] + f * band[2], -up * taken[2] + f * band[3], -up * taken[3]};
  }
  TimeShares shares;
  shares.pi.resize(top + 1);
  shares.pi[top] = pivot != 0 ? 1 / pivot : 1;
  for (std::size_t j = top; j-- > 0;) shares.pi[j] = factor[j] * shares.pi[j + 1];
  for (std::size_t i = 0; i <= top; ++i) {
    shares.pi[i] *= sojourn[i];
    shares.cycle += shares.pi[i];
  }
  if (shares.cycle == 0) return {};
  for (double& share : shares.pi) share /= shares.cycle;
  return shares;
}

DelayLaw law_of(const QueuePasses& passes, const PassFigures& pass, const QueuePhase& phase, int p) {
  const CallMix& mix = passes.mix;
  // A class without calls has no delay, as the model's mean says.
  if (pass.end != PassFigures::End::complete || phase.saturated || mix.fraction[p] < negligible) return {};
  DelayLaw law;
  law.delayed = std::clamp((1 - phase.queue_share) * phase.delayed[p] + phase.queue_share, 0.0, 1.0);
  const auto load = [&](int through) {
    double sigma = 0;
    for (int r = 1; r <= through; ++r) sigma += passes.call_rate * mix.fraction[r] * phase.start[r];
    return std::clamp(sigma, 0.0, 1.0 - 1e-12);
  };
  law.overtaking = load(p - 1);
  law.ahead = load(p);
  const double mean = pass.delay[p] / 60;  // hours
  if (!(law.delayed > 0) || !(mean > 0)) return {};
  law.clearance = mean * (1 - law.overtaking) * (1 - law.ahead) / law.delayed;
  return law;
}

std::array<DelayLaw, 4> laws_of(const QueuePasses& passes, const PassFigures& pass, int m) {
  std::array<DelayLaw, 4> laws{};
  if (pass.end != PassFigures::End::complete) return laws;
  const QueuePhase phase = queue_phase(passes.mix, passes.call_rate, passes.service_rate, m);
  for (int p = 1; p <= 3; ++p) laws[static_cast<std::size_t>(p)] = law_of(passes, pass, phase, p);
  return laws;
}

}  // namespace

QueuePhase queue_phase(const CallMix& mix, double lambda, double mu, int m) {
  QueuePhase phase;
  const TimeShares shares = time_shares(mix, lambda, mu, m);
  if (shares.pi.empty()) return phase;
  const std::vector<double>& pi = shares.pi;
  const int most = mix.most_cars;
  const ByPriority& q = mix.need;
  // A call needing k cars that arrives with i busy waits when k exceeds the m - i
  // free cars, for j = k - (m - i) of them to free.
  double initial_work = 0;  // U, per call
  for (int i = m - most + 1; i <= m; ++i) {
    for (int k = m - i + 1; k <= most; ++k) {
      initial_work += q[k] * time_to_free(mix.service_time, i, k - (m - i)) * pi[i];
      for (std::size_t p = 1; p <= 3; ++p) phase.delayed[p] += pi[i] * mix.needs[p][k];
    }
  }
  double start_any = 0;  // EH
  for (int j = 1; j <= most; ++j) {
    const double h = time_to_free(mix.service_time, m, j);
    start_any += q[j] * h;
    for (std::size_t p = 1; p <= 3; ++p) phase.start[p] += mix.needs[p][j] * h;
  }
  // The queue phase, started by the initial work of the calls of a cycle
  // (Lambda = lambda T of them), has no end once EH lambda reaches 1.
  const double load = start_any * lambda;
  if (load >= 1) {
    phase.saturated = true;
    phase.all_busy = 1;
    return phase;
  }
  const double queue_time = initial_work * lambda * shares.cycle / (1 - load);  // Qt
  phase.queue_share = queue_time / (shares.cycle + queue_time);
  phase.all_busy = pi[m] * (1 - phase.queue_share) + phase.queue_share;
  return phase;
}

double DelayLaw::beyond(double hours) const {
  if (hours < 0) return 1;
  if (delayed == 0) return 0;
  return delayed * clearing_beyond(hours / clearance, overtaking, ahead);
}

DelayTail DelayLaw::tail(double hours) const {
  if (hours < 0) return {1, 0};
  if (delayed == 0) return {0, 0};
  return of(clearing_tail(hours / clearance, overtaking, ahead));
}

DelayTail DelayLaw::of(const ClearingTail& clearing) const {
  return {delayed * clearing.beyond, delayed * clearing.density / clearance};
}

double DelayLaw::mean() const {
  if (delayed == 0) return 0;
  return delayed * clearance / ((1 - overtaking) * (1 - ahead));
}

double HourDelays::beyond(int p, double hours) const { return tail(p, hours).beyond; }

DelayTail HourDelays::tail(int p, double hours) const {
  if (hours < 0) return {1, 0};
  const std::size_t i = static_cast<std::size_t>(p);
  const DelayLaw& low = lower[i];
  const DelayLaw& high = upper[i];
  // Whole cars weigh nothing at the upper point: its law is not evaluated.
  if (lower_weight == 1) return low.tail(hours);
  const auto weighed = [&](const DelayTail& at_low, const DelayTail& at_high) {
    return DelayTail{lower_weight * at_low.beyond + (1 - lower_weight) * at_high.beyond,
                     lower_weight * at_low.density + (1 - lower_weight) * at_high.density};
  };
  if (low.delayed == 0 || high.delayed == 0) return weighed(low.tail(hours), high.tail(hours));
  // Both laws at once.
  const auto both = clearing_tails({hours / low.clearance, hours / high.clearance}, {low.overtaking, high.overtaking},
                                   {low.ahead, high.ahead});
  return weighed(low.of(both[0]), high.of(both[1]));
}

HourDelays hour_delays(Evaluator& evaluator, const QueueInput& input) {
  const QueuePasses passes = evaluate_passes(evaluator, input);
  HourDelays hour;
  hour.lower_weight = passes.lower_weight;
  using End = PassFigures::End;
  if (passes.lower.end == End::saturated || passes.upper.end == End::saturated) {
    hour.saturated = true;
    return hour;
  }
  // No queueing at the lower point: none at all. At the upper point alone, the
  // delays fall to none there, as the model's means do.
  if (passes.lower.end == End::low_traffic) return hour;
  hour.lower = laws_of(passes, passes.lower, passes.whole_cars);
  hour.upper = laws_of(passes, passes.upper, passes.whole_cars + 1);
  return hour;
}

}  // namespace model
