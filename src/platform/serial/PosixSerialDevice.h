#pragma once

#include "LowLatencyMode.h"
#include "PortInUseSources.h"
#include "SerialDevice.h"
#include "SystemConsoles.h"
#include "UucpLockFile.h"

// A serial port (or pseudo-terminal) through POSIX calls. A terminal in use
// is refused with EBUSY: a console, a session's terminal or a port under
// another program's UUCP lock before it is opened at all (an open raises a
// serial port's lines); one under another's flock or exclusive flag right
// after the open, before any of its settings is changed. While open, the
// driver runs in low-latency mode where it has one.
class PosixSerialDevice : public SerialDevice {
public:
  explicit PosixSerialDevice(const PortInUseSources& sources = {});
  ~PosixSerialDevice() override;

  int open(const std::string& path) override;
  void close() override;
  int configure(const LineConfig& config) override;
  int setModemLine(ModemLine line, bool on) override;
  int purge(bool input, bool output) override;
  int sendBreak() override;
  int drain() override;
  int write(const std::string& bytes, std::chrono::milliseconds timeout, size_t& written) override;
  int bytesWaiting(int& count) override;
  int read(size_t maxBytes, std::string& bytes) override;
  int waitReadable(std::chrono::milliseconds timeout, bool& ready) override;

private:
  int claim(const std::string& path);
  bool heldExclusively() const;
  bool hungUp() const;
  static std::string terminalName(const std::string& path);

  SystemConsoles consoles_;
  UucpLockFile lockFile_;
  LowLatencyMode lowLatency_;
  std::function<bool(dev_t)> flagMayBeStale_;
  int fd_ = -1;
  bool setExclusiveFlag_ = false;  // only our own flag is cleared on close
};
