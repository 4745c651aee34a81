// RS232 -> Setup from the main window: the dialog, the status line, the file.

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppFixture.h"
#include "PseudoTerminal.h"
#include "TComSetupFrm.h"
#include "TStatusBar.h"

namespace {

class SetupCommand : public AppFixture {
protected:
  // Selects an entry by its visible text; if it is absent the assertion returns from this helper
  // and the selection stays as it was.
  static void choose(QComboBox* list, const QString& entry) {
    const int index = list->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    list->setCurrentIndex(index);
  }
  static void pressOk(TComSetupFrm& dialog) { dialog.OkButton()->click(); }
  // Port and rate are captured by value, so the returned action stays valid after the caller's
  // strings are gone; it picks both and presses OK.
  static std::function<void(TComSetupFrm&)> chooseAndConfirm(const QString& port, const QString& rate) {
    return [port, rate](TComSetupFrm& dialog) {
      choose(dialog.PortCombo(), port);
      choose(dialog.BaudRateCombo(), rate);
      pressOk(dialog);
    };
  }
  static void pressCancel(TComSetupFrm& dialog) { dialog.CancelButton()->click(); }

  // Panel 0 holds the port line, e.g. " COM2 19200 8 None 1": leading space, port, rate, then data
  // bits, parity and stop bits.
  QString panel0() const { return form->StatusBar1->PanelText(0); }
};

TEST_F(SetupCommand, OkWithAnotherPortAndRateReopensShowsAndSaves) {
  createOnFakeDevice({"COM1", "COM2"});
  showWindow();
  runSetup(chooseAndConfirm("COM2", "19200"));
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(panel0(), " COM2 19200 8 None 1");
  EXPECT_TRUE(device->open);
  // The second listed name, COM2, is opened as /dev/ttyS1.
  EXPECT_EQ(device->openedPath, "/dev/ttyS1");
  EXPECT_EQ(device->configs.back().bitsPerSecond, 19200);
  EXPECT_EQ(readSettings(), "[Main]\nCOMPort=COM2\nBaudrate=19200\n");
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(SetupCommand, CancelStoresTheRateThePortRunsAt) {
  struct Case {
    const char* file;
    std::function<void(TForm1&)> before;
    const char* saved;
  } cases[] = {
      {"[Main]\nCOMPort=COM1\nBaudrate=9600\n",
       [](TForm1& form) { form.ComPort1->SetBaudRate(TBaudRate::br115200); },  // as a ROM read leaves it
       "[Main]\nCOMPort=COM1\nBaudrate=115200\n"},
      {"[Main]\nCOMPort=COM1\nBaudrate=230400\n", [](TForm1&) {},
       "[Main]\nCOMPort=COM1\nBaudrate=9600\n"},
  };
  // First case: the rate is changed after start-up, so Cancel stores 115200 instead of the file's
  // 9600. Second case: the file asks 230400 but Cancel stores 9600.
  for (const Case& c : cases) {
    writeSettings(c.file);
    // Each round starts from a fresh ProgramState and builds a new window; form is reset at the
    // end so the next round does not reuse it.
    state = ProgramState{};
    createOnFakeDevice({"COM1"});
    showWindow();
    c.before(*form);
    // Counted before Setup, so the check below sees that Cancel configured the port again.
    const size_t opensBefore = device->configs.size();
    runSetup(pressCancel);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(device->open);
    EXPECT_GT(device->configs.size(), opensBefore);  // closed and opened again
    EXPECT_EQ(readSettings(), c.saved);
    form.reset();
  }
}

// "Custom" runs at the custom rate 9600, so that is the rate remembered.
TEST_F(SetupCommand, TheCustomRateIsRememberedAsTheRateItRunsAt) {
  writeSettings("[Main]\nCOMPort=COM1\nBaudrate=19200\n");
  createOnFakeDevice({"COM1", "COM2"});
  showWindow();
  runSetup(chooseAndConfirm("COM2", "Custom"));
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(messages->shown.empty());
  EXPECT_EQ(panel0(), " COM2 Custom 8 None 1");
  EXPECT_EQ(device->openedPath, "/dev/ttyS1");
  // The panel shows "Custom" while the device really runs at 9600, and 9600 is what gets saved.
  EXPECT_EQ(device->configs.back().bitsPerSecond, 9600);
  EXPECT_EQ(readSettings(), "[Main]\nCOMPort=COM2\nBaudrate=9600\n");
  form->close();
  EXPECT_EQ(readSettings(), "[Main]\nCOMPort=COM2\nBaudrate=9600\n");
}

TEST_F(SetupCommand, AnUnreadablePortListShowsNoDialog) {
  createOnFakeDevice({"COM1"});
  showWindow();
  // Listing fails only once the window is up, so start-up is unaffected and only Setup meets the
  // error.
  lister->fails = true;
  runSetup(pressOk);
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(messages->texts(), std::vector<QString>{
                                   "Error reading Combo1.ComProperty: Registry error (win error code: 2)"});
  EXPECT_FALSE(device->open);
  // Nothing is saved, because the command stopped before the dialog.
  EXPECT_FALSE(settingsExist());
}

TEST_F(SetupCommand, FromAMissingPortTheUserCanPickAWorkingOne) {
  PseudoTerminal pty;
  writeSettings("[Main]\nCOMPort=/nonexistent/ttyUSB7\nBaudrate=9600\n");
  // The file names a port that does not exist, so the window starts disconnected while the pty is
  // offered as a working choice.
  createOnRealDevice({"ttyS0", pty.slavePath()});
  showWindow();
  ASSERT_FALSE(form->ComPort1->Connected());

  runSetup([&](TComSetupFrm& dialog) {
    EXPECT_EQ(dialog.PortCombo()->currentText(), "/nonexistent/ttyUSB7");  // kept as it is
    choose(dialog.PortCombo(), QString::fromStdString(pty.slavePath()));
    choose(dialog.BaudRateCombo(), "115200");
    pressOk(dialog);
  });
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(messages->shown.empty());
  EXPECT_TRUE(form->ComPort1->Connected());
  EXPECT_EQ(panel0().toStdString(), " " + pty.slavePath() + " 115200 8 None 1");
  EXPECT_EQ(readSettings(), "[Main]\nCOMPort=" + pty.slavePath() + "\nBaudrate=115200\n");
}

// The component keeps what the dialog applied although that port does not
// open; the status bar shows it and closing saves it, as the next Setup
// would preselect it.
TEST_F(SetupCommand, ChosenSettingsWhosePortCannotBeOpenedAreShownAndSavedOnClose) {
  PseudoTerminal pty;
  struct Case {
    std::string startPort;  // from the file
    const char* chosenPort;
  } cases[] = {
      {"/nonexistent/ttyUSB7", "/nonexistent/ttyUSB7"},  // still missing, another rate
      {pty.slavePath(), "/nonexistent/ttyUSB8"},           // from a working port to a missing one
  };
  // First case stays on a missing port with a new rate; second leaves the working pty for a
  // missing one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosenPort);
    const std::string before = "[Main]\nCOMPort=" + c.startPort + "\nBaudrate=9600\n";
    writeSettings(before);
    state = ProgramState{};
    createOnRealDevice({"ttyS0", pty.slavePath(), "/nonexistent/ttyUSB8"});
    showWindow();
    runSetup(chooseAndConfirm(c.chosenPort, "19200"));
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(messages->texts(), std::vector<QString>{"Unable to open com port (win error code: 2)"});
    EXPECT_FALSE(form->ComPort1->Connected());
    EXPECT_EQ(panel0().toStdString(), std::string(" ") + c.chosenPort + " 19200 8 None 1");
    // The failed open leaves the file untouched; only closing the window writes the chosen port
    // and rate.
    EXPECT_EQ(readSettings(), before);  // the command did not complete
    form->close();
    EXPECT_EQ(readSettings(), std::string("[Main]\nCOMPort=") + c.chosenPort + "\nBaudrate=19200\n");
    form.reset();
    // Cleared so the next case's message check sees only its own error.
    messages->shown.clear();
  }
}

// A command that ends with an error leaves the rate it found, so Setup
// preselects the rate the user chose and closing keeps it.
TEST_F(SetupCommand, AFailedCommandLeavesTheRateForSetup) {
  struct Case {
    const char* name;
    const char* rate;
    int openError;       // at start-up
    int configureError;  // once the window is up
    // Pointer to the form's button that triggers the failing command, clicked through
    // form.get()->*button.
    QPushButton* TForm1::*button;
    const char* error;
  } cases[] = {
      {"read on a closed port", "9600", ENOENT, 0, &TForm1::Button3,
       "PurgeComm function failed (win error code: 9)"},
      {"reset that cannot switch to 9600", "115200", 0, EINVAL, &TForm1::SendReset,
       "SetCommState function failed (win error code: 22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(std::string("[Main]\nCOMPort=COM1\nBaudrate=") + c.rate + "\n");
    state = ProgramState{};
    *device = FakeDeviceState{};
    device->openError = c.openError;
    createOnFakeDevice({"COM1"});
    showWindow();
    // Set only after the window is up, so start-up configures normally and only the clicked
    // command fails.
    device->configureError = c.configureError;
    QTest::mouseClick(form.get()->*c.button, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), std::vector<QString>{c.error});
    // Errors are cleared so that Setup and the final close run without failures and only the
    // preselected rate is under test.
    device->openError = device->configureError = 0;
    QString preselected;
    runSetup([&](TComSetupFrm& dialog) {
      preselected = dialog.BaudRateCombo()->currentText();
      pressCancel(dialog);
    });
    EXPECT_TRUE(dialogShown);
    // The combo shows the rate from the file, e.g. 115200 in the reset case, although that command
    // failed to configure it.
    EXPECT_EQ(preselected, c.rate);
    form->close();
    EXPECT_EQ(readSettings(), std::string("[Main]\nCOMPort=COM1\nBaudrate=") + c.rate + "\n");
    form.reset();
    messages->shown.clear();
  }
}

}  // namespace
