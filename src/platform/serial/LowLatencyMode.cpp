#include "LowLatencyMode.h"

#include <sys/ioctl.h>

#include <cerrno>

bool LowLatencyMode::enter(int fd) {
  turnedOn_ = false;
  serial_struct settings{};
  if (readSettings(fd, settings) != 0) return false;
  if (settings.flags & ASYNC_LOW_LATENCY) return true;  // someone else's choice: left alone
  settings.flags |= ASYNC_LOW_LATENCY;
  if (writeSettings(fd, settings) != 0) return false;
  turnedOn_ = true;
  return true;
}

void LowLatencyMode::leave(int fd) {
  if (!turnedOn_) return;
  turnedOn_ = false;
  serial_struct settings{};
  if (readSettings(fd, settings) != 0) return;  // gone with its device
  settings.flags &= ~ASYNC_LOW_LATENCY;
  writeSettings(fd, settings);
}

int LowLatencyMode::readSettings(int fd, serial_struct& settings) {
  return ioctl(fd, TIOCGSERIAL, &settings) == 0 ? 0 : errno;
}

int LowLatencyMode::writeSettings(int fd, const serial_struct& settings) {
  return ioctl(fd, TIOCSSERIAL, &settings) == 0 ? 0 : errno;
}
