// The setup dialog built directly: its lists, what it selects and what OK applies.

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <optional>
#include <string>

#include "EComPort.h"
#include "EReadError.h"
#include "SetupDialogFixture.h"

namespace {

using SetupDialog = SetupDialogFixture;

// The six lists in form order; selectionsOf and the label and object-name tables below index into
// this same order.
std::vector<QComboBox*> listsOf(const TComSetupFrm& dialog) {
  return {dialog.PortCombo(),   dialog.BaudRateCombo(), dialog.DataBitsCombo(),
          dialog.StopBitsCombo(), dialog.ParityCombo(), dialog.FlowControlCombo()};
}

std::vector<std::string> selectionsOf(const TComSetupFrm& dialog) {
  std::vector<std::string> selections;
  for (const QComboBox* combo : listsOf(dialog)) selections.push_back(selectionOf(combo));
  return selections;
}

TEST_F(SetupDialog, ShowsSixLabelledPickOnlyListsInOrder) {
  TComSetupFrm dialog(port);
  EXPECT_EQ(dialog.windowTitle(), "Setup");

  const auto* group = dialog.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), " Settings ");
  const auto* form = qobject_cast<QFormLayout*>(group->layout());
  ASSERT_NE(form, nullptr);
  // Asserted rather than expected, because the loop reads six rows through itemAt and would
  // dereference a null item if a row were missing.
  ASSERT_EQ(form->rowCount(), 6);

  const char* labels[] = {"Port", "Baud rate", "Data bits", "Stop bits", "Parity", "Flow control"};
  const std::vector<QComboBox*> lists = listsOf(dialog);
  const char* objectNames[] = {"Port", "BaudRate", "DataBits", "StopBits", "Parity", "FlowControl"};
  for (int row = 0; row < 6; ++row) {
    const auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), labels[row]);
    EXPECT_EQ(form->itemAt(row, QFormLayout::FieldRole)->widget(), lists[row]);
    // Each label must be linked as buddy to its own list, not merely sit beside it.
    EXPECT_EQ(label->buddy(), lists[row]);
    EXPECT_FALSE(lists[row]->isEditable()) << labels[row];
    // The object names matter because pick() prints a list's objectName when an entry is not
    // found.
    EXPECT_EQ(dialog.findChild<QComboBox*>(objectNames[row]), lists[row]);
  }

  EXPECT_EQ(entriesOf(dialog.PortCombo()), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
  // "Custom" comes first among the rates; entries are plain text so that pick() can match them
  // exactly and case-sensitively.
  EXPECT_EQ(entriesOf(dialog.BaudRateCombo()),
            (std::vector<std::string>{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600",
                                      "14400", "19200", "38400", "56000", "57600", "115200",
                                      "128000", "256000"}));
  EXPECT_EQ(entriesOf(dialog.DataBitsCombo()), (std::vector<std::string>{"5", "6", "7", "8"}));
  EXPECT_EQ(entriesOf(dialog.StopBitsCombo()), (std::vector<std::string>{"1", "1.5", "2"}));
  EXPECT_EQ(entriesOf(dialog.ParityCombo()),
            (std::vector<std::string>{"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(entriesOf(dialog.FlowControlCombo()),
            (std::vector<std::string>{"Hardware", "Software", "None", "Custom"}));

  EXPECT_EQ(dialog.OkButton()->text(), "OK");
  EXPECT_TRUE(dialog.OkButton()->isDefault());
  EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
  EXPECT_FALSE(dialog.CancelButton()->isDefault());
}

TEST_F(SetupDialog, IsFixedAndCentredOnTheScreen) {
  TComSetupFrm dialog(port);
  dialog.show();
  // Equal minimum and maximum sizes keep the dialog from being resized.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_EQ(dialog.size(), dialog.minimumSize());
  const QPoint screenCentre = dialog.screen()->availableGeometry().center();
  // Up to one pixel of rounding is allowed; manhattanLength adds both axes, so an offset of (1, 0)
  // passes and (1, 1) fails.
  EXPECT_LE((dialog.frameGeometry().center() - screenCentre).manhattanLength(), 1);
  dialog.close();
}

TEST_F(SetupDialog, SelectsTheDesignedSettings) {
  TComSetupFrm dialog(port);
  EXPECT_EQ(selectionsOf(dialog),
            (std::vector<std::string>{"COM1", "9600", "8", "1", "None", "None"}));
}

TEST_F(SetupDialog, SelectsTheCurrentSettings) {
  // The lowercase name must still select the listed "COM2" without adding a second entry, which
  // the last check below confirms.
  port.SetPort("com2");  // listed as "COM2"
  port.SetBaudRate(TBaudRate::br115200);  // as a ROM read leaves it
  port.SetDataBits(TDataBits::dbSeven);
  port.SetStopBits(TStopBits::sbOne5StopBits);
  port.SetParityBits(TParityBits::prSpace);
  TComFlowControl flow;
  flow.SetFlowControl(TFlowControl::fcSoftware);
  port.SetFlowControl(flow);

  TComSetupFrm dialog(port);
  EXPECT_EQ(selectionsOf(dialog),
            (std::vector<std::string>{"COM2", "115200", "7", "1.5", "Space", "Software"}));
  EXPECT_EQ(entriesOf(dialog.PortCombo()), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
}

// The first dialog is built before the lister changes, so it must keep the list it read; the
// second must show the new names sorted, "COM1" before "ttyUSB0", although the lister reports them
// the other way round.
TEST_F(SetupDialog, ReadsThePortListAtEveryOpening) {
  TComSetupFrm first(port);
  lister->names = {"ttyUSB0", "COM1"};
  TComSetupFrm second(port);
  EXPECT_EQ(entriesOf(first.PortCombo()), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
  EXPECT_EQ(entriesOf(second.PortCombo()), (std::vector<std::string>{"COM1", "ttyUSB0"}));
  EXPECT_EQ(selectionOf(second.PortCombo()), "COM1");
}

// A name the system does not report is listed first and survives OK unchanged.
TEST_F(SetupDialog, KeepsAPortNameTheSystemDoesNotReport) {
  // Three names the lister never reports: a by-id path, a pseudo-terminal path and a bare device
  // name; each is expected as an extra first entry, selected at index 0.
  const std::vector<std::string> names = {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
                                          "/dev/pts/7", "ttyACM0"};
  for (const std::string& name : names) {
    port.SetPort(name);
    TComSetupFrm dialog(port);
    EXPECT_EQ(entriesOf(dialog.PortCombo()),
              (std::vector<std::string>{name, "COM1", "COM2", "COM3"}));
    EXPECT_EQ(dialog.PortCombo()->currentIndex(), 0) << name;
    // Changing the component to COM3 after the dialog is built proves that ApplySettings writes
    // the dialog's selection back, not that it leaves the name alone.
    port.SetPort("COM3");
    dialog.ApplySettings();
    EXPECT_EQ(port.Port(), name);
  }
}

TEST_F(SetupDialog, AnEmptyPortNameSelectsNothingAndOkKeepsItEmpty) {
  // With an empty name, no empty entry is added and nothing is selected; setting COM1 before
  // applying shows that OK writes the empty name back over it.
  port.SetPort("");
  TComSetupFrm dialog(port);
  EXPECT_EQ(entriesOf(dialog.PortCombo()), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
  EXPECT_EQ(selectionOf(dialog.PortCombo()), "<none>");
  port.SetPort("COM1");
  dialog.ApplySettings();
  EXPECT_EQ(port.Port(), "");
}

TEST_F(SetupDialog, AnUnreadablePortListFailsTheConstruction) {
  // Code 2 makes FakePortLister throw EComPort("Registry error", 2); the constructor is expected
  // to rethrow it as EReadError with the property prefix, and ShowSetupDialog must let it out as a
  // std::runtime_error without showing any dialog.
  lister->errorCode = 2;
  try {
    TComSetupFrm dialog(port);
    FAIL() << "the dialog was built";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Error reading Combo1.ComProperty: Registry error (win error code: 2)");
  }
  EXPECT_THROW(ShowSetupDialog(port, nullptr), std::runtime_error);
  EXPECT_EQ(shownSetupDialog(), nullptr);
}

// Every default differs from the designed settings (COM1, 9600, 8, 1, None, None), so all six
// lists must be applied for expectStored to pass; tests override single fields with designated
// initialisers.
struct ChosenSettings {
  std::string port = "COM3";
  std::string rate = "19200";
  std::string dataBits = "7";
  std::string stopBits = "2";
  std::string parity = "Even";
  std::string flow = "Hardware";
};

void choose(TComSetupFrm& dialog, const ChosenSettings& chosen) {
  pick(dialog.PortCombo(), chosen.port);
  pick(dialog.BaudRateCombo(), chosen.rate);
  pick(dialog.DataBitsCombo(), chosen.dataBits);
  pick(dialog.StopBitsCombo(), chosen.stopBits);
  pick(dialog.ParityCombo(), chosen.parity);
  pick(dialog.FlowControlCombo(), chosen.flow);
}

// Checks the five non-name defaults of ChosenSettings; the name is passed in because some tests
// choose a different one.
void expectStored(const TComPort& port, const std::string& name) {
  EXPECT_EQ(port.Port(), name);
  EXPECT_EQ(port.BaudRate(), TBaudRate::br19200);
  EXPECT_EQ(port.DataBits(), TDataBits::dbSeven);
  EXPECT_EQ(port.StopBits(), TStopBits::sbTwoStopBits);
  EXPECT_EQ(port.ParityBits(), TParityBits::prEven);
  EXPECT_EQ(port.FlowControl().FlowControl(), TFlowControl::fcHardware);
}

TEST_F(SetupDialog, OkOnAClosedPortOnlyStores) {
  TComSetupFrm dialog(port);
  choose(dialog, {});
  dialog.ApplySettings();
  expectStored(port, "COM3");
  EXPECT_FALSE(port.Connected());
  // A closed port stores the settings but sends no configuration to the device.
  EXPECT_TRUE(device->configs.empty());
}

// The new name reopens the port on the old line settings; the other five
// follow in a single configuration.
TEST_F(SetupDialog, OkOnAnOpenPortReopensThenConfiguresOnce) {
  port.Open();
  // Open records exactly one configuration, which is kept as the designed line settings for later
  // comparison.
  ASSERT_EQ(device->configs.size(), 1u);
  const LineConfig designed = device->configs.back();

  TComSetupFrm dialog(port);
  choose(dialog, {});
  dialog.ApplySettings();

  expectStored(port, "COM3");
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(device->openedPath, "/dev/ttyS2");
  // Expected: the first opening's configuration, then the reopen on COM3 carrying the old
  // settings, then a single configuration holding all five new ones.
  ASSERT_EQ(device->configs.size(), 3u);
  EXPECT_EQ(device->configs[1], designed);
  const LineConfig& applied = device->configs[2];
  EXPECT_EQ(applied.bitsPerSecond, 19200);
  EXPECT_EQ(applied.dataBits, TDataBits::dbSeven);
  EXPECT_EQ(applied.stopBits, TStopBits::sbTwoStopBits);
  EXPECT_EQ(applied.parity, TParityBits::prEven);
  // The "Hardware" entry reaches the line as an RTS/CTS handshake.
  EXPECT_TRUE(applied.rtsCtsHandshake);
}

TEST_F(SetupDialog, OkOnAnOpenPortWithTheSamePortConfiguresOnceWithoutReopening) {
  port.Open();
  TComSetupFrm dialog(port);
  choose(dialog, {.port = "COM1"});
  dialog.ApplySettings();
  ASSERT_EQ(device->configs.size(), 2u);  // the opening's, then the dialog's
  EXPECT_EQ(device->configs[1].bitsPerSecond, 19200);
  EXPECT_EQ(device->openedPath, "/dev/ttyS0");

  // A dialog built on the now-current settings and applied unchanged must add no configuration, so
  // apply sends nothing when nothing differs.
  TComSetupFrm unchanged(port);
  unchanged.ApplySettings();
  EXPECT_EQ(device->configs.size(), 2u);
}

// The port goes first: when it cannot be opened, the rest is not applied,
// and the component still takes later changes at once.
TEST_F(SetupDialog, AFailingReopenStopsTheApplyAndLeavesTheComponentUsable) {
  port.Open();
  TComSetupFrm dialog(port);
  choose(dialog, {});
  // The error is set after Open and after the dialog is built, so only the reopen for COM3 fails.
  device->openError = ENOENT;
  EXPECT_THROW(dialog.ApplySettings(), EComPort);
  EXPECT_EQ(port.Port(), "COM3");
  EXPECT_FALSE(port.Connected());
  // The rate stays at br9600 because the port is applied first and the failure stops the rest.
  EXPECT_EQ(port.BaudRate(), TBaudRate::br9600);

  device->openError = 0;
  port.Open();
  // After the error is cleared, a single rate change must produce exactly one new configuration at
  // once, showing that the failed apply left nothing blocking later changes.
  const size_t configured = device->configs.size();
  port.SetBaudRate(TBaudRate::br38400);
  ASSERT_EQ(device->configs.size(), configured + 1);
  EXPECT_EQ(device->configs.back().bitsPerSecond, 38400);
}

// What each flow entry sets; "Custom" sets nothing.
struct FlowSetting {
  TRTSFlowControl controlRts;
  bool outCtsFlow;
  bool xonXoff;  // XonXoffIn and XonXoffOut alike
};

struct FlowEntry {
  const char* entry;
  // Empty means the entry writes none of the three settings.
  std::optional<FlowSetting> sets;
};

// Hardware is RTS handshake with CTS output flow and no XON/XOFF, Software is XON/XOFF both ways
// with RTS disabled, and None turns all three off.
const FlowEntry kFlowEntries[] = {
    {"Hardware", FlowSetting{TRTSFlowControl::rtsHandshake, true, false}},
    {"Software", FlowSetting{TRTSFlowControl::rtsDisable, false, true}},
    {"None", FlowSetting{TRTSFlowControl::rtsDisable, false, false}},
    {"Custom", std::nullopt},
};

// Each flow entry is crossed with every DTR control to show that picking an entry never writes
// ControlDTR.
constexpr TDTRFlowControl kDtrControls[] = {
    TDTRFlowControl::dtrDisable, TDTRFlowControl::dtrEnable, TDTRFlowControl::dtrHandshake};

void setFlow(TComFlowControl& flow, const FlowSetting& setting) {
  flow.ControlRTS = setting.controlRts;
  flow.OutCTSFlow = setting.outCtsFlow;
  flow.XonXoffIn = flow.XonXoffOut = setting.xonXoff;
}

// Settings the flow entries must leave alone.
TComFlowControl withUntouchedFields(TDTRFlowControl controlDtr) {
  // Each field is set to a value the tests can tell apart, so any field the dialog reset or
  // rewrote would show in the comparison.
  TComFlowControl flow;
  flow.ControlDTR = controlDtr;
  flow.OutDSRFlow = true;
  flow.DSRSensitivity = true;
  flow.XonChar = 0x21;
  flow.XoffChar = 0x22;
  return flow;
}

TEST_F(SetupDialog, FlowEntriesSetOnlyRtsCtsAndXonXoff) {
  for (const FlowEntry& row : kFlowEntries) {
    for (TDTRFlowControl controlDtr : kDtrControls) {
      SCOPED_TRACE(std::string(row.entry) + " with DTR control " +
                   std::to_string(static_cast<int>(controlDtr)));
      TComFlowControl before = withUntouchedFields(controlDtr);
      if (row.sets) {
        // The opposite of the row, so every field it sets has to change.
        before.ControlRTS = TRTSFlowControl::rtsToggle;
        before.OutCTSFlow = !row.sets->outCtsFlow;
        before.XonXoffIn = before.XonXoffOut = !row.sets->xonXoff;
      } else {
        // "Custom" picked over a port in hardware handshake keeps the handshake.
        setFlow(before, {TRTSFlowControl::rtsHandshake, true, false});
      }
      port.SetFlowControl(before);

      TComSetupFrm dialog(port);
      // Opposite settings match no row, so the three real entries open on "Custom"; the "Custom"
      // row starts from the Hardware settings and opens on "Hardware".
      ASSERT_EQ(selectionOf(dialog.FlowControlCombo()), row.sets ? "Custom" : "Hardware");
      pick(dialog.FlowControlCombo(), row.entry);
      dialog.ApplySettings();

      TComFlowControl expected = before;  // DTR control included: never touched
      if (row.sets) setFlow(expected, *row.sets);
      EXPECT_EQ(port.FlowControl(), expected);
    }
  }
}

// The table read backwards over every RTS, CTS and XON/XOFF combination:
// the entry whose settings match, otherwise "Custom".
TEST_F(SetupDialog, FlowSettingsShowTheirEntry) {
  const TRTSFlowControl rtsControls[] = {TRTSFlowControl::rtsDisable, TRTSFlowControl::rtsEnable,
                                         TRTSFlowControl::rtsHandshake,
                                         TRTSFlowControl::rtsToggle};
  for (TRTSFlowControl controlRts : rtsControls) {
    // Bit 0 sets CTS, bit 1 XON/XOFF in and bit 2 XON/XOFF out, giving 32 cases over four RTS
    // controls; for example, rtsDisable with bits 6 matches "Software", while bits 2 (incoming
    // only) matches nothing and shows "Custom".
    for (int bits = 0; bits < 8; ++bits) {
      TComFlowControl flow = withUntouchedFields(TDTRFlowControl::dtrEnable);
      flow.ControlRTS = controlRts;
      flow.OutCTSFlow = (bits & 1) != 0;
      flow.XonXoffIn = (bits & 2) != 0;
      flow.XonXoffOut = (bits & 4) != 0;

      // The expected entry comes from kFlowEntries itself, so the dialog's reading and the table's
      // writing must agree.
      std::string shown = "Custom";
      for (const FlowEntry& row : kFlowEntries) {
        if (row.sets && row.sets->controlRts == controlRts &&
            row.sets->outCtsFlow == flow.OutCTSFlow && row.sets->xonXoff == flow.XonXoffIn &&
            row.sets->xonXoff == flow.XonXoffOut)
          shown = row.entry;
      }

      port.SetFlowControl(flow);
      TComSetupFrm dialog(port);
      EXPECT_EQ(selectionOf(dialog.FlowControlCombo()), shown)
          << "RTS control " << static_cast<int>(controlRts) << ", CTS " << flow.OutCTSFlow
          << ", XON/XOFF in " << flow.XonXoffIn << " out " << flow.XonXoffOut;
    }
  }
}

TEST_F(SetupDialog, CustomFlowIsShownAsCustomAndKeptByOk) {
  // Each combination matches no row, so the dialog shows "Custom" and OK must leave the whole
  // structure as it was, the untouched fields included.
  const std::function<void(TComFlowControl&)> combinations[] = {
      [](TComFlowControl& flow) { flow.XonXoffIn = true; },  // XON/XOFF one way only
      [](TComFlowControl& flow) { flow.ControlRTS = TRTSFlowControl::rtsEnable; },
      [](TComFlowControl& flow) { flow.OutCTSFlow = true; },  // CTS without RTS handshake
  };
  for (const auto& combine : combinations) {
    TComFlowControl flow = withUntouchedFields(TDTRFlowControl::dtrDisable);
    combine(flow);
    port.SetFlowControl(flow);
    TComSetupFrm dialog(port);
    EXPECT_EQ(selectionOf(dialog.FlowControlCombo()), "Custom");
    dialog.ApplySettings();
    EXPECT_EQ(port.FlowControl(), flow);
  }
}

}  // namespace
