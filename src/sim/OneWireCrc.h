#pragma once
// Dallas/Maxim CRC-8 of 1-Wire ROM codes (x^8 + x^5 + x^4 + 1, reflected, initial 0).

#include <cstddef>
#include <cstdint>

uint8_t oneWireCrc8(const uint8_t* data, size_t len);
