// find's progress under Wine, as norrithctl.exe shows it on each kind of
// standard error: into a file or a pipe, one line a phase when --progress
// asks and nothing otherwise; on a console, one line rewritten in place,
// read back from the console's screen buffer while the run goes on, and
// cleared before the summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <sstream>
#include <utility>

#include "tests/ctl/CtlFolder.h"
#include "tests/find/CamsimFrameFiles.h"
#include "tests/ui/SimCameras.h"

namespace {

constexpr int K_FRAMES = 12;  // of each kind: a run long enough to be watched

// 320 x 240 with a few defects.
std::string SensorCamera() {
  return CameraBlock(1, "Brimlet BX-320", 320, 240, 64,
                     "  sensor seed 21\n  sensor strength 15 40\n  sensor hot 6\n  sensor dead 3\n  sensor column 1\n");
}

// The find arguments naming every frame camsim wrote.
std::string FrameArguments() { return "find " + FrameListArguments(K_FRAMES); }

class Frames : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new CtlFolder(SensorCamera(), LibraryPlacement::Absent);
    const CtlResult taken = folder_->RunCamsim("frames 1 --dark " + std::to_string(K_FRAMES) + " --flat " +
                                               std::to_string(K_FRAMES) + " --out frames");
    ASSERT_EQ(taken.status, 0) << taken.err;
    truth_ = folder_->ReadTextFile("frames\\truth.txt");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static CtlFolder* folder_;
  static std::string truth_;
};
CtlFolder* Frames::folder_ = nullptr;
std::string Frames::truth_;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Standard error as a file or as a pipe, read back byte for byte.
enum class Sink { File, Pipe };

struct Redirected {
  int status = -1;
  std::string out, err;
};

Redirected RunInto(const CtlFolder& folder, Sink sink, const std::string& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Redirected run;
  if (sink == Sink::File) {
    static int runs = 0;
    const std::string name = "progress-err-" + std::to_string(++runs) + ".txt";
    HANDLE file = ::CreateFileA(folder.File(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    std::unique_ptr<CtlProcess> process = folder.StartWithError(arguments, file);
    ::CloseHandle(file);
    if (!process) return run;
    const CtlResult result = process->Wait();
    run.status = result.status;
    run.out = result.out;
    run.err = folder.ReadTextFile(name);
    return run;
  }
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::unique_ptr<CtlProcess> process = folder.StartWithError(arguments, writeEnd);
  ::CloseHandle(writeEnd);  // the program's copy is the last: its end is the pipe's
  char buffer[4096];
  DWORD got = 0;
  while (process && ::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) run.err.append(buffer, got);
  ::CloseHandle(readEnd);
  if (!process) return run;
  const CtlResult result = process->Wait();
  run.status = result.status;
  run.out = result.out;
  return run;
}

struct SinkCase {
  Sink sink;
  const char* name;
};

class ProgressRedirected : public Frames, public testing::WithParamInterface<SinkCase> {};

TEST_P(ProgressRedirected, OneLineAPhaseWithProgressAndNoneWithout) {
  const Sink sink = GetParam().sink;
  const Redirected asked = RunInto(*folder_, sink, FrameArguments() + " --progress");
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out, truth_);
  // Whole lines only: no carriage return but the one before each line break.
  for (std::size_t at = asked.err.find('\r'); at != std::string::npos; at = asked.err.find('\r', at + 1)) {
    ASSERT_EQ(asked.err[at + 1], '\n') << asked.err;
  }
  std::vector<std::string> progress;
  for (std::string line : Lines(asked.err)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("progress: ", 0) == 0) progress.push_back(line);
  }
  // Each phase as it begins, with the frames read by then; the dark stack
  // is analysed before the flat frames are read.
  const int total = 2 * K_FRAMES;
  const std::string half = std::to_string(K_FRAMES), all = std::to_string(total);
  const std::pair<const char*, std::string> expected[] = {
      {"dark frames", "0"}, {"analysis", half}, {"flat frames", half}, {"analysis", all}, {"table", all}};
  ASSERT_EQ(progress.size(), std::size(expected)) << asked.err;
  for (std::size_t i = 0; i < progress.size(); ++i) {
    const std::regex line("progress: " + std::string(expected[i].first) + ", " + expected[i].second + " of " + all +
                          " frames read, at [0-9.]+ (s|min)");
    EXPECT_TRUE(std::regex_match(progress[i], line)) << progress[i];
  }
  // The log's lines come before the summary's.
  EXPECT_LT(asked.err.find("progress: table"), asked.err.find("frames: " + std::to_string(K_FRAMES) + " dark"));

  const Redirected quiet = RunInto(*folder_, sink, FrameArguments());
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, truth_);
  EXPECT_EQ(quiet.err.find("progress"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("find: "), std::string::npos) << quiet.err;
  // The same summary, less the log's lines.
  std::string summary;
  for (const std::string& line : Lines(asked.err)) {
    if (line.rfind("progress: ", 0) != 0) summary += line + "\n";
  }
  EXPECT_EQ(summary, quiet.err);
}

