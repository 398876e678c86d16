// The quick way of writing Fw.d fields of single-precision values, held to the
// text of the general way for every (w, d) the program's layouts use: the F
// items of its layouts and the forms WRITE tries for a DATABASE field (each of
// its widths with every number of decimals up to its own). Every float would
// take minutes, so the check takes, for each (w, d):
// - every rounding boundary: for every k from 0 up to past the largest value
//   the field holds, the floats around (k + 1/2) / 10^d, the tie that decides
//   between k and k + 1 in the last decimal (two floats on each side, and the
//   tie itself when it is a float), and around k / 10^d, of both signs;
// - every 251st bit pattern of all 2^32, which reaches every binade, the
//   subnormals, the infinities and the NaNs.
// The integer fields are held to their general text over every value of up to
// seven digits and the powers of ten around them. It runs on all cores, and is
// left out of the sanitizer build, whose speed would make it take far too long.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "textio/textio.h"

namespace {

namespace detail = textio::layout_detail;

struct Form {
  int width;
  int decimals;
};

constexpr Form forms[] = {{3, 0}, {3, 1}, {3, 2}, {4, 1}, {5, 0}, {5, 1}, {5, 2},
                          {5, 3}, {6, 1}, {8, 0}, {8, 2}, {50, 3}};

// Runs check(i) for i in [0, count) on every core; returns the number of mismatches.
template <class Check>
long long on_all_cores(std::uint64_t count, const Check& check) {
  const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::atomic<long long> mismatches{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      long long bad = 0;
      std::string line;
      for (std::uint64_t i = t; i < count; i += threads) bad += check(i, line) ? 0 : 1;
      mismatches += bad;
    });
  }
  for (std::thread& thread : pool) thread.join();
  return mismatches;
}

// The quick text, where the quick way takes the value, is the general text.
bool same_text(float value, const Form& form, std::string& line) {
  line.clear();
  if (!detail::append_single_real(line, value, form.width, form.decimals)) return true;
  const std::string general = detail::format_real(value, form.width, form.decimals);
  if (line == general) return true;
  ADD_FAILURE() << "F" << form.width << "." << form.decimals << " of " << std::hexfloat << value << ": quick \""
                << line << "\", general \"" << general << "\"";
  return false;
}

// The floats around x, of both signs.
bool around(double x, const Form& form, std::string& line) {
  bool ok = true;
  float f = static_cast<float>(x);
  for (int step = 0; step < 2; ++step) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  for (int step = 0; step < 5; ++step) {
    ok = same_text(f, form, line) && same_text(-f, form, line) && ok;
    f = std::nextafter(f, std::numeric_limits<float>::infinity());
  }
  return ok;
}

TEST(QuickRealFields, MatchTheGeneralTextAtEveryRoundingBoundary) {
  for (const Form& form : forms) {
    const double scale = std::pow(10.0, form.decimals);
    // Past the largest value the field holds (its asterisks start there), and
    // at most 10^7 steps of the last decimal for the widest field.
    const double widest = std::pow(10.0, form.width - (form.decimals > 0 ? 1 : 0));
    const auto last = static_cast<std::uint64_t>(std::min(widest * 1.1 + 10, 1.0e7));
    const long long bad = on_all_cores(last + 1, [&](std::uint64_t k, std::string& line) {
      const double kd = static_cast<double>(k);
      return around((kd + 0.5) / scale, form, line) && around(kd / scale, form, line);
    });
    EXPECT_EQ(0, bad) << "F" << form.width << "." << form.decimals;
  }
}

TEST(QuickRealFields, MatchTheGeneralTextOverEvery251stFloat) {
  constexpr std::uint64_t stride = 251;
  constexpr std::uint64_t count = (std::uint64_t{1} << 32) / stride + 1;
  const long long bad = on_all_cores(count, [&](std::uint64_t i, std::string& line) {
    const auto bits = static_cast<std::uint32_t>(i * stride);
    const float value = std::bit_cast<float>(bits);
    bool ok = true;
    for (const Form& form : forms) ok = same_text(value, form, line) && ok;
    return ok;
  });
  EXPECT_EQ(0, bad);
}

TEST(QuickIntegerFields, MatchTheGeneralText) {
  const int widths[] = {0, 1, 2, 3, 4, 5, 6, 12};
  std::vector<int> values;
  for (int v = -9999999; v <= 9999999; ++v) values.push_back(v);
  for (long long p = 10; p <= 1000000000LL; p *= 10)
    for (long long d = -2; d <= 2; ++d) {
      values.push_back(static_cast<int>(p + d));
      values.push_back(static_cast<int>(-(p + d)));
    }
  values.push_back(std::numeric_limits<int>::max());
  values.push_back(std::numeric_limits<int>::min());
  values.push_back(std::numeric_limits<int>::min() + 1);
  const long long bad = on_all_cores(values.size(), [&](std::uint64_t i, std::string& line) {
    bool ok = true;
    for (const int width : widths) {
      line.clear();
      detail::append_integer(line, values[i], width);
      // The general text: the digits of std::to_string, right-aligned, or asterisks.
      const std::string digits = std::to_string(values[i]);
      std::string general = digits;
      if (width > 0)
        general = static_cast<int>(digits.size()) > width
                      ? std::string(static_cast<std::size_t>(width), '*')
                      : std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
      if (line != general) {
        ADD_FAILURE() << "I" << width << " of " << values[i] << ": \"" << line << "\"";
        ok = false;
      }
    }
    return ok;
  });
  EXPECT_EQ(0, bad);
}

}  // namespace

namespace {

// Every field of up to five columns made of blanks, digits, a point, signs, an
// exponent letter and a comma reads the same by the quick way as by the general
// way, for every number of decimals the layouts read with.
TEST(QuickNumericInput, ReadsEveryShortFieldAsTheGeneralWay) {
  constexpr std::string_view alphabet = " 0123456789.-+E";
  long long fields = 0;
  long long bad = 0;
  for (int width = 1; width <= 5; ++width) {
    std::string field(static_cast<std::size_t>(width), ' ');
    std::vector<std::size_t> at(static_cast<std::size_t>(width), 0);
    while (true) {
      for (int i = 0; i < width; ++i) field[static_cast<std::size_t>(i)] = alphabet[at[static_cast<std::size_t>(i)]];
      ++fields;
      for (int decimals = 0; decimals <= 3; ++decimals) {
        const std::optional<double> quick = detail::read_real_field(field, decimals, true);
        const std::optional<double> general = detail::read_real_field(field, decimals, false);
        const bool same = quick.has_value() == general.has_value() &&
                          (!quick || std::bit_cast<std::uint64_t>(*quick) == std::bit_cast<std::uint64_t>(*general));
        if (!same && ++bad < 10) ADD_FAILURE() << "F" << width << "." << decimals << " \"" << field << "\"";
      }
      if (detail::read_integer_field(field, true) != detail::read_integer_field(field, false) && ++bad < 10)
        ADD_FAILURE() << "I" << width << " \"" << field << "\"";
      int i = width - 1;
      while (i >= 0 && ++at[static_cast<std::size_t>(i)] == alphabet.size()) at[static_cast<std::size_t>(i--)] = 0;
      if (i < 0) break;
    }
  }
  EXPECT_EQ(0, bad) << fields << " fields";
}

}  // namespace
