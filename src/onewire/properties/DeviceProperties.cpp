/*
 * Reads and writes named properties of one device, chosen by its family. Thermometers go through
 * the thermometer properties and configurator, switches through a switch link, and other families
 * with a property table through the monitor properties. Anything else is refused with a message
 * saying what the family has. A thrown DeviceStepFailed becomes the result's outcome. A switch's
 * bad answer becomes per-property errors when reading and an outcome when writing.
 */
#include "DeviceProperties.h"

#include "DeviceErrors.h"
#include "FamilyProperties.h"
#include "MonitorProperties.h"
#include "SwitchProperties.h"
#include "HexText.h"
#include "SettingNumber.h"
#include "ThermometerConfigurator.h"
#include "ThermometerProperties.h"
#include "Thermometers.h"

namespace {

std::string familyHas(uint8_t family) {
  const std::string names = FamilyPropertyNames(family);
  // FamilyPropertyNames gives "none" for a family without properties, which is turned into "it has
  // none".
  return names == "none" ? "it has none" : "it has " + names;
}

std::string writableNames(uint8_t family) {
  std::string names;
  for (const FamilyProperty& property : FamilyPropertiesOf(family))
    if (property.writable) names += (names.empty() ? "" : ", ") + std::string(property.name);
  return names;
}

std::optional<int> valueOf(const std::vector<PropertySetting>& settings, const std::string& name) {
  for (const PropertySetting& setting : settings)
    if (setting.name == name) return ParseSettingNumber(setting.value);
  return std::nullopt;
}

std::vector<std::string> namesOf(const std::vector<PropertySetting>& settings) {
  std::vector<std::string> names;
  for (const PropertySetting& setting : settings) names.push_back(setting.name);
  return names;
}

}  // namespace

DeviceProperties::DeviceProperties(BusMaster& master, AddressedDevice::IdleWait idleWait,
                                   AddressedDevice::StopRequest stopRequested)
    : master_(master), idleWait_(std::move(idleWait)), stopRequested_(std::move(stopRequested)) {}

std::string DeviceProperties::problemReading(uint8_t family, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const FamilyProperty* property = FindFamilyProperty(family, name);
    // Stops at the first unknown or unreadable name. An empty string means no problem, so an empty
    // list of names gives an empty message.
    if (!property || !property->readable)
      return "family " + HexText(family) + " has no property '" + name + "'; " + familyHas(family);
  }
  return {};
}

std::string DeviceProperties::problemWriting(uint8_t family,
                                             const std::vector<PropertySetting>& settings) {
  for (const PropertySetting& setting : settings) {
    const FamilyProperty* property = FindFamilyProperty(family, setting.name);
    if (!property)
      return "family " + HexText(family) + " has no property '" + setting.name + "'; " +
             familyHas(family);
    if (!property->writable) {
      const std::string writable = writableNames(family);
      return "'" + setting.name + "' cannot be set; family " + HexText(family) +
             (writable.empty() ? " has nothing to set" : " can set " + writable);
    }
    const auto value = ParseSettingNumber(setting.value);
    // The bounds are inclusive: a property from 9 to 12 takes 9 and 12.
    if (!value || *value < property->minimum || *value > property->maximum)
      return setting.name + " is " + std::to_string(property->minimum) + " to " +
             std::to_string(property->maximum) + ", not '" + setting.value + "'";
  }
  // Limits given together are checked here; one alone only against the device's other.
  const auto low = valueOf(settings, "templow");
  const auto high = valueOf(settings, "temphigh");
  // Each setting is checked alone first, then the pair. templow 30 with temphigh 20 is refused
  // through ThermometerConfigProblem with no resolution given.
  if (low && high && *low > *high)
    return ThermometerConfigProblem(family, {std::nullopt, *low, *high});
  return {};
}

