#include "ThermometerProperties.h"

#include <optional>

#include "SettingNumber.h"
#include "ThermometerDevice.h"

namespace {

std::optional<std::string> configValue(const ThermometerConfig& config, const std::string& name) {
  if (name == "tempres" && config.resolutionBits) return std::to_string(*config.resolutionBits);
  if (name == "templow") return std::to_string(config.lowCelsius);
  if (name == "temphigh") return std::to_string(config.highCelsius);
  return std::nullopt;
}

// The resolution a temperature is converted at: temperature9 to temperature12 and
// fasttemp (9 bits) name one; 0 for `temperature` (the device's own), -1 for
// `latesttemp` (no conversion); nullopt for the other names.
std::optional<int> temperatureBits(const std::string& name) {
  if (name == "temperature") return 0;
  if (name == "latesttemp") return -1;
  if (name == "fasttemp") return 9;
  for (int bits = 9; bits <= 12; ++bits)
    if (name == "temperature" + std::to_string(bits)) return bits;
  return std::nullopt;
}

PropertyValue temperature(ThermometerDevice& thermometer, const std::string& name, int bits) {
  try {
    const ThermometerReading reading = bits == 0   ? thermometer.convertAndRead()
                                       : bits < 0 ? thermometer.latestReading()
                                                  : thermometer.convertAndReadAt(bits);
    if (reading.kind == ReadingKind::Temperature)
      return {name, CelsiusText(reading), {}};
    return {name, {}, ReadingText(reading)};
  } catch (const DeviceStepFailed& failed) {
    if (failed.outcome != DeviceOutcome::CrcWrong) throw;
    return {name, {}, "CRC wrong"};
  }
}

}  // namespace

std::vector<PropertyValue> GetThermometerProperties(AddressedDevice& device,
                                                    const std::vector<std::string>& names) {
  ThermometerDevice thermometer(device);
  std::optional<ThermometerConfig> config;  // one scratchpad read serves them all
  std::vector<PropertyValue> values;
  for (const std::string& name : names) {
    if (const auto bits = temperatureBits(name)) {
      values.push_back(temperature(thermometer, name, *bits));
    } else if (name == "power") {
      values.push_back({name, thermometer.parasitePowered() ? "0" : "1", {}});
    } else {
      if (!config) config = ConfigFromScratchpad(device.family(), thermometer.readScratchpad());
      values.push_back({name, configValue(*config, name).value_or(""), {}});
    }
  }
  return values;
}

ThermometerConfig WithSettings(ThermometerConfig config, const std::vector<PropertySetting>& settings) {
  for (const PropertySetting& setting : settings) {
    const int value = ParseSettingNumber(setting.value).value();
    if (setting.name == "tempres") config.resolutionBits = value;
    if (setting.name == "templow") config.lowCelsius = value;
    if (setting.name == "temphigh") config.highCelsius = value;
  }
  return config;
}

std::vector<PropertyValue> ConfigProperties(const ThermometerConfig& config,
                                            const std::vector<std::string>& names) {
  std::vector<PropertyValue> values;
  for (const std::string& name : names) values.push_back({name, configValue(config, name).value_or(""), {}});
  return values;
}
