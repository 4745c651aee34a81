#pragma once
// Which families are thermometers, and the reading and conversion time of each from its
// scratchpad.

#include <chrono>
#include <cstdint>
#include <vector>

#include "Scratchpad.h"
#include "ThermometerReading.h"

// Families 10, 22, 28, 3B and 42.
bool IsThermometerFamily(uint8_t family);

// The 12-bit (and family 10) time: the wait when the resolution is not known yet.
constexpr std::chrono::microseconds kLongestConversionTime{750000};
// A device with its own supply answers read slots with 0 while converting: asked this
// often, up to its datasheet time and the margin (the port's and the scheduler's delays).
constexpr std::chrono::microseconds kConversionPollInterval{10000};
constexpr std::chrono::microseconds kConversionMargin{100000};

// The idle waits before each poll of a conversion of `time`: three quarters of the time
// first (a device asked sooner can only say it is busy, and each question is a round
// trip), then the poll interval until the time and the margin have passed.
std::vector<std::chrono::microseconds> ConversionPollWaits(std::chrono::microseconds time);

// No answer for all ones, CRC wrong, otherwise the family's decoding.
// The family must be a thermometer's.
ThermometerReading ReadThermometer(uint8_t family, const Scratchpad& bytes);

// How long to leave the bus idle after Convert T (0x44), by the resolution a sound
// scratchpad shows; the longest time for an unsound one.
std::chrono::microseconds ThermometerConversionTime(uint8_t family, const Scratchpad& bytes);
