/*
 * Turns a thermometer reading into text. A temperature, held as ten-thousandths of a degree,
 * becomes a signed decimal cut to the resolution's digits, and every other kind becomes its fixed
 * reason.
 */
#include "ThermometerReading.h"

#include <cstdlib>
#include <string>

namespace {

std::string temperatureText(int32_t tenThousandths, int decimals) {
  const int32_t magnitude = std::abs(tenThousandths);
  // Adding 10000 before making the text, then dropping its first digit, keeps the leading zeros.
  // For 23.0625 °C (230625), 625 gives "10625", then "0625".
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  // The sign comes from the value, not the quotient, so -0.5 °C (-5000) still prints "-0.5" though
  // magnitude / 10000 is 0.
  std::string text = tenThousandths < 0 ? "-" : "";
  return text + std::to_string(magnitude / 10000) + "." + fraction.substr(0, decimals);
}

}  // namespace

std::string ReadingText(const ThermometerReading& reading) {
  switch (reading.kind) {
    case ReadingKind::Temperature:
      return CelsiusText(reading) + " °C";
    case ReadingKind::PowerOnValue:
      return "not converted (85 °C is the power-on value)";
    case ReadingKind::NotConverted:
      return "not converted (still busy when its time was up)";
    case ReadingKind::CrcWrong:
      return "CRC wrong";
    case ReadingKind::NoAnswer:
      break;
  }
  return "no answer";
}

std::string CelsiusText(const ThermometerReading& reading) {
  return temperatureText(reading.tenThousandths, reading.decimals);
}
