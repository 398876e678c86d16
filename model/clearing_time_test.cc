#include "model/clearing_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

std::string where(double u, double a, double sigma) {
  return "u " + std::to_string(u) + " a " + std::to_string(a) + " sigma " + std::to_string(sigma);
}

// Loads of the overtaking calls and of all calls ahead, as the hours of a
// precinct give them and at the edges of the series: the pole all but on the
// cut (sigma^2 = a), a class of almost no calls (sigma = a), overtaking calls
// that are rare or that all but fill the clearances.
struct Loads {
  double a, sigma;
};
constexpr Loads loads[] = {{0.3, 0.6},        {0.45, 0.75},  {0.1, 0.9},     {0.6, 0.95},     {0.5, 0.70710678},
                           {0.5, 0.7071068}, {0.2, 0.2001}, {1e-9, 0.5},    {0.05, 0.05000001}, {0.99, 0.995},
                           {0.9999, 0.99995}, {0.8, 0.999999}};

TEST(ClearingTime, TheSeriesGivesTheLawToFourteenDigits) {
  // The chance and the density as the Bromwich integral of the transform gives
  // them at 40 digits (de Hoog's inversion in mpmath; the spectral integral of
  // clearing_time.h by quadrature agrees to 1e-28 or closer): a busy hour's
  // loads, the pole all but on the cut from both sides, a class of almost no
  // calls, no time at all, overtaking calls that all but fill the clearances,
  // the longest clearing times of the series.
  struct Case {
    double u, a, sigma, beyond, density;
  };
  const Case cases[] = {
      {0.8, 0.3, 0.6, 0.7488241757410223, 0.24785614251320119},
      {7.5, 0.45, 0.75, 0.33162268047985967, 0.039753411043127742},
      {60, 0.1, 0.9, 0.0047608951328061281, 0.00042319067847170594},
      {40, 0.5, 0.70710678, 0.010446385060195727, 0.0010026165519723647},
      {40, 0.5, 0.7071068, 0.010446387174408337, 0.0010026167230625964},
      {3, 0.2, 0.2001, 0.14744084284407194, 0.078751154180409093},
      {0.002, 0.6, 0.95, 0.99990006493190043, 0.049935102115839627},
      {50, 0.9999, 0.99995, 0.99962554998127087, 3.9845255422294554e-6},
      {95, 0.6, 0.95, 0.15813486871891744, 0.002914758236244707},
  };
  for (const Case& c : cases) {
    const model::ClearingTail tail = model::clearing_tail(c.u, c.a, c.sigma);
    // The series' terms cancel to about 1e-16 / (1 - a) as a nears 1.
    const double error = 1e-14 + 1e-16 / (1 - c.a);
    EXPECT_NEAR(c.beyond, tail.beyond, error) << where(c.u, c.a, c.sigma);
    EXPECT_NEAR(c.density, tail.density, error) << where(c.u, c.a, c.sigma);
  }
}

TEST(ClearingTime, TheSeriesIsTheInversionToItsError) {
  // Two independent ways to the same law: the inversion of the transform is
  // good to about 1e-9 (out to some thousands of clearances), and agrees with
  // the series to that over every load and clearing time the series takes.
  for (const Loads& l : loads) {
    for (const double x : {1e-6, 0.01, 0.3, 1.0, 2.5, 6.0, 15.0, 40.0, 90.0, 149.0}) {
      const double u = x / (2 * std::sqrt(l.a));
      if (u > 5000) continue;
      const model::ClearingTail series = model::clearing_tail(u, l.a, l.sigma);
      const model::ClearingTail inverted = model::inverted_clearing_tail(u, l.a, l.sigma);
      if (inverted.beyond == 0) {  // below the inversion's error: the series' chance is too
        EXPECT_LT(series.beyond, 2e-9) << where(u, l.a, l.sigma);
        continue;
      }
      EXPECT_NEAR(inverted.beyond, series.beyond, 2e-9) << where(u, l.a, l.sigma);
      EXPECT_NEAR(inverted.density, series.density, 2e-9 + 1e-7 * inverted.density) << where(u, l.a, l.sigma);
    }
  }
}

TEST(ClearingTime, ItsDensityIsTheFallOfItsTailAndItsMeanThatOfTheClearances) {
  // The tail integrated over u is the mean clearing time, 1 / ((1 - a)(1 -
  // sigma)) clearances (Cobham's mean in units of a clearance); the density is
  // its tail's rate of fall (central differences). Both check the series
  // against facts outside it, at loads whose tail the series takes to 1e-13
  // (beyond, the inversion counts a chance below 1e-9 as none), the pole on the
  // cut's edge among them.
  for (const Loads& l : {Loads{0.3, 0.6}, Loads{0.1, 0.6}, Loads{0.02, 0.9}, Loads{0.04, 0.2000001}}) {
    const double mean = 1 / ((1 - l.a) * (1 - l.sigma));
    // Simpson's rule on steps of a 200th of a clearance (its error some 1e-11)
    // to where the tail is below 1e-13.
    const double step = 0.005;
    double sum = 1;
    for (int i = 1;; ++i) {
      const double v = model::clearing_beyond(i * step, l.a, l.sigma);
      sum += (i % 2 == 1 ? 4 : 2) * v;
      if (i % 2 == 0 && v < 1e-13) break;
    }
    EXPECT_NEAR(mean, sum * step / 3, 1e-10 * mean) << where(0, l.a, l.sigma);
    for (const double u : {0.05, 0.7, 3.0, 12.0}) {
      const double h = 1e-5 * u;
      const double fall = (model::clearing_beyond(u - h, l.a, l.sigma) - model::clearing_beyond(u + h, l.a, l.sigma)) / (2 * h);
      EXPECT_NEAR(fall, model::clearing_tail(u, l.a, l.sigma).density, 1e-7 * fall) << where(u, l.a, l.sigma);
    }
  }
}

TEST(ClearingTime, TwoLawsAtOnceAreEachAlone) {
  // Side by side in one sum, with the terms the larger clearing time needs,
  // each law is what it is alone to the last digits; and where one takes
  // another way (none overtake, the far tail, no time at all), so is the other.
  struct Case {
    std::array<double, 2> u, a, sigma;
  };
  const Case cases[] = {{{0.8, 30.0}, {0.3, 0.45}, {0.6, 0.75}},
                        {{2.0, 2.5}, {0.5, 0.5}, {0.70710678, 0.9}},
                        {{1.5, 400.0}, {0.3, 0.3}, {0.6, 0.6}},
                        {{1.5, 1.5}, {0.0, 0.3}, {0.4, 0.6}},
                        {{0.0, 1.5}, {0.3, 0.3}, {0.6, 0.6}}};
  for (const Case& c : cases) {
    const std::array<model::ClearingTail, 2> both = model::clearing_tails(c.u, c.a, c.sigma);
    for (std::size_t i = 0; i < 2; ++i) {
      const model::ClearingTail alone = model::clearing_tail(c.u[i], c.a[i], c.sigma[i]);
      EXPECT_NEAR(alone.beyond, both[i].beyond, 1e-15) << where(c.u[i], c.a[i], c.sigma[i]);
      EXPECT_NEAR(alone.density, both[i].density, 1e-15) << where(c.u[i], c.a[i], c.sigma[i]);
    }
  }
  // No time at all: every call ahead is still to clear, and the density is that just after 0.
  EXPECT_EQ(1.0, model::clearing_beyond(0, 0.3, 0.6));
  EXPECT_NEAR(0.4, model::clearing_tail(0, 0.3, 0.6).density, 1e-15);
}

}  // namespace
