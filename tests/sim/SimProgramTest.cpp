// The built tessik-sim program, ended by the signals a user or a logout sends.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ChildExit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts the simulator with a link in `folder`; its output goes nowhere.
pid_t startSimulator(const fs::path& link) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  execl(TESSIK_SIM_PROGRAM, TESSIK_SIM_PROGRAM, "--quiet", "--link", link.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

bool waitForLink(const fs::path& link, pid_t pid) {
  for (auto waited = 0ms; waited < 10s; waited += 10ms) {
    if (fs::is_symlink(fs::symlink_status(link))) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(SimProgram, EndsCleanlyOnEveryStopSignal) {
  char pattern[] = "/tmp/tessik-sim-program-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path link = fs::path(pattern) / "ttyOneWire";
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t pid = startSimulator(link);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForLink(link, pid)) << "the simulator did not place its link";
    ASSERT_EQ(kill(pid, signal), 0);
    const auto status = waitForExit(pid, 10s);
    if (!status) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "still running";
    }
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "link left behind";
    fs::remove(link);
  }
  fs::remove_all(pattern);
}

}  // namespace
