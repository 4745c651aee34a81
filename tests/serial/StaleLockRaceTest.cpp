// Several programs that find the same stale lock at once: exactly one of them
// gets the port.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ChildExit.h"
#include "PrivatePortSources.h"
#include "UucpLockFile.h"

namespace {

constexpr char kDevice[] = "ttyRace0";
constexpr int kContenders = 6;

// Contenders wait at `start` until the test closes it, then try the lock and
// report the outcome on `results`; a winner keeps its lock until `finish` closes.
struct Round {
  int start[2];
  int results[2];
  int finish[2];
  std::vector<pid_t> contenders;

  Round() {
    if (pipe(start) != 0 || pipe(results) != 0 || pipe(finish) != 0) throw std::runtime_error("pipe");
  }

  void contend(const std::string& folder) {
    const pid_t pid = fork();
    if (pid != 0) {
      contenders.push_back(pid);
      return;
    }
    ::close(start[1]);
    ::close(finish[1]);
    char byte;
    [[maybe_unused]] ssize_t n = ::read(start[0], &byte, 1);  // EOF: go
    UucpLockFile lock({folder});
    const int error = lock.acquire(kDevice);
    const char outcome = error == 0 ? 'W' : error == EBUSY ? 'B' : 'E';
    n = ::write(results[1], &outcome, 1);
    n = ::read(finish[0], &byte, 1);
    _exit(0);  // a dead holder: the lock is stale for the next round
  }

  // The outcome letters of all contenders: 'W' won, 'B' refused as busy, 'E' another error.
  std::string run() {
    ::close(start[0]);
    ::close(start[1]);
    ::close(results[1]);
    std::string outcomes;
    char letter;
    while (outcomes.size() < contenders.size() && ::read(results[0], &letter, 1) == 1)
      outcomes.push_back(letter);
    ::close(results[0]);
    ::close(finish[0]);
    ::close(finish[1]);
    for (const pid_t pid : contenders) {
      if (!waitForExit(pid, std::chrono::seconds(30))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    return outcomes;
  }
};

pid_t deadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(StaleLockRace, ExactlyOneContenderTakesItOver) {
  PrivatePortSources locks;
  const std::string folder = locks.lockFolder().string();
  const std::filesystem::path lockPath = locks.lockFolder() / UucpLockFile::fileNameFor(kDevice);
  for (int round = 0; round < 150; ++round) {
    char stale[16];
    std::snprintf(stale, sizeof stale, "%10d\n", static_cast<int>(deadPid()));
    std::ofstream(lockPath, std::ios::binary | std::ios::trunc) << stale;

    Round contest;
    for (int i = 0; i < kContenders; ++i) contest.contend(folder);
    const std::string outcomes = contest.run();
    ASSERT_EQ(outcomes.size(), static_cast<size_t>(kContenders)) << "round " << round;
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), 'W'), 1)
        << "round " << round << ": " << outcomes;
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), 'B'), kContenders - 1)
        << "round " << round << ": " << outcomes;
    if (HasFailure()) break;
  }
}

}  // namespace
