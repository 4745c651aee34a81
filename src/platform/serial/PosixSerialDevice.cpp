#include "PosixSerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "LinuxTermios2.h"

using Clock = std::chrono::steady_clock;

PosixSerialDevice::~PosixSerialDevice() { close(); }

int PosixSerialDevice::open(const std::string& path) {
  if (fd_ >= 0) return 0;
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return errno;
  const int error = isatty(fd_) ? lockExclusively() : ENOTTY;
  if (error != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return error;
}

// Both the terminal's exclusive flag (stops other users' opens) and a lock
// (stops cooperating programs, root included) guard the port.
int PosixSerialDevice::lockExclusively() {
  int heldExclusively = 0;
  if (ioctl(fd_, TIOCGEXCL, &heldExclusively) == 0 && heldExclusively) return EBUSY;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  if (ioctl(fd_, TIOCEXCL) != 0) return errno;
  return 0;
}

void PosixSerialDevice::close() {
  if (fd_ < 0) return;
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

int PosixSerialDevice::configure(const LineConfig& config) {
  if (fd_ < 0) return EBADF;
  return applyLineConfig(fd_, config);
}

int PosixSerialDevice::setModemLine(ModemLine line, bool on) {
  if (fd_ < 0) return EBADF;
  const int bits = line == ModemLine::DTR ? TIOCM_DTR : TIOCM_RTS;
  return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
}

int PosixSerialDevice::purge(bool input, bool output) {
  if (fd_ < 0) return EBADF;
  if (!input && !output) return 0;
  const int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  return tcflush(fd_, queue) == 0 ? 0 : errno;
}

int PosixSerialDevice::write(const std::string& bytes, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return EBADF;
  const auto deadline = Clock::now() + timeout;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return errno;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;  // the time-out is not an error
    pollfd waiter{fd_, POLLOUT, 0};
    if (poll(&waiter, 1, static_cast<int>(left)) < 0 && errno != EINTR) return errno;
  }
  return 0;
}

int PosixSerialDevice::bytesWaiting(int& count) {
  if (fd_ < 0) return EBADF;
  return ioctl(fd_, FIONREAD, &count) == 0 ? 0 : errno;
}

int PosixSerialDevice::read(size_t maxBytes, std::string& bytes) {
  bytes.clear();
  if (fd_ < 0) return EBADF;
  bytes.resize(maxBytes);
  size_t got = 0;
  while (got < maxBytes) {
    const ssize_t n = ::read(fd_, bytes.data() + got, maxBytes - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      bytes.clear();
      return errno;
    }
    break;  // nothing more has arrived
  }
  bytes.resize(got);
  return 0;
}
