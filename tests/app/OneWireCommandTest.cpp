// Reset and ROM read end to end: the window, the serial component and a
// simulated adapter on a real pseudo-terminal.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>

#include <functional>
#include <optional>

#include "AdapterSimulator.h"
#include "AppFixture.h"
#include "DevicesWindow.h"
#include "OneWireCodec.h"
#include "TStatusBar.h"
#include "VerdictTone.h"

namespace {

// A serial number device whose last byte, 5C, differs from the computed CRC 2F, as the WrongCrc
// case shows.
const RomCode kSerialNumber = *parseRomCode("01 AA BB CC DD EE FF 5C");
// The code as Edit2 shows it: the eight bytes last first, so the CRC comes first, then the command
// byte $33, each followed by a space.
const char kSerialNumberText[] = "$5C $FF $EE $DD $CC $BB $AA $01 $33 ";

// The eight write slots of command 0x33 as SlotBytes encodes them (bits 1,1,0,0,1,1,0,0 from the
// low end give FF FF 00 00 FF FF 00 00), then 64 read slots of FE. That makes 8 + 64 = 72 bytes,
// the count Edit1 shows after a read.
std::vector<uint8_t> romReadOnTheWire() {
  std::vector<uint8_t> bytes{0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
  bytes.insert(bytes.end(), 64, 0xFE);
  return bytes;
}

class OneWireCommands : public AppFixture {
protected:
  void startOn(SimulatorConfig config, const char* rate = "9600", const std::string& adapterSetting = {}) {
    simulator = std::make_unique<AdapterSimulator>(std::move(config));
    simulator->start();
    writeSettings("[Main]\nCOMPort=" + simulator->terminalPath() + "\nBaudrate=" + rate + "\n" + adapterSetting);
    createOnRealDevice();
    showWindow();
    ASSERT_TRUE(form->ComPort1->Connected());
    QObject::connect(form->Edit1, &QLineEdit::textChanged,
                     [this](const QString& text) { edit1Texts.push_back(text); });
  }

  // Everything the adapter received, with the rates it arrived at.
  std::vector<uint8_t> wire(std::vector<int>* rates = nullptr) const {
    // Each record's rate is repeated once per byte it received, so rates lines up index for index
    // with the bytes.
    std::vector<uint8_t> bytes;
    for (const ExchangeRecord& record : simulator->records()) {
      bytes.insert(bytes.end(), record.received.begin(), record.received.end());
      if (rates) rates->insert(rates->end(), record.received.size(), record.rate);
    }
    return bytes;
  }

  void pressReset() { QTest::mouseClick(form->SendReset, Qt::LeftButton); }
  void pressRead() { QTest::mouseClick(form->Button3, Qt::LeftButton); }
  // A device answers ROM commands only after a reset, as on a real bus.
  void resetThenRead() {
    pressReset();
    // Clearing after the reset leaves only the read's bytes for wire().
    simulator->clearRecords();
    pressRead();
  }

  std::unique_ptr<AdapterSimulator> simulator;
  std::vector<QString> edit1Texts;
};

SimulatorConfig withDevices(std::vector<RomCode> devices, FaultModes faults = {}) {
  SimulatorConfig config;
  config.devices = std::move(devices);
  config.faults = faults;
  return config;
}

TEST_F(OneWireCommands, ResetShowsThePresenceEchoThenDashesAndSendsOneByteAt9600) {
  startOn(withDevices({kSerialNumber}));
  pressReset();
  // The presence echo $E0 is shown first, then replaced by dashes. The single byte F0 goes out at
  // 9600.
  EXPECT_EQ(edit1Texts, (std::vector<QString>{"$E0", "--"}));
  std::vector<int> rates;
  EXPECT_EQ(wire(&rates), std::vector<uint8_t>{0xF0});
  EXPECT_EQ(rates, std::vector<int>{9600});
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(OneWireCommands, ResetWithoutDeviceOrAdapter) {
  struct Case {
    FaultModes faults;
    std::vector<QString> texts;
  } cases[] = {
      {{}, {"$F0", "--"}},
      {{.noAdapter = true}, {"--"}},  // the earlier text stays until the dashes
  };
  for (const Case& c : cases) {
    // Each case gets a new simulator and window; the old window is destroyed at the end of the
    // loop.
    startOn(withDevices({}, c.faults));
    pressReset();
    EXPECT_EQ(edit1Texts, c.texts);
    form.reset();
    edit1Texts.clear();
  }
}

// With a DS2480B chosen the two commands go through the chip: its reset reply in the same
// box, the ROM code in the same boxes, the tooltips saying whose bytes they are.
TEST_F(OneWireCommands, ThroughADs2480bTheChipsRepliesAreShown) {
  // Through the chip the reset reply is $CD rather than an echo, and every exchange stays at 9600.
  SimulatorConfig config = withDevices({kSerialNumber});
  config.adapter = SimulatedAdapter::Ds2480b;
  startOn(config, "9600", "Adapter=ds2480b\n");
  pressReset();
  EXPECT_EQ(edit1Texts, (std::vector<QString>{"$CD", "--"}));
  EXPECT_TRUE(form->Edit1->toolTip().startsWith("Last reset: $CD: a device answered (presence pulse)"))
      << form->Edit1->toolTip().toStdString();
  EXPECT_TRUE(form->Edit1->toolTip().contains("DS2480B's reply"));
  pressRead();
  EXPECT_EQ(form->Edit2->text(), kSerialNumberText);
  EXPECT_TRUE(form->Edit2->toolTip().contains("The bytes shown are the DS2480B's replies"))
      << form->Edit2->toolTip().toStdString();
  for (const ExchangeRecord& record : simulator->records()) EXPECT_EQ(record.rate, 9600);
  EXPECT_TRUE(messages->shown.empty());
}

// 1-Wire -> "Adapter..." shows the choice kept and keeps the one made; Cancel keeps none.
TEST_F(OneWireCommands, TheAdapterDialogKeepsTheChoice) {
  startOn(withDevices({kSerialNumber}), "9600", "Adapter=auto\n");
  // The timer is armed before Adapter1 is triggered, so it runs inside the dialog's modal loop. It
  // checks that only the kept choice is checked among the three radio buttons, picks another, then
  // accepts or rejects.
  const auto choose = [](const QString& kept, const QString& caption, bool accept) {
    QTimer::singleShot(0, [kept, caption, accept] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      const QList<QRadioButton*> buttons = dialog->findChildren<QRadioButton*>();
      EXPECT_EQ(buttons.size(), 3);
      for (QRadioButton* button : buttons)
        EXPECT_EQ(button->isChecked(), button->text().startsWith(kept)) << button->text().toStdString();
      for (QRadioButton* button : buttons)
        if (button->text().startsWith(caption)) button->setChecked(true);
      accept ? dialog->accept() : dialog->reject();
    });
  };
  choose("&Find out", "&DS2480B", false);
  form->Adapter1->trigger();
  // Rejecting leaves the saved setting at auto. Accepting writes ds2480b to the file straight
  // away, with no close needed.
  EXPECT_NE(readSettings().find("Adapter=auto"), std::string::npos) << readSettings();
  choose("&Find out", "&DS2480B", true);
  form->Adapter1->trigger();
  EXPECT_NE(readSettings().find("Adapter=ds2480b"), std::string::npos) << readSettings();
  EXPECT_TRUE(messages->shown.empty());
}

TEST_F(OneWireCommands, ResetRestoresTheRateItFound) {
  // Configured at 19200, the reset goes out at 9600 and the port is set back to 19200. After a
  // read has left 115200, the next reset again sends at 9600 and returns to 115200.
  startOn(withDevices({kSerialNumber}), "19200");
  pressReset();
  EXPECT_EQ(form->ComPort1->BaudRate(), TBaudRate::br19200);
  EXPECT_EQ(form->StatusBar1->PanelText(0).toStdString(),
            " " + simulator->terminalPath() + " 19200 8 None 1");

  pressRead();  // leaves 115200
  simulator->clearRecords();
  pressReset();
  EXPECT_EQ(form->ComPort1->BaudRate(), TBaudRate::br115200);
  std::vector<int> rates;
  EXPECT_EQ(wire(&rates), std::vector<uint8_t>{0xF0});
  EXPECT_EQ(rates, std::vector<int>{9600});
}

TEST_F(OneWireCommands, RomReadShowsTheCodeCrcFirstAndTheCount) {
  startOn(withDevices({kSerialNumber}));
  // The read runs at 115200 and leaves the port there, while panel 0 still shows the configured
  // rate.
  resetThenRead();
  EXPECT_EQ(form->Edit2->text(), kSerialNumberText);
  EXPECT_EQ(form->Edit1->text(), "72");
  std::vector<int> rates;
  EXPECT_EQ(wire(&rates), romReadOnTheWire());
  EXPECT_EQ(rates, std::vector<int>(72, 115200));
  EXPECT_EQ(form->ComPort1->BaudRate(), TBaudRate::br115200);
  EXPECT_TRUE(form->StatusBar1->PanelText(0).contains(" 9600 "));  // the configured rate
}

TEST_F(OneWireCommands, RomReadWithMissingOrExtraBytes) {
  struct Case {
    SimulatorConfig config;
    const char* count;
    const char* text;
  } cases[] = {
      {withDevices({}), "72", "$FF $FF $FF $FF $FF $FF $FF $FF $33 "},
      {withDevices({kSerialNumber}, {.addBytes = 1}), "73", kSerialNumberText},
      {withDevices({kSerialNumber}, {.loseBytes = 1}), "71", "$5C $FF $EE $DD $CC $BB $AA $01 "},
      {withDevices({kSerialNumber}, {.noAdapter = true}), "0", ""},
  };
  // With no device every slot is FF over 72 echoes. An extra byte makes 73 without changing the
  // code. A lost byte makes 71 and the text lacks $33. No adapter gives 0 echoes and an empty
  // Edit2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    startOn(c.config);
    // The stale text shows whether each read replaces Edit2.
    form->Edit2->setText("old");
    resetThenRead();
    EXPECT_EQ(form->Edit1->text(), c.count);
    EXPECT_EQ(form->Edit2->text(), c.text);
    form.reset();
  }
}

TEST_F(OneWireCommands, CommandWithoutDataBytesReadsOnlyItsEcho) {
  startOn(withDevices({kSerialNumber}));
  pressReset();
  form->ComPort1->SetBaudRate(TBaudRate::br115200);
  // With 0 data bytes only the command byte's 8 slot echoes are read, so Edit1 counts 8 and Edit2
  // holds only $33.
  application.Guard([&] { form->SendCommandAndRead(0x33, 0); });
  EXPECT_EQ(form->Edit1->text(), "8");
  EXPECT_EQ(form->Edit2->text(), "$33 ");
}

TEST_F(OneWireCommands, OnAClosedPortBothCommandsStopAtThePurge) {
  writeSettings("[Main]\nCOMPort=/nonexistent/tty\n");
  createOnRealDevice();
  showWindow();
  pressReset();
  pressRead();
  const QString purge = "PurgeComm function failed (win error code: 9)";
  EXPECT_EQ(messages->texts(), (std::vector<QString>{purge, purge}));
  EXPECT_EQ(form->Edit1->text(), "??");
  EXPECT_EQ(form->ComPort1->BaudRate(), TBaudRate::br9600);  // left as the failed read found it
}

TEST_F(OneWireCommands, AnAdapterVanishingMidCommandGivesAnErrorBox) {
  // The adapter goes away after 8 bytes, the command byte's slots, so the read fails partway with
  // code 5. A reset afterwards gives a second box.
  startOn(withDevices({kSerialNumber}, {.vanishAfterBytes = 8}));
  pressRead();
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_TRUE(messages->shown[0].text.contains("function failed (win error code: 5)"))
      << messages->shown[0].text.toStdString();
  pressReset();  // the window goes on working
  EXPECT_EQ(messages->shown.size(), 2u);
}

TEST_F(OneWireCommands, ACommandAskedForWhileOneRunsIsIgnored) {
  startOn(withDevices({kSerialNumber}));
  // Both buttons are pressed from inside the running reset, while its echo is shown. Neither runs:
  // one F0 on the wire and no ROM text.
  QObject::connect(form->Edit1, &QLineEdit::textChanged, [this](const QString& text) {
    if (text == "$E0") {
      pressRead();
      pressReset();
    }
  });
  pressReset();
  EXPECT_EQ(wire(), std::vector<uint8_t>{0xF0});
  EXPECT_EQ(form->Edit2->text(), "");
}

// A bus operation of another window holds the wire: the commands do not start.
TEST_F(OneWireCommands, NoCommandStartsWhileABusOperationHoldsTheWire) {
  startOn(withDevices({kSerialNumber}));
  {
    // A hold on the window's wire access stands in for another window's bus operation. While it is
    // held, neither command touches the wire or Edit1; once it ends, the reset goes out.
    const WireAccess::Hold busOperation(form->Wire());
    ASSERT_TRUE(busOperation.held());
    pressReset();
    pressRead();
    EXPECT_EQ(wire(), std::vector<uint8_t>{});
    EXPECT_EQ(form->Edit1->text(), "??");
  }
  pressReset();
  EXPECT_EQ(wire(), std::vector<uint8_t>{0xF0});
}

// And a running command holds it, so no bus operation starts meanwhile.
TEST_F(OneWireCommands, ARunningCommandHoldsTheWire) {
  startOn(withDevices({kSerialNumber}));
  std::optional<bool> freeDuringCommand;
  QObject::connect(form->Edit1, &QLineEdit::textChanged, [&](const QString& text) {
    // Taking a hold while the reset runs must fail. Once the command ends, the wire is free again.
    if (text == "$E0") freeDuringCommand = WireAccess::Hold(form->Wire()).held();
  });
  pressReset();
  EXPECT_EQ(freeDuringCommand, false);
  EXPECT_FALSE(form->Wire().busy());
}

TEST_F(OneWireCommands, ClosingDuringACommandEndsItQuietly) {
  startOn(withDevices({kSerialNumber}));
  QObject::connect(form->Edit1, &QLineEdit::textChanged, [this](const QString& text) {
    // Closing from inside the reset ends it without dashes or a box. The port disconnects and the
    // settings are still written.
    if (text == "$E0") form->close();
  });
  pressReset();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->ComPort1->Connected());
  EXPECT_TRUE(messages->shown.empty());
  EXPECT_EQ(edit1Texts, std::vector<QString>{"$E0"});  // no dashes: the command ended
  EXPECT_TRUE(settingsExist());
}

