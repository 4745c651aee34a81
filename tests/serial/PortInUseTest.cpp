// A terminal that someone else uses is refused before anything of it changes;
// what a program that is gone left behind does not count.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ErrorOf.h"
#include "LinuxTermios2.h"
#include "ListedPorts.h"
#include "PosixSerialDevice.h"
#include "PrivatePortSources.h"
#include "PseudoTerminal.h"
#include "TComPort.h"

namespace {

std::string lockContentFor(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The pid of a process that has ended.
pid_t deadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A child process in a session of its own whose controlling terminal is `path`.
class SessionOnTerminal {
public:
  explicit SessionOnTerminal(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
      const char result = fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0 ? '1' : '0';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &result, 1);
      pause();
      _exit(0);
    }
    char result = '0';
    [[maybe_unused]] ssize_t n = ::read(ready[0], &result, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    if (result != '1') throw std::runtime_error("no session on the terminal");
  }
  ~SessionOnTerminal() { end(); }

  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
};

class PortInUse : public ::testing::Test {
public:
  void SetUp() override { port.SetPort(pty.slavePath()); }

  std::string terminalName() const { return pty.slavePath().substr(std::string("/dev/").size()); }
  std::filesystem::path lockFile() const {
    return locks.lockFolder() / ("LCK..pts_" + pty.slavePath().substr(std::string("/dev/pts/").size()));
  }
  int lineSpeed() const {
    int bitsPerSecond = 0;
    readOutputSpeed(pty.masterFd(), bitsPerSecond);
    return bitsPerSecond;
  }
  std::string openPort() {
    return errorOf([this] { port.Open(); });
  }

  PseudoTerminal pty;
  PrivatePortSources locks;
  TComPort port{std::make_unique<PosixSerialDevice>(locks.sources), std::make_shared<ListedPorts>()};
};

constexpr char kInUse[] = "Unable to open com port (win error code: 16)";

// Puts the terminal to a use; the function returned ends that use.
struct TerminalUse {
  const char* name;
  std::function<std::function<void()>(PortInUse&)> begin;
};
// Test names and messages show the case, not the object's bytes.
void PrintTo(const TerminalUse& use, std::ostream* out) { *out << use.name; }

class PortRefused : public PortInUse, public ::testing::WithParamInterface<TerminalUse> {
public:
  static std::string nameOf(const ::testing::TestParamInfo<TerminalUse>& info) { return info.param.name; }
};

TEST_P(PortRefused, AsInUseUntouchedUntilTheUseEnds) {
  const int speedBefore = lineSpeed();
  ASSERT_NE(speedBefore, 9600);
  const std::function<void()> endUse = GetParam().begin(*this);
  EXPECT_EQ(openPort(), kInUse);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.LastOpenError(), EBUSY);
  EXPECT_EQ(lineSpeed(), speedBefore);
  EXPECT_FALSE(std::filesystem::exists(lockFile()));

