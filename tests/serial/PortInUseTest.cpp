// A terminal that someone else uses is refused before anything of it changes,
// and before it is opened at all wherever no descriptor is needed to tell;
// what a program that is gone left behind does not count.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "ChildExit.h"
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

std::string minicomLock(pid_t pid) {
  char text[64];
  std::snprintf(text, sizeof text, "%10ld minicom %.20s\n", static_cast<long>(pid), "operator");
  return text;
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

// Sets a file's times to `seconds` ago.
void age(const std::filesystem::path& path, int seconds) {
  timespec then{};
  clock_gettime(CLOCK_REALTIME, &then);
  then.tv_sec -= seconds;
  const timespec times[2] = {then, then};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat");
}

// Tells whether a file has been opened since it was last asked.
class OpenWatch {
public:
  explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) throw std::runtime_error("inotify");
  }
  ~OpenWatch() { ::close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool openedSinceAsked() const {
    bool opened = false;
    char events[4096];
    while (::read(fd_, events, sizeof events) > 0) opened = true;
    return opened;
  }

private:
  int fd_;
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
  OpenWatch deviceOpens{pty.slavePath()};
  PrivatePortSources locks;
  TComPort port{std::make_unique<PosixSerialDevice>(locks.sources), std::make_shared<ListedPorts>()};
};

constexpr char kInUse[] = "Unable to open com port (win error code: 16)";

// Puts the terminal to a use; the function returned ends that use.
struct TerminalUse {
  const char* name;
  std::function<std::function<void()>(PortInUse&)> begin;
  bool refusedUnopened = true;  // a flock can be seen only through a descriptor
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
  deviceOpens.openedSinceAsked();
  EXPECT_EQ(openPort(), kInUse);
  if (GetParam().refusedUnopened) {
    EXPECT_FALSE(deviceOpens.openedSinceAsked());
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.LastOpenError(), EBUSY);
  EXPECT_EQ(lineSpeed(), speedBefore);
  EXPECT_FALSE(std::filesystem::exists(lockFile()));

  endUse();
  EXPECT_EQ(openPort(), "no error");
  EXPECT_TRUE(deviceOpens.openedSinceAsked());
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
                    },
                    false}),
    PortRefused::nameOf);

struct LockFileCase {
  const char* name;
  std::function<std::string()> content;
  int ageSeconds;
  bool held;
};
void PrintTo(const LockFileCase& lock, std::ostream* out) { *out << lock.name; }

class PortLockFile : public PortInUse, public ::testing::WithParamInterface<LockFileCase> {
public:
  static std::string nameOf(const ::testing::TestParamInfo<LockFileCase>& info) { return info.param.name; }
};

TEST_P(PortLockFile, ALiveOneRefusesAStaleOneIsReplacedByOurs) {
  const std::string content = GetParam().content();
  std::ofstream(lockFile(), std::ios::binary) << content;
  age(lockFile(), GetParam().ageSeconds);
  if (GetParam().held) {
    EXPECT_EQ(openPort(), kInUse);
    EXPECT_FALSE(deviceOpens.openedSinceAsked());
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
    // A lock without a pid may be one whose owner has yet to write it.
    ::testing::Values(LockFileCase{"LiveProcess", [] { return lockContentFor(1); }, 60, true},
                      LockFileCase{"LiveWithoutPadding", [] { return std::string("1\n"); }, 60, true},
                      LockFileCase{"LiveBarePid", [] { return std::string("1"); }, 60, true},
                      // minicom: printf("%10ld minicom %.20s\n", pid, user)
                      LockFileCase{"LiveMinicom", [] { return minicomLock(1); }, 60, true},
                      LockFileCase{"DeadMinicom", [] { return minicomLock(deadPid()); }, 60, false},
                      LockFileCase{"DeadProcess", [] { return lockContentFor(deadPid()); }, 0, false},
                      LockFileCase{"Garbage", [] { return std::string("tessik\n"); }, 60, false},
                      LockFileCase{"Empty", [] { return std::string(); }, 10, false},
                      LockFileCase{"FreshGarbage", [] { return std::string("tessik\n"); }, 0, true},
                      LockFileCase{"FreshEmpty", [] { return std::string(); }, 0, true}),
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

// A program that only sets the exclusive flag: on a terminal other than a
// pty's secondary side the flag means its holder is still there.
TEST_F(PortInUse, AnExclusiveFlagThatCannotBeStaleRefusesEvenRoot) {
  PortInUseSources realTerminal = locks.sources;
  realTerminal.exclusiveFlagMayBeStale = [](dev_t) { return false; };
  TComPort onRealTerminal{std::make_unique<PosixSerialDevice>(realTerminal), std::make_shared<ListedPorts>()};
  onRealTerminal.SetPort(pty.slavePath());
  const int speedBefore = lineSpeed();
  const int holder = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);

  EXPECT_EQ(errorOf([&] { onRealTerminal.Open(); }), kInUse);
  EXPECT_EQ(onRealTerminal.LastOpenError(), EBUSY);
  EXPECT_FALSE(std::filesystem::exists(lockFile()));
  EXPECT_EQ(lineSpeed(), speedBefore);
  int exclusive = 0;
  ioctl(holder, TIOCGEXCL, &exclusive);
  EXPECT_EQ(exclusive, 1);  // the holder's flag stays

  ioctl(holder, TIOCNXCL);
  ::close(holder);
  EXPECT_EQ(errorOf([&] { onRealTerminal.Open(); }), "no error");
}

// Whatever sits at the draft's name in the shared lock folder is replaced,
// never written through.
struct DraftLeftover {
  const char* name;
  std::function<void(const std::filesystem::path& draft, const std::filesystem::path& victim)> place;
};
void PrintTo(const DraftLeftover& leftover, std::ostream* out) { *out << leftover.name; }

class PortLockDraft : public PortInUse, public ::testing::WithParamInterface<DraftLeftover> {
public:
  static std::string nameOf(const ::testing::TestParamInfo<DraftLeftover>& info) { return info.param.name; }
};

TEST_P(PortLockDraft, IsReplacedAndWhatItLeadsToIsLeftAlone) {
  const std::filesystem::path victim = locks.folder / "victim";
  std::ofstream(victim) << "precious\n";
  const std::filesystem::path draft = locks.lockFolder() / ("LTMP." + std::to_string(getpid()));
  GetParam().place(draft, victim);

  EXPECT_EQ(openPort(), "no error");
  EXPECT_EQ(readFile(lockFile()), lockContentFor(getpid()));
  EXPECT_EQ(readFile(victim), "precious\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(draft)));
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, PortLockDraft,
    ::testing::Values(DraftLeftover{"HardLink", [](const auto& draft, const auto& victim) {
                                      std::filesystem::create_hard_link(victim, draft);
                                    }},
                      DraftLeftover{"SymbolicLink", [](const auto& draft, const auto& victim) {
                                      std::filesystem::create_symlink(victim, draft);
                                    }},
                      DraftLeftover{"OldDraft", [](const auto& draft, const auto&) {
                                      std::ofstream(draft) << "     99999\n";
                                    }}),
    PortLockDraft::nameOf);

// The exit code of `body` run in a child as nobody; 100 when the child could
// not become nobody, 101 when it died or ran on.
int exitCodeAsNobody(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
        setresuid(nobody, nobody, nobody) != 0)
      _exit(100);
    _exit(body());
  }
  const std::optional<int> status = waitForExit(child, std::chrono::seconds(30));
  if (!status) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 101;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 101;
}

