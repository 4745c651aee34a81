// The built tessik-sim program, ended by the signals a user or a logout sends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ChildExit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts the simulator with a link at `link` and the given further arguments; its
// output goes nowhere.
pid_t startSimulator(const fs::path& link, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{TESSIK_SIM_PROGRAM, "--quiet", "--link", link.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  execv(TESSIK_SIM_PROGRAM, argv.data());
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

using Bytes = std::vector<uint8_t>;

// The simulator's terminal, raw as the tool opens it; each write waits for its whole echo.
class SimulatorPort {
 public:
  explicit SimulatorPort(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~SimulatorPort() {
    if (fd_ >= 0) close(fd_);
  }
  bool isOpen() const { return fd_ >= 0; }

  Bytes exchange(const Bytes& bytes, speed_t speed) {
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tcsetattr(fd_, TCSANOW, &tio);
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return {};
    Bytes echo;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (echo.size() < bytes.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      uint8_t buffer[256];
      const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, bytes.size() - echo.size()));
      if (n <= 0) break;
      echo.insert(echo.end(), buffer, buffer + n);
    }
    return echo;
  }

 private:
  int fd_;
};

Bytes byteSlots(const Bytes& bytes) {
  Bytes slots;
  for (const uint8_t byte : bytes)
    for (int bit = 0; bit < 8; ++bit) slots.push_back((byte >> bit) & 1 ? 0xFF : 0x00);
  return slots;
}

TEST(SimProgram, AThermometerAnswersAWholeRead) {
  char pattern[] = "/tmp/tessik-sim-program-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path link = fs::path(pattern) / "ttyOneWire";
  const pid_t pid = startSimulator(link, {"--temperature", "28EE94F7271601=23.0625", "--resolution",
                                          "28EE94F7271601=9", "--hold-us", "45", "28EE94F7271601"});
  ASSERT_GT(pid, 0);
  if (waitForLink(link, pid)) {
    SimulatorPort port(link);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.exchange({0xF0}, B9600), Bytes{0xE0});
    port.exchange(byteSlots({0xCC, 0x44}), B115200);
    // Read slots tell when the conversion is done (93.75 ms at 9 bits); the loop's end is
    // a deadline for a broken simulator only.
    bool done = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         !done && std::chrono::steady_clock::now() < deadline;)
      done = port.exchange({0xFE}, B115200) == Bytes{0xFE};
    EXPECT_TRUE(done);

    EXPECT_EQ(port.exchange({0xF0}, B9600), Bytes{0xE0});
    Bytes slots = byteSlots({0x55, 0x28, 0xEE, 0x94, 0xF7, 0x27, 0x16, 0x01, 0x8D, 0xBE});
    slots.insert(slots.end(), 72, 0xFE);
    const Bytes echo = port.exchange(slots, B115200);
    ASSERT_EQ(echo.size(), slots.size());
    Bytes scratchpad(9);
    for (int bit = 0; bit < 72; ++bit) {
      const uint8_t slotEcho = echo[80 + bit];
      EXPECT_TRUE(slotEcho == 0xFE || slotEcho == 0xF0) << "a 0 held for 45 us echoes F0: " << int(slotEcho);
      if (slotEcho & 0x02) scratchpad[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    EXPECT_EQ(scratchpad, (Bytes{0x70, 0x01, 0x4B, 0x46, 0x1F, 0xFF, 0x0C, 0x10, 0xD0}));
  } else {
    ADD_FAILURE() << "the simulator did not place its link";
  }
  kill(pid, SIGTERM);
  if (!waitForExit(pid, 10s)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  fs::remove_all(pattern);
}

}  // namespace
