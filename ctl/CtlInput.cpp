#include "ctl/CtlInput.h"

#include <fstream>
#include <istream>

#include "ctl/CtlMessage.h"

namespace {

// Through the stream itself, so that a failed read (badbit) is seen and not
// taken as the end of the text.
bool ReadWholeStream(std::istream& in, std::string& text) {
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  return !in.bad();
}

}  // namespace

std::string InputName(const std::string& path) { return path == STANDARD_INPUT_PATH ? "<stdin>" : path; }

bool ReadInputText(const std::string& path, std::istream& in, std::ostream& err, std::string& text) {
  if (path == STANDARD_INPUT_PATH) {
    if (ReadWholeStream(in, text)) return true;
    TellMessage(err, "Cannot read standard input.");
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (file && ReadWholeStream(file, text)) return true;
  TellMessage(err, "Cannot read " + path + ".");
  return false;
}
