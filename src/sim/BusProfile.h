#pragma once
// The settings of the devices on a simulated bus, by ROM code: what is not set for a
// device comes from the bus-wide defaults.

#include <map>
#include <set>

#include "DeviceProfile.h"
#include "RomCode.h"

struct PresencePulse {
  double waitUs = 30;
  double lengthUs = 120;

  bool operator==(const PresencePulse&) const = default;
};

// A thermometer's TL and TH in whole degrees.
struct AlarmLimits {
  int lowCelsius = 70;
  int highCelsius = 75;

  bool operator==(const AlarmLimits&) const = default;
};

struct BusProfile {
  DeviceTiming timing;  // every device's, unless set for it below
  std::map<RomCode, double> zeroHoldUs;
  std::map<RomCode, PresencePulse> presence;
  std::map<RomCode, double> celsius;
  std::map<RomCode, int> resolutionBits;
  std::map<RomCode, AlarmLimits> alarmLimits;
  std::map<RomCode, double> conversionMs;
  std::set<RomCode> parasite;
  std::set<RomCode> dropsWrites;
  std::map<RomCode, uint8_t> addressPins;  // a DS1825's AD0-AD3
  bool weakPullup = false;
  // The switch, memory, counter and battery-monitor models (see FamilySettings).
  std::map<RomCode, uint8_t> inputs;
  std::map<RomCode, std::vector<uint8_t>> memory;
  std::map<RomCode, std::set<int>> protectedPages;
  std::map<RomCode, std::set<int>> epromPages;
  std::set<RomCode> oneChannel;
  std::map<RomCode, std::pair<uint32_t, uint32_t>> counters;
  std::map<RomCode, std::pair<double, double>> voltages;  // VDD, VAD
  std::map<RomCode, std::array<double, 4>> adInputs;      // a DS2450's A to D

  DeviceProfile of(const RomCode& code) const;

  bool operator==(const BusProfile&) const = default;
};
