// Frame files grouped by what was stated of them when they were taken.
#pragma once
#include <string>
#include <vector>

// Dark frames taken at one stated exposure.
struct DarkGroup {
  double exposure = 0;  // s
  std::vector<std::string> paths;
};

// Flat frames taken at one stated aperture (f-number).
struct FlatGroup {
  double fNumber = 0;
  std::vector<std::string> paths;
};
