#pragma once
// What the echo of a reset pulse (0xF0 at 9600 bit/s) tells.

#include <string>

// The bytes the port gave back after the reset; only the first one counts.
// E.g. "Last reset: $E0: a device answered (presence pulse)".
std::string ResetVerdictText(const std::string& echoes);
