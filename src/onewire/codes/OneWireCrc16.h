#pragma once
// The 1-Wire CRC16 (x^16 + x^15 + x^2 + 1), bits taken least significant first, as the
// memory and switch devices compute it over a command and its data. The devices send
// it inverted, low byte first.

#include <cstddef>
#include <cstdint>

// The CRC16 of `count` bytes, starting from `crc` (0 for a fresh generator).
uint16_t OneWireCrc16(const uint8_t* bytes, size_t count, uint16_t crc = 0);

// True when `low` and `high` are the inverted CRC16 of the bytes, as a device sends it.
bool InvertedCrc16Matches(const uint8_t* bytes, size_t count, uint8_t low, uint8_t high);
