#pragma once
// Family 10 (DS18S20, DS1820): bytes 0-1 count halves of a degree, signed, least
// significant byte first; COUNT_REMAIN (byte 6) and COUNT_PER_C (byte 7) refine it:
//   T = TEMP_READ - 0.25 + (COUNT_PER_C - COUNT_REMAIN) / COUNT_PER_C
// where TEMP_READ is the reading with its 0.5 bit truncated.

#include <chrono>

#include "Scratchpad.h"
#include "ThermometerReading.h"

constexpr std::chrono::microseconds kHalfDegreeConversionTime{750000};

// The refined temperature of a sound scratchpad (its CRC is not checked here), given to
// 1/10000 °C with 4 digits; with COUNT_PER_C 0 only the halves, with 1 digit. A reading of
// +85 °C (0x00AA) is the power-on value.
ThermometerReading DecodeHalfDegree(const Scratchpad& bytes);