const RomCode kThermometer = *parseRomCode("28 EE 94 F7 27 16 01");  // CRC 8D appended
const char kNoDeviceVerdict[] =
    "No device answered: every read slot came back high. A device answers only after a "
    "reset: press Reset/Detect before each read.";

// One verdict case: the device on the bus, the expected Edit2 text and tooltip, and whether Edit2
// takes the success tone or the warning tone.
struct VerdictCase {
  const char* name;
  RomCode device;
  const char* edit2;
  const char* toolTip;
  bool sound;
};

// Lets googletest print a case by its name in failure messages instead of its bytes.
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

// The simulated devices' 0s echo F8: released 30-39 µs into the slot.
class ReadVerdict : public OneWireCommands, public testing::WithParamInterface<VerdictCase> {};

TEST_P(ReadVerdict, TellsTheVerdictAroundAnUnchangedText) {
  startOn(withDevices({GetParam().device}));
  resetThenRead();
  EXPECT_EQ(form->Edit2->text(), GetParam().edit2);
  EXPECT_EQ(form->Edit2->toolTip(), GetParam().toolTip);
  EXPECT_EQ(form->Edit2->accessibleDescription(), GetParam().toolTip);
  // The expected tones are derived from the group box's palette.
  const QPalette inherited = form->GroupBox3->palette();
  EXPECT_EQ(form->Edit2->palette().color(QPalette::Base),
            GetParam().sound ? SuccessTone(inherited) : WarningTone(inherited));
}