// A user who may not write the lock folder still gets the port, without a lock.
TEST_F(PortInUse, AnUnwritableLockFolderLeavesThePortUsable) {
  std::filesystem::permissions(locks.folder, std::filesystem::perms(0755));
  std::filesystem::permissions(locks.lockFolder(), std::filesystem::perms(0755));
  ASSERT_EQ(chmod(pty.slavePath().c_str(), 0666), 0);
  const int code = exitCodeAsNobody([this] {
    try {
      port.Open();
    } catch (const EComPort&) {
      return 1;
    }
    return std::filesystem::exists(lockFile()) ? 3 : 0;
  });
  EXPECT_EQ(code, 0) << "1: refused, 3: locked";
}

// Seen by another user: a lock it may not read, or whose holder it may not
// signal (EPERM), is held. The folder lets that user replace what it takes as stale.
struct ForeignLockCase {
  const char* name;
  std::function<std::string()> content;
  mode_t mode;
};
void PrintTo(const ForeignLockCase& lock, std::ostream* out) { *out << lock.name; }

class ForeignLock : public PortInUse, public ::testing::WithParamInterface<ForeignLockCase> {
public:
  static std::string nameOf(const ::testing::TestParamInfo<ForeignLockCase>& info) {
    return info.param.name;
  }
};

TEST_P(ForeignLock, RefusesAnotherUser) {
  std::filesystem::permissions(locks.folder, std::filesystem::perms(0755));
  std::filesystem::permissions(locks.lockFolder(), std::filesystem::perms(0777));
  ASSERT_EQ(chmod(pty.slavePath().c_str(), 0666), 0);
  const std::string content = GetParam().content();
  std::ofstream(lockFile(), std::ios::binary) << content;
  ASSERT_EQ(chmod(lockFile().c_str(), GetParam().mode), 0);
  age(lockFile(), 60);
  const int code = exitCodeAsNobody([this] {
    try {
      port.Open();
    } catch (const EComPort& e) {
      return e.ErrorCode() == EBUSY ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(code, 0) << "1: another error, 2: opened";
  EXPECT_EQ(readFile(lockFile()), content);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, ForeignLock,
    ::testing::Values(ForeignLockCase{"RootProcess", [] { return lockContentFor(1); }, 0644},
                      ForeignLockCase{"Unreadable", [] { return lockContentFor(deadPid()); }, 0600}),
    ForeignLock::nameOf);

TEST_F(PortInUse, ALockAnotherProgramRewroteStaysOnClose) {
  EXPECT_EQ(openPort(), "no error");
  // It found ours stale (say, after a pid namespace change) and took it over.
  std::ofstream(lockFile(), std::ios::binary | std::ios::trunc) << lockContentFor(1);
  port.Close();
  EXPECT_EQ(readFile(lockFile()), lockContentFor(1));
}

TEST_F(PortInUse, ALiveLockInAnyFolderRefuses) {
  const std::filesystem::path second = locks.folder / "second";
  std::filesystem::create_directory(second);
  PortInUseSources twoFolders = locks.sources;
  twoFolders.lockFolders.push_back(second.string());
  TComPort checksBoth{std::make_unique<PosixSerialDevice>(twoFolders), std::make_shared<ListedPorts>()};
  checksBoth.SetPort(pty.slavePath());
  const std::filesystem::path lockInSecond = second / lockFile().filename();
  std::ofstream(lockInSecond) << lockContentFor(1);

  EXPECT_EQ(errorOf([&] { checksBoth.Open(); }), kInUse);
  EXPECT_FALSE(std::filesystem::exists(lockFile()));
  std::filesystem::remove(lockInSecond);
  EXPECT_EQ(errorOf([&] { checksBoth.Open(); }), "no error");
  EXPECT_EQ(readFile(lockFile()), lockContentFor(getpid()));  // ours goes into the first
}

}  // namespace
