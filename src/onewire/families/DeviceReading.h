#pragma once
// What reading one device on the bus gave (a thermometer, or a switch, counter or battery
// monitor), and its texts for the user.

#include <optional>
#include <string>
#include <vector>

#include "PropertyValue.h"
#include "ReadSlotHold.h"
#include "ThermometerConfig.h"
#include "RomCodeDecoder.h"
#include "ThermometerReading.h"

// A device of another family with a value: the Reading column's short text ("A on
// (low), B off (high)", "A 1234, B 5", "21.50 °C, VDD 5.02 V, VAD 2.37 V") and its values
// by property name, or why it has none.
struct FamilyReading {
  std::string text;
  std::vector<PropertyValue> values;
  std::string error;
};

struct DeviceReading {
  RomCode code{};
  ThermometerReading reading;
  std::optional<bool> parasitePowered;    // empty: Read Power Supply was not answered
  std::optional<HoldRange> shortestHold;  // of the 0 bits it sent while being read
  // Its resolution and alarm limits, and whether the reading set its alarm flag, from the
  // scratchpad that gave the reading; empty when that was not sound.
  std::optional<ThermometerConfig> config;
  bool inAlarm = false;
  std::optional<FamilyReading> family;  // set for the families that are no thermometer
};

// "parasite", "external", or empty when unknown.
std::string PowerSupplyText(const DeviceReading& device);

// A family reading's text or error; for a thermometer ReadingText, with a hint for a parasite-powered device that did not convert:
// "not converted (85 °C is the power-on value); parasite-powered: it may need a stronger
// pull-up".
std::string DeviceReadingText(const DeviceReading& device);
