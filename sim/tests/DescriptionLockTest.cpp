// The description file's lock between processes (native: forked writers).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "sim/model/DescriptionFile.h"
#include "sim/tests/SimTestSupport.h"

namespace {

// One read-modify-write: camera 1's capacity goes up by one. whenBusy is
// called if the lock was held when it first tried.
bool Increment(const std::string& path, const std::function<void()>& whenBusy = {}) {
  std::string error;
  return UpdateDescriptionFile(
      path,
      [](SimDescription& d, std::string&) {
        d.cameras.at(0).settings.capacity += 1;
        return true;
      },
      error, whenBusy);
}

std::uint32_t Capacity(const std::string& path) {
  SimDescription d;
  std::string error;
  EXPECT_TRUE(LoadDescriptionFile(path, d, error)) << error;
  return d.cameras.empty() ? 0 : d.cameras[0].settings.capacity;
}

// A child process that runs body and exits with its result (0 = true).
template <typename Body>
pid_t Fork(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class DescriptionLockTest : public testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, "camera 1\n  capacity 0\nend\n"); }

  // Forks a child that takes the lock, says so through a pipe, then runs hold.
  template <typename Hold>
  pid_t ForkHolder(Hold hold) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = Fork([&] {
      DescriptionLock lock(path_);
      if (!lock.Acquire()) return false;
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) return false;
      return hold();
    });
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the holder never took the lock";
    close(ready[0]);
    close(ready[1]);
    return pid;
  }

  ScratchFolder folder_;
  std::string path_ = folder_.File("cameras.txt");
};

TEST_F(DescriptionLockTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
  constexpr int EACH = 150;
  const auto writer = [&] {
    for (int i = 0; i < EACH; ++i)
      if (!Increment(path_)) return false;
    return true;
  };
  const pid_t first = Fork(writer);
  const pid_t second = Fork(writer);
  EXPECT_EQ(ExitCode(first), 0);
  EXPECT_EQ(ExitCode(second), 0);
  EXPECT_EQ(Capacity(path_), 2u * EACH);
}

// Holding it longer than any wait must not let another writer in: a writer
// is refused for the whole of a hold longer than the wait the lock file once
// allowed, and one that waits writes on top of the holder's change.
TEST_F(DescriptionLockTest, ASlowWriterIsWaitedForNeverOvertaken) {
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  const pid_t slow = ForkHolder([&] {
    SimDescription d;
    std::string error;
    if (!LoadDescriptionFile(path_, d, error)) return false;
    char byte;
    if (read(release[0], &byte, 1) != 1) return false;
    d.cameras.at(0).settings.capacity += 1;
    return WriteTextFileAtomically(path_, FormatSimDescription(d), error);
  });
  {
    // Tries again and again for the whole time; the holder lets go only when told.
    DescriptionLock other(path_);
    EXPECT_FALSE(other.Acquire(3500)) << "overtook a holder that kept the lock";
  }
  bool waiterWrote = false;
  std::atomic<bool> waited{false};
  std::thread waiter([&] { waiterWrote = Increment(path_, [&] { waited = true; }); });
  EXPECT_TRUE(Eventually([&] { return waited.load(); })) << "the second writer never met the held lock";
  const char byte = 1;
  EXPECT_EQ(write(release[1], &byte, 1), 1);
  waiter.join();
  EXPECT_TRUE(waiterWrote);
  EXPECT_EQ(ExitCode(slow), 0);
  EXPECT_EQ(Capacity(path_), 2u) << "the waiting writer's change was lost or came first";
  close(release[0]);
  close(release[1]);
}

TEST_F(DescriptionLockTest, AHeldLockIsRefusedThenFreedByItsHoldersDeath) {
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = ForkHolder([&] {
    char byte;
    return read(release[0], &byte, 1) == 1;  // holds until killed
  });
  {
    DescriptionLock lock(path_);
    EXPECT_FALSE(lock.Acquire(300)) << "taken while another process holds it";
  }
  EXPECT_TRUE(std::filesystem::exists(path_ + ".lock")) << "a held lock file was deleted";
  kill(holder, SIGKILL);
  EXPECT_EQ(ExitCode(holder), 128 + SIGKILL);
  DescriptionLock lock(path_);
  EXPECT_TRUE(lock.Acquire(2000)) << "a killed holder's lock was not released";
  close(release[0]);
  close(release[1]);
}

}  // namespace
