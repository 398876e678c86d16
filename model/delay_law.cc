// The delay law of a precinct-hour: the queue phase of the chain at a whole
// number of cars, the clearing time of the calls ahead of a waiting call, and
// the laws of the three priorities at the whole cars around the hour's cars.
#include "model/delay_law.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace model {

namespace {

// Complex arithmetic as the transform needs it, without the library's care for
// infinities, NaNs and overflow, which no value here meets (the points are
// finite, their squares far inside the range of a double) and which makes its
// division and root most of the work.
struct Complex {
  double re = 0, im = 0;
};
Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex operator*(double a, Complex b) { return {a * b.re, a * b.im}; }
Complex operator/(Complex a, Complex b) {
  const double norm = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / norm, (a.im * b.re - a.re * b.im) / norm};
}
// The principal root.
Complex root(Complex z) {
  const double magnitude = std::sqrt(z.re * z.re + z.im * z.im);
  const double re = std::sqrt(0.5 * (magnitude + z.re));
  const double im = std::sqrt(0.5 * std::max(magnitude - z.re, 0.0));
  return {re, z.im < 0 ? -im : im};
}

// Euler summation of the Bromwich integral (Abate and Whitt's unified
// framework): f(t) = 10^(M/3) / t * sum over k = 0..2M of eta_k Re F(beta_k / t).
// M = 15 gives about nine significant digits in double precision, far below a
// printed tenth of a per cent.
constexpr int euler_terms = 15;
constexpr double inversion_error = 1e-9;
constexpr double shortest_clearing = 1e-12;  // clearances
constexpr double longest_clearing = 1e100;

struct EulerWeights {
  std::array<Complex, 2 * euler_terms + 1> beta{};  // M ln 10 / 3 + i pi k
  std::array<double, 2 * euler_terms + 1> eta{};
  double scale = 0;  // 10^(M/3)
};

EulerWeights make_euler_weights() {
  EulerWeights w;
  constexpr int m = euler_terms;
  std::array<double, 2 * m + 1> xi{};
  xi[0] = 0.5;
  for (int k = 1; k <= m; ++k) xi[static_cast<std::size_t>(k)] = 1;
  const double half_m = std::ldexp(1.0, -m);
  xi[2 * m] = half_m;
  double binomial = 1;  // C(M, k)
  for (int k = 1; k < m; ++k) {
    binomial = binomial * (m - k + 1) / k;
    xi[static_cast<std::size_t>(2 * m - k)] = xi[static_cast<std::size_t>(2 * m - k + 1)] + half_m * binomial;
  }
  const double pi = std::acos(-1.0);
  for (int k = 0; k <= 2 * m; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    w.beta[i] = {m * std::log(10.0) / 3, pi * k};
    w.eta[i] = (k % 2 == 0 ? 1 : -1) * xi[i];
  }
  w.scale = std::pow(10.0, m / 3.0);
  return w;
}

const EulerWeights& euler_weights() {
  static const EulerWeights weights = make_euler_weights();
  return weights;
}

// The transform of the chance that the clearing time exceeds t: (1 - phi(s)) / s
// = (1 - B) / (s (1 - sigma B)), B the busy period's transform, taken as
// 2 / (z + sqrt(z^2 - 4a)) so that no difference of near-equal terms forms it.
// For Re s > 0 the principal root never meets its cut: z^2 - 4a is real only
// for real z >= a + 1 >= 2 sqrt(a).
double clearing_transform_real(Complex s, double overtaking, double ahead) {
  const Complex z = s + Complex{overtaking + 1.0, 0};
  const Complex busy = Complex{2, 0} / (z + root(z * z - Complex{4.0 * overtaking, 0}));
  return ((Complex{1, 0} - busy) / (s * (Complex{1, 0} - ahead * busy))).re;
}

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

double clearing_beyond(double u, double overtaking, double ahead) {
  if (!(u > 0)) return 1;
  if (overtaking == 0) return std::exp(-(1 - ahead) * u);
  // The points of the inversion are beta_k / u: beyond these bounds their squares
  // would leave the range of a double, and the chance is 1 or 0 to the last digit.
  if (u < shortest_clearing) return 1;
  if (!(u < longest_clearing)) return 0;
  const EulerWeights& w = euler_weights();
  double sum = 0;
  for (std::size_t k = 0; k < w.beta.size(); ++k)
    sum += w.eta[k] * clearing_transform_real({w.beta[k].re / u, w.beta[k].im / u}, overtaking, ahead);
  // Below the inversion's own error the chance is none: a target far beyond
  // every delay reaches all the calls, not all but a rounding error of them.
  const double beyond = w.scale / u * sum;
  return !(beyond >= inversion_error) ? 0 : std::min(beyond, 1.0);
}

double DelayLaw::beyond(double hours) const {
  if (hours < 0) return 1;
  if (delayed == 0) return 0;
  return delayed * clearing_beyond(hours / clearance, overtaking, ahead);
}

double DelayLaw::mean() const {
  if (delayed == 0) return 0;
  return delayed * clearance / ((1 - overtaking) * (1 - ahead));
}

double HourDelays::beyond(int p, double hours) const {
  if (hours < 0) return 1;
  const std::size_t i = static_cast<std::size_t>(p);
  return lower_weight * lower[i].beyond(hours) + (1 - lower_weight) * upper[i].beyond(hours);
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
