#pragma once

#include "PortInUseSources.h"
#include "SerialDevice.h"
#include "SystemConsoles.h"
#include "UucpLockFile.h"

// A serial port (or pseudo-terminal) through POSIX calls. A terminal in use
// (a console, a session's terminal, locked by another program) is refused
// with EBUSY before anything of it is changed.
class PosixSerialDevice : public SerialDevice {
public:
  explicit PosixSerialDevice(const PortInUseSources& sources = {});
  ~PosixSerialDevice() override;

  int open(const std::string& path) override;
  void close() override;
  int configure(const LineConfig& config) override;
  int setModemLine(ModemLine line, bool on) override;
  int purge(bool input, bool output) override;
  int write(const std::string& bytes, std::chrono::milliseconds timeout) override;
  int bytesWaiting(int& count) override;
  int read(size_t maxBytes, std::string& bytes) override;

private:
  int claim(const std::string& path);
  static std::string terminalName(const std::string& path);

  SystemConsoles consoles_;
  UucpLockFile lockFile_;
  int fd_ = -1;
  bool setExclusiveFlag_ = false;  // only our own flag is cleared on close
};
