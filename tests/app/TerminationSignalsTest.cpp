// Termination signals in a child process of their own: the first asks the
// program to close, a later one ends it even when that close cannot finish.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <optional>
#include <thread>

#include "ChildExit.h"
#include "TerminationSignals.h"

namespace {

using namespace std::chrono_literals;

// A child whose close request never returns; it reports on `ready` once it
// waits for signals, and with a 'c' for each close request.
pid_t startStuckCloser(int ready, int ignoredAtStart = 0) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (ignoredAtStart) signal(ignoredAtStart, SIG_IGN);  // as nohup leaves it
  int argc = 1;
  char name[] = "stuck";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  TerminationSignals closeOnSignal([ready] {
    [[maybe_unused]] const ssize_t n = write(ready, "c", 1);
    for (;;) pause();  // a close that hangs, e.g. on a box nobody answers
  });
  [[maybe_unused]] const ssize_t n = write(ready, "r", 1);
  QCoreApplication::exec();
  _exit(0);
}

// The next byte from the child, or '\0' when none comes within `timeout`.
char readByte(int fd, std::chrono::milliseconds timeout = 30s) {
  pollfd waiter{fd, POLLIN, 0};
  char byte = 0;
  if (poll(&waiter, 1, static_cast<int>(timeout.count())) != 1) return '\0';
  return read(fd, &byte, 1) == 1 ? byte : '\0';
}

class StuckCloser : public ::testing::Test {
protected:
  void start(int ignoredAtStart = 0) {
    ASSERT_EQ(pipe(ready), 0);
    pid = startStuckCloser(ready[1], ignoredAtStart);
    close(ready[1]);
    ASSERT_EQ(readByte(ready[0]), 'r');
  }
  void TearDown() override {
    close(ready[0]);
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // To the child only while it runs: a pid of -1 would reach every process.
  bool signalChild(int signalNumber) const { return pid > 0 && kill(pid, signalNumber) == 0; }
  // No failure can be seen as soon as it happens: a short look is enough,
  // since a child wrongly ended ends at once.
  bool endsWithin(std::chrono::milliseconds timeout) {
    const std::optional<int> status = waitForExit(pid, timeout);
    if (status) {
      pid = -1;
      lastStatus = *status;
    }
    return status.has_value();
  }

  int ready[2] = {-1, -1};
  pid_t pid = -1;
  int lastStatus = 0;
};

// Logout sends SIGTERM and SIGHUP at once: the second belongs to the close
// the first asked for. Only a signal once the close has had its time ends it.
TEST_F(StuckCloser, ASignalAfterTheYoungCloseEndsItOneDuringItDoesNot) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(signalChild(SIGTERM));
  ASSERT_EQ(readByte(ready[0]), 'c');  // the first one became a close request
  const auto closeAsked = std::chrono::steady_clock::now();
  ASSERT_TRUE(signalChild(SIGHUP));
  EXPECT_FALSE(endsWithin(500ms)) << "a signal right after the first ended the program";
  EXPECT_EQ(readByte(ready[0], 100ms), '\0') << "asked to close twice";

  std::this_thread::sleep_until(closeAsked + 2500ms);
  ASSERT_TRUE(signalChild(SIGINT));
  ASSERT_TRUE(endsWithin(30s)) << "the late signal was swallowed";
  ASSERT_TRUE(WIFSIGNALED(lastStatus));
  EXPECT_EQ(WTERMSIG(lastStatus), SIGINT);
}

TEST_F(StuckCloser, ASignalIgnoredAtStartStaysIgnored) {
  ASSERT_NO_FATAL_FAILURE(start(SIGHUP));
  ASSERT_TRUE(signalChild(SIGHUP));
  EXPECT_EQ(readByte(ready[0], 500ms), '\0') << "an ignored signal asked to close";
  EXPECT_FALSE(endsWithin(100ms));
  ASSERT_TRUE(signalChild(SIGTERM));
  EXPECT_EQ(readByte(ready[0]), 'c');
  std::this_thread::sleep_for(2500ms);  // past the young close: SIGHUP still finds it ignored
  ASSERT_TRUE(signalChild(SIGHUP));
  EXPECT_FALSE(endsWithin(500ms)) << "SIGHUP was armed again";
}

}  // namespace
