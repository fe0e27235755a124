// Robust statistics: medians and median-based spreads, and the tail of the
// sample variance, used to set thresholds that a few defects cannot move.
#pragma once

#include <cstddef>
#include <vector>

// Scales a median absolute deviation to a normal distribution's spread.
constexpr double MAD_TO_SIGMA = 1.4826;

// The median (the upper one for an even count); reorders values. 0 when empty.
double MedianOf(std::vector<float>& values);

// 1.4826 x the median absolute deviation from the median; reorders values.
double RobustSpread(std::vector<float>& values);

// A step for sampling about `wanted` of `count` pixels of rows `width` long
// that visits every column alike (coprime with the width).
std::size_t SampleStride(std::size_t count, std::size_t width, std::size_t wanted);

// Sample variances of k degrees of freedom, as multiples of the true variance:
// the median, and the point that a normal variable's z-score tail matches.
double VarianceRatioMedian(double k);
double VarianceRatioAt(double k, double z);
// The z-score that a variance ratio corresponds to (inverse of the above).
double VarianceRatioZ(double k, double ratio);
