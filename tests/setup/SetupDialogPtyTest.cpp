// The setup dialog on a real pseudo-terminal: a failing reopen leaves the
// component able to take later rates and openings.

#include "EComPort.h"
#include "FakePortLister.h"
#include "LinuxTermios2.h"
#include "PosixSerialDevice.h"
#include "PrivatePortSources.h"
#include "PseudoTerminal.h"
#include "SetupDialogHelpers.h"
#include "TComPort.h"

namespace {

constexpr char kMissingPort[] = "ttyTessikMissing0";  // looked up under /dev, not there

int speedSeenBy(const PseudoTerminal& pty) {
  int bitsPerSecond = 0;
  EXPECT_EQ(readOutputSpeed(pty.masterFd(), bitsPerSecond), 0);
  return bitsPerSecond;
}

TEST(SetupDialogOnPty, AFailedReopenPropagatesAndLaterChangesStillTakeEffect) {
  PseudoTerminal pty;
  auto lister = std::make_shared<FakePortLister>();
  lister->names = {kMissingPort};
  PrivatePortSources portSources;  // never the machine's lock folder
  TComPort port(std::make_unique<PosixSerialDevice>(portSources.sources), lister);
  port.SetPort(pty.slavePath());
  port.Open();

  TComSetupFrm dialog(port);
  ASSERT_EQ(selectionOf(dialog.PortCombo()), pty.slavePath());
  pick(dialog.PortCombo(), kMissingPort);
  pick(dialog.BaudRateCombo(), "19200");
  try {
    dialog.ApplySettings();
    FAIL() << "the missing port was opened";
  } catch (const EComPort& e) {
    EXPECT_STREQ(e.what(), "Unable to open com port (win error code: 2)");
  }
  EXPECT_EQ(port.Port(), kMissingPort);
  EXPECT_FALSE(port.Connected());

  port.SetPort(pty.slavePath());
  port.SetBaudRate(TBaudRate::br19200);
  port.Open();
  EXPECT_EQ(speedSeenBy(pty), 19200);
  port.SetBaudRate(TBaudRate::br38400);
  EXPECT_EQ(speedSeenBy(pty), 38400);
}

// The port reopens on the chosen pseudo-terminal at the chosen rate.
TEST(SetupDialogOnPty, OkMovesAnOpenPortToAnotherTerminal) {
  PseudoTerminal first;
  PseudoTerminal second;
  auto lister = std::make_shared<FakePortLister>();
  lister->names = {second.slavePath()};
  PrivatePortSources portSources;  // never the machine's lock folder
  TComPort port(std::make_unique<PosixSerialDevice>(portSources.sources), lister);
  port.SetPort(first.slavePath());
  port.Open();

  TComSetupFrm dialog(port);
  pick(dialog.PortCombo(), second.slavePath());
  pick(dialog.BaudRateCombo(), "57600");
  dialog.ApplySettings();

  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(speedSeenBy(second), 57600);
  port.WriteStr("x");
  EXPECT_EQ(second.readAtMaster(1, std::chrono::seconds(10)), "x");
}

}  // namespace
