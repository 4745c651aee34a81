// The simulated DS2480B against masters nobody here wrote: Debian's owserver -d (the
// 1-Wire file-system server's DS2480B driver) and digitemp_DS9097U. Skipped where they
// are not installed (scripts/setup --packages-only owserver ow-shell digitemp).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "FreeLocalPort.h"
#include "AdapterSimulator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a command that ends by itself (within `seconds`).
std::string output(const std::string& command, int seconds = 60) {
  std::string text;
  FILE* pipe = ::popen(("timeout " + std::to_string(seconds) + " " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return text;
  std::array<char, 4096> buffer;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) text.append(buffer.data(), n);
  ::pclose(pipe);
  return text;
}

const RomCode kThermometer = *parseRomCode("28EE94F7271601");
const RomCode kOldThermometer = *parseRomCode("10123456789ABC");
const RomCode kSwitch = *parseRomCode("3A517C21000000");

SimulatorConfig mixedBus() {
  SimulatorConfig config;
  config.adapter = SimulatedAdapter::Ds2480b;
  config.devices = {kThermometer, kOldThermometer, kSwitch};
  config.profile.celsius[kThermometer] = 21.5;
  config.profile.celsius[kOldThermometer] = 19.5;
  config.profile.parasite.insert(kThermometer);  // read on the strong pull-up
  return config;
}

class Owserver {
 public:
  explicit Owserver(const std::string& terminal) : address_("127.0.0.1:" + std::to_string(FreeLocalPort())) {
    const std::string preload = "LD_PRELOAD=" TESSIK_TCFLUSH_DELAY;
    std::vector<std::string> environment{preload};
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    std::vector<char*> env;
    for (std::string& variable : environment) env.push_back(variable.data());
    env.push_back(nullptr);
    std::vector<std::string> args{"owserver", "-d", terminal, "-p", address_, "--foreground"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "owserver", &actions, nullptr, argv.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Owserver() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  // What owdir lists, once the server answers (within 20 s).
  std::string directory(const std::string& path) const {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      const std::string listed = output("owdir -s " + address_ + " " + path, 10);
      if (!listed.empty() || std::chrono::steady_clock::now() >= deadline) return listed;
      std::this_thread::sleep_for(100ms);
    }
  }
  std::string read(const std::string& path) const { return output("owread -s " + address_ + " " + path); }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(" \n"));
  text.erase(text.find_last_not_of(" \n") + 1);
  return text;
}

TEST(PeerMasters, OwserverFindsAndReadsTheSimulatedDs2480b) {
  if (!installed("owserver") || !installed("owdir") || !installed("owread")) GTEST_SKIP() << "owserver not installed";
  AdapterSimulator simulator(mixedBus());
  simulator.start();
  const Owserver server(simulator.terminalPath());
  const std::string listed = server.directory("/uncached");
  for (const char* device : {"/uncached/28.EE94F7271601", "/uncached/10.123456789ABC", "/uncached/3A.517C21000000"})
    EXPECT_NE(listed.find(device), std::string::npos) << listed;
  EXPECT_EQ(trimmed(server.read("/uncached/28.EE94F7271601/temperature")), "21.5");
  EXPECT_EQ(trimmed(server.read("/uncached/10.123456789ABC/temperature")), "19.5");
}

TEST(PeerMasters, DigitempFindsAndReadsTheSimulatedDs2480b) {
  if (!installed("digitemp_DS9097U")) GTEST_SKIP() << "digitemp not installed";
  AdapterSimulator simulator(mixedBus());
  simulator.start();
  std::string folder = (fs::temp_directory_path() / "tessik-digitemp-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string settings = folder + "/digitemprc";
  const std::string found = output("digitemp_DS9097U -q -s " + simulator.terminalPath() + " -i -c " + settings);
  EXPECT_NE(found.find("28EE94F72716018D"), std::string::npos) << found;
  EXPECT_NE(found.find("10123456789ABCFB"), std::string::npos) << found;
  const std::string read = output("digitemp_DS9097U -q -a -c " + settings);
  fs::remove_all(folder);
  EXPECT_NE(read.find("Sensor 0 C: 19.50"), std::string::npos) << read;
  EXPECT_NE(read.find("Sensor 1 C: 21.50"), std::string::npos) << read;
}

}  // namespace
