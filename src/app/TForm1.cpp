#include "TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QPushButton>
#include <QUrl>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <utility>

#include "ComSettings.h"
#include "ContextMenuKey.h"
#include "AdapterDialog.h"
#include "ChipWireSteps.h"
#include "DevicesWindow.h"
#include "HelpCommands.h"
#include "HexText.h"
#include "IniFile.h"
#include "MenuBarKeyboard.h"
#include "MenuHelpKey.h"
#include "OneWireCodec.h"
#include "PresenceWindow.h"
#include "ResetVerdict.h"
#include "StrToInt.h"
#include "TApplication.h"
#include "TComPort.h"
#include "TComSetupFrm.h"
#include "TStatusBar.h"
#include "WindowPlacement.h"

namespace {

constexpr int kClientWidth = 486;
constexpr int kClientHeight = 130;
constexpr int kPortListTextLimit = 50;
constexpr char kSection[] = "Main";
const QString kWebHost = QStringLiteral(TESSIK_WEB_HOST);
constexpr int kLinkLeft = 370;  // the web link answers presses strictly between these
constexpr int kLinkRight = 480;

// Runs its action when the scope ends, however it ends.
template <typename Action>
struct AtScopeExit {
  Action action;
  ~AtScopeExit() { action(); }
};
const QPoint kDesignedPosition(296, 294);

template <typename W>
W* placed(W* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
  return widget;
}

QAction* menuAction(QMenu* menu, const QString& caption, int helpContext,
                    const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(caption);
  action->setShortcut(shortcut);
  MenuHelpKey::setHelpContext(action, helpContext);
  return action;
}

// A clause made a sentence of its own line.
std::string sentence(std::string clause) {
  if (!clause.empty())
    clause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(clause[0])));
  return clause + ".";
}

// The verdict, then where the presence pulse was when an echo came back.
std::string resetToolTip(const std::string& received) {
  std::string text = ResetVerdictText(received);
  if (!received.empty())
    text.append("\n").append(sentence(PresenceWindowText(static_cast<uint8_t>(received[0]))));
  return text;
}

}  // namespace

