/*
 * Applies the chosen unit to property values and settings. A property counts as a temperature
 * exactly when its FamilyProperties unit is the "°C" string. shown converts the text of
 * temperature values and any °C named in an error; takeSettings rewrites given temperatures as
 * whole °C in place.
 */
#include "TemperatureValues.h"

#include <cmath>
#include <regex>

#include "FamilyProperties.h"

namespace {

constexpr char kCelsius[] = "\u00B0C";

std::optional<double> numberIn(const std::string& text) {
  // Accepts "12", "-3." and "+.5", but not exponents or surrounding spaces.
  static const std::regex number(R"([-+]?[0-9]+(\.[0-9]*)?|[-+]?\.[0-9]+)");
  if (!std::regex_match(text, number)) return std::nullopt;
  return std::stod(text);
}

}  // namespace

bool TemperatureValues::isTemperature(uint8_t family, std::string_view name) {
  const FamilyProperty* property = FindFamilyProperty(family, name);
  return property && std::string_view(property->unit) == kCelsius;
}

std::string TemperatureValues::unitOf(uint8_t family, std::string_view name) const {
  if (isTemperature(family, name)) return unit_.symbol();
  const FamilyProperty* property = FindFamilyProperty(family, name);
  return property ? property->unit : "";
}

std::vector<PropertyValue> TemperatureValues::shown(uint8_t family, std::vector<PropertyValue> values) const {
  for (PropertyValue& value : values) {
    if (isTemperature(family, value.name)) value.text = unit_.valueText(value.text);
    value.error = unit_.inText(value.error);
  }
  return values;
}

std::string TemperatureValues::takeSettings(uint8_t family, std::vector<PropertySetting>& settings) const {
  if (unit_.celsius()) return {};  // as given: the setting's own check takes whole degrees only
  for (PropertySetting& setting : settings) {
    if (!isTemperature(family, setting.name)) continue;
    // isTemperature has just found this property, so the lookup returns it.
    const FamilyProperty& property = *FindFamilyProperty(family, setting.name);
    const auto number = numberIn(setting.value);
    // 300 °F is 148.9 °C, which rounds to 149, above 125, so the message is returned. Settings
    // earlier in the list have already been rewritten by then.
    const double celsius = number ? std::round(unit_.toCelsius(*number)) : 0;
    if (!number || celsius < property.minimum || celsius > property.maximum)
      return setting.name + " is " + unit_.valueText(std::to_string(property.minimum)) + " to " +
             unit_.valueText(std::to_string(property.maximum)) + " " + unit_.symbol() + ", not '" + setting.value +
             "'";
    setting.value = std::to_string(static_cast<int>(celsius));
  }
  return {};
}
