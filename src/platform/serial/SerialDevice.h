#pragma once
// The thin seam between the serial component and the operating system.
// Every call returns 0 or the errno captured at the failing system call;
// EIO, ENXIO or ENODEV when the device has gone (unplugged, hung up).

#include <chrono>
#include <string>

#include "ComSettings.h"

struct LineConfig {
  int bitsPerSecond = 9600;
  TDataBits dataBits = TDataBits::dbEight;
  TParityBits parity = TParityBits::prNone;
  TStopBits stopBits = TStopBits::sbOneStopBit;
  bool rtsCtsHandshake = false;
  bool xonXoffIn = false;
  bool xonXoffOut = false;
  char xonChar = 0x11;
  char xoffChar = 0x13;

  bool operator==(const LineConfig&) const = default;
};

enum class ModemLine { DTR, RTS };

class SerialDevice {
public:
  virtual ~SerialDevice() = default;

  // Exclusive, raw, non-blocking; never becomes the controlling terminal.
  virtual int open(const std::string& path) = 0;
  virtual void close() = 0;
  virtual int configure(const LineConfig& config) = 0;
  // ENOTTY or EINVAL: the device has no modem-control lines.
  virtual int setModemLine(ModemLine line, bool on) = 0;
  virtual int purge(bool input, bool output) = 0;
  // A break on the line (about 250 ms low), and the wait until what was written has
  // left; a device without either does nothing.
  virtual int sendBreak() { return 0; }
  virtual int drain() { return 0; }
  // Waits until all bytes are written: ETIMEDOUT when the time-out runs out
  // first (flow control holding the output back). `written` counts what went.
  virtual int write(const std::string& bytes, std::chrono::milliseconds timeout,
                    size_t& written) = 0;
  virtual int bytesWaiting(int& count) = 0;
  // Returns at once with what has arrived, at most maxBytes.
  virtual int read(size_t maxBytes, std::string& bytes) = 0;
  // Waits until input has arrived or the time-out has run out (`ready` false, not an error).
  virtual int waitReadable(std::chrono::milliseconds timeout, bool& ready) = 0;
};