INSTANTIATE_TEST_SUITE_P(NorrithCtlFind, ProgressRedirected,
                         testing::Values(SinkCase{Sink::File, "File"}, SinkCase{Sink::Pipe, "Pipe"}),
                         [](const testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

// A console of this process's own, as a user's window would be, with a screen
// buffer for the program's standard error alone. Wine gives a program started
// without a terminal a console with no window and no buffer to read; a console
// allocated anew has both, with the null display driver too.
class OwnConsole {
 public:
  OwnConsole() {
    const HANDLE saved[3] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                             ::GetStdHandle(STD_ERROR_HANDLE)};
    ::FreeConsole();
    const bool allocated = ::AllocConsole() != 0;
    // The test's own output still goes where it went.
    ::SetStdHandle(STD_INPUT_HANDLE, saved[0]);
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
    ::SetStdHandle(STD_ERROR_HANDLE, saved[2]);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (allocated) {
      buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
    }
  }
  // The console stays: freeing it under Wine also cuts this process's
  // redirected output off.
  ~OwnConsole() {
    if (buffer_ != INVALID_HANDLE_VALUE) ::CloseHandle(buffer_);
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  bool Ready() const { return buffer_ != INVALID_HANDLE_VALUE; }
  HANDLE Buffer() const { return buffer_; }

  // The first rows as shown, trailing blanks dropped, in one read: what
  // the program writes meanwhile falls wholly before or after it.
  std::vector<std::string> Rows(SHORT count) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(buffer_, &info);
    const std::size_t width = static_cast<std::size_t>(info.dwSize.X);
    std::string text(width * static_cast<std::size_t>(count), ' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterA(buffer_, &text[0], static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    text.resize(read);
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at += width) {
      std::string row = text.substr(at, width);
      while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
      rows.push_back(row);
    }
    return rows;
  }

 private:
  HANDLE buffer_ = INVALID_HANDLE_VALUE;
};

TEST_F(Frames, OnAConsoleOneLineIsRewrittenInPlaceAndClearedBeforeTheSummary) {
  const OwnConsole console;
  ASSERT_TRUE(console.Ready()) << "no console: error " << ::GetLastError();
  std::unique_ptr<CtlProcess> process = folder_->StartWithError(FrameArguments(), console.Buffer());
  ASSERT_TRUE(process);
  // Watched while it runs: whenever the first row shows progress, nothing
  // is below it.
  const std::regex shown("find: (dark frames|flat frames|analysis|table), [0-9]+ of " + std::to_string(2 * K_FRAMES) +
                         " frames read.*");
  int seen = 0, second = 0;
  std::string example;
  while (process->Running()) {
    const std::vector<std::string> rows = console.Rows(2);
    if (rows.size() == 2 && rows[0].rfind("find: ", 0) == 0) {
      if (std::regex_match(rows[0], shown)) {
        ++seen;
        example = rows[0];
      }
      if (!rows[1].empty()) ++second;
    }
    ::Sleep(1);
  }
  const CtlResult result = process->Wait();
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out, truth_);
  EXPECT_GT(seen, 0) << "the progress line was never seen";
  EXPECT_EQ(second, 0) << "a second line below the progress, e.g. after " << example;
  // At the end: the summary from the first row on, no trace of the progress.
  std::string screen;
  for (const std::string& row : console.Rows(40)) screen += row + "\n";
  EXPECT_EQ(screen.rfind("frames: " + std::to_string(K_FRAMES) + " dark, " + std::to_string(K_FRAMES) + " flat", 0), 0u)
      << screen;
  EXPECT_EQ(screen.find("find: "), std::string::npos) << screen;
  EXPECT_THAT(screen, testing::HasSubstr("dropped: 0"));
}

}  // namespace
