#include "PosixSerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "LinuxTermios2.h"
#include "PortNames.h"
#include "SessionTerminal.h"

using Clock = std::chrono::steady_clock;

PosixSerialDevice::PosixSerialDevice(const PortInUseSources& sources)
    : consoles_(sources), lockFile_(sources.lockFolders), flagMayBeStale_(sources.exclusiveFlagMayBeStale) {}

PosixSerialDevice::~PosixSerialDevice() { close(); }

int PosixSerialDevice::open(const std::string& path) {
  if (fd_ >= 0) return 0;
  if (path.empty()) return ENOENT;
  const int error = claim(path);
  if (error != 0) {
    close();
    return error;
  }
  lowLatency_.enter(fd_);
  return 0;
}

// Everything that can be asked without the descriptor is asked before the
// device is opened: opening a serial port raises its lines. The UUCP lock is
// taken first, as the convention has it, so that a getty or dialler that
// follows it cannot come in between. The flock keeps out the programs that
// lock that way (root included), the exclusive flag the ones that only set
// it. A flag whose holder is gone (no flock on a pty) does not count.
int PosixSerialDevice::claim(const std::string& path) {
  const std::string name = terminalName(path);
  if (consoles_.includes(name)) return EBUSY;
  if (const int error = lockFile_.acquire(name)) return error;
  if (isSessionTerminal(path)) return EBUSY;
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return errno;
  if (!isatty(fd_)) return ENOTTY;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  if (heldExclusively()) return EBUSY;
  if (ioctl(fd_, TIOCEXCL) != 0) return errno;
  setExclusiveFlag_ = true;
  return 0;
}

// Root passes the kernel's exclusive check, so the flag is read here.
bool PosixSerialDevice::heldExclusively() const {
  int exclusive = 0;
  if (ioctl(fd_, TIOCGEXCL, &exclusive) != 0 || !exclusive) return false;
  struct stat status {};
  if (fstat(fd_, &status) != 0) return true;
  return !flagMayBeStale_(status.st_rdev);  // we hold the flock: nobody else does
}

// The name of the device itself, whatever link the port was named by.
std::string PosixSerialDevice::terminalName(const std::string& path) {
  std::error_code error;
  const std::filesystem::path device = std::filesystem::canonical(path, error);
  return terminalNameForPath(error ? path : device.string());
}

void PosixSerialDevice::close() {
  if (fd_ >= 0) {
    lowLatency_.leave(fd_);
    if (setExclusiveFlag_) ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  fd_ = -1;
  setExclusiveFlag_ = false;
  lockFile_.release();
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

int PosixSerialDevice::sendBreak() {
  if (fd_ < 0) return EBADF;
  return tcsendbreak(fd_, 0) == 0 ? 0 : errno;
}

int PosixSerialDevice::drain() {
  if (fd_ < 0) return EBADF;
  while (tcdrain(fd_) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

int PosixSerialDevice::write(const std::string& bytes, std::chrono::milliseconds timeout,
                             size_t& written) {
  written = 0;
  if (fd_ < 0) return EBADF;
  const auto deadline = Clock::now() + timeout;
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
    if (left <= 0) return ETIMEDOUT;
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
    // Nothing more has arrived; a hung-up terminal also reads as empty.
    if (got == 0 && n == 0 && hungUp()) {
      bytes.clear();
      return EIO;
    }
    break;
  }
  bytes.resize(got);
  return 0;
}

int PosixSerialDevice::waitReadable(std::chrono::milliseconds timeout, bool& ready) {
  ready = false;
  if (fd_ < 0) return EBADF;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    pollfd waiter{fd_, POLLIN, 0};
    const int n = poll(&waiter, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (waiter.revents & POLLNVAL) return EBADF;
    if (waiter.revents & (POLLHUP | POLLERR)) return EIO;
    ready = (waiter.revents & POLLIN) != 0;
    return 0;
  }
}

// A terminal whose device has gone (an unplugged adapter, a closed pty
// master) is hung up: reads give nothing, poll reports the hang-up.
bool PosixSerialDevice::hungUp() const {
  pollfd probe{fd_, POLLIN, 0};
  return poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR));
}
