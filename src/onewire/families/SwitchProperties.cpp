#include "SwitchProperties.h"

#include "DeviceErrors.h"
#include "Ds2406Switch.h"
#include "Ds2408Switch.h"
#include "Ds2413Switch.h"
#include "SettingNumber.h"

namespace {

int channelIndex(const SwitchState& state, const std::string& channel) {
  for (size_t i = 0; i < state.size(); ++i)
    if (state[i].name == channel) return static_cast<int>(i);
  return -1;
}

uint8_t maskOf(const SwitchState& state, const std::string& kind) {
  if (kind == "PIO") return OnMask(state);
  if (kind == "sensed") return SensedMask(state);
  return ActivityMask(state);
}

std::optional<std::string> valueOf(const SwitchState& state, const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string kind = name.substr(0, dot);
  const std::string channel = name.substr(dot + 1);
  if (channel == "BYTE") return std::to_string(maskOf(state, kind));
  const int index = channelIndex(state, channel);
  if (index < 0) return std::nullopt;
  return ((maskOf(state, kind) >> index) & 1) ? "1" : "0";
}

}  // namespace

bool IsSwitchFamily(uint8_t family) { return family == 0x3A || family == 0x85 || family == 0x29 || family == 0x12; }

SwitchState ReadSwitch(DeviceLink& link) {
  auto once = [&] {
    switch (link.code()[0]) {
      case 0x29: return Ds2408Switch(link).read();
      case 0x12: return Ds2406Switch(link).read();
      default: return Ds2413Switch(link).read();
    }
  };
  return ReadTwice(link, once);
}

SwitchState WriteSwitch(DeviceLink& link, uint8_t onMask) {
  switch (link.code()[0]) {
    case 0x29: return Ds2408Switch(link).write(onMask);
    case 0x12: return Ds2406Switch(link).write(onMask);
    default: return Ds2413Switch(link).write(onMask);
  }
}

SwitchState ResetSwitchActivity(DeviceLink& link) { return Ds2408Switch(link).resetActivity(); }

std::vector<PropertyValue> SwitchProperties(const SwitchState& state, const std::vector<std::string>& names) {
  std::vector<PropertyValue> values;
  for (const std::string& name : names) {
    const auto value = valueOf(state, name);
    if (value) values.push_back({name, *value, {}});
    else values.push_back({name, {}, "this switch has no channel " + name.substr(name.find('.') + 1)});
  }
  return values;
}

SwitchState SetSwitchProperties(DeviceLink& link, const std::vector<PropertySetting>& settings) {
  SwitchState state = ReadSwitch(link);
  uint8_t on = OnMask(state);
  bool resetActivity = false;
  for (const PropertySetting& setting : settings) {
    const int value = ParseSettingNumber(setting.value).value();
    if (setting.name.starts_with("latch.")) {
      resetActivity = true;
    } else if (setting.name == "PIO.BYTE") {
      on = static_cast<uint8_t>(value);
    } else {
      const int index = channelIndex(state, setting.name.substr(4));
      // A DS2406 in a package with one pin has no channel B.
      if (index < 0) throw RequestRefusedError("this switch has no channel " + setting.name.substr(4));
      const auto bit = static_cast<uint8_t>(1u << index);
      on = static_cast<uint8_t>(value ? on | bit : on & ~bit);
    }
  }
  if (on != OnMask(state)) state = WriteSwitch(link, on);
  if (resetActivity) state = ResetSwitchActivity(link);
  return state;
}
