#pragma once
// The 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1), bits taken least significant first,
// as every 1-Wire master computes it over a ROM code.

#include <cstddef>
#include <cstdint>

uint8_t OneWireCrc8(const uint8_t* bytes, size_t count);
