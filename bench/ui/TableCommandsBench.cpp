// Measures the table commands on a shown dialog under Wine, against the
// simulated camera, and prints the figures. Not a test: it asserts nothing.
//
//   norrith_table_bench [entries]      (default 8192, the simulated camera's largest table)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/resource.h"
#include "tests/ui/NorrithSession.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Description(int entries, int delayMs) {
  std::string text = "delay " + std::to_string(delayMs) +
                     "\ncamera 1\n  label Brimlet BX-2048\n  width 4096\n"
                     "  height 4096\n  support 4\n  capacity " +
                     std::to_string(entries) + "\n";
  for (int i = 0; i < entries; ++i) {
    text += "  defect " + std::to_string(100 + i / 64) + ", " + std::to_string(100 + i % 64) + ", 1, 1\n";
  }
  return text + "end\n";
}

std::size_t Transfers(const NorrithSession& session) {
  return session.CallsOf("ReadMemory").size() + session.CallsOf("WriteMemory").size();
}

// Runs one command and answers its confirmation; the wall time in ms.
double TimeCommand(NorrithSession& session, int button, int answer) {
  const auto start = Clock::now();
  auto click = session.Click(button);
  if (!click) return -1;
  double asked = 0;
  if (answer != 0) {
    MessageBoxInfo box;
    if (session.WaitForMessageBox(box, std::chrono::seconds(30))) {
      asked = MillisecondsSince(start);
      NorrithSession::Answer(box, answer);
    }
  }
  const auto answered = Clock::now();
  click->WaitDone(std::chrono::seconds(600));
  // The user's think time is not the command's.
  return asked + std::chrono::duration<double, std::milli>(Clock::now() - answered).count();
}

void RunCommands(int entries, int delayMs) {
  NorrithSession session(Description(entries, delayMs));
  NorrithSession::WaitUntil([&] { return session.Enabled(IDC_READ); }, std::chrono::seconds(10));
  session.Settle();

  // A read carries up to 67 records; a write up to 66 and the marker that
  // every write transfer must end in.
  const std::size_t minimumRead = (static_cast<std::size_t>(entries) + 66) / 67;
  const std::size_t minimumWrite = (static_cast<std::size_t>(entries) + 65) / 66;

  std::size_t before = Transfers(session);
  const double readMs = TimeCommand(session, IDC_READ, 0);
  const std::size_t readTransfers = Transfers(session) - before;
  const std::size_t textLength = session.Text(IDC_DEFECT_EDIT).size();

  before = Transfers(session);
  const double overwriteMs = TimeCommand(session, IDC_OVERWRITE, IDOK);
  const std::size_t writeTransfers = Transfers(session) - before;

  before = Transfers(session);
  const double eraseMs = TimeCommand(session, IDC_ERASE, IDYES);
  const std::size_t eraseTransfers = Transfers(session) - before;

  std::printf("%6d entries, delay %d ms per transfer (box text %zu characters)\n", entries, delayMs, textLength);
  std::printf("  %-9s %5zu transfers (minimum %4zu)  %9.1f ms wall  %9.1f ms outside the library transfers\n", "Read",
              readTransfers, minimumRead, readMs, readMs - static_cast<double>(readTransfers) * delayMs);
  std::printf("  %-9s %5zu transfers (minimum %4zu)  %9.1f ms wall  %9.1f ms outside the library transfers\n",
              "Overwrite", writeTransfers, minimumWrite, overwriteMs,
              overwriteMs - static_cast<double>(writeTransfers) * delayMs);
  std::printf("  %-9s %5zu transfers (minimum %4d)  %9.1f ms wall  %9.1f ms outside the library transfers\n", "Erase",
              eraseTransfers, 1, eraseMs, eraseMs - static_cast<double>(eraseTransfers) * delayMs);
}

// The two ways of filling a shown multi-line edit box with `lines` lines:
// one select and replace per line, or one replacement of the whole text.
void CompareFillingTheBox(int lines) {
  HWND box = ::CreateWindowExA(
      0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL, 0,
      0, 400, 500, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ::SendMessageA(box, EM_SETLIMITTEXT, 0, 0);
  std::string whole;
  for (int i = 0; i < lines; ++i)
    whole += std::to_string(100 + i / 64) + ", " + std::to_string(100 + i % 64) + ", 1, 1\r\n";

  auto start = Clock::now();
  std::size_t length = 0;
  for (int i = 0; i < lines; ++i) {
    const std::string line = std::to_string(100 + i / 64) + ", " + std::to_string(100 + i % 64) + ", 1, 1\r\n";
    ::SendMessageA(box, EM_SETSEL, length, length);
    ::SendMessageA(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    length += line.size();
  }
  const double perLine = MillisecondsSince(start);

  ::SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  start = Clock::now();
  ::SendMessageA(box, EM_SETSEL, 0, -1);
  ::SendMessageA(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(whole.c_str()));
  ::SendMessageA(box, EM_SETSEL, 0, 0);
  ::SendMessageA(box, EM_SCROLLCARET, 0, 0);
  const double once = MillisecondsSince(start);
  ::DestroyWindow(box);

  std::printf(
      "Filling a shown edit box with %d lines (%zu characters): one select+replace per line %.0f ms, "
      "one replacement %.1f ms\n",
      lines, whole.size(), perLine, once);
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 8192;
  CompareFillingTheBox(5000);
  RunCommands(5000, 0);
  RunCommands(entries, 0);
  RunCommands(entries, 1);
  return 0;
}
