#pragma once
// The serial component: a port's settings, its opening and its transfers.
// Every failure raises EComPort with the operation's text.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ComFlowControl.h"
#include "ComSettings.h"
#include "PortLister.h"
#include "SerialDevice.h"

class TComPort {
public:
  TComPort();
  TComPort(std::unique_ptr<SerialDevice> device, std::shared_ptr<const PortLister> lister);
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // A failure at any step leaves the port closed and raises "Unable to open com port".
  void Open();
  // A device that has vanished (unplugged, hung up) is released without an error.
  // Every other operation releases it at its first such error, which it raises.
  void Close();
  bool Connected() const { return connected_; }
  // Counts the opens that succeeded: a device on the port may have lost its power between.
  unsigned long Openings() const { return openings_; }
  // The errno of the last failed Open, 0 after a success.
  int LastOpenError() const { return lastOpenError_; }

  const std::string& Port() const { return port_; }
  void SetPort(const std::string& name);
  TBaudRate BaudRate() const { return baudRate_; }
  void SetBaudRate(TBaudRate value);
  TDataBits DataBits() const { return dataBits_; }
  void SetDataBits(TDataBits value);
  TParityBits ParityBits() const { return parityBits_; }
  void SetParityBits(TParityBits value);
  TStopBits StopBits() const { return stopBits_; }
  void SetStopBits(TStopBits value);
  const TComFlowControl& FlowControl() const { return flowControl_; }
  void SetFlowControl(const TComFlowControl& value);

  // Between these, line settings are only stored; EndUpdate applies them together.
  void BeginUpdate();
  void EndUpdate();

  // The lines stay as last set here while the port is open, also when the
  // line configuration is applied again (a new rate); an open sets them as
  // their flow control says.
  void SetDTR(bool on);
  void SetRTS(bool on);
  void ClearBuffer(bool input, bool output);
  void SendBreak();
  // Waits until the bytes written have left the port.
  void Drain();
  // A write that the time-out cuts short (flow control holding it back) fails
  // with ETIMEDOUT, telling how many of the bytes went.
  void WriteStr(const std::string& bytes);
  int InputCount();
  std::string ReadStr(int count);
  // True as soon as input has arrived, false when `timeout` runs out first.
  bool WaitForInput(std::chrono::milliseconds timeout);

  // Sorted without regard to case; `names` is replaced only on success.
  void EnumComPorts(std::vector<std::string>& names) const;

private:
  int openDevice();
  int releaseDevice();
  LineConfig lineConfig() const;
  template <typename T>
  void changeSetting(T& setting, const T& value);
  void settingsChanged();
  void applySettings();
  int applyControlLines();
  int setLine(ModemLine line, bool on);
  void setRememberedLine(ModemLine line, bool on);
  void requireOpen(const char* operationText) const;
  [[noreturn]] void fail(const char* operationText, int error, const std::string& detail = {});

  std::unique_ptr<SerialDevice> device_;
  std::shared_ptr<const PortLister> lister_;
  unsigned long openings_ = 0;
  bool connected_ = false;
  int lastOpenError_ = 0;
  int updateDepth_ = 0;
  bool changedDuringUpdate_ = false;

  std::string port_ = "COM1";
  TBaudRate baudRate_ = TBaudRate::br9600;
  TDataBits dataBits_ = TDataBits::dbEight;
  TParityBits parityBits_ = TParityBits::prNone;
  TStopBits stopBits_ = TStopBits::sbOneStopBit;
  TComFlowControl flowControl_;
  std::optional<bool> dtrSet_;  // by SetDTR since the port opened
  std::optional<bool> rtsSet_;
};
