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

// The errors of a device that is gone: unplugged, or its other side hung up.
bool meansVanished(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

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
  if (connected_) releaseDevice();
}

// Every failing step passes here: the device is released again.
void TComPort::Open() {
  if (connected_) return;
  lastOpenError_ = openDevice();
  if (lastOpenError_ != 0) {
    device_->close();
    throw EComPort(kOpenError, lastOpenError_);
  }
  connected_ = true;
  ++openings_;
}

// An empty name names no port: nothing is looked up or locked.
int TComPort::openDevice() {
  if (port_.empty()) return ENOENT;
  if (const int error = device_->open(devicePathForPort(port_))) return error;
  if (const int error = device_->configure(lineConfig())) return error;
  return applyControlLines();
}

void TComPort::Close() {
  if (!connected_) return;
  const int error = releaseDevice();
  if (error != 0 && !meansVanished(error)) throw EComPort(kPurgeError, error);
}

// The port is released even when the purge fails.
int TComPort::releaseDevice() {
  const int error = device_->purge(true, true);
  device_->close();
  connected_ = false;
  dtrSet_.reset();
  rtsSet_.reset();
  return error;
}

// The old device is released whatever its close says; only the opening can fail.
void TComPort::SetPort(const std::string& name) {
  if (name == port_) return;
  port_ = name;
  if (!connected_) return;
  releaseDevice();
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
  if (const int error = device_->configure(lineConfig())) fail(kSetStateError, error);
  if (const int error = applyControlLines()) fail(kSetStateError, error);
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
// disabled lines go low (Linux raises both on open), enabled ones high. A line
// set by hand since the open keeps its level: adapters may draw their power from it.
int TComPort::applyControlLines() {
  const bool dtrHigh = dtrSet_.value_or(flowControl_.ControlDTR != TDTRFlowControl::dtrDisable);
  const bool rtsHigh = rtsSet_.value_or(flowControl_.ControlRTS == TRTSFlowControl::rtsEnable ||
                                        flowControl_.ControlRTS == TRTSFlowControl::rtsHandshake);
  if (const int error = setLine(ModemLine::DTR, dtrHigh)) return error;
  return setLine(ModemLine::RTS, rtsHigh);
}

// 0 also for a device without modem-control lines.
int TComPort::setLine(ModemLine line, bool on) {
  const int error = device_->setModemLine(line, on);
  return hasNoModemLines(error) ? 0 : error;
}

void TComPort::requireOpen(const char* operationText) const {
  if (!connected_) throw EComPort(operationText, EBADF);
}

// A device that has gone is released at once, so that it can be found again
// (under a new name, perhaps) without waiting for a close.
void TComPort::fail(const char* operationText, int error, const std::string& detail) {
  if (meansVanished(error) && connected_) releaseDevice();
  throw EComPort(operationText, error, detail);
}

void TComPort::SetDTR(bool on) { setRememberedLine(ModemLine::DTR, on); }

void TComPort::SetRTS(bool on) { setRememberedLine(ModemLine::RTS, on); }

void TComPort::setRememberedLine(ModemLine line, bool on) {
  requireOpen(kEscapeError);
  if (const int error = setLine(line, on)) fail(kEscapeError, error);
  (line == ModemLine::DTR ? dtrSet_ : rtsSet_) = on;
}

void TComPort::ClearBuffer(bool input, bool output) {
  requireOpen(kPurgeError);
  if (const int error = device_->purge(input, output)) fail(kPurgeError, error);
}

void TComPort::SendBreak() {
  requireOpen(kWriteError);
  if (const int error = device_->sendBreak()) fail(kWriteError, error);
}

void TComPort::Drain() {
  requireOpen(kWriteError);
  if (const int error = device_->drain()) fail(kWriteError, error);
}

void TComPort::WriteStr(const std::string& bytes) {
  requireOpen(kWriteError);
  if (bytes.empty()) return;
  size_t written = 0;
  const int error = device_->write(bytes, writeTimeout(bytes.size()), written);
  if (error == ETIMEDOUT)
    fail(kWriteError, error,
         "after " + std::to_string(written) + " of " + std::to_string(bytes.size()) + " bytes");
  if (error != 0) fail(kWriteError, error);
}

int TComPort::InputCount() {
  requireOpen(kCountError);
  int count = 0;
  if (const int error = device_->bytesWaiting(count)) fail(kCountError, error);
  return count;
}

std::string TComPort::ReadStr(int count) {
  requireOpen(kReadError);
  std::string bytes;
  if (count <= 0) return bytes;
  if (const int error = device_->read(static_cast<size_t>(count), bytes)) fail(kReadError, error);
  return bytes;
}

bool TComPort::WaitForInput(std::chrono::milliseconds timeout) {
  requireOpen(kReadError);
  bool ready = false;
  if (const int error = device_->waitReadable(timeout, ready)) fail(kReadError, error);
  return ready;
}

void TComPort::EnumComPorts(std::vector<std::string>& names) const {
  std::vector<std::string> found = lister_->portNames();
  std::stable_sort(found.begin(), found.end(), lessIgnoringCase);
  names = std::move(found);
}
