#pragma once

#include <linux/serial.h>

// A serial driver's low-latency mode (ASYNC_LOW_LATENCY): received bytes are
// passed on at once instead of after the driver's own delay, which 1-Wire
// time slots, one echo at a time, need. Drivers that do not have it (a
// pseudo-terminal refuses) are left as they are, without an error.
class LowLatencyMode {
public:
  virtual ~LowLatencyMode() = default;

  // Turns the mode on where the driver has it; true when it is on.
  bool enter(int fd);
  // Puts the flag back as enter found it, if enter changed it.
  void leave(int fd);

protected:
  // The driver's settings (TIOCGSERIAL / TIOCSSERIAL); 0 or errno.
  virtual int readSettings(int fd, serial_struct& settings);
  virtual int writeSettings(int fd, const serial_struct& settings);

private:
  bool turnedOn_ = false;  // by us: to be turned off again
};
