// The clearing time's law: its series of Bessel functions where it is short,
// and the numerical inversion of its transform beyond.
#include "model/clearing_time.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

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

// The transforms at s of the chance that the clearing time exceeds t, (1 -
// phi(s)) / s = (1 - B) / (s (1 - sigma B)), and of its density, phi(s), B the
// busy period's transform, taken as 2 / (z + sqrt(z^2 - 4a)) so that no
// difference of near-equal terms forms it. For Re s > 0 the principal root
// never meets its cut: z^2 - 4a is real only for real z >= a + 1 >= 2 sqrt(a).
struct Transforms {
  double tail, density;  // real parts
};
Transforms clearing_transforms(Complex s, double overtaking, double ahead) {
  const Complex z = s + Complex{overtaking + 1.0, 0};
  const Complex busy = Complex{2, 0} / (z + root(z * z - Complex{4.0 * overtaking, 0}));
  const Complex rest = Complex{1, 0} - ahead * busy;
  return {((Complex{1, 0} - busy) / (s * rest)).re, ((1 - ahead) * busy / rest).re};
}

// The inversion takes over from the series beyond these: past x = 150 the
// series would need more than 119 terms, and with less than 1e-6 between a and
// 1 its terms cancel to the inversion's own error.
constexpr double longest_series = 150;
constexpr double least_headroom = 1e-6;
// Overtaking calls this rare change no digit of a double.
constexpr double least_overtaking = 1e-30;

// Terms from 0 to N of the Bessel functions e^-x I_n(x), enough that every one
// left out, with the coefficients it would meet, is below 1e-16: the
// functions fall as (x/2)^n / n! for small x and as exp(-n^2 / 2x) for large.
int series_terms(double x) { return static_cast<int>(std::ceil(8 + 6 * std::sqrt(x) + 0.25 * x)); }

// Two laws side by side, one in each lane of a vector, so that one instruction
// does the same step of both: the lower and the upper whole cars of an hour,
// or one law twice.
using Lanes = double __attribute__((vector_size(16)));
using LaneMask = decltype(Lanes{} < Lanes{});
Lanes pick(LaneMask mask, Lanes yes, Lanes no) {
  return std::bit_cast<Lanes>((std::bit_cast<LaneMask>(yes) & mask) | (std::bit_cast<LaneMask>(no) & ~mask));
}

// The series of the header. The Bessel functions come from Miller's backward
// recurrence, I_(n-1) = I_(n+1) + (2n / x) I_n, started from a tiny value past
// the last term and normalised by I_0 + 2 (I_1 + I_2 + ..) = e^x, which the
// exponential of the integrand absorbs: e^(-r u) = e^(-(1 - sqrt a)^2 u) e^(-x)
// e^(x cos t). Sums the coefficients ask for are gathered on the way down, so
// that no coefficient is formed and none is stored:
//   K_n = sum over k >= n of rho1^(k - n) J_k, the coefficients of 1 / r;
//   L = sum over m >= 2 of rho2^(m - 2) K_m, and P1, P2 = sum over n >= 1, 2 of
//   rho2^(n - 1), rho2^(n - 2) J_n, those of 1 / D and their convolution.
// With them the integral of the tail, divided by its factor 2 rho2^2 (which
// the terms of order 1 and rho2 would otherwise lose in cancelling), is
//   (2 K_0 - J_0) + rho2 (K_1 + rho1 K_0) - (1 - rho2^2)(L + c'' K_0 + c' P1),
//   c' = rho1 / (1 - rho1 rho2), c'' = rho1 c',
// and that of the density J_0 - P2 + rho2 P1, all over the normaliser. Each
// lane is summed to the terms the larger x needs, more than its own may; with
// one law (`lanes` 1) the second lane repeats it and is not finished.
std::array<ClearingTail, 2> series_tails(Lanes u, Lanes a, Lanes sigma, std::size_t lanes) {
  const Lanes one{1, 1};
  const Lanes rho1{std::sqrt(a[0]), std::sqrt(a[1])};
  const Lanes x = 2 * rho1 * u;
  const LaneMask pole = sigma > rho1;  // sigma^2 > a
  const Lanes rho2 = pick(pole, rho1 / sigma, sigma / rho1);
  const Lanes rho2_2 = rho2 * rho2;
  const Lanes weight = pick(pole, rho2_2, one);  // a rho2^2 / min(a, sigma^2)

  // The recurrence grows from J_N by at most N! (2 / x)^N, which x >= 2e-27
  // (u >= 1e-12, a >= 1e-30) keeps far inside the range of a double. Two terms
  // a step, each sum taking both at once (J_(n-2) = (1 + c_(n-1) c_n) J_n +
  // c_(n-1) J_(n+1), c_n = 2n / x), so that no sum waits on the one before
  // for more than one product and one addition.
  const int top = std::max(series_terms(x[0]), series_terms(x[1]));
  const Lanes two_over_x = 2 / x;
  const Lanes rho1_2 = rho1 * rho1;
  Lanes above{0, 0}, j{1e-200, 1e-200};  // J_(n+1), J_n
  Lanes total{0, 0}, k{0, 0}, l{0, 0}, p{0, 0};
  int n = top;
  if ((top - 1) % 2 == 1) {  // an odd count of terms from N down to 2: one alone first
    total = j;
    k = j;
    l = j;
    p = j;
    const Lanes below = above + static_cast<double>(n) * two_over_x * j;
    above = j;
    j = below;
    --n;
  }
  for (; n >= 3; n -= 2) {
    const Lanes c_n = static_cast<double>(n) * two_over_x;
    const Lanes c_next = static_cast<double>(n - 1) * two_over_x;
    const Lanes j_next = above + c_n * j;                         // J_(n-1)
    const Lanes j_after = (1 + c_next * c_n) * j + c_next * above;  // J_(n-2)
    total += j + j_next;
    const Lanes k_n = j + rho1 * k;
    k = j_next + rho1 * j + rho1_2 * k;
    l = k + rho2 * k_n + rho2_2 * l;
    p = j_next + rho2 * j + rho2_2 * p;
    above = j_next;
    j = j_after;
  }
  const Lanes p2 = p;
  const Lanes j1 = j;
  total += j1;
  const Lanes k1 = j1 + rho1 * k;
  const Lanes p1 = j1 + rho2 * p;
  const Lanes j0 = above + two_over_x * j1;
  total += j0;
  const Lanes k0 = j0 + rho1 * k1;
  const Lanes normaliser = 2 * total - j0;

  const Lanes c1 = rho1 / (1 - rho1 * rho2);
  const Lanes tail_sum = (2 * k0 - j0) + rho2 * (k1 + rho1 * k0) - (1 - rho2_2) * (l + rho1 * c1 * k0 + c1 * p1);
  const Lanes density_sum = j0 - p2 + rho2 * p1;
  const Lanes decay = (1 - rho1) * (1 - rho1) * u;
  const Lanes cut = weight * (1 - sigma) * Lanes{std::exp(-decay[0]), lanes == 2 ? std::exp(-decay[1]) : 0} / normaliser;
  const Lanes beyond = cut / (1 - a) * tail_sum;
  const Lanes density = cut * density_sum;

  std::array<ClearingTail, 2> tails;
  for (std::size_t i = 0; i < lanes; ++i) {
    ClearingTail& tail = tails[i];
    tail = {beyond[i], density[i]};
    if (pole[i] != 0) {
      const double rate = (sigma[i] - a[i]) * (1 - sigma[i]) / sigma[i];
      const double part = (sigma[i] * sigma[i] - a[i]) / (sigma[i] * (sigma[i] - a[i])) * std::exp(-rate * u[i]);
      tail.beyond += part;
      tail.density += rate * part;
    }
    tail.beyond = std::clamp(tail.beyond, 0.0, 1.0);
  }
  return tails;
}