TForm1::TForm1(ProgramState& state, TApplication& application, std::unique_ptr<TComPort> comPort)
    : ComPort1(comPort ? std::move(comPort) : std::make_unique<TComPort>()),
      state_(state),
      application_(application) {
  setWindowTitle(QStringLiteral(" Tessik Reader"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/tessik-reader.png")));  // rendered from the SVG at build time
  // Narrow sans-serif faces first: the designed places were made for a narrow font.
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  createControls();
  createMenu();
  connectHandlers();
  ShowPortState();  // closed until the settings are loaded, and so it stays if they cannot be
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // fixed single border
  placeOnScreen();
  application_.SetMainWindow(this);
  application_.Guard([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::createControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  StatusBar1 = placed(new TStatusBar(client), 0, 110, 486, 20);
  StatusBar1->AddPanel({QStringLiteral(" COM1 9600 8 None 1"), 115, Qt::AlignLeft, {},
                        QStringLiteral("Port settings")});
  StatusBar1->AddPanel({QStringLiteral("COM Ports: "), 250, Qt::AlignLeft, {},
                        QStringLiteral("COM ports")});
  StatusBar1->AddPanel({kWebHost, 80, Qt::AlignHCenter, QStringLiteral("http://") + kWebHost,
                        QStringLiteral("Web site")});
  StatusBar1->SetClickableSpan(kLinkLeft, kLinkRight);

  GroupBox2 = placed(new QGroupBox(QStringLiteral(" DTR / CTS "), client), 4, 5, 90, 95);
  CB_DTR = placed(new QCheckBox(QStringLiteral("DTR (pin4)"), GroupBox2), 8, 29, 79, 17);
  CB_RTS = placed(new QCheckBox(QStringLiteral("RTS (pin7)"), GroupBox2), 8, 57, 73, 17);

  GroupBox3 = placed(new QGroupBox(QStringLiteral(" Read Button "), client), 232, 5, 241, 94);
  Button3 = placed(new QPushButton(QStringLiteral("Send $33"), GroupBox3), 80, 56, 75, 25);
  Edit2 = placed(new QLineEdit(GroupBox3), 10, 21, 223, 21);
  Edit2->setContextMenuPolicy(Qt::CustomContextMenu);
  Edit2->setAccessibleName(QStringLiteral("ROM code"));
  romReading_ = new RomReadingView(*Edit2, *GroupBox3, [this](const std::function<void()>& handler) {
    application_.Guard(handler);
  });

  GroupBox1 = placed(new QGroupBox(QStringLiteral(" Reset "), client), 102, 4, 121, 95);
  Label6 = placed(new QLabel(QStringLiteral("Received:"), GroupBox1), 9, 24, 49, 13);
  Edit1 = placed(new QLineEdit(QStringLiteral("??"), GroupBox1), 67, 20, 36, 21);
  Edit1->setAccessibleName(QStringLiteral("Received"));
  Label6->setBuddy(Edit1);
  SendReset = placed(new QPushButton(QStringLiteral("Reset/Detect"), GroupBox1), 12, 56, 97, 25);

  setTabOrder(CB_DTR, CB_RTS);
  setTabOrder(CB_RTS, Button3);
  setTabOrder(Button3, Edit2);
  setTabOrder(Edit2, Edit1);
  setTabOrder(Edit1, SendReset);
}

void TForm1::createMenu() {
  QMenuBar* bar = menuBar();
  Exit1 = bar->addAction(QStringLiteral("Exit"));
  Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  MenuHelpKey::setHelpContext(Exit1, 1000);

  SetCom1 = bar->addMenu(QStringLiteral("RS232"));
  MenuHelpKey::setHelpContext(SetCom1->menuAction(), 1200);
  Communication1 = menuAction(SetCom1, QStringLiteral("Setup"), 1240, QKeySequence(Qt::Key_F2));

  OneWire1 = bar->addMenu(QStringLiteral("1-Wire"));
  MenuHelpKey::setHelpContext(OneWire1->menuAction(), DevicesWindow::kHelpContext);
  Devices1 = menuAction(OneWire1, QStringLiteral("Devices..."), DevicesWindow::kHelpContext,
                        QKeySequence(Qt::Key_F3));
  ServeBus1 = menuAction(OneWire1, QStringLiteral("Serve the bus"), DevicesWindow::kHelpContext);
  ServeBus1->setCheckable(true);
  Adapter1 = menuAction(OneWire1, QStringLiteral("Adapter..."), AdapterDialog::kHelpContext);

  Help = bar->addMenu(QStringLiteral("Help"));
  MenuHelpKey::setHelpContext(Help->menuAction(), 0);
  Contents1 = menuAction(Help, QStringLiteral("&Contents"), 0);
  helpIndex1 = menuAction(Help, QStringLiteral("&Index"), 0);
  N1 = Help->addSeparator();
  MenuHelpKey::setHelpContext(N1, 0);
  About1 = menuAction(Help, QStringLiteral("&About"), 0);

  new MenuBarKeyboard(bar);
  new MenuHelpKey(bar, [this](int context) {
    application_.Guard([this, context] { application_.HelpContext(context); });
  });
}

// Every handler runs through the application's guard: no error leaves it.
void TForm1::connectHandlers() {
  auto guarded = [this](void (TForm1::*handler)()) {
    return [this, handler] { application_.Guard([this, handler] { (this->*handler)(); }); };
  };
  connect(CB_DTR, &QCheckBox::clicked, this, guarded(&TForm1::UpdateClick));
  connect(CB_RTS, &QCheckBox::clicked, this, guarded(&TForm1::UpdateClick));
  connect(Exit1, &QAction::triggered, this, guarded(&TForm1::Exit1Click));
  connect(Communication1, &QAction::triggered, this,
          [this] { runCommand(&TForm1::Communication1Click); });
  connect(Devices1, &QAction::triggered, this, guarded(&TForm1::Devices1Click));
  connect(ServeBus1, &QAction::triggered, this, guarded(&TForm1::ServeBus1Click));
  connect(Adapter1, &QAction::triggered, this, guarded(&TForm1::Adapter1Click));
  connect(Contents1, &QAction::triggered, this, guarded(&TForm1::Contents1Click));
  connect(helpIndex1, &QAction::triggered, this, guarded(&TForm1::helpIndex1Click));
  connect(About1, &QAction::triggered, this, guarded(&TForm1::About1Click));
  connect(StatusBar1, &TStatusBar::MouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            application_.Guard([&] { StatusBar1MouseDown(button, shift, x, y); });
          });
  connect(SendReset, &QPushButton::clicked, this,
          [this] { runCommand(&TForm1::SendResetClick); });
  connect(Button3, &QPushButton::clicked, this, [this] { runCommand(&TForm1::Button3Click); });
  connect(Edit2, &QLineEdit::customContextMenuRequested, this, [this](const QPoint& at) {
    application_.Guard([&] {
      const std::unique_ptr<QMenu> menu(CreateEdit2ContextMenu());
      menu->exec(Edit2->mapToGlobal(at));
    });
  });
  new ContextMenuKey(this);
}

// A command asked for while another command or a bus operation runs (from its
// message processing) is ignored, so nothing interleaves on the wire.
void TForm1::runCommand(void (TForm1::*command)()) {
  const WireAccess::Hold wire(wireAccess_);
  if (!wire.held()) return;
  application_.Guard([this, command] { (this->*command)(); });
  if (!closed_) ShowPortState();  // a failure may have released the port
}

// Lets waiting messages through; if they closed the window, the running
// command ends without touching the port again.
void TForm1::processMessages() {
  application_.ProcessMessages();
  if (closed_) throw CommandInterrupted{};
}

// The designed place, unless part of the window would lie off the screen.
void TForm1::placeOnScreen() {
  adjustSize();
  const QRect designed(kDesignedPosition, frameGeometry().size());
  move(placedInside(designed, screen()->availableGeometry()));
}

void TForm1::FormCreate() {
  IniPath = std::filesystem::path(runningExecutablePath()).parent_path() / "Tessik.INI";
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) placeOnScreen();  // the frame is known now
  runFormShowOnce();
}

// Started minimised, the window is first "shown" when it is restored.
void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isVisible()) runFormShowOnce();
}

