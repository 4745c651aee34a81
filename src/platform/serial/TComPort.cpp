#include "TComPort.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "EComPort.h"
#include "PortNames.h"
#include "PosixSerialDevice.h"
#include "SystemPortLister.h"

namespace {

constexpr char kOpenError[] = "Unable to open com port";
constexpr char kPurgeError[] = "PurgeComm function failed";
constexpr char kSetStateError[] = "SetCommState function failed";
constexpr char kEscapeError[] = "EscapeCommFunction function failed";
constexpr char kWriteError[] = "WriteFile function failed";
constexpr char kCountError[] = "ClearCommError function failed";
constexpr char kReadError[] = "ReadFile function failed";

// The write may take 100 ms a byte plus one second.
std::chrono::milliseconds writeTimeout(size_t byteCount) {
  return std::chrono::milliseconds(100 * static_cast<long long>(byteCount) + 1000);
}

bool hasNoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

bool lessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

TComPort::TComPort()
    : TComPort(std::make_unique<PosixSerialDevice>(), std::make_shared<SystemPortLister>()) {}

TComPort::TComPort(std::unique_ptr<SerialDevice> device, std::shared_ptr<const PortLister> lister)
    : device_(std::move(device)), lister_(std::move(lister)) {}

TComPort::~TComPort() {
  if (!connected_) return;
  device_->purge(true, true);
  device_->close();
}

void TComPort::Open() {
  if (connected_) return;
  if (const int error = device_->open(devicePathForPort(port_))) {
    lastOpenError_ = error;
    throw EComPort(kOpenError, error);
  }
  if (const int error = device_->configure(lineConfig())) {
    device_->close();
    lastOpenError_ = error;
    throw EComPort(kOpenError, error);
  }
  connected_ = true;
  lastOpenError_ = 0;
  applyControlLines();
}

void TComPort::Close() {
  if (!connected_) return;
  // The port is released even when the purge fails, so a vanished device can still be closed.
  const int error = device_->purge(true, true);
  device_->close();
  connected_ = false;
  if (error != 0) throw EComPort(kPurgeError, error);
}

void TComPort::SetPort(const std::string& name) {
  if (name == port_) return;
  port_ = name;
  if (!connected_) return;
  Close();
  Open();
}

void TComPort::SetBaudRate(TBaudRate value) { changeSetting(baudRate_, value); }

void TComPort::SetDataBits(TDataBits value) { changeSetting(dataBits_, value); }

void TComPort::SetParityBits(TParityBits value) { changeSetting(parityBits_, value); }

void TComPort::SetStopBits(TStopBits value) { changeSetting(stopBits_, value); }

void TComPort::SetFlowControl(const TComFlowControl& value) { changeSetting(flowControl_, value); }

// Setting the value a setting already has does nothing, lines included.
template <typename T>
void TComPort::changeSetting(T& setting, const T& value) {
  if (value == setting) return;
  setting = value;
  settingsChanged();
}

void TComPort::BeginUpdate() { ++updateDepth_; }

void TComPort::EndUpdate() {
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  if (!changedDuringUpdate_) return;
  changedDuringUpdate_ = false;
  if (connected_) applySettings();
}

void TComPort::settingsChanged() {
  if (updateDepth_ > 0) {
    changedDuringUpdate_ = true;
    return;
  }
  if (connected_) applySettings();
}

void TComPort::applySettings() {
  if (const int error = device_->configure(lineConfig())) throw EComPort(kSetStateError, error);
  applyControlLines();
}

LineConfig TComPort::lineConfig() const {
  LineConfig config;
  config.bitsPerSecond = baudRateBitsPerSecond(baudRate_);
  config.dataBits = dataBits_;
  config.parity = parityBits_;
  config.stopBits = stopBits_;
  config.rtsCtsHandshake =
      flowControl_.OutCTSFlow || flowControl_.ControlRTS == TRTSFlowControl::rtsHandshake;
  config.xonXoffIn = flowControl_.XonXoffIn;
  config.xonXoffOut = flowControl_.XonXoffOut;
  config.xonChar = flowControl_.XonChar;
  config.xoffChar = flowControl_.XoffChar;
  return config;
}

// Applying the line configuration sets DTR and RTS as their control says:
// disabled lines go low (Linux raises both on open), enabled ones high.
void TComPort::applyControlLines() {
  const bool dtrHigh = flowControl_.ControlDTR != TDTRFlowControl::dtrDisable;
  const bool rtsHigh = flowControl_.ControlRTS == TRTSFlowControl::rtsEnable ||
                       flowControl_.ControlRTS == TRTSFlowControl::rtsHandshake;
  setLine(ModemLine::DTR, dtrHigh, kSetStateError);
  setLine(ModemLine::RTS, rtsHigh, kSetStateError);
}

void TComPort::setLine(ModemLine line, bool on, const char* operationText) {
  const int error = device_->setModemLine(line, on);
  if (error != 0 && !hasNoModemLines(error)) throw EComPort(operationText, error);
}

void TComPort::requireOpen(const char* operationText) const {
  if (!connected_) throw EComPort(operationText, EBADF);
}

void TComPort::SetDTR(bool on) {
  requireOpen(kEscapeError);
  setLine(ModemLine::DTR, on, kEscapeError);
}

void TComPort::SetRTS(bool on) {
  requireOpen(kEscapeError);
  setLine(ModemLine::RTS, on, kEscapeError);
}

void TComPort::ClearBuffer(bool input, bool output) {
  requireOpen(kPurgeError);
  if (const int error = device_->purge(input, output)) throw EComPort(kPurgeError, error);
}

void TComPort::WriteStr(const std::string& bytes) {
  requireOpen(kWriteError);
  if (bytes.empty()) return;
  if (const int error = device_->write(bytes, writeTimeout(bytes.size())))
    throw EComPort(kWriteError, error);
}

int TComPort::InputCount() {
  requireOpen(kCountError);
  int count = 0;
  if (const int error = device_->bytesWaiting(count)) throw EComPort(kCountError, error);
  return count;
}

std::string TComPort::ReadStr(int count) {
  requireOpen(kReadError);
  std::string bytes;
  if (count <= 0) return bytes;
  if (const int error = device_->read(static_cast<size_t>(count), bytes))
    throw EComPort(kReadError, error);
  return bytes;
}

void TComPort::EnumComPorts(std::vector<std::string>& names) const {
  std::vector<std::string> found = lister_->portNames();
  std::stable_sort(found.begin(), found.end(), lessIgnoringCase);
  names = std::move(found);
}
