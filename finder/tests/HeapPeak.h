// The heap a program holds at its peak, counted by its own operator new over
// malloc (each block by its usable size). Only a program that links
// HeapPeak.cpp counts, and it counts every allocation it makes.
#pragma once

#include <cstddef>

// The most heap held at once between its making and Bytes(), beyond what
// was held when it was made. One at a time.
class HeapPeakMeter {
 public:
  HeapPeakMeter();
  std::size_t Bytes() const;

 private:
  std::size_t start_;
};
