#pragma once
// The DS2438 battery monitor (family 26): its temperature, its supply voltage VDD and the
// voltage at its VAD input, and the humidity of an HIH-4000 sensor wired to VAD.
//
// Convert T (0x44) and Convert V (0xB4) each leave the line idle for their conversion
// time; the A/D input is chosen by the AD bit of page 0's configuration byte (Write
// Scratchpad 0x4E, Copy Scratchpad 0x48); the results come from Recall Memory (0xB8) and
// Read Scratchpad (0xBE) of page 0, checked by their CRC-8. The input the AD bit holds
// is converted first, so that a reading changes it at most once: the copy wears the
// EEPROM and takes 10 ms.

#include <array>
#include <string>

#include "DeviceLink.h"

struct BatteryMonitorReading {
  double celsius = 0;
  double vdd = 0;  // volts
  double vad = 0;  // volts
};

// The voltages a reading converts; the temperature always comes with them.
struct BatteryMonitorInputs {
  bool vdd = true;
  bool vad = true;
};

// "21.50 °C, VDD 5.02 V, VAD 2.37 V"
std::string BatteryMonitorReadingText(const BatteryMonitorReading& reading);

// The HIH-4000's datasheet: VAD = VDD (0.0062 RH + 0.16) at 25 °C, and the true RH is
// that divided by (1.0546 - 0.00216 T). Percent; not clamped, so a wrong wiring shows.
double Hih4000Humidity(const BatteryMonitorReading& reading);

using Ds2438Page = std::array<uint8_t, 9>;  // eight bytes and their CRC-8

class Ds2438Monitor {
 public:
  explicit Ds2438Monitor(DeviceLink& link) : link_(link) {}

  // Temperature (13 bits, 1/32 °C, bytes 1-2) and voltage (10 bits, 10 mV, bytes 3-4)
  // of page 0; DeviceAnswerError for a wrong CRC-8.
  static double celsiusOf(const Ds2438Page& page);
  static double voltsOf(const Ds2438Page& page);

  // The voltages not asked for are left 0.
  BatteryMonitorReading read(BatteryMonitorInputs inputs = {});
  Ds2438Page readPage(uint8_t page);

 private:
  // Chooses VDD (true) or VAD where `page0` shows the other, converts, and returns page 0.
  Ds2438Page convertVoltage(bool vdd, const Ds2438Page& page0);

  DeviceLink& link_;
};