void TForm1::runFormShowOnce() {
  if (shown_ || isMinimized()) return;
  shown_ = true;
  application_.Guard([this] { FormShow(); });
}

void TForm1::FormShow() {
  ShowPortList();
  LoadSettings();
}

// The window always closes: a settings file that cannot be written is
// reported, but must not keep the user from quitting.
void TForm1::closeEvent(QCloseEvent* event) {
  application_.Guard([this] { FormCloseQuery(); });
  closed_ = true;
  event->accept();
  application_.Terminate();
}

void TForm1::FormCloseQuery() {
  closeDevicesWindow();
  application_.Guard([this] { SaveSettings(); });
  if (ComPort1->Connected()) ComPort1->Close();
}

void TForm1::Exit1Click() {
  const int answer = application_.MessageBox(QStringLiteral("You want really stop this program ?"),
                                             QStringLiteral("Stop this program"),
                                             MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL);
  if (answer != IDOK) return;
  const AtScopeExit refresh{[this] { ShowPortState(); }};
  application_.Sleep(50);
  closeDevicesWindow();
  ComPort1->Close();
  close();
}

// Its search stops and its thread ends before the port closes.
void TForm1::closeDevicesWindow() {
  if (devicesWindow_) devicesWindow_->close();
}

void TForm1::ShowPortList() {
  ComPort1->EnumComPorts(state_.PortList);
  QString text = QStringLiteral("COM Ports:  ");
  for (const std::string& name : state_.PortList)
    text = (text + QString::fromStdString(name) + ' ').left(kPortListTextLimit);
  StatusBar1->SetPanelText(1, text);
}

