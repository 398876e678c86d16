// The clearing time of the calls ahead of a waiting call (see delay_law.h),
// counted in clearances: the first passage to none of a count that a clearance
// takes down at rate 1 and an overtaking call up at rate a = sigma_(p-1), from
// a start that is geometric, P(k) = (1 - sigma) sigma^(k - 1), sigma = sigma_p,
// 0 <= a <= sigma < 1. Private to model/.
//
// Its transform phi(s) = (1 - sigma) B(s) / (1 - sigma B(s)) is analytic but on
// the cut where z^2 < 4a, z = s + a + 1 (s from -(1 + sqrt a)^2 to -(1 - sqrt
// a)^2), and, when sigma^2 > a, at the pole where sigma B(s) = 1, s = -gamma,
// gamma = (sigma - a)(1 - sigma) / sigma. The Bromwich integral, its contour
// drawn in around both, gives the chance of a clearing time beyond u as a
// mixture of exponentials: on the cut B = exp(-+i t) / sqrt(a) and s = -r(t),
// r(t) = 1 + a - 2 sqrt(a) cos t, so that
//     P(T > u) = A exp(-gamma u)
//              + (2a (1 - sigma) / pi) int_0^pi sin^2 t exp(-r(t) u) / (r(t) D(t)) dt,
//     A = (sigma^2 - a) / (sigma (sigma - a)) when sigma^2 > a, else 0,
//     D(t) = a + sigma^2 - 2 sigma sqrt(a) cos t,
// and the density is the same with A gamma and without 1 / r(t). Every weight
// is positive: the tail is completely monotone, so convex and log-convex,
// which the percentile's search relies on. With exp(x cos t) = sum over all n
// of I_n(x) e^(int), x = 2 sqrt(a) u, the integral is a series of modified
// Bessel functions whose coefficients are those of the Fourier series of
// sin^2 t / (r D): 1 / r has rho1^|n| / (1 - a), rho1 = sqrt(a), and D =
// kappa |1 - rho2 e^(it)|^2, rho2 = min(sqrt(a) / sigma, sigma / sqrt(a)),
// kappa = max(sigma^2, a), whose sin^2 t / D has ((1 + rho2^2) [n = 0] + rho2
// [|n| = 1] - (1 - rho2^2) rho2^|n|) / (4 kappa rho2^2).
#pragma once

#include <array>

namespace model {

// The chance that the clearing time exceeds u clearances, and its density at u
// (per clearance): at u = 0 and below, 1 and the density just after 0, 1 - sigma.
struct ClearingTail {
  double beyond = 1;
  double density = 0;
};

// The law above for overtaking = a and ahead = sigma. Summed as the series of
// Bessel functions, to about 1e-14 (1e-16 / (1 - a) where a nears 1); where
// the series would be long (x beyond 150) or its terms cancel (1 - a below
// 1e-6), by the numerical inversion below. An overtaking load below 1e-30 is
// none: its effect is below the last digit of a double.
ClearingTail clearing_tail(double u, double overtaking, double ahead);
double clearing_beyond(double u, double overtaking, double ahead);
// Two laws at once (an hour's at its whole cars below and above), in about the
// time of one where both take the series.
std::array<ClearingTail, 2> clearing_tails(const std::array<double, 2>& u, const std::array<double, 2>& overtaking,
                                           const std::array<double, 2>& ahead);

// The same by Euler summation of the Bromwich integral of the transform
// (Abate and Whitt), good to about 1e-9 and 0 below that: the method of the
// far tail, and an independent check of the series.
ClearingTail inverted_clearing_tail(double u, double overtaking, double ahead);

}  // namespace model
