// The first fault in a description or a table file.
#pragma once

#include <cstddef>
#include <string>

struct SimParseError {
  std::size_t line = 0;  // 1-based; 0 when the fault is not tied to a line
  std::string message;
};
