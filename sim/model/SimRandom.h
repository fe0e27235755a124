// Random numbers for the simulated sensor that come out the same with every
// compiler and standard library: SplitMix64 steps, and normal and Poisson
// samples computed here with nothing but IEEE arithmetic and sqrt (no
// std:: distributions, no library log or exp).
#pragma once

#include <cstdint>

class SimRandom {
 public:
  // The stream for one purpose and place: the same keys give the same numbers.
  SimRandom(std::uint64_t seed, std::uint64_t purpose, std::uint64_t a, std::uint64_t b);

  std::uint64_t Next();
  double Uniform();                      // [0, 1), 53 bits
  std::uint32_t Below(std::uint32_t n);  // 0 to n - 1 (n > 0)
  double Normal();                       // mean 0, spread 1

 private:
  std::uint64_t state_;
  double spare_ = 0;
  bool hasSpare_ = false;
};

// Natural logarithm of x > 0, from the exponent and a series for the mantissa.
double SimLog(double x);

// e^-x for 0 <= x <= 700.
double SimExpNegative(double x);

// A Poisson count of the given mean: exact by inversion below 30, the normal
// approximation from there (not rounded, as fits signals of many electrons).
double SimPoisson(SimRandom& random, double mean);
// The same with e^-mean given, for a mean used over and over.
double SimPoisson(SimRandom& random, double mean, double expMinusMean);
