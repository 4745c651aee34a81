#pragma once
// How one simulated device behaves beyond its ROM code: its timing on the line and,
// for a thermometer, what it measures and how it is powered, and for the other modelled
// families what they hold.

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include <optional>

struct DeviceTiming {
  // Long enough that the UART's bit-2 sample (30.4 us into a slot at 115200 bit/s) sees a 0
  // as well: a 0 then echoes F8, clear of the read's sample point, as typical devices do.
  double zeroHoldUs = 35;  // a 0 sent in a read slot, from the slot's falling edge
  double presenceWaitUs = 30;  // from the end of the reset pulse
  double presenceLengthUs = 120;

  bool operator==(const DeviceTiming&) const = default;
};

struct ThermometerSettings {
  double celsius = 25;  // what a conversion measures, taken to 1/16 degree
  // Its EEPROM's: the resolution, 9..12 (the family-10 device has a fixed format), and the
  // alarm limits TL and TH in whole degrees, as the factory leaves them.
  int resolutionBits = 12;
  int alarmLowCelsius = 70;
  int alarmHighCelsius = 75;
  bool parasite = false;  // powered from the idle line instead of its own supply
  bool weakPullup = false;  // the idle line cannot carry a parasite-powered conversion or EEPROM write
  bool dropsWrites = false;  // Write Scratchpad changes nothing: a faulty device
  // A DS1825 (3B) reads its address pins AD0-AD3 in the configuration byte's bits 0-3.
  uint8_t addressPins = 0x0F;
  // How long a conversion takes; empty: the datasheet's longest for the resolution.
  std::optional<double> conversionUs;

  bool operator==(const ThermometerSettings&) const = default;
};

// What the switch, memory, counter and battery-monitor models start from.
struct FamilySettings {
  uint8_t inputs = 0xFF;  // a switch's pins as driven from outside (1 high), channel 0 in bit 0
  std::vector<uint8_t> memory;  // a memory's first bytes; the rest reads as erased (FF)
  std::set<int> protectedPages;  // write-protected by the device's protection bytes
  std::set<int> epromPages;      // in EPROM mode by them: a copy only clears bits
  bool oneChannel = false;       // a DS2406 in the package without PIO B
  uint32_t counterA = 0;
  uint32_t counterB = 0;
  double celsius = 25;  // the battery monitor's temperature
  double vdd = 5.0;     // its supply and its A/D input, volts
  double vad = 0.0;
  std::array<double, 4> ad{};  // a DS2450's inputs A to D, volts
  bool dropWrites = false;  // confirms writes as usual but keeps what it had

  bool operator==(const FamilySettings&) const = default;
};

struct DeviceProfile {
  DeviceTiming timing;
  ThermometerSettings thermometer;  // unused by devices that are no thermometer
  FamilySettings family;            // unused by thermometers and ROM-only devices
};
