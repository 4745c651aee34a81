#pragma once
// What reading a thermometer's scratchpad gave, and its text for the user.

#include <cstdint>
#include <string>

enum class ReadingKind {
  Temperature,
  PowerOnValue,  // exactly 85 °C: the device restarted during the conversion; convert once more
  NotConverted,  // still converting when its time, and a margin, had passed
  CrcWrong,
  NoAnswer,      // all ones: nobody drove the line
};

struct ThermometerReading {
  ReadingKind kind = ReadingKind::NoAnswer;
  // Degrees Celsius in units of 1/10000, exact for every step the devices count in (1/16 °C).
  int32_t tenThousandths = 0;
  // The digits the resolution gives: 1 for 1/2 °C, 2 for 1/4, 3 for 1/8, 4 for 1/16.
  int decimals = 4;

  double celsius() const { return tenThousandths / 10000.0; }
};

// "23.0625 °C" with exactly the resolution's digits, so "25.0000 °C" at 12 bits and
// "25.0 °C" at 9 bits: the text shows the resolution. Otherwise
// "not converted (85 °C is the power-on value)", "not converted (still busy when its time
// was up)", "CRC wrong" or "no answer".
std::string ReadingText(const ThermometerReading& reading);

// The temperature alone, "23.0625" or "25.0", with the resolution's digits; the reading
// must be a Temperature.
std::string CelsiusText(const ThermometerReading& reading);
