// Kept apart: <asm/termbits.h> cannot share a translation unit with <termios.h>.
#include "TtyLineSettings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {

int dataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

UartParity parityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return UartParity::None;
  const bool odd = cflag & PARODD;
  if (cflag & CMSPAR) return odd ? UartParity::Mark : UartParity::Space;
  return odd ? UartParity::Odd : UartParity::Even;
}

}  // namespace

std::optional<UartFrame> readTtyFrame(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
  UartFrame frame;
  // The kernel keeps c_ospeed up to date for the Bnnn constants as well as for BOTHER.
  frame.rate = static_cast<int>(tio.c_ospeed);
  frame.dataBits = dataBitsOf(tio.c_cflag);
  frame.parity = parityOf(tio.c_cflag);
  frame.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  return frame;
}

bool setTtyRate(int fd, int rate) {
  struct termios2 tio {};
  if (rate <= 0 || ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ospeed = static_cast<speed_t>(rate);
  tio.c_ispeed = static_cast<speed_t>(rate);
  return ioctl(fd, TCSETS2, &tio) == 0;
}
