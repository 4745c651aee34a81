#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
  masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (masterFd_ < 0 || grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  slavePath_ = ptsname(masterFd_);
  keepOpenFd_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  tcgetattr(keepOpenFd_, &raw);
  cfmakeraw(&raw);
  tcsetattr(keepOpenFd_, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal() { hangUp(); }

void PseudoTerminal::writeFromMaster(const std::string& bytes) const {
  if (::write(masterFd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("master write failed");
  tcdrain(masterFd_);
}

std::string PseudoTerminal::readAtMaster(size_t count, std::chrono::milliseconds deadline) const {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + deadline;
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd waiter{masterFd_, POLLIN, 0};
    const int ready = poll(&waiter, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(waiter.revents & POLLIN)) break;
    const ssize_t n = ::read(masterFd_, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

void PseudoTerminal::hangUp() {
  if (keepOpenFd_ >= 0) ::close(keepOpenFd_);
  if (masterFd_ >= 0) ::close(masterFd_);
  keepOpenFd_ = masterFd_ = -1;
}
