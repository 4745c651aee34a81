// The real program, copied beside a settings file of its own, asked to stop
// by a signal while it idles with its port open.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ChildExit.h"
#include "PseudoTerminal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kNoSandbox = 120;

// The machine's serial ports: hidden from the program, so that no test run can reach one.
std::vector<std::string> serialDeviceNodes() {
  std::vector<std::string> nodes;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev")) {
    const std::string name = entry.path().filename().string();
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM", "ttyAMA"})
      if (name.rfind(prefix, 0) == 0) nodes.push_back(entry.path().string());
  }
  return nodes;
}

// Runs `program` with the machine's serial ports replaced by /dev/null in a
// mount namespace of its own.
pid_t startSandboxed(const std::string& program) {
  const std::vector<std::string> masked = serialDeviceNodes();
  std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  const pid_t pid = fork();
  if (pid != 0) return pid;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    _exit(kNoSandbox);
  for (const std::string& node : masked)
    if (mount("/dev/null", node.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(kNoSandbox);
  const int devNull = ::open("/dev/null", O_RDWR);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(devNull, fd);
  execve(program.c_str(), argv, envp.data());
  _exit(127);
}

bool exclusiveFlagSet(int fd) {
  int exclusive = 0;
  return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class ProgramOnSignal : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessik-run-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    fs::copy_file(TESSIK_PROGRAM, program());
    fs::permissions(program(), fs::perms::owner_all);
    std::ofstream(folder / "Tessik.INI") << "[Main]\nCOMPort=" << pty.slavePath() << "\n";
    probe = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);  // root passes the exclusive flag
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ::close(probe);
    fs::remove_all(folder);
  }

  std::string program() const { return (folder / "Tessik").string(); }

  // Waits for the program to end; its wait status, or nothing after the time-out.
  std::optional<int> waitForEnd(std::chrono::milliseconds timeout) {
    const std::optional<int> status = waitForExit(pid, timeout);
    if (status) pid = -1;
    return status;
  }

  PseudoTerminal pty;
  fs::path folder;
  int probe = -1;
  pid_t pid = -1;
};

TEST_P(ProgramOnSignal, ClosesTheWindowTheNormalWay) {
  pid = startSandboxed(program());
  bool holdsPort = false;
  for (auto waited = 0ms; !holdsPort && waited < 30s; waited += 10ms) {
    std::this_thread::sleep_for(10ms);
    holdsPort = exclusiveFlagSet(probe);
    if (!holdsPort && waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      FAIL() << "the program ended before it opened its port";
    }
  }
  ASSERT_TRUE(holdsPort) << "the program never opened its port";
  std::this_thread::sleep_for(200ms);  // idle

  ASSERT_EQ(kill(pid, GetParam()), 0);
  const std::optional<int> status = waitForEnd(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  ASSERT_NE(WEXITSTATUS(*status), kNoSandbox) << "no mount namespace for the program";
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(readFile(folder / "Tessik.INI"), "[Main]\nCOMPort=" + pty.slavePath() + "\nBaudrate=9600\n");
  EXPECT_FALSE(exclusiveFlagSet(probe));
  const std::string lockName = "LCK..pts_" + pty.slavePath().substr(std::strlen("/dev/pts/"));
  EXPECT_FALSE(fs::exists(fs::path("/var/lock") / lockName));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramOnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return "SIG" + std::string(sigabbrev_np(info.param)); });

}  // namespace