  endUse();
  EXPECT_EQ(openPort(), "no error");
  EXPECT_EQ(lineSpeed(), 9600);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, PortRefused,
    ::testing::Values(
        TerminalUse{"ActiveConsole",
                    [](PortInUse& test) {
                      test.locks.listConsoles("tty0 " + test.terminalName() + "\n", "");
                      return [&test] { test.locks.listConsoles("tty0\n", ""); };
                    }},
        TerminalUse{"ProcConsoles",
                    [](PortInUse& test) {
                      test.locks.listConsoles("", "ttyS0                -W- (E  p a)    4:64\n" +
                                                      test.terminalName() + "  -W- (EC p  )  136:9\n");
                      return [&test] { test.locks.listConsoles("", "ttyS0  -W- (EC p a)  4:64\n"); };
                    }},
        TerminalUse{"SessionTerminal",
                    [](PortInUse& test) {
                      auto session = std::make_shared<SessionOnTerminal>(test.pty.slavePath());
                      return [session] { session->end(); };
                    }},
        // A program that locks with flock and sets the exclusive flag; once it
        // is gone its flag stays on the terminal and must not count.
        TerminalUse{"FlockHolder",
                    [](PortInUse& test) {
                      const int fd = ::open(test.pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
                      flock(fd, LOCK_EX);
                      ioctl(fd, TIOCEXCL);
                      return [fd] { ::close(fd); };
                    }}),
    PortRefused::nameOf);

struct LockFileCase {
  const char* name;
  std::function<std::string()> content;
  bool live;
};
void PrintTo(const LockFileCase& lock, std::ostream* out) { *out << lock.name; }

class PortLockFile : public PortInUse, public ::testing::WithParamInterface<LockFileCase> {
public:
  static std::string nameOf(const ::testing::TestParamInfo<LockFileCase>& info) { return info.param.name; }
};

TEST_P(PortLockFile, ALiveOneRefusesAStaleOneIsReplacedByOurs) {
  const std::string content = GetParam().content();
  std::ofstream(lockFile(), std::ios::binary) << content;
  if (GetParam().live) {
    EXPECT_EQ(openPort(), kInUse);
    EXPECT_EQ(readFile(lockFile()), content);
    return;
  }
  EXPECT_EQ(openPort(), "no error");
  EXPECT_EQ(readFile(lockFile()), lockContentFor(getpid()));
  port.Close();
  EXPECT_FALSE(std::filesystem::exists(lockFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Holders, PortLockFile,
    ::testing::Values(LockFileCase{"LiveProcess", [] { return lockContentFor(1); }, true},
                      LockFileCase{"LiveWithoutPadding", [] { return std::string("1\n"); }, true},
                      LockFileCase{"DeadProcess", [] { return lockContentFor(deadPid()); }, false},
                      LockFileCase{"Garbage", [] { return std::string("tessik\n"); }, false},
                      LockFileCase{"Empty", [] { return std::string(); }, false}),
    PortLockFile::nameOf);

TEST_F(PortInUse, OurLockNamesTheDeviceBehindALinkAndGoesOnClose) {
  const std::filesystem::path link = locks.folder / "ttyAdapter";
  std::filesystem::create_symlink(pty.slavePath(), link);
  port.SetPort(link.string());
  EXPECT_EQ(openPort(), "no error");
  EXPECT_EQ(readFile(lockFile()), lockContentFor(getpid()));

  TComPort second{std::make_unique<PosixSerialDevice>(locks.sources), std::make_shared<ListedPorts>()};
  second.SetPort(pty.slavePath());  // the same device by its own name
  EXPECT_EQ(errorOf([&] { second.Open(); }), kInUse);
  EXPECT_TRUE(std::filesystem::exists(lockFile()));  // the refused one leaves ours alone

  port.Close();
  EXPECT_FALSE(std::filesystem::exists(lockFile()));
}

TEST_F(PortInUse, AnExclusiveFlagLeftByAProgramThatIsGoneDoesNotCount) {
  const int gone = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(ioctl(gone, TIOCEXCL), 0);
  ::close(gone);
  const int probe = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);  // root passes the flag
  int exclusive = 0;
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  ASSERT_EQ(exclusive, 1);

  EXPECT_EQ(openPort(), "no error");
  port.Close();
  ioctl(probe, TIOCGEXCL, &exclusive);
  EXPECT_EQ(exclusive, 0);
  ::close(probe);
}

// A user who may not write the lock folder still gets the port, without a lock.
TEST_F(PortInUse, AnUnwritableLockFolderLeavesThePortUsable) {
  std::filesystem::permissions(locks.folder, std::filesystem::perms(0755));
  std::filesystem::permissions(locks.lockFolder(), std::filesystem::perms(0755));
  ASSERT_EQ(chmod(pty.slavePath().c_str(), 0666), 0);
  const pid_t child = fork();
  if (child == 0) {
    const uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
        setresuid(nobody, nobody, nobody) != 0)
      _exit(2);
    try {
      port.Open();
    } catch (const EComPort&) {
      _exit(1);
    }
    _exit(std::filesystem::exists(lockFile()) ? 3 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 2: no user change, 3: locked";
}

}  // namespace
