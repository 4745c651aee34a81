#include "HalfDegreeThermometer.h"

#include <cstdint>

namespace {

constexpr int16_t kPowerOnValue = 0x00AA;  // +85 °C
constexpr uint8_t kPowerOnCountRemain = 0x0C;  // with the register's value: the power-on scratchpad
constexpr int kCountRemainByte = 6;
constexpr int kCountPerDegreeByte = 7;

}  // namespace

ThermometerReading DecodeHalfDegree(const Scratchpad& bytes) {
  const auto halves = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
  ThermometerReading reading;
  // Readings near 85 °C have the same register and another count remaining.
  const bool powerOn = halves == kPowerOnValue && bytes[kCountRemainByte] == kPowerOnCountRemain;
  reading.kind = powerOn ? ReadingKind::PowerOnValue : ReadingKind::Temperature;
  const int countPerDegree = bytes[kCountPerDegreeByte];
  if (countPerDegree == 0) {
    reading.tenThousandths = halves * 5000;
    reading.decimals = 1;
    return reading;
  }
  // The arithmetic shift drops the 0.5 bit towards minus infinity, as truncating it does.
  const int32_t wholeDegrees = halves >> 1;
  const int32_t counted = countPerDegree - bytes[kCountRemainByte];
  const int32_t fraction = (counted * 20000 + countPerDegree) / (2 * countPerDegree);  // rounded
  reading.tenThousandths = wholeDegrees * 10000 - 2500 + fraction;
  reading.decimals = 4;
  return reading;
}
