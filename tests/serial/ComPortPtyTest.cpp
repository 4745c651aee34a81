// The serial component on a real pseudo-terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "EComPort.h"
#include "ErrorOf.h"
#include "LinuxTermios2.h"
#include "ListedPorts.h"
#include "PosixSerialDevice.h"
#include "PrivatePortSources.h"
#include "PseudoTerminal.h"
#include "TComPort.h"
#include "UucpLockFile.h"

namespace {

// A port on our own lock folder and console lists.
std::unique_ptr<TComPort> portOn(const PrivatePortSources& locks) {
  // Only the device side uses the private sources; the port list is a default ListedPorts.
  return std::make_unique<TComPort>(std::make_unique<PosixSerialDevice>(locks.sources),
                                    std::make_shared<ListedPorts>());
}

// Members initialize in declaration order: `port` refers into `portHolder`, which is built from
// `locks`, so the order of these fields must stay.
struct ComPortOnPty : ::testing::Test {
  PseudoTerminal pty;
  PrivatePortSources locks;
  std::unique_ptr<TComPort> portHolder = portOn(locks);
  TComPort& port = *portHolder;

  // Every test in this fixture starts with the port open on the slave side.
  void SetUp() override {
    port.SetPort(pty.slavePath());
    port.Open();
  }

  termios otherSideSettings() const {
    termios t{};
    tcgetattr(pty.masterFd(), &t);  // a master's termios calls act on its terminal side
    return t;
  }

  // What arrives in the input queue is there only once the kernel passed it on.
  void waitForInput(int count) {
    // Polls every 5 ms for at most 2000 rounds, about ten seconds, and returns without failing, so
    // callers still check the count.
    for (int i = 0; i < 2000 && port.InputCount() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

TEST_F(ComPortOnPty, OpensExclusivelyAndReleasesOnClose) {
  const int probe = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);  // root passes TIOCEXCL
  int exclusive = 0;
  // TIOCGEXCL reports whether the terminal is in exclusive mode, which the open port set.
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);

  const auto second = portOn(locks);
  second->SetPort(pty.slavePath());
  // A second port is refused while the first holds the terminal.
  EXPECT_EQ(errorOf([&] { second->Open(); }), "Unable to open com port (win error code: 16)");
  EXPECT_FALSE(second->Connected());
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);  // the refused open leaves the holder's flag alone

  // Closing clears the exclusive flag, so the second port can now open.
  port.Close();
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_NO_THROW(second->Open());
  ::close(probe);
}

TEST_F(ComPortOnPty, EveryRateReachesTheOtherSide) {
  // Each rate stands for the number in its text; "Custom" for 9600.
  const std::pair<TBaudRate, int> rates[] = {
      {TBaudRate::br110, 110},       {TBaudRate::br300, 300},       {TBaudRate::br600, 600},
      {TBaudRate::br1200, 1200},     {TBaudRate::br2400, 2400},     {TBaudRate::br4800, 4800},
      {TBaudRate::br9600, 9600},     {TBaudRate::br14400, 14400},   {TBaudRate::br19200, 19200},
      {TBaudRate::br38400, 38400},   {TBaudRate::br56000, 56000},   {TBaudRate::br57600, 57600},
      {TBaudRate::br115200, 115200}, {TBaudRate::br128000, 128000}, {TBaudRate::br256000, 256000},
      {TBaudRate::brCustom, 9600}};
  for (const auto& [rate, bitsPerSecond] : rates) {
    port.SetBaudRate(rate);
    int seen = 0;
    // readOutputSpeed reads the rate actually in force on the other side, including rates with no
    // B-constant.
    ASSERT_EQ(readOutputSpeed(pty.masterFd(), seen), 0);
    EXPECT_EQ(seen, bitsPerSecond) << BaudRateToStr(rate);
  }
  // The loop ends on Custom, which runs at 9600, so the plain termios view must show B9600.
  const termios settings = otherSideSettings();
  EXPECT_EQ(cfgetospeed(&settings), B9600);  // standard rates keep their B-constant
}

TEST_F(ComPortOnPty, FrameAndFlowSettingsReachTheOtherSide) {
  // Opening leaves the terminal raw, with one stop bit and no flow control.
  termios t = otherSideSettings();
  EXPECT_FALSE(t.c_cflag & (CSTOPB | CRTSCTS));
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | IXOFF));
  EXPECT_FALSE(t.c_oflag & OPOST);

  // All four settings are applied together at EndUpdate.
  port.BeginUpdate();
  port.SetDataBits(TDataBits::dbSeven);
  port.SetParityBits(TParityBits::prSpace);
  port.SetStopBits(TStopBits::sbTwoStopBits);
  TComFlowControl flow = port.FlowControl();
  flow.SetFlowControl(TFlowControl::fcHardware);
  port.SetFlowControl(flow);
  port.EndUpdate();
  // A pseudo-terminal forces eight data bits without parity; stop bits and flow stay.
  t = otherSideSettings();
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);

  // Switching to software flow drops RTS/CTS and turns on XON/XOFF in both directions.
  flow.SetFlowControl(TFlowControl::fcSoftware);
  port.SetFlowControl(flow);
  t = otherSideSettings();
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_TRUE((t.c_iflag & IXON) && (t.c_iflag & IXOFF));
}

