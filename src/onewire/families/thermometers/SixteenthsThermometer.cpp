#include "SixteenthsThermometer.h"

#include <cstdint>

namespace {

constexpr int16_t kPowerOnValue = 0x0550;  // +85 °C
constexpr int kConfigurationByte = 4;

}  // namespace

int SixteenthsResolutionBits(const Scratchpad& bytes) {
  return 9 + ((bytes[kConfigurationByte] >> 5) & 0x03);
}

std::chrono::microseconds SixteenthsConversionTime(int resolutionBits) {
  // 750 ms at 12 bits, halved for each bit less.
  return std::chrono::microseconds(750000 >> (12 - resolutionBits));
}

ThermometerReading DecodeSixteenths(const Scratchpad& bytes) {
  const int bits = SixteenthsResolutionBits(bytes);
  const auto undefinedBits = static_cast<uint16_t>((1u << (12 - bits)) - 1);
  const auto raw = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  const auto sixteenths = static_cast<int16_t>(raw & ~undefinedBits);
  ThermometerReading reading;
  reading.kind = sixteenths == kPowerOnValue ? ReadingKind::PowerOnValue : ReadingKind::Temperature;
  reading.tenThousandths = sixteenths * 625;
  reading.decimals = bits - 8;
  return reading;
}
