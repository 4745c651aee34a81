#pragma once
// Reading and setting a terminal's frame through termios2, so that any rate
// (128000, 256000 ...) is seen and set exactly. On a pseudo-terminal master these
// act on the terminal (slave) side. Linux only.

#include <optional>

#include "UartFrame.h"

std::optional<UartFrame> readTtyFrame(int fd);

// Sets input and output rate to `rate` bit/s (BOTHER), keeping the rest. False on failure.
bool setTtyRate(int fd, int rate);
