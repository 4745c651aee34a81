// The serial component on a real pseudo-terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "EComPort.h"
#include "ErrorOf.h"
#include "LinuxTermios2.h"
#include "ListedPorts.h"
#include "PosixSerialDevice.h"
#include "PrivatePortSources.h"
#include "PseudoTerminal.h"
#include "TComPort.h"

namespace {

// A port on our own lock folder and console lists.
std::unique_ptr<TComPort> portOn(const PrivatePortSources& locks) {
  return std::make_unique<TComPort>(std::make_unique<PosixSerialDevice>(locks.sources),
                                    std::make_shared<ListedPorts>());
}

struct ComPortOnPty : ::testing::Test {
  PseudoTerminal pty;
  PrivatePortSources locks;
  std::unique_ptr<TComPort> portHolder = portOn(locks);
  TComPort& port = *portHolder;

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
    for (int i = 0; i < 200 && port.InputCount() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

TEST_F(ComPortOnPty, OpensExclusivelyAndReleasesOnClose) {
  const int probe = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);  // root passes TIOCEXCL
  int exclusive = 0;
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);

  const auto second = portOn(locks);
  second->SetPort(pty.slavePath());
  EXPECT_EQ(errorOf([&] { second->Open(); }), "Unable to open com port (win error code: 16)");
  EXPECT_FALSE(second->Connected());
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);  // the refused open leaves the holder's flag alone

  port.Close();
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_NO_THROW(second->Open());
  ::close(probe);
}

TEST_F(ComPortOnPty, EveryRateReachesTheOtherSide) {
  for (size_t i = 1; i < baudRateTexts().size(); ++i) {
    const auto rate = static_cast<TBaudRate>(i);
    port.SetBaudRate(rate);
    int seen = 0;
    ASSERT_EQ(readOutputSpeed(pty.masterFd(), seen), 0);
    EXPECT_EQ(seen, baudRateBitsPerSecond(rate)) << BaudRateToStr(rate);
  }
  port.SetBaudRate(TBaudRate::brCustom);
  int seen = 0;
  readOutputSpeed(pty.masterFd(), seen);
  EXPECT_EQ(seen, 9600);
  const termios settings = otherSideSettings();
  EXPECT_EQ(cfgetospeed(&settings), B9600);  // standard rates keep their B-constant
}

TEST_F(ComPortOnPty, FrameAndFlowSettingsReachTheOtherSide) {
  termios t = otherSideSettings();
  EXPECT_FALSE(t.c_cflag & (CSTOPB | CRTSCTS));
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | IXOFF));
  EXPECT_FALSE(t.c_oflag & OPOST);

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

  flow.SetFlowControl(TFlowControl::fcSoftware);
  port.SetFlowControl(flow);
  t = otherSideSettings();
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_TRUE((t.c_iflag & IXON) && (t.c_iflag & IXOFF));
}

TEST_F(ComPortOnPty, BytesPassUnchangedBothWays) {
  const std::string every = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
  }();
  port.WriteStr(every);
  EXPECT_EQ(pty.readAtMaster(), every);

  pty.writeFromMaster(every);
  waitForInput(256);
  EXPECT_EQ(port.InputCount(), 256);
  EXPECT_EQ(port.ReadStr(10), every.substr(0, 10));
  EXPECT_EQ(port.ReadStr(1000), every.substr(10));
  EXPECT_EQ(port.ReadStr(5), "");  // nothing waiting: returns at once
  EXPECT_EQ(port.ReadStr(0), "");
}

TEST_F(ComPortOnPty, PurgeDiscardsWhatWaits) {
  pty.writeFromMaster(std::string("\xF0\xE0\x00", 3));
  waitForInput(3);
  port.ClearBuffer(true, true);
  EXPECT_EQ(port.InputCount(), 0);
  EXPECT_EQ(port.ReadStr(10), "");
}

TEST_F(ComPortOnPty, ModemLinesOfAPseudoTerminalAreIgnored) {
  EXPECT_NO_THROW(port.SetDTR(true));
  EXPECT_NO_THROW(port.SetRTS(true));
}

TEST_F(ComPortOnPty, AVanishedDeviceFailsWithTheSystemsErrorAndClosesQuietly) {
  pty.hangUp();
  EXPECT_EQ(errorOf([&] { port.WriteStr("\xFF"); }), "WriteFile function failed (win error code: 5)");
  EXPECT_EQ(errorOf([&] { port.Close(); }), "no error");
  EXPECT_FALSE(port.Connected());
}

TEST(ComPortClosed, EveryOperationRaisesItsText) {
  TComPort port;
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { port.SetDTR(true); }, "EscapeCommFunction function failed (win error code: 9)"},
      {[&] { port.SetRTS(false); }, "EscapeCommFunction function failed (win error code: 9)"},
      {[&] { port.ClearBuffer(true, true); }, "PurgeComm function failed (win error code: 9)"},
      {[&] { port.WriteStr("x"); }, "WriteFile function failed (win error code: 9)"},
      {[&] { port.InputCount(); }, "ClearCommError function failed (win error code: 9)"},
      {[&] { port.ReadStr(1); }, "ReadFile function failed (win error code: 9)"},
  };
  for (const auto& [operation, text] : cases) EXPECT_EQ(errorOf(operation), text);
  EXPECT_NO_THROW(port.Close());
  EXPECT_NO_THROW(port.SetBaudRate(TBaudRate::br115200));  // only stored
  EXPECT_EQ(port.BaudRate(), TBaudRate::br115200);
}

TEST(ComPortClosed, AMissingPortCannotBeOpened) {
  TComPort port;
  port.SetPort("/nonexistent/ttyTessik");
  EXPECT_EQ(errorOf([&] { port.Open(); }), "Unable to open com port (win error code: 2)");
  port.SetPort("/dev/null");  // not a terminal
  EXPECT_EQ(errorOf([&] { port.Open(); }), "Unable to open com port (win error code: 25)");
}

}  // namespace
