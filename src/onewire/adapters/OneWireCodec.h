#pragma once
// How 1-Wire time slots map onto UART bytes at 115200 bit/s.

#include <cstdint>
#include <string>

constexpr char kWriteOneSlot = '\xFF';   // low for the start bit only
constexpr char kWriteZeroSlot = '\x00';  // low for the start bit and all data bits
constexpr char kReadSlot = '\xFE';       // low for start bit and bit 0, then released
constexpr unsigned char kSampledBitMask = 0x02;

// Eight write slots for `value`, least significant bit first.
std::string SlotBytes(uint8_t value);

// Eight '0'/'1' characters, the first most significant, as a number.
int BitsToByte(const std::string& bits);