void TForm1::LoadSettings() {
  const TIniFile ini(IniPath);
  state_.PortName = ini.ReadString(kSection, "COMPort", "COM1");
  portNameKnown_ = true;
  state_.BaudRateValue = StrToInt(ini.ReadString(kSection, "Baudrate", "9600"));
  rateKnown_ = true;
  ApplyPortSettings();
}

// A key whose value was never read (port list failed, never shown, a text in
// "Baudrate") keeps what the file says.
void TForm1::SaveSettings() {
  TIniFile ini(IniPath);
  if (portNameKnown_) ini.WriteString(kSection, "COMPort", state_.PortName);
  if (rateKnown_) ini.WriteInteger(kSection, "Baudrate", state_.BaudRateValue);
}

void TForm1::ApplyPortSettings() {
  resetSawPresence_ = false;  // a reopened port may lead to another bus
  ComPort1->Close();
  ComPort1->SetPort(state_.PortName);
  ComPort1->SetBaudRate(StrToBaudRate(std::to_string(state_.BaudRateValue)));
  try {
    ComPort1->Open();
  } catch (const std::exception&) {
    // a port that cannot be opened simply stays closed
  }
  StatusBar1->SetPanelText(0, StatusText());
  ShowPortState();
}

QString TForm1::StatusText() const {
  const std::string text = " " + ComPort1->Port() + " " + BaudRateToStr(ComPort1->BaudRate()) +
                           " " + DataBitsToStr(ComPort1->DataBits()) + " " +
                           ParityToStr(ComPort1->ParityBits()) + " " +
                           StopBitsToStr(ComPort1->StopBits());
  return QString::fromStdString(text);
}

// While a bus operation has the port, the lines wait for its end.
void TForm1::UpdateClick() {
  if (devicesWindow_ && devicesWindow_->BusOperationRunning()) {
    linesPending_ = true;
    return;
  }
  linesPending_ = false;
  ComPort1->SetDTR(CB_DTR->isChecked());
  ComPort1->SetRTS(CB_RTS->isChecked());
}

// A port that is closed as the command starts is not opened for the dialog:
// that is how a user whose configured port is missing picks another one.
// Either way the port is opened on the settings as they stand afterwards.
// What the dialog leaves is what the status bar shows and closing saves, also
// when that port cannot be opened: the component keeps it either way.
void TForm1::Communication1Click() {
  const AtScopeExit refresh{[this] { ShowPortState(); }};  // also when the reopen fails
  resetSawPresence_ = false;
  if (ComPort1->Connected()) ComPort1->Close();
  ShowSetupDialog(*ComPort1, this);
  if (closed_) throw CommandInterrupted{};  // the window closed under the dialog
  TakeOverPortSettings();
  ComPort1->Open();
  SaveSettings();
}

// "Custom" runs at the component's custom rate, so that is the rate remembered.
void TForm1::TakeOverPortSettings() {
  StatusBar1->SetPanelText(0, StatusText());
  state_.BaudRateValue = baudRateBitsPerSecond(ComPort1->BaudRate());
  state_.PortName = ComPort1->Port();
  portNameKnown_ = rateKnown_ = true;
}

// A command that ends with an error leaves the rate as it found it, so that
// Setup and closing see the rate the user chose, not a command's own.
void TForm1::RestoreRateOnError(const std::function<void()>& steps) {
  const TBaudRate rateBefore = ComPort1->BaudRate();
  try {
    steps();
  } catch (...) {
    try {
      ComPort1->SetBaudRate(rateBefore);  // stored even when applying it fails
    } catch (const std::exception&) {
      // the command's own error is the one to report
    }
    throw;
  }
}