// The thermometer's code passes its CRC, while the serial number's 5C fails against the computed
// 2F. Both end with the simulator's timing line.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReadVerdict,
    testing::Values(
        VerdictCase{"SoundCode", kThermometer, "$8D $01 $16 $27 $F7 $94 $EE $28 $33 ",
                    "ROM code 28-EE94F7271601, CRC 8D correct. "
                    "Family 28: DS18B20 programmable-resolution thermometer.\n"
                    "Its 0 bits held the line 30–39 µs; the read samples at 22 µs.",
                    true},
        VerdictCase{"WrongCrc", kSerialNumber, kSerialNumberText,
                    "ROM code 01-AABBCCDDEEFF, CRC 5C wrong (computed 2F). "
                    "Family 01: DS2401, DS1990A silicon serial number. Several devices "
                    "answering at once also give a wrong CRC: list them with "
                    "1-Wire → Devices (F3).\n"
                    "Its 0 bits held the line 30–39 µs; the read samples at 22 µs.",
                    false}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// Two devices whose codes have no 1 in common: every read slot comes back low, as with
// the many devices of a test bus, but the line is not held low.
TEST_F(OneWireCommands, SeveralDevicesAnsweringAtOnceAreToldFromALineHeldLow) {
  // Each byte is the complement of kThermometer's, CRC included: 28 XOR D7 = FF, EE XOR 11 = FF
  // and so on. In every read slot one of the two sends a 0, so all eight bytes read $00.
  const RomCode complement = *parseRomCode("D7 11 6B 08 D8 E9 FE 72");
  startOn(withDevices({kThermometer, complement}));
  resetThenRead();
  EXPECT_EQ(form->Edit2->text(), "$00 $00 $00 $00 $00 $00 $00 $00 $33 ");
  EXPECT_EQ(form->Edit2->toolTip(),
            "Several devices answered at once: every read slot came back low, but the command's "
            "own slots did not, so the line is not held low. List the devices with "
            "1-Wire → Devices (F3).\n"
            "Its 0 bits held the line 30–39 µs; the read samples at 22 µs.");
  const QPalette inherited = form->GroupBox3->palette();
  EXPECT_EQ(form->Edit2->palette().color(QPalette::Base), WarningTone(inherited));
}

TEST_F(OneWireCommands, TheVerdictGoesWhenEdit2IsCleared) {
  startOn(withDevices({kThermometer}));
  resetThenRead();
  const QColor inheritedBase = form->GroupBox3->palette().color(QPalette::Base);
  ASSERT_NE(form->Edit2->palette().color(QPalette::Base), inheritedBase);
  // A read first clears Edit2. At that moment the tooltip must already be empty and the background
  // back to the inherited base.
  QString toolTipAtClear = "not cleared";
  QColor baseAtClear;
  QObject::connect(form->Edit2, &QLineEdit::textChanged, [&](const QString& text) {
    if (!text.isEmpty()) return;
    toolTipAtClear = form->Edit2->toolTip();
    baseAtClear = form->Edit2->palette().color(QPalette::Base);
  });
  pressRead();
  EXPECT_EQ(toolTipAtClear, "");
  EXPECT_EQ(baseAtClear, inheritedBase);
}

// The menu's own actions, by caption; Qt's standard entries come first.
QAction* menuEntry(QMenu& menu, const QString& caption) {
  // Captions are compared whole, the ampersand and the tab-separated shortcut included.
  for (QAction* action : menu.actions())
    if (action->text() == caption) return action;
  return nullptr;
}

TEST_F(OneWireCommands, Edit2MenuCopiesTheCodeInBothForms) {
  startOn(withDevices({kThermometer}));
  // The menu is built on demand and deleted by the test. Before any read, both copy entries are
  // disabled.
  std::unique_ptr<QMenu> before(form->CreateEdit2ContextMenu());
  EXPECT_FALSE(menuEntry(*before, "Copy &ROM code")->isEnabled());
  EXPECT_FALSE(menuEntry(*before, "Copy as &bus path")->isEnabled());

  resetThenRead();
  std::unique_ptr<QMenu> menu(form->CreateEdit2ContextMenu());
  EXPECT_NE(menuEntry(*menu, "Select All\tCtrl+A"), nullptr);  // Qt's standard entries stay
  // The ROM code form is the eight bytes, family first and CRC last. The bus path form is the
  // family, a dot and the next six bytes, without the CRC. Copying leaves Edit2's text as it was.
  menuEntry(*menu, "Copy &ROM code")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "28EE94F72716018D");
  menuEntry(*menu, "Copy as &bus path")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "28.EE94F7271601");
  EXPECT_EQ(form->Edit2->text(), "$8D $01 $16 $27 $F7 $94 $EE $28 $33 ");
}

