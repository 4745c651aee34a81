/*
 * Computes the 1-Wire CRC16 a bit at a time, shifting right with the reflected polynomial, and
 * checks the inverted CRC a device sends against it.
 */
#include "OneWireCrc16.h"

namespace {
constexpr uint16_t kReflectedPolynomial = 0xA001;  // x^16 + x^15 + x^2 + 1, bit-reversed
}

uint16_t OneWireCrc16(const uint8_t* bytes, size_t count, uint16_t crc) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kReflectedPolynomial) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

bool InvertedCrc16Matches(const uint8_t* bytes, size_t count, uint8_t low, uint8_t high) {
  // The low byte comes first. The complement undoes the device's inversion before comparing.
  const uint16_t sent = static_cast<uint16_t>(~(low | (high << 8)));
  return OneWireCrc16(bytes, count) == sent;
}
