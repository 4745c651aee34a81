#pragma once
// Line settings through the kernel's termios2 interface, which takes any rate
// (14400, 128000 ...) and not only the B-constants. Linux only.

#include "SerialDevice.h"

struct termios2;  // <asm/termbits.h>, which clashes with <termios.h>

// Sets the terminal settings `t` to raw 8-bit mode with the given frame, rate
// and flow; every other setting keeps its value.
void setLineFlags(termios2& t, const LineConfig& config);

// Raw 8-bit mode with the given frame, rate and flow; 0 or errno.
int applyLineConfig(int fd, const LineConfig& config);

// The output rate the terminal is set to, in bit/s; 0 or errno.
int readOutputSpeed(int fd, int& bitsPerSecond);