TEST_F(OneWireCommands, NoCodeToCopyWhenNoDeviceAnswered) {
  // With all slots high the no-device verdict is shown and nothing is left to copy.
  startOn(withDevices({}));
  resetThenRead();
  EXPECT_EQ(form->Edit2->toolTip(), kNoDeviceVerdict);
  std::unique_ptr<QMenu> menu(form->CreateEdit2ContextMenu());
  EXPECT_FALSE(menuEntry(*menu, "Copy &ROM code")->isEnabled());
  EXPECT_FALSE(menuEntry(*menu, "Copy as &bus path")->isEnabled());
}

TEST_F(OneWireCommands, TheResetVerdictOutlivesTheDashes) {
  // The dashes replace the echo in Edit1, but the tooltip keeps the verdict of the last reset.
  const std::pair<SimulatorConfig, const char*> cases[] = {
      {withDevices({kSerialNumber}),
       "Last reset: $E0: a device answered (presence pulse)\n"
       "Presence pulse from before 52 µs to 52–156 µs after the reset."},
      {withDevices({}),
       "Last reset: $F0: no presence pulse\n"
       "No presence pulse at 52, 156, 260 or 365 µs after the reset."},
      {withDevices({}, {.noAdapter = true}), "Last reset: no echo: check the adapter and the port"},
  };
  for (const auto& [config, toolTip] : cases) {
    SCOPED_TRACE(toolTip);
    startOn(config);
    pressReset();
    EXPECT_EQ(form->Edit1->text(), "--");
    EXPECT_EQ(form->Edit1->toolTip(), toolTip);
    form.reset();
  }
}

