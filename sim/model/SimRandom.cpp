/*
 * Produces repeatable random streams and the samples drawn from them. The constructor hashes its
 * four keys into a starting state, and each draw advances that state, so the order of calls on one
 * object decides the values. Normal takes its logarithm from SimLog, and SimPoisson draws from the
 * caller's stream.
 */
#include "sim/model/SimRandom.h"

#include <array>
#include <cmath>

namespace {

std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr double LN2 = 0.69314718055994530942;
constexpr double EXP_MINUS_ONE = 0.36787944117144232160;

}  // namespace

// The keys are folded in one after another and b is offset first, so a and b are not
// interchangeable.
SimRandom::SimRandom(std::uint64_t seed, std::uint64_t purpose, std::uint64_t a, std::uint64_t b)
    : state_(Mix(Mix(Mix(seed) ^ purpose) ^ a) ^ Mix(b + 0x632BE59BD9B4E019ull)) {}

std::uint64_t SimRandom::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits and scales by 2^-53, so the largest result is 1 - 2^-53 and never 1.
double SimRandom::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

// Scales the high 32 bits: for n = 3, a high half of 0x80000000 gives 1.
std::uint32_t SimRandom::Below(std::uint32_t n) { return static_cast<std::uint32_t>((Next() >> 32) * n >> 32); }

// Marsaglia's polar method; the second value of each pair is kept for the next call.
double SimRandom::Normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  double u, v, s;
  do {
    u = 2.0 * Uniform() - 1.0;
    v = 2.0 * Uniform() - 1.0;
    // Zero would break the logarithm and the division below.
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  const double factor = std::sqrt(-2.0 * SimLog(s) / s);
  spare_ = v * factor;
  hasSpare_ = true;
  return u * factor;
}

double SimLog(double x) {
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // exact: x = m * 2^exponent, m in [0.5, 1)
  // Centres m around 1 to keep s small: 8 arrives as 0.5 * 2^4 and becomes 1 * 2^3.
  if (m < 0.70710678118654752) {
    m *= 2.0;
    --exponent;
  }
  // ln m = 2 atanh(s) with |s| <= 0.172: 12 terms of the series reach double
  // precision. Horner's rule over rounded reciprocals: no division per term.
  static const double ODD[12] = {1.0,      1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                                 1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double series = ODD[11];
  for (int k = 10; k >= 0; --k) series = series * s2 + ODD[k];
  const double sum = s * series;
  return 2.0 * sum + exponent * LN2;
}

double SimExpNegative(double x) {
  double whole = 1.0;
  int n = static_cast<int>(x);
  const double f = x - n;
  for (; n > 0; --n) whole *= EXP_MINUS_ONE;
  // e^-f for f in [0, 1): 20 Taylor terms reach double precision.
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 20; ++k) {
    term *= -f / k;
    sum += term;
  }
  return whole * sum;
}

double SimPoisson(SimRandom& random, double mean) {
  return SimPoisson(random, mean, mean > 0.0 && mean < 30.0 ? SimExpNegative(mean) : 0.0);
}

double SimPoisson(SimRandom& random, double mean, double expMinusMean) {
  if (mean <= 0.0) return 0.0;
  // The result can be fractional or even negative.
  if (mean >= 30.0) return mean + std::sqrt(mean) * random.Normal();
  const double u = random.Uniform();
  double p = expMinusMean;
  double cdf = p;
  int k = 0;
  static const auto RECIPROCALS = [] {
    std::array<double, 201> table{};
    for (int i = 1; i <= 200; ++i) table[i] = 1.0 / i;  // correctly rounded, so the same everywhere
    return table;
  }();
  // With mean 1 and u = 0.5 the sum goes 0.368, 0.736 and gives 1; the cap ends the walk if
  // rounding keeps it below u.
  while (u > cdf && k < 200) {
    ++k;
    p *= mean * RECIPROCALS[k];
    cdf += p;
  }
  return k;
}
