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

PropertyValue temperature(ThermometerDevice& thermometer) {
  try {
    const ThermometerReading reading = thermometer.convertAndRead();
    if (reading.kind == ReadingKind::Temperature)
      return {"temperature", CelsiusText(reading), {}};
    return {"temperature", {}, ReadingText(reading)};
  } catch (const DeviceStepFailed& failed) {
    if (failed.outcome != DeviceOutcome::CrcWrong) throw;
    return {"temperature", {}, "CRC wrong"};
  }
}

}  // namespace

std::vector<PropertyValue> GetThermometerProperties(AddressedDevice& device,
                                                    const std::vector<std::string>& names) {
  ThermometerDevice thermometer(device);
  std::optional<ThermometerConfig> config;  // one scratchpad read serves them all
  std::vector<PropertyValue> values;
  for (const std::string& name : names) {
    if (name == "temperature") {
      values.push_back(temperature(thermometer));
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