// A device that answered Reset/Detect stops listening once a search has run over the bus.
TEST_F(OneWireCommands, ASearchInBetweenUsesUpTheReset) {
  startOn(withDevices({kThermometer}));
  pressReset();
  // F3 opens the Devices window and its search runs over the bus. The test waits up to 30000 ms
  // for it to end. The read afterwards gets the no-device verdict, although the reset had been
  // answered.
  QTest::keyClick(form.get(), Qt::Key_F3);
  DevicesWindow* devices = form->Devices();
  ASSERT_TRUE(devices);
  devices->SearchButton->click();
  ASSERT_TRUE(QTest::qWaitFor([devices] { return !devices->BusOperationRunning(); }, 30000));
  pressRead();
  EXPECT_EQ(form->Edit2->toolTip(), kNoDeviceVerdict);
}

// The echoes a scripted adapter gives back: the reset byte and a burst of 64 read slots get
// the case's own, write slots come back unchanged.
struct AdapterScript {
  // resetEcho answers the single F0 byte and may be empty for no echo. readEchoes answers a write
  // of exactly 64 read slots.
  std::string resetEcho;
  std::string readEchoes;
};

class ScriptedAdapter : public FakeSerialDevice {
public:
  ScriptedAdapter(std::shared_ptr<FakeDeviceState> state, std::shared_ptr<AdapterScript> script)
      : FakeSerialDevice(std::move(state)), script_(std::move(script)) {}

