/*
 * Puts a message on the error stream as one line and flushes it at once.
 */
#include "ctl/CtlMessage.h"

#include <ostream>

#include "defects/DefectTextParser.h"

void TellMessage(std::ostream& err, const std::string& message) {
  err << OnOneLine(message) << '\n';
  err.flush();
}