TEST_F(ComPortOnPty, BytesPassUnchangedBothWays) {
  // All 256 byte values, so any translation or stripping would show.
  const std::string every = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
  }();
  port.WriteStr(every);
  EXPECT_EQ(pty.readAtMaster(every.size(), std::chrono::seconds(10)), every);

  pty.writeFromMaster(every);
  // Reads return only what is already queued, so wait until the kernel has passed all 256 bytes
  // on.
  waitForInput(256);
  EXPECT_EQ(port.InputCount(), 256);
  // A read takes at most the count asked for: 10 here, then the remaining 246.
  EXPECT_EQ(port.ReadStr(10), every.substr(0, 10));
  EXPECT_EQ(port.ReadStr(1000), every.substr(10));
  EXPECT_EQ(port.ReadStr(5), "");  // nothing waiting: returns at once
  EXPECT_EQ(port.ReadStr(0), "");
}

TEST_F(ComPortOnPty, PurgeDiscardsWhatWaits) {
  // Includes a zero byte; the count and the purge go by length, not by text end.
  pty.writeFromMaster(std::string("\xF0\xE0\x00", 3));
  waitForInput(3);
  port.ClearBuffer(true, true);
  EXPECT_EQ(port.InputCount(), 0);
  EXPECT_EQ(port.ReadStr(10), "");
}

TEST_F(ComPortOnPty, ModemLinesOfAPseudoTerminalAreIgnored) {
  // Setting the lines on a pseudo-terminal raises nothing.
  EXPECT_NO_THROW(port.SetDTR(true));
  EXPECT_NO_THROW(port.SetRTS(true));
}

TEST_F(ComPortOnPty, WaitingForInputEndsWhenItArrivesOrAtTheTimeOut) {
  // With nothing queued, the wait returns false after its 20 ms.
  EXPECT_FALSE(port.WaitForInput(std::chrono::milliseconds(20)));
  // The sender writes one byte after 50 ms, so the wait must end when the byte arrives, long
  // before 30 s.
  std::thread sender([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.writeFromMaster("\xF0");
  });
  const bool arrived = port.WaitForInput(std::chrono::seconds(30));
  sender.join();
  EXPECT_TRUE(arrived);
  EXPECT_EQ(port.ReadStr(10), "\xF0");
}

// The other side sends XOFF: with software flow the output stops, and the
// write's time-out (100 ms a byte and a second) ends it.
TEST_F(ComPortOnPty, AWriteHeldBackByFlowControlFailsWithWhatWent) {
  TComFlowControl flow = port.FlowControl();
  flow.SetFlowControl(TFlowControl::fcSoftware);
  port.SetFlowControl(flow);
  // The 'a' follows the XOFF so that waiting for one queued byte shows the XOFF was taken in too.
  pty.writeFromMaster("\x13" "a");
  waitForInput(1);  // the XOFF before it has been taken in
  // The XOFF is consumed by the terminal and never queued: only 'a' is read.
  ASSERT_EQ(port.ReadStr(10), "a");

  // Nothing goes out before the time-out; as with the fake device, the code is ETIMEDOUT's 110.
  EXPECT_EQ(errorOf([&] { port.WriteStr("\xFF"); }),
            "WriteFile function failed (win error code: 110) after 0 of 1 bytes");
  // A time-out does not release the device.
  EXPECT_TRUE(port.Connected());
  pty.writeFromMaster("\x11");  // XON: writes go out again, the failed one is not kept
  port.WriteStr("\x55");
  EXPECT_EQ(pty.readAtMaster(1, std::chrono::seconds(10)), "\x55");
}

// An operation on a device that has gone.
struct VanishedCase {
  const char* name;
  // The call that meets the vanished device.
  std::function<void(TComPort&)> operation;
  // The exact message that call must raise.
  const char* error;
};
void PrintTo(const VanishedCase& c, std::ostream* out) { *out << c.name; }

class ComPortVanishedPty : public ComPortOnPty, public ::testing::WithParamInterface<VanishedCase> {
public:
  std::filesystem::path lockFile() const {
    // The lock file is named from the slave path with its five-character /dev/ prefix dropped.
    return locks.lockFolder() / UucpLockFile::fileNameFor(pty.slavePath().substr(5));
  }
};

