/*
 * Builds one device's profile by starting from the bus-wide timing and the structs' defaults, then
 * overriding each setting that has an entry for this code. A map entry replaces a default.
 * Membership in a set turns a flag on, and absence turns it off. The battery monitor's temperature
 * and the family model's write dropping follow the same entries as the thermometer's.
 */
#include "BusProfile.h"

#include <tuple>

DeviceProfile BusProfile::of(const RomCode& code) const {
  DeviceProfile profile;
  profile.timing = timing;
  if (const auto hold = zeroHoldUs.find(code); hold != zeroHoldUs.end()) profile.timing.zeroHoldUs = hold->second;
  if (const auto pulse = presence.find(code); pulse != presence.end()) {
    profile.timing.presenceWaitUs = pulse->second.waitUs;
    // A presence entry replaces the wait and the length together.
    profile.timing.presenceLengthUs = pulse->second.lengthUs;
  }
  ThermometerSettings& thermometer = profile.thermometer;
  if (const auto value = celsius.find(code); value != celsius.end()) thermometer.celsius = value->second;
  if (const auto bits = resolutionBits.find(code); bits != resolutionBits.end())
    thermometer.resolutionBits = bits->second;
  if (const auto limits = alarmLimits.find(code); limits != alarmLimits.end()) {
    thermometer.alarmLowCelsius = limits->second.lowCelsius;
    thermometer.alarmHighCelsius = limits->second.highCelsius;
  }
  if (const auto ms = conversionMs.find(code); ms != conversionMs.end())
    thermometer.conversionUs = ms->second * 1000;
  thermometer.parasite = parasite.contains(code);
  thermometer.dropsWrites = dropsWrites.contains(code);
  if (const auto pins = addressPins.find(code); pins != addressPins.end()) thermometer.addressPins = pins->second;
  // Bus-wide, with no per-device entry.
  thermometer.weakPullup = weakPullup;
  FamilySettings& family = profile.family;
  if (const auto levels = inputs.find(code); levels != inputs.end()) family.inputs = levels->second;
  if (const auto bytes = memory.find(code); bytes != memory.end()) family.memory = bytes->second;
  if (const auto pages = protectedPages.find(code); pages != protectedPages.end()) family.protectedPages = pages->second;
  if (const auto pages = epromPages.find(code); pages != epromPages.end()) family.epromPages = pages->second;
  family.oneChannel = oneChannel.contains(code);
  if (const auto counts = counters.find(code); counts != counters.end())
    std::tie(family.counterA, family.counterB) = counts->second;
  if (const auto volts = voltages.find(code); volts != voltages.end()) std::tie(family.vdd, family.vad) = volts->second;
  if (const auto inputs = adInputs.find(code); inputs != adInputs.end()) family.ad = inputs->second;
  // Copied after the celsius override, so a battery monitor reports what a thermometer with this
  // code would measure.
  family.celsius = thermometer.celsius;
  family.dropWrites = dropsWrites.contains(code);
  return profile;
}
