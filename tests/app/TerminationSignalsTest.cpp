// Termination signals in a child process of their own: the first asks the
// program to close, a second ends it even when that close cannot finish.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <optional>

#include "ChildExit.h"
#include "TerminationSignals.h"

namespace {

using namespace std::chrono_literals;

// A child whose close request never returns; it reports on `ready` once it waits for signals.
pid_t startStuckCloser(int ready) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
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

char readByte(int fd) {
  char byte = 0;
  return read(fd, &byte, 1) == 1 ? byte : '\0';
}

TEST(TerminationSignals, ASecondSignalEndsAProgramWhoseCloseHangs) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = startStuckCloser(ready[1]);
  close(ready[1]);
  ASSERT_EQ(readByte(ready[0]), 'r');

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(readByte(ready[0]), 'c');  // the first one became a close request
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const std::optional<int> status = waitForExit(pid, 30s);
  close(ready[0]);
  if (!status) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the second signal was swallowed";
  }
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGINT);
}

}  // namespace
