#include "LinuxTermios2.h"

// <asm/termbits.h> clashes with <termios.h>: this file must not include it.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

struct RateCode {
  int bitsPerSecond;
  tcflag_t code;
};

// Rates the kernel has a B-constant for; every other rate goes as BOTHER.
constexpr RateCode kRateCodes[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {921600, B921600},
};

tcflag_t rateCode(int bitsPerSecond) {
  for (const RateCode& rate : kRateCodes)
    if (rate.bitsPerSecond == bitsPerSecond) return rate.code;
  return BOTHER;
}

tcflag_t sizeFlag(TDataBits bits) {
  switch (bits) {
    case TDataBits::dbFive: return CS5;
    case TDataBits::dbSix: return CS6;
    case TDataBits::dbSeven: return CS7;
    case TDataBits::dbEight: return CS8;
  }
  return CS8;
}

tcflag_t parityFlags(TParityBits parity) {
  switch (parity) {
    case TParityBits::prNone: return 0;
    case TParityBits::prOdd: return PARENB | PARODD;
    case TParityBits::prEven: return PARENB;
    case TParityBits::prMark: return PARENB | CMSPAR | PARODD;
    case TParityBits::prSpace: return PARENB | CMSPAR;
  }
  return 0;
}

void makeRaw(termios2& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                 IXANY | INPCK | IUCLC | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 0;  // reads return at once
  t.c_cc[VTIME] = 0;
}

}  // namespace

void setLineFlags(termios2& t, const LineConfig& config) {
  makeRaw(t);

  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
  t.c_cflag |= CREAD | CLOCAL | sizeFlag(config.dataBits) | parityFlags(config.parity);
  // Linux has no 1.5 stop bits of its own; CSTOPB gives 1.5 with five data bits.
  if (config.stopBits != TStopBits::sbOneStopBit) t.c_cflag |= CSTOPB;
  if (config.rtsCtsHandshake) t.c_cflag |= CRTSCTS;

  const tcflag_t code = rateCode(config.bitsPerSecond);
  t.c_cflag |= code;  // CIBAUD left zero: input runs at the output rate
  t.c_ispeed = static_cast<speed_t>(config.bitsPerSecond);
  t.c_ospeed = static_cast<speed_t>(config.bitsPerSecond);

  if (config.xonXoffOut) t.c_iflag |= IXON;
  if (config.xonXoffIn) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(config.xonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(config.xoffChar);
}

int applyLineConfig(int fd, const LineConfig& config) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  setLineFlags(t, config);
  return ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno;
}

int readOutputSpeed(int fd, int& bitsPerSecond) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  bitsPerSecond = static_cast<int>(t.c_ospeed);
  return 0;
}
