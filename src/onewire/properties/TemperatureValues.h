#pragma once
// Property values (kept in °C) as shown in the chosen unit, and temperatures given in it
// as the whole °C a setting takes: the shell's --units and the log's CSV. The properties
// in °C are those FamilyProperties says are.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceProperties.h"
#include "PropertyValue.h"
#include "TemperatureUnit.h"

class TemperatureValues {
 public:
  explicit TemperatureValues(TemperatureUnit unit) : unit_(unit) {}

  TemperatureUnit unit() const { return unit_; }

  // Whether the family's property of that name is a temperature.
  static bool isTemperature(uint8_t family, std::string_view name);
  // The property's unit as shown: "°F" for one in °C, the others' as FamilyProperties has it.
  std::string unitOf(uint8_t family, std::string_view name) const;

  // The temperatures among them in the unit, and the temperatures their errors name.
  std::vector<PropertyValue> shown(uint8_t family, std::vector<PropertyValue> values) const;

  // The temperatures among them, given in the unit, as the nearest whole °C; the words for
  // one that is no decimal number or out of the property's range in the unit ("templow is
  // -67 to 257 °F, not '300'"), or empty. In °C they are left for the setting's own check.
  std::string takeSettings(uint8_t family, std::vector<PropertySetting>& settings) const;

 private:
  TemperatureUnit unit_;
};