// The Devices window's queue serves the clients in turn with its own work; an address
// that cannot be listened on leaves the item unchecked.
void TForm1::ServeBus1Click() {
  const bool on = ServeBus1->isChecked();
  ServeBus1->setChecked(false);
  if (on) Devices1Click();
  if (devicesWindow_) devicesWindow_->ServeBus(on);
  ServeBus1->setChecked(devicesWindow_ && devicesWindow_->ServingBus());
}

void TForm1::Devices1Click() {
  if (!devicesWindow_) {
    devicesWindow_ = std::make_unique<DevicesWindow>(*ComPort1, wireAccess_, application_, IniPath,
                                                     this);
    connect(devicesWindow_.get(), &DevicesWindow::BusOperationEnded, this, [this] {
      resetSawPresence_ = false;  // its resets and commands came after ours
      ShowPortState();  // a failure may have released the port
      if (linesPending_) application_.Guard([this] { UpdateClick(); });
    });
  }
  devicesWindow_->show();
  devicesWindow_->raise();
  devicesWindow_->activateWindow();
}

void TForm1::Adapter1Click() {
  AdapterDialog dialog(ReadAdapterSettings(IniPath).choice, this);
  if (dialog.exec() != QDialog::Accepted) return;
  WriteAdapterChoice(IniPath, dialog.choice());
  if (devicesWindow_) devicesWindow_->AdapterChanged();
}

void TForm1::Contents1Click() { application_.HelpCommand(HELP_FINDER, std::string()); }

void TForm1::helpIndex1Click() {
  application_.HelpCommand(HELP_FORCEFILE, std::string());
  std::string macro(256, '\0');  // the macro travels in a 256-byte buffer
  macro.replace(0, 8, "SEARCH()");
  application_.HelpCommand(HELP_COMMAND, macro);
}

void TForm1::About1Click() { application_.HelpContext(9999); }

void TForm1::StatusBar1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int) {
  if (X <= kLinkLeft || X >= kLinkRight) return;
  const int answer =
      application_.MessageBox(QStringLiteral("Do you want to connect with ") + kWebHost + " ?",
                              QStringLiteral("Internet connection"), MB_OKCANCEL | MB_ICONQUESTION);
  if (answer == IDOK) application_.OpenUrl(QUrl(QStringLiteral("http://") + kWebHost));
}

void TForm1::SendByteSlots(uint8_t Value, int DelayMs) {
  ComPort1->WriteStr(SlotBytes(Value));
  application_.Sleep(DelayMs);
  processMessages();
}

QString TForm1::ByteToHex(uint8_t Value) {
  return QStringLiteral("$") + QString::fromStdString(HexText(Value));
}

// A reset is 0xF0 at 9600 bit/s; a presence pulse changes its echo.
void TForm1::SendResetClick() {
  RestoreRateOnError([this] { sendReset(); });
}

void TForm1::sendReset() {
  if (resetThroughChip()) return;
  ComPort1->ClearBuffer(true, true);
  const TBaudRate rateBefore = ComPort1->BaudRate();
  UpdateClick();
  ComPort1->SetBaudRate(TBaudRate::br9600);
  UpdateClick();  // a new rate may drop the lines
  application_.Sleep(200);
  ComPort1->WriteStr(std::string(1, '\xF0'));
  application_.Sleep(200);
  processMessages();
  const int receivedCount = ComPort1->InputCount();
  const std::string received = ComPort1->ReadStr(receivedCount);
  Edit1->setToolTip(QString::fromStdString(resetToolTip(received)));  // outlives the "--"
  resetSawPresence_ =
      !received.empty() && IsPresencePulse(static_cast<uint8_t>(received[0]));
  if (!received.empty()) {
    Edit1->setText(ByteToHex(static_cast<uint8_t>(received[0])));
    processMessages();
  }
  processMessages();
  application_.Sleep(1000);
  processMessages();
  Edit1->setText(QStringLiteral("--"));
  processMessages();
  ComPort1->SetBaudRate(rateBefore);
  UpdateClick();
}

