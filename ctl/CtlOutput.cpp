/*
 * Sends a message out as a single line, flushed before returning.
 */
#include "ctl/CtlOutput.h"

#include <ostream>

#include "defects/DefectTextParser.h"

void Tell(std::ostream& err, const std::string& message) {
  err << OnOneLine(message) << '\n';
  err.flush();
}