  // Purging input drops echoes still queued from an earlier exchange, so they cannot show up in
  // the next one.
  int purge(bool input, bool output) override {
    if (input) pending_.clear();
    return FakeSerialDevice::purge(input, output);
  }
  int write(const std::string& bytes, std::chrono::milliseconds timeout,
            size_t& written) override {
    // The base class still records the written bytes, which the Edit1 test counts. The echo queued
    // then depends on what was written: the reset byte, a full read burst, or anything else echoed
    // as sent.
    const int error = FakeSerialDevice::write(bytes, timeout, written);
    if (bytes == "\xF0")
      pending_ += script_->resetEcho;
    else if (bytes == std::string(64, kReadSlot))
      pending_ += script_->readEchoes;
    else
      pending_ += bytes;
    return error;
  }
  // Reports everything queued as waiting and always succeeds.
  int bytesWaiting(int& count) override {
    count = static_cast<int>(pending_.size());
    return 0;
  }
  // Hands out up to maxBytes from the front of the queue and keeps the rest for the next read.
  int read(size_t maxBytes, std::string& bytes) override {
    bytes = pending_.substr(0, maxBytes);
    pending_.erase(0, bytes.size());
    return 0;
  }

private:
  std::shared_ptr<AdapterScript> script_;
  std::string pending_;
};

// The read slots of `code`, least significant bit first: a 1 leaves FE, the n-th 0 gives
// zeroEchoes[n % size].
std::string readSlotEchoes(const RomCode& code, const std::string& zeroEchoes) {
  // Bit 10, for example, is bit 2 of code[1]. Each 0 takes the next echo from zeroEchoes, wrapping
  // round, so "\xF8\xF8\xFC\xC0" gives F8, F8, FC, C0, F8 and so on.
  std::string echoes;
  size_t zeros = 0;
  for (int bit = 0; bit < 64; ++bit) {
    const bool one = code[bit / 8] >> (bit % 8) & 1;
    echoes += one ? kReadSlot : zeroEchoes[zeros++ % zeroEchoes.size()];
  }
  return echoes;
}