TEST_P(ComPortVanishedPty, IsReleasedAtTheFirstErrorWhichIsRaisedOnce) {
  // An open port holds a lock file in the private folder.
  ASSERT_TRUE(std::filesystem::exists(lockFile()));
  // Hanging up the pseudo-terminal makes the device vanish.
  pty.hangUp();
  EXPECT_EQ(errorOf([&] { GetParam().operation(port); }), GetParam().error);
  EXPECT_FALSE(port.Connected());
  // The first error releases the device, and the lock file goes with it.
  EXPECT_FALSE(std::filesystem::exists(lockFile()));
  EXPECT_EQ(errorOf([&] { port.Close(); }), "no error");
  // Afterwards calls report the closed-port code 9, not the vanished device's error again.
  EXPECT_EQ(errorOf([&] { port.InputCount(); }), "ClearCommError function failed (win error code: 9)");
}

// Wait reports through the read message and Rate through SetCommState, since those are the calls
// that meet the hang-up.
INSTANTIATE_TEST_SUITE_P(
    Operations, ComPortVanishedPty,
    ::testing::Values(
        VanishedCase{"Write", [](TComPort& p) { p.WriteStr("\xFF"); },
                     "WriteFile function failed (win error code: 5)"},
        VanishedCase{"Read", [](TComPort& p) { p.ReadStr(8); },
                     "ReadFile function failed (win error code: 5)"},
        VanishedCase{"Wait", [](TComPort& p) { p.WaitForInput(std::chrono::seconds(30)); },
                     "ReadFile function failed (win error code: 5)"},
        VanishedCase{"Count", [](TComPort& p) { p.InputCount(); },
                     "ClearCommError function failed (win error code: 5)"},
        VanishedCase{"Purge", [](TComPort& p) { p.ClearBuffer(true, false); },
                     "PurgeComm function failed (win error code: 5)"},
        VanishedCase{"Line", [](TComPort& p) { p.SetDTR(true); },
                     "EscapeCommFunction function failed (win error code: 5)"},
        VanishedCase{"Rate", [](TComPort& p) { p.SetBaudRate(TBaudRate::br115200); },
                     "SetCommState function failed (win error code: 5)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ComPortClosed : ::testing::Test {
  PrivatePortSources locks;
  std::unique_ptr<TComPort> portHolder = portOn(locks);
  // No SetPort and no Open: the port stays closed for every test here.
  TComPort& port = *portHolder;
};

TEST_F(ComPortClosed, EveryOperationRaisesItsText) {
  // Each I/O call on a closed port raises its own call name with code 9.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { port.SetDTR(true); }, "EscapeCommFunction function failed (win error code: 9)"},
      {[&] { port.SetRTS(false); }, "EscapeCommFunction function failed (win error code: 9)"},
      {[&] { port.ClearBuffer(true, true); }, "PurgeComm function failed (win error code: 9)"},
      {[&] { port.WriteStr("x"); }, "WriteFile function failed (win error code: 9)"},
      {[&] { port.InputCount(); }, "ClearCommError function failed (win error code: 9)"},
      {[&] { port.ReadStr(1); }, "ReadFile function failed (win error code: 9)"},
      {[&] { port.WaitForInput(std::chrono::milliseconds(0)); },
       "ReadFile function failed (win error code: 9)"},
  };
  for (const auto& [operation, text] : cases) EXPECT_EQ(errorOf(operation), text);
  // Closing a port that is already closed raises nothing.
  EXPECT_NO_THROW(port.Close());
  EXPECT_NO_THROW(port.SetBaudRate(TBaudRate::br115200));  // only stored
  EXPECT_EQ(port.BaudRate(), TBaudRate::br115200);
}

TEST_F(ComPortClosed, AMissingPortCannotBeOpened) {
  port.SetPort("/nonexistent/ttyTessik");
  // A missing path fails with code 2, the same as an empty name.
  EXPECT_EQ(errorOf([&] { port.Open(); }), "Unable to open com port (win error code: 2)");
  port.SetPort("/dev/null");  // not a terminal
  // /dev/null opens but is refused as not a terminal, with its own code.
  EXPECT_EQ(errorOf([&] { port.Open(); }), "Unable to open com port (win error code: 25)");
}

// An empty name names no port: no path is looked up, no lock is written.
TEST_F(ComPortClosed, AnEmptyNameIsNoSuchPort) {
  // Watches the lock folder for created files; the read at the end must find no event.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, locks.lockFolder().c_str(), IN_CREATE), 0);
  port.SetPort("");
  EXPECT_EQ(errorOf([&] { port.Open(); }), "Unable to open com port (win error code: 2)");
  EXPECT_EQ(port.LastOpenError(), ENOENT);
  EXPECT_FALSE(port.Connected());
  char events[4096];
  // The watch does not block, so a failing read means no creation event was queued.
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "a file was created in the lock folder";
  ::close(watch);
}

}  // namespace
