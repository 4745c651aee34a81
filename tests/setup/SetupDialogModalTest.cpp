// The setup dialog run modally by ShowSetupDialog, played with keys and clicks.

#include <QPushButton>
#include <functional>
#include <QTest>

#include "SetupDialogFixture.h"

namespace {

using ModalSetupDialog = SetupDialogFixture;

// Picks a port and a rate that both differ from the fixture's starting COM1 at br9600, so whether
// the dialog applied anything shows in the component's getters.
void chooseCom2At19200(TComSetupFrm& dialog) {
  pick(dialog.PortCombo(), "COM2");
  pick(dialog.BaudRateCombo(), "19200");
}

// Checks the starting settings that SelectsTheDesignedSettings also finds, for tests that leave
// the dialog without OK.
void expectUnchanged(const TComPort& port) {
  EXPECT_EQ(port.Port(), "COM1");
  EXPECT_EQ(port.BaudRate(), TBaudRate::br9600);
}

TEST_F(ModalSetupDialog, OkByClickOrByEnterInAListApplies) {
  const std::function<void(TComSetupFrm&)> confirmations[] = {
      [](TComSetupFrm& dialog) { QTest::mouseClick(dialog.OkButton(), Qt::LeftButton); },
      [](TComSetupFrm& dialog) { QTest::keyClick(dialog.BaudRateCombo(), Qt::Key_Return); },
  };
  // Both confirmations share one fixture port, so each pass first resets it to COM1 at br9600;
  // without this the second pass would start at COM2 and 19200 and pass even if nothing were
  // applied.
  for (const auto& confirm : confirmations) {
    port.SetPort("COM1");
    port.SetBaudRate(TBaudRate::br9600);
    showSetupDialogAndInteract(port, [&](TComSetupFrm& dialog) {
      chooseCom2At19200(dialog);
      // The second confirmation expects Return pressed inside a list to reach the dialog's default
      // OK button.
      confirm(dialog);
    });
    EXPECT_EQ(port.Port(), "COM2");
    EXPECT_EQ(port.BaudRate(), TBaudRate::br19200);
  }
}

TEST_F(ModalSetupDialog, EscDoesNotCloseAndCancelAppliesNothing) {
  showSetupDialogAndInteract(port, [](TComSetupFrm& dialog) {
    chooseCom2At19200(dialog);
    // The first Escape goes to the port list and the second to the dialog, and the dialog must
    // stay open after both, so only the Cancel click closes it.
    QTest::keyClick(dialog.PortCombo(), Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
  });
  expectUnchanged(port);
}

TEST_F(ModalSetupDialog, TheCloseBoxAppliesNothing) {
  // The port is opened and its configuration count recorded, so the checks after the close can
  // show that no configuration was applied and that the port stayed on "/dev/ttyS0" rather than
  // reopening.
  port.Open();
  const size_t configured = device->configs.size();
  showSetupDialogAndInteract(port, [](TComSetupFrm& dialog) {
    chooseCom2At19200(dialog);
    dialog.close();  // what the window's close box does
  });
  expectUnchanged(port);
  EXPECT_EQ(device->configs.size(), configured);
  EXPECT_EQ(device->openedPath, "/dev/ttyS0");
}

TEST_F(ModalSetupDialog, AnApplyErrorReachesTheCaller) {
  port.Open();
  // The open error is set after Open has succeeded, so only the reopen triggered by applying COM2
  // fails; the exception must pass out through ShowSetupDialog's modal run to the test.
  device->openError = EACCES;
  EXPECT_THROW(showSetupDialogAndInteract(port,
                                          [](TComSetupFrm& dialog) {
                                            chooseCom2At19200(dialog);
                                            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
                                          }),
               EComPort);
  // The new name is already stored although opening it failed, and the component is left closed.
  EXPECT_EQ(port.Port(), "COM2");
  EXPECT_FALSE(port.Connected());
}

}  // namespace