// 64 read slots all left at FE, so every bit reads 1.
const std::string kAllOnes(64, kReadSlot);
const char kThermometerVerdict[] =
    "ROM code 28-EE94F7271601, CRC 8D correct. "
    "Family 28: DS18B20 programmable-resolution thermometer.";
const char kUnsampledZeros[] =
    "A device answered the reset, but none of its 0 bits lasted to the sample point at 22 µs.";

class TimingToolTips : public AppFixture {
protected:
  // The window is built here, not through createOnFakeDevice, so its port talks to a
  // ScriptedAdapter that shares the fixture's device state and this script. The settings path
  // comes from the fixture.
  TimingToolTips() {
    lister = std::make_shared<ListedPorts>(std::vector<std::string>{"ttyS0"}, false);
    auto port = std::make_unique<TComPort>(std::make_unique<ScriptedAdapter>(device, script),
                                           lister);
    form = std::make_unique<TForm1>(state, application, std::move(port));
    form->IniPath = iniPath();
    showWindow();
  }

  // The script is set before the click, so the reset byte written next queues this echo.
  void resetWith(std::string echo) {
    script->resetEcho = std::move(echo);
    QTest::mouseClick(form->SendReset, Qt::LeftButton);
  }
  void readWith(std::string echoes) {
    script->readEchoes = std::move(echoes);
    QTest::mouseClick(form->Button3, Qt::LeftButton);
  }
  void expectEdit2ToolTip(const QString& toolTip) {
    EXPECT_EQ(form->Edit2->toolTip(), toolTip);
    EXPECT_EQ(form->Edit2->accessibleDescription(), toolTip);
  }

  std::shared_ptr<AdapterScript> script = std::make_shared<AdapterScript>();
};

TEST_F(TimingToolTips, Edit1AddsWhereThePresencePulseWas) {
  const std::pair<std::string, const char*> cases[] = {
      {"\xE0", "Last reset: $E0: a device answered (presence pulse)\n"
               "Presence pulse from before 52 µs to 52–156 µs after the reset."},
      {"\xC0", "Last reset: $C0: a device answered (presence pulse)\n"
               "Presence pulse from before 52 µs to 156–260 µs after the reset."},
      {"\xD0", "Last reset: $D0: a device answered (presence pulse)\n"
               "Presence pulse from 52–156 µs to 156–260 µs after the reset."},
      {"\xF0", "Last reset: $F0: no presence pulse\n"
               "No presence pulse at 52, 156, 260 or 365 µs after the reset."},
      {std::string(1, '\0'), "Last reset: $00: the line is held low\n"
                             "The line stayed low past 365 µs after the reset."},
      {"\x60", "Last reset: $60: a device answered (presence pulse)\n"
               "No single presence pulse at the sample points."},
      {"", "Last reset: no echo: check the adapter and the port"},
  };
  // Each echo is its own case. The empty one is no echo at all and gives the adapter-and-port
  // advice.
  for (const auto& [echo, toolTip] : cases) {
    SCOPED_TRACE(toolTip);
    resetWith(echo);
    EXPECT_EQ(form->Edit1->text(), "--");
    EXPECT_EQ(form->Edit1->toolTip(), toolTip);
  }
  // Seven cases with one reset byte each: the verdicts come from the echoes alone and send nothing
  // more.
  EXPECT_EQ(device->writtenBytes, std::string(7, '\xF0'));  // one reset byte each, nothing more
}

TEST_F(TimingToolTips, Edit2AddsTheShortestHoldOfTheReadsZeros) {
  const struct {
    const char* zeros;  // the echoes of the code's 0 bits, in turn
    const char* timing;
  } cases[] = {
      {"\xF8", "Its 0 bits held the line 30–39 µs; the read samples at 22 µs."},
      {"\xF8\xF8\xFC\xC0",
       "Its 0 bits held the line 22–30 µs; the read samples at 22 µs. That is close to the "
       "sample point: a faster device or another temperature may read 0s as 1s."},
      {"\xC0", "Its 0 bits held the line 56–65 µs; the read samples at 22 µs."},
  };
  // The tooltip gives the shortest hold among the zeros. F8 alone gives 30–39 µs and C0 alone
  // 56–65 µs, so the mix's 22–30 µs comes from its FC, which also adds the warning sentence.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timing);
    // Each case resets first, so the device answers the read.
    resetWith("\xE0");
    readWith(readSlotEchoes(kThermometer, c.zeros));
    EXPECT_EQ(form->Edit2->text(), "$8D $01 $16 $27 $F7 $94 $EE $28 $33 ");
    expectEdit2ToolTip(QString(kThermometerVerdict) + '\n' + c.timing);
  }
}

