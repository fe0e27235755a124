// The all-or-nothing writer against what the folder holds afterwards, read
// back through the standard library: every target whole or untouched, and no
// temporary file left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "output/OutputFiles.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class Scratch {
 public:
  Scratch() {
    static std::atomic<int> serial{0};
    path_ = fs::temp_directory_path() /
            ("norrith-output-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
             std::to_string(serial++));
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Folder() const { return path_.string(); }
  // Every name in the folder, sorted.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Plant(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A text that a torn write cannot pass for: its own byte repeated.
std::string Filled(char c, std::size_t size) { return std::string(size, c); }

TEST(OutputFiles, ReplaceTheirTargetsAndLeaveNothingElse) {
  Scratch scratch;
  Plant(scratch.File("table.txt"), "old table\r\n");
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(WriteOutputs(
      {{scratch.File("table.txt"), "1, 2, 1, 1\r\n"}, {scratch.File("map.svg"), "<svg/>"}, {"-", "to standard output"}},
      out, error))
      << error;
  EXPECT_EQ(Read(scratch.File("table.txt")), "1, 2, 1, 1\r\n");
  EXPECT_EQ(Read(scratch.File("map.svg")), "<svg/>");
  EXPECT_EQ(out.str(), "to standard output");
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"map.svg", "table.txt"}));
  // An empty content is a file too.
  ASSERT_TRUE(WriteOutputs({{scratch.File("table.txt"), ""}}, out, error)) << error;
  EXPECT_EQ(Read(scratch.File("table.txt")), "");
  EXPECT_TRUE(fs::exists(scratch.File("table.txt")));
}

// One target that cannot be written: every target keeps what it held, and
// the folders hold no more files than before.
TEST(OutputFiles, OneFailureLeavesEveryTargetUntouched) {
  Scratch scratch;
  fs::create_directory(scratch.File("folder"));
  struct Case {
    const char* name;
    std::string failing;  // a target that cannot be replaced
  };
  const Case cases[] = {
      {"its folder is missing", scratch.File("missing") + "/map.svg"},
      {"it is a folder", scratch.File("folder")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plant(scratch.File("table.txt"), "old table\r\n");
    Plant(scratch.File("after.txt"), "old after\r\n");
    const std::set<std::string> before = scratch.Names();
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(WriteOutputs({{scratch.File("table.txt"), "new table\r\n"},
                               {"-", "standard output"},
                               {c.failing, "<svg/>"},
                               {scratch.File("after.txt"), "new after\r\n"}},
                              out, error));
    EXPECT_THAT(error, HasSubstr(c.failing + ": cannot be written: "));
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(Read(scratch.File("table.txt")), "old table\r\n");
    EXPECT_EQ(Read(scratch.File("after.txt")), "old after\r\n");
    EXPECT_EQ(out.str(), "") << "standard output comes last, only when every file is in place";
    EXPECT_EQ(scratch.Names(), before);
    EXPECT_TRUE(fs::is_empty(scratch.File("folder")));
  }
}

#ifndef _WIN32
// The disk fills up halfway through the file (a file-size limit stands in
// for it): the target keeps its old bytes.
TEST(OutputFiles, AWriteCutShortLeavesTheTargetUntouched) {
  Scratch scratch;
  Plant(scratch.File("table.txt"), "old table\r\n");
  const std::set<std::string> before = scratch.Names();
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::ostringstream out;
  std::string error;
  const bool written = WriteOutputs({{scratch.File("table.txt"), Filled('x', 10000)}}, out, error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  EXPECT_THAT(error, HasSubstr("table.txt: cannot be written: File too large"));
  EXPECT_EQ(Read(scratch.File("table.txt")), "old table\r\n");
  EXPECT_EQ(scratch.Names(), before);
}
#endif

// Runs writing the same target at once each use a temporary file of their
// own: every write succeeds, and the target always holds one of them whole.
// (Windows refuses to replace a file another program holds open, so the
// reader looks on only elsewhere.)
TEST(OutputFiles, WritersOfTheSameTargetAtOnceNeverMixTheirFiles) {
  Scratch scratch;
  const std::string target = scratch.File("table.txt");
  constexpr int WRITES = 25;
  std::atomic<int> failures{0};
  std::atomic<int> torn{0};
  std::atomic<bool> stop{false};
  const std::string a = Filled('a', 100000);
  const std::string b = Filled('b', 150000);
  std::thread reader([&] {
#ifdef _WIN32
    return;
#endif
    while (!stop) {
      const std::string seen = Read(target);
      if (!seen.empty() && seen != a && seen != b) ++torn;
    }
  });
  const auto writer = [&](const std::string& content) {
    for (int i = 0; i < WRITES; ++i) {
      std::ostringstream out;
      std::string error;
      if (!WriteOutputs({{target, content}}, out, error)) {
        ADD_FAILURE() << error;
        ++failures;
      }
    }
  };
  std::thread first(writer, a);
  std::thread second(writer, b);
  first.join();
  second.join();
  stop = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "a reader saw a mixed or partial file";
  const std::string last = Read(target);
  EXPECT_TRUE(last == a || last == b);
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"table.txt"}));
}

// A stream that refuses every byte, as a full disk or a closed pipe does.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(OutputFiles, AStandardOutputThatRefusesIsAFailure) {
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  std::string error;
  EXPECT_FALSE(WriteStandardOutput(out, "1, 1, 1, 1\r\n", error));
  EXPECT_EQ(error, "standard output: cannot be written");
  Scratch scratch;
  std::ostream again(&refusing);
  EXPECT_FALSE(WriteOutputs({{scratch.File("map.svg"), "<svg/>"}, {"-", "1, 1, 1, 1\r\n"}}, again, error));
  EXPECT_EQ(error, "standard output: cannot be written");
  // Nothing else can be undone: the file is written before standard output.
  EXPECT_EQ(Read(scratch.File("map.svg")), "<svg/>");
}

TEST(OutputFiles, NewFilesNeverReplaceOneThatExists) {
  Scratch scratch;
  const std::string folder = scratch.File("deep") + "/er";
  std::string first, second, error;
  ASSERT_TRUE(SaveNewFile(folder, "1_camera", ".txt", "first\r\n", first, error)) << error;
  ASSERT_TRUE(SaveNewFile(folder, "1_camera", ".txt", "second\r\n", second, error)) << error;
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).filename().string(), "1_camera.txt");
  EXPECT_EQ(fs::path(second).filename().string(), "1_camera-2.txt");
  EXPECT_EQ(Read(first), "first\r\n");
  EXPECT_EQ(Read(second), "second\r\n");
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"1_camera.txt", "1_camera-2.txt"}));

  // A folder that cannot be made: a file stands in its way.
  Plant(scratch.File("plain"), "a file");
  std::string path;
  EXPECT_FALSE(SaveNewFile(scratch.File("plain") + "/backups", "1_camera", ".txt", "x", path, error));
  EXPECT_THAT(error, HasSubstr("cannot be made"));
  EXPECT_EQ(Read(scratch.File("plain")), "a file");
}

}  // namespace
