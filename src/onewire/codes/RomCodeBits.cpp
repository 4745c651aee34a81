/*
 * Reads and writes the bits of a ROM code by their 1-based number, and orders two codes by the
 * first bit where they differ, which is the order the search meets them.
 */
#include "RomCodeBits.h"

bool RomCodeBit(const RomCode& code, int bitNumber) {
  // Bit 9 is bit 0 of byte 1.
  return (code[(bitNumber - 1) / 8] >> ((bitNumber - 1) % 8)) & 1;
}

void SetRomCodeBit(RomCode& code, int bitNumber, bool value) {
  const auto mask = static_cast<uint8_t>(1u << ((bitNumber - 1) % 8));
  uint8_t& byte = code[(bitNumber - 1) / 8];
  byte = value ? byte | mask : byte & ~mask;
}

int SharedBits(const RomCode& a, const RomCode& b) {
  int bitNumber = 1;
  while (bitNumber <= kRomBits && RomCodeBit(a, bitNumber) == RomCodeBit(b, bitNumber)) ++bitNumber;
  return bitNumber - 1;
}

bool WalkedBefore(const RomCode& a, const RomCode& b) {
  const int shared = SharedBits(a, b);
  // Equal codes share 64 bits and count as not before; otherwise `a` comes first when it holds 0
  // at the first differing bit.
  return shared < kRomBits && !RomCodeBit(a, shared + 1);
}
