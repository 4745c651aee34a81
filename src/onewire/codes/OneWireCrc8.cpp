/*
 * Computes the 1-Wire CRC-8 a bit at a time, least significant bit first, with the reflected
 * polynomial.
 */
#include "OneWireCrc8.h"

uint8_t OneWireCrc8(const uint8_t* bytes, size_t count) {
  constexpr uint8_t kReflectedPolynomial = 0x8C;
  uint8_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      // The feedback is the CRC's outgoing bit XOR the data bit.
      const bool feedback = (crc ^ byte) & 1;
      crc >>= 1;
      if (feedback) crc ^= kReflectedPolynomial;
      byte >>= 1;
    }
  }
  return crc;
}
