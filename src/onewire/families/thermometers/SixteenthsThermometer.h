#pragma once
// Families 22 (DS1822), 28 (DS18B20), 3B (DS1825) and 42 (DS28EA00): bytes 0-1 are a
// signed count of 1/16 °C, least significant byte first; bits 5-6 of the configuration
// byte (4) set 9, 10, 11 or 12 bits, and the bits below that resolution are undefined.

#include <chrono>

#include "Scratchpad.h"
#include "ThermometerReading.h"

// 9 to 12.
int SixteenthsResolutionBits(const Scratchpad& bytes);

// 93.75, 187.5, 375 or 750 ms for 9, 10, 11 or 12 bits.
std::chrono::microseconds SixteenthsConversionTime(int resolutionBits);

// The temperature of a sound scratchpad (its CRC is not checked here); +85 °C is the
// power-on value.
ThermometerReading DecodeSixteenths(const Scratchpad& bytes);