// All 64 slots high: a device that answered the reset sent 0s too short to be sampled.
// The command's own 0 write slots echo 00 and are no device's hold.
TEST_F(TimingToolTips, Edit2TellsOfZerosTooShortOnlyAfterAPresencePulse) {
  const QString withPresence = QString(kNoDeviceVerdict) + '\n' + kUnsampledZeros;
  const struct {
    const char* name;
    std::function<void()> before;  // what comes before the read
    QString toolTip;
  } cases[] = {
      {"presence", [this] { resetWith("\xE0"); }, withPresence},
      {"late presence", [this] { resetWith("\xD0"); }, withPresence},
      {"no presence", [this] { resetWith("\xF0"); }, kNoDeviceVerdict},
      {"line held low", [this] { resetWith(std::string(1, '\0')); },
       kNoDeviceVerdict},
      {"no echo", [this] { resetWith(""); }, kNoDeviceVerdict},
      {"no reset", [] {}, kNoDeviceVerdict},
      {"a read in between",
       [this] {
         resetWith("\xE0");
         readWith(readSlotEchoes(kThermometer, "\xF8"));
       },
       kNoDeviceVerdict},
      {"port reopened",
       [this] {
         resetWith("\xE0");
         // Reopening the port counts like a read in between: the earlier presence no longer
         // applies.
         application.Guard([this] { form->ApplyPortSettings(); });
       },
       kNoDeviceVerdict},
  };
  // Only a presence ($E0 or $D0) directly before the read adds the sentence about zeros too short.
  // Every other case keeps the plain no-device verdict.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A first read of all ones uses up any presence from the case before, so each case starts with
    // no reset pending.
    readWith(kAllOnes);  // whatever came before is used up
    c.before();
    readWith(kAllOnes);
    EXPECT_EQ(form->Edit2->text(), "$FF $FF $FF $FF $FF $FF $FF $FF $33 ");
    expectEdit2ToolTip(c.toolTip);
  }
}

// Bytes come back in front of the read slots: the slots are the last 64, as for the verdict.
TEST_F(TimingToolTips, Edit2TakesTheLast64EchoesAsTheReadSlots) {
  resetWith("\xE0");
  // Echoes arrive as 8 for the command byte, then the extra FF and 64 slots, so Edit1 counts 8 + 1
  // + 64 = 73. The slots taken are still all high after a presence.
  readWith("\xFF" + kAllOnes);
  EXPECT_EQ(form->Edit1->text(), "73");
  expectEdit2ToolTip(QString(kNoDeviceVerdict) + '\n' + kUnsampledZeros);
}

TEST(SlotEncoding, WriteSlotsGoLeastSignificantBitFirst) {
  // 0x01 has only its lowest bit set, so only the first slot is FF: bits go least significant
  // first, a 1 as FF and a 0 as 00.
  EXPECT_EQ(SlotBytes(0x33), std::string("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8));
  EXPECT_EQ(SlotBytes(0x00), std::string(8, '\x00'));
  EXPECT_EQ(SlotBytes(0xFF), std::string(8, '\xFF'));
  EXPECT_EQ(SlotBytes(0x01), std::string("\xFF\x00\x00\x00\x00\x00\x00\x00", 8));
}

TEST(SlotEncoding, BitsAndByteTexts) {
  const std::pair<const char*, int> bits[] = {
      {"00110011", 0x33}, {"11111111", 0xFF}, {"10000000", 0x80}, {"00000001", 0x01}, {"00000000", 0}};
  // The text is read most significant bit first, so "10000000" is 0x80, the reverse of the slot
  // order above.
  for (const auto& [text, value] : bits) EXPECT_EQ(BitsToByte(text), value) << text;
  const std::pair<uint8_t, const char*> texts[] = {
      {0xF0, "$F0"}, {0x0A, "$0A"}, {0x00, "$00"}, {0xAB, "$AB"}, {0xFF, "$FF"}};
  // Two uppercase hex digits after a dollar sign, zero padded: 0x0A gives "$0A".
  for (const auto& [value, text] : texts) EXPECT_EQ(TForm1::ByteToHex(value), text);
}

}  // namespace
