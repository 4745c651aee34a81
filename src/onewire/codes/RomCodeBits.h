#pragma once
// The bits of a ROM code as the search walks them: bit 1 is the family code's least
// significant bit, bit 64 the CRC's most significant.

#include "RomCodeDecoder.h"

constexpr int kRomBits = 64;

bool RomCodeBit(const RomCode& code, int bitNumber);
void SetRomCodeBit(RomCode& code, int bitNumber, bool value);

// The search takes 0 first at every fork, from bit 1 on: it meets the codes in the
// order of their bits read from bit 1, 0 before 1.
bool WalkedBefore(const RomCode& a, const RomCode& b);

// The number of leading bits `a` and `b` share (64 for equal codes).
int SharedBits(const RomCode& a, const RomCode& b);
