#include "ctl/CtlOutput.h"

#include <ostream>

void Tell(std::ostream& err, const std::string& message) {
  std::string line;
  line.reserve(message.size());
  for (const char c : message) {
    if (c == '\n' || c == '\r') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  err << line << '\n';
  err.flush();
}
