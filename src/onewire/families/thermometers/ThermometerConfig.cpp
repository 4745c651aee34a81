#include "ThermometerConfig.h"

namespace {

constexpr uint8_t kHalfDegreeFamily = 0x10;
constexpr int kHighByte = 2;
constexpr int kLowByte = 3;
constexpr int kConfigurationByte = 4;
// Bits 0-4 of the configuration byte read 1, bit 7 reads 0; bits 5-6 are the resolution.
constexpr uint8_t kConfigurationOnes = 0x1F;

std::string celsiusText(int celsius) { return std::to_string(celsius) + " °C"; }

}  // namespace

ThermometerConfig ConfigFromScratchpad(uint8_t family, const Scratchpad& bytes) {
  ThermometerConfig config;
  config.highCelsius = static_cast<int8_t>(bytes[kHighByte]);
  config.lowCelsius = static_cast<int8_t>(bytes[kLowByte]);
  if (family != kHalfDegreeFamily) config.resolutionBits = 9 + ((bytes[kConfigurationByte] >> 5) & 3);
  return config;
}

std::string ThermometerConfigProblem(uint8_t family, const ThermometerConfig& config) {
  for (const int limit : {config.lowCelsius, config.highCelsius})
    if (limit < kLowestAlarmCelsius || limit > kHighestAlarmCelsius)
      return "an alarm limit is " + celsiusText(kLowestAlarmCelsius) + " to " +
             celsiusText(kHighestAlarmCelsius) + ", not " + celsiusText(limit);
  if (config.lowCelsius > config.highCelsius)
    return "the low alarm limit (" + celsiusText(config.lowCelsius) + ") is above the high one (" +
           celsiusText(config.highCelsius) + ")";
  if (family == kHalfDegreeFamily && config.resolutionBits)
    return "family 10 has no resolution to set";
  if (family != kHalfDegreeFamily && !config.resolutionBits) return "the resolution is missing";
  if (config.resolutionBits && (*config.resolutionBits < 9 || *config.resolutionBits > 12))
    return "the resolution is 9 to 12 bits, not " + std::to_string(*config.resolutionBits);
  return {};
}

std::vector<uint8_t> WriteScratchpadBytes(uint8_t family, const ThermometerConfig& config) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(config.highCelsius),
                             static_cast<uint8_t>(config.lowCelsius)};
  if (family != kHalfDegreeFamily)
    bytes.push_back(static_cast<uint8_t>(kConfigurationOnes |
                                         ((config.resolutionBits.value_or(12) - 9) << 5)));
  return bytes;
}

bool ScratchpadInAlarm(uint8_t family, const Scratchpad& bytes) {
  const auto raw = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
  // Arithmetic shifts: halves or sixteenths down to whole degrees, rounded down.
  const int whole = family == kHalfDegreeFamily ? raw >> 1 : raw >> 4;
  const ThermometerConfig config = ConfigFromScratchpad(family, bytes);
  if (whole <= config.lowCelsius) return true;
  return family == kHalfDegreeFamily ? whole > config.highCelsius : whole >= config.highCelsius;
}