PropertiesResult DeviceProperties::get(const RomCode& code, const std::vector<std::string>& names) {
  // The device and its link live only for this call; every branch below reads through them.
  AddressedDevice device(master_, code, idleWait_, stopRequested_);
  DeviceLink link(device);
  try {
    if (IsThermometerFamily(code[0])) return {DeviceOutcome::Done, GetThermometerProperties(device, names)};
    if (IsSwitchFamily(code[0])) {
      try {
        return {DeviceOutcome::Done, SwitchProperties(ReadSwitch(link), names)};
      } catch (const DeviceAnswerError& broken) {
        std::vector<PropertyValue> values;
        for (const std::string& name : names) values.push_back({name, {}, broken.what()});
        return {DeviceOutcome::Done, values};
      }
    }
    // Reached only by families that are neither thermometers nor switches but have a property
    // table.
    if (!FamilyPropertiesOf(code[0]).empty()) return {DeviceOutcome::Done, GetMonitorProperties(link, names)};
  } catch (const DeviceStepFailed& failed) {
    return {failed.outcome};
  }
  // Families with no table are refused, with problemReading naming each property's absence.
  return {DeviceOutcome::Refused, {}, problemReading(code[0], names)};
}

PropertiesResult DeviceProperties::set(const RomCode& code,
                                       const std::vector<PropertySetting>& settings) {
  if (IsSwitchFamily(code[0])) return setSwitch(code, settings);
  if (!IsThermometerFamily(code[0])) return {DeviceOutcome::Refused, {}, problemWriting(code[0], settings)};
  ThermometerConfigurator configurator(master_, idleWait_, stopRequested_);
  // The current settings are read first, so settings not given keep their values. A failed read
  // returns its outcome and nothing is written.
  const ThermometerConfigResult held = configurator.read(code);
  if (held.outcome != DeviceOutcome::Done) return {held.outcome};
  const ThermometerConfig wanted = WithSettings(held.config, settings);
  // The whole merged configuration is checked before anything is written.
  if (const std::string problem = ThermometerConfigProblem(code[0], wanted); !problem.empty())
    return {DeviceOutcome::Refused, {}, problem};
  const ThermometerConfigResult written = configurator.apply(code, wanted);
  // The result carries apply's outcome and the written values of the names that were set.
  return {written.outcome, ConfigProperties(written.config, namesOf(settings))};
}

PropertiesResult DeviceProperties::setSwitch(const RomCode& code, const std::vector<PropertySetting>& settings) {
  AddressedDevice device(master_, code, idleWait_, stopRequested_);
  DeviceLink link(device);
  try {
    // Each error maps to its own outcome: a refused request, a write not taken, a bad answer as
    // CrcWrong, and a bus failure as the outcome it carries.
    return {DeviceOutcome::Done, SwitchProperties(SetSwitchProperties(link, settings), namesOf(settings))};
  } catch (const RequestRefusedError& refused) {
    return {DeviceOutcome::Refused, {}, refused.what()};
  } catch (const WriteNotTakenError& notTaken) {
    return {DeviceOutcome::DidNotTake, {}, notTaken.what()};
  } catch (const DeviceAnswerError& broken) {
    return {DeviceOutcome::CrcWrong, {}, broken.what()};
  } catch (const DeviceStepFailed& failed) {
    return {failed.outcome};
  }
}

std::vector<PropertyValue> ReadingProperties(const DeviceReading& device) {
  // A family reading carries its own values, which are returned as they are.
  if (device.family) return device.family->values;
  std::vector<PropertyValue> values;
  // A temperature goes in as its number text; any other kind puts the reading's reason in the
  // error place.
  if (device.reading.kind == ReadingKind::Temperature)
    values.push_back({"temperature", CelsiusText(device.reading), {}});
  else
    values.push_back({"temperature", {}, DeviceReadingText(device)});
  if (device.config) {
    std::vector<std::string> names{"templow", "temphigh"};
    // tempres is added, first, only when the configuration holds a resolution; the limits always
    // follow.
    if (device.config->resolutionBits) names.insert(names.begin(), "tempres");
    for (PropertyValue& value : ConfigProperties(*device.config, names)) values.push_back(value);
  }
  // "0" for a parasite-powered device, "1" for one with its own supply; no power value when the
  // supply was not read.
  if (device.parasitePowered) values.push_back({"power", *device.parasitePowered ? "0" : "1", {}});
  return values;
}
