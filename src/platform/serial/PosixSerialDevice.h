#pragma once

#include "SerialDevice.h"

// A serial port (or pseudo-terminal) through POSIX calls.
class PosixSerialDevice : public SerialDevice {
public:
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
  int lockExclusively();

  int fd_ = -1;
};