// Which way a law is taken at u.
enum class Way { certain, exponential, series, inversion };
Way way_of(double u, double overtaking) {
  if (!(u > 0)) return Way::certain;
  if (overtaking < least_overtaking) return Way::exponential;
  if (u < shortest_clearing) return Way::certain;
  if (2 * std::sqrt(overtaking) * u > longest_series || 1 - overtaking < least_headroom) return Way::inversion;
  return Way::series;
}

ClearingTail alone(Way way, double u, double overtaking, double ahead) {
  switch (way) {
    case Way::certain:
      return {1, 1 - ahead};
    case Way::exponential: {
      const double beyond = std::exp(-(1 - ahead) * u);
      return {beyond, (1 - ahead) * beyond};
    }
    case Way::inversion:
      return inverted_clearing_tail(u, overtaking, ahead);
    case Way::series:
      break;
  }
  return series_tails(Lanes{u, u}, Lanes{overtaking, overtaking}, Lanes{ahead, ahead}, 1)[0];
}

}  // namespace

ClearingTail inverted_clearing_tail(double u, double overtaking, double ahead) {
  if (!(u >= shortest_clearing)) return {1, 1 - ahead};
  // The points of the inversion are beta_k / u: beyond these bounds their squares
  // would leave the range of a double, and the chance is 0 to the last digit.
  if (!(u < longest_clearing)) return {0, 0};
  const EulerWeights& w = euler_weights();
  double tail = 0, density = 0;
  for (std::size_t k = 0; k < w.beta.size(); ++k) {
    const Transforms f = clearing_transforms({w.beta[k].re / u, w.beta[k].im / u}, overtaking, ahead);
    tail += w.eta[k] * f.tail;
    density += w.eta[k] * f.density;
  }
  // Below the inversion's own error the chance is none: a target far beyond
  // every delay reaches all the calls, not all but a rounding error of them.
  const double beyond = w.scale / u * tail;
  if (!(beyond >= inversion_error)) return {0, 0};
  return {std::min(beyond, 1.0), std::max(w.scale / u * density, 0.0)};
}

ClearingTail clearing_tail(double u, double overtaking, double ahead) {
  return alone(way_of(u, overtaking), u, overtaking, ahead);
}

std::array<ClearingTail, 2> clearing_tails(const std::array<double, 2>& u, const std::array<double, 2>& overtaking,
                                           const std::array<double, 2>& ahead) {
  const Way first = way_of(u[0], overtaking[0]), second = way_of(u[1], overtaking[1]);
  if (first == Way::series && second == Way::series)
    return series_tails(Lanes{u[0], u[1]}, Lanes{overtaking[0], overtaking[1]}, Lanes{ahead[0], ahead[1]}, 2);
  return {alone(first, u[0], overtaking[0], ahead[0]), alone(second, u[1], overtaking[1], ahead[1])};
}

double clearing_beyond(double u, double overtaking, double ahead) { return clearing_tail(u, overtaking, ahead).beyond; }

}  // namespace model