// A read uses up the reset before it: devices answer one ROM command per reset.
void TForm1::Button3Click() {
  const bool resetSawPresence = std::exchange(resetSawPresence_, false);
  RestoreRateOnError([this, resetSawPresence] {
    if (readRomThroughChip()) return;
    ComPort1->SetBaudRate(TBaudRate::br115200);
    ComPort1->ClearBuffer(true, true);
    SendCommandAndRead(0x33, 8);
    romReading_->show(DecodeRomRead(lastEchoes_), RomReadTimingText(lastEchoes_, resetSawPresence));
    processMessages();
  });
}

// Sends a command byte, then clocks in ByteCount bytes with read slots. The
// sampled bits are walked from the last echo back, so each group of eight
// comes out most significant bit first, last byte on the bus first.
void TForm1::SendCommandAndRead(uint8_t Command, int ByteCount) {
  romReading_->clear();
  Edit2->setText(QString());
  lastEchoes_.clear();
  ComPort1->ClearBuffer(true, true);
  SendByteSlots(Command, 0);
  const int slotCount = ByteCount * 8;
  ComPort1->WriteStr(std::string(slotCount > 0 ? static_cast<size_t>(slotCount) : 0, kReadSlot));
  application_.Sleep(300);
  processMessages();
  const int receivedCount = ComPort1->InputCount();
  const std::string received = ComPort1->ReadStr(receivedCount);
  lastEchoes_ = received;
  Edit1->setText(QString::number(received.size()));
  if (receivedCount == 0) return;
  showReadBytes(received);
}

// The read slots' bits, eight a byte, the last byte on the bus first.
void TForm1::showReadBytes(const std::string& received) {
  std::string bits;
  for (auto echo = received.rbegin(); echo != received.rend(); ++echo) {
    bits.push_back((static_cast<unsigned char>(*echo) & kSampledBitMask) ? '1' : '0');
    if (bits.size() < 8) continue;
    Edit2->setText(Edit2->text() + ByteToHex(static_cast<uint8_t>(BitsToByte(bits))) + ' ');
    bits.clear();
  }
  processMessages();
}

bool TForm1::resetThroughChip() {
  const std::optional<ChipStep> step = OnChipInUse(*ComPort1, ReadAdapterSettings(IniPath), ChipReset);
  if (!step) return false;
  Edit1->setToolTip(QString::fromStdString(ChipResetText(*step)));
  resetSawPresence_ = step->outcome == ResetOutcome::Presence;
  if (!step->replies.empty()) Edit1->setText(ByteToHex(static_cast<uint8_t>(step->replies[0])));
  processMessages();
  application_.Sleep(1000);
  processMessages();
  Edit1->setText(QStringLiteral("--"));
  return true;
}

bool TForm1::readRomThroughChip() {
  const std::optional<ChipStep> step = OnChipInUse(*ComPort1, ReadAdapterSettings(IniPath), ChipReadRom);
  if (!step) return false;
  romReading_->clear();
  Edit2->setText(QString());
  lastEchoes_ = step->echoes;
  Edit1->setText(QString::number(step->replies.size()));
  showReadBytes(step->echoes);
  romReading_->show(DecodeRomRead(step->echoes), ChipRomReadText());
  return true;
}

QMenu* TForm1::CreateEdit2ContextMenu() { return romReading_->createContextMenu(); }

// Panel 0 is cut at its width; its tooltip has it whole, with whether the port is open.
void TForm1::ShowPortState() {
  QString state = QStringLiteral("open");
  if (!ComPort1->Connected()) {
    state = QStringLiteral("closed");
    if (const int error = ComPort1->LastOpenError())
      state += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
  }
  StatusBar1->SetPanelToolTip(0, StatusBar1->PanelText(0).trimmed() + '\n' + state);
}
