// The real program, copied beside a settings file of its own, asked to stop
// by signals while it idles with its port open.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "PseudoTerminal.h"
#include "SandboxedProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Asks the terminal whether it is in exclusive mode; a failing ioctl counts as not set, so a bad
// descriptor reads as "port not held".
bool exclusiveFlagSet(int fd) {
  int exclusive = 0;
  return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// Reads the whole file as bytes; the stream is never checked, so a missing file gives an empty
// string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Signals sent back to back, as logout sends SIGTERM and SIGHUP.
using SignalBurst = std::vector<int>;

class ProgramOnSignal : public ::testing::TestWithParam<SignalBurst> {
protected:
  // Gives each run a private folder with its own copy of the program, an empty lock folder and a
  // settings file naming the pseudo-terminal, then opens a probe on the same terminal to watch the
  // exclusive flag from outside.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessik-run-XXXXXX").string();
    // mkdtemp fills in the X's of pattern in place and returns that same buffer, which is copied
    // into folder.
    folder = mkdtemp(pattern.data());
    fs::create_directory(lockFolder());
    fs::copy_file(TESSIK_PROGRAM, program());
    fs::permissions(program(), fs::perms::owner_all);
    // No Baudrate: closing must write it.
    std::ofstream(folder / "Tessik.INI") << "[Main]\nCOMPort=" << pty.slavePath() << "\n";
    probe = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);  // root passes the exclusive flag
  }
  void TearDown() override {
    // The program handle is released before the probe closes and before the folder holding its
    // copy and settings is removed.
    running.reset();
    ::close(probe);
    fs::remove_all(folder);
  }

  std::string program() const { return (folder / "Tessik").string(); }
  fs::path lockFolder() const { return folder / "lock"; }
  fs::path lockFile() const {
    // The lock name follows the pty number, e.g. /dev/pts/3 gives lock/LCK..pts_3.
    return lockFolder() / ("LCK..pts_" + pty.slavePath().substr(std::strlen("/dev/pts/")));
  }

  // Starts the program and waits until it holds its port.
  void startAndWaitForThePort() {
    // The offscreen Qt platform lets the window come up without a display.
    running = std::make_unique<SandboxedProgram>(ProgramLaunch{
        program(), {}, {"QT_QPA_PLATFORM=offscreen"}, lockFolder().string()});
    bool holdsPort = false;
    // Polls every 10 ms for up to 30 s, stopping once the flag shows or once the program is no
    // longer running, so a crash at start fails at once instead of after the full wait.
    for (auto waited = 0ms; !holdsPort && waited < 30s; waited += 10ms) {
      std::this_thread::sleep_for(10ms);
      holdsPort = exclusiveFlagSet(probe);
      if (!holdsPort && !running->running()) break;
    }
    ASSERT_TRUE(holdsPort) << "the program never opened its port";
  }

  PseudoTerminal pty;
  fs::path folder;
  int probe = -1;
  std::unique_ptr<SandboxedProgram> running;
};

TEST_P(ProgramOnSignal, ClosesTheWindowTheNormalWay) {
  ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort());
  EXPECT_TRUE(fs::exists(lockFile())) << "no lock file while the port is open";
  std::this_thread::sleep_for(200ms);  // idle

  // The signals of a burst go out back to back without waiting, so later ones may arrive while the
  // program is already closing.
  for (int signalNumber : GetParam()) ASSERT_TRUE(running->signal(signalNumber));
  const std::optional<int> status = running->waitForEnd(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  // Only a normal exit passes; after it, the Baudrate line appended by closing, the released
  // exclusive flag and the removed lock file show the shutdown ran its usual path.
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  ASSERT_NE(WEXITSTATUS(*status), SandboxedProgram::kNoSandbox) << "no mount namespace";
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(readFile(folder / "Tessik.INI"),
            "[Main]\nCOMPort=" + pty.slavePath() + "\nBaudrate=9600\n");
  EXPECT_FALSE(exclusiveFlagSet(probe));
  EXPECT_FALSE(fs::exists(lockFile()));
}

// Joins the abbreviations into the instance name, e.g. {SIGTERM, SIGHUP} gives SIGTERMSIGHUP;
// sigabbrev_np returns the name without its "SIG" prefix, so it is added back.
std::string burstName(const ::testing::TestParamInfo<SignalBurst>& info) {
  std::string name;
  for (int signalNumber : info.param) name += "SIG" + std::string(sigabbrev_np(signalNumber));
  return name;
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramOnSignal,
                         ::testing::Values(SignalBurst{SIGTERM}, SignalBurst{SIGINT},
                                           SignalBurst{SIGHUP}, SignalBurst{SIGTERM, SIGHUP},
                                           SignalBurst{SIGHUP, SIGTERM, SIGINT}),
                         burstName);

}  // namespace
