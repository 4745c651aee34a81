#pragma once
// One Search ROM pass that follows a known code: after the command, for each of the 64
// bits its two read slots and the code's direction, all in one round trip. Devices that
// differ drop out at their first differing bit, so a device takes every direction only
// when one with that very code is on the bus. This is how a device with no CRC on its
// answers (a memory's Read Memory) is known to be there before its bytes are believed.

#include <string>

#include "RomCodeDecoder.h"

// The slot bytes of the pass: Search ROM (0xF0), then read, read, direction for each bit.
std::string VerificationPassSlots(const RomCode& code);

// The echoes of the pass's bits (those after the command's 8 slots), two read slots and
// a direction a bit.
constexpr size_t kVerificationCommandSlots = 8;
constexpr size_t kVerificationSlotsPerBit = 3;

// True when a device took every direction of `code` in `echoes` (all of the pass's).
bool VerificationPassConfirms(const std::string& echoes, const RomCode& code);
