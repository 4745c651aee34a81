#pragma once
// A thermometer's settings as its scratchpad holds them and its EEPROM keeps them: the
// alarm limits TH (byte 2) and TL (byte 3), whole degrees as signed bytes, and for every
// family but 10 the resolution in bits 5-6 of the configuration byte (4).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scratchpad.h"

struct ThermometerConfig {
  std::optional<int> resolutionBits;  // 9..12; empty for family 10, which has none
  int lowCelsius = 70;                // TL; a fresh device's EEPROM holds 70
  int highCelsius = 75;               // TH; and 75

  bool operator==(const ThermometerConfig&) const = default;
};

constexpr int kLowestAlarmCelsius = -55;
constexpr int kHighestAlarmCelsius = 125;

// What a sound scratchpad holds (its CRC is not checked here).
ThermometerConfig ConfigFromScratchpad(uint8_t family, const Scratchpad& bytes);

// Why the device cannot take `config`, in words ("the low alarm limit (80 °C) is above the
// high one (75 °C)", "family 10 has no resolution", "the resolution is 9 to 12 bits"); empty
// when it can.
std::string ThermometerConfigProblem(uint8_t family, const ThermometerConfig& config);

// The bytes Write Scratchpad (0x4E) sends: TH, TL and, except for family 10, the
// configuration byte.
std::vector<uint8_t> WriteScratchpadBytes(uint8_t family, const ThermometerConfig& config);

// Whether the conversion that filled this sound scratchpad set the device's alarm flag, as
// the device decides it: the temperature register's whole degrees (rounded down) at or
// below TL, or above TH (family 10) or at or above it (the others).
bool ScratchpadInAlarm(uint8_t family, const Scratchpad& bytes);
