#pragma once
// The main window and all of the program's own operations.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ProgramState.h"
#include "RomCodeDecoder.h"
#include "RomReadingView.h"
#include "TComPort.h"
#include "WireAccess.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class DevicesWindow;
class TApplication;
class TStatusBar;

class TForm1 : public QMainWindow {
  Q_OBJECT
public:
  TForm1(ProgramState& state, TApplication& application,
         std::unique_ptr<TComPort> comPort = nullptr);
  ~TForm1() override;

  // Controls, by their designed names.
  TStatusBar* StatusBar1;
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QGroupBox* GroupBox3;
  QCheckBox* CB_DTR;
  QCheckBox* CB_RTS;
  QPushButton* Button3;
  QPushButton* SendReset;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLabel* Label6;
  std::unique_ptr<TComPort> ComPort1;

  QAction* Exit1;
  QMenu* SetCom1;
  QAction* Communication1;
  QMenu* OneWire1;
  QAction* Devices1;
  QAction* ServeBus1;  // checked while the Devices window serves the bus
  QAction* Adapter1;
  QMenu* Help;
  QAction* Contents1;
  QAction* helpIndex1;
  QAction* N1;
  QAction* About1;

  // The settings file: the executable's folder followed by "Tessik.INI".
  std::string IniPath;

  void FormCreate();
  void FormShow();
  void FormCloseQuery();
  void Exit1Click();

  void ShowPortList();
  void LoadSettings();
  void SaveSettings();
  void ApplyPortSettings();
  void UpdateClick();
  QString StatusText() const;

  void Communication1Click();
  void TakeOverPortSettings();
  void Devices1Click();
  void ServeBus1Click();
  void Adapter1Click();
  void Contents1Click();
  void helpIndex1Click();
  void About1Click();
  void StatusBar1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

  void SendResetClick();
  void Button3Click();
  void RestoreRateOnError(const std::function<void()>& steps);
  void SendCommandAndRead(uint8_t Command, int ByteCount);
  void showReadBytes(const std::string& received);
  // Reset/Detect and Send $33 through a DS2480B when one is in use; false: the passive steps.
  bool resetThroughChip();
  bool readRomThroughChip();
  void SendByteSlots(uint8_t Value, int DelayMs);
  static QString ByteToHex(uint8_t Value);

  QMenu* CreateEdit2ContextMenu();  // the caller owns it
  void ShowPortState();

  // Held by each command and each bus operation while it uses ComPort1.
  WireAccess& Wire() { return wireAccess_; }
  // Null until "Devices..." first opens it.
  DevicesWindow* Devices() const { return devicesWindow_.get(); }

protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void createControls();
  void createMenu();
  void connectHandlers();
  void placeOnScreen();
  void runFormShowOnce();
  void runCommand(void (TForm1::*command)());
  void processMessages();
  void sendReset();
  void closeDevicesWindow();

  ProgramState& state_;
  TApplication& application_;
  bool shown_ = false;
  // Read from the file or set by the setup command: closing writes them back.
  bool portNameKnown_ = false;
  bool rateKnown_ = false;
  WireAccess wireAccess_;
  bool closed_ = false;
  std::string lastEchoes_;  // of the last SendCommandAndRead
  // The last Reset/Detect saw a presence pulse, and no read, bus operation or reopened
  // port has come after it: devices are listening for a ROM command.
  bool resetSawPresence_ = false;
  RomReadingView* romReading_ = nullptr;  // what a read tells, around Edit2's bytes
  bool linesPending_ = false;  // DTR/RTS clicked while a bus operation had the port
  // Declared last: it goes first, stopping its worker while ComPort1 still exists.
  std::unique_ptr<DevicesWindow> devicesWindow_;
};
