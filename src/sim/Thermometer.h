#pragma once
// The function commands of a 1-Wire thermometer (families 10, 22, 28, 3B, 42), taken
// once its ROM layer has selected it by match or skip ROM: Convert T (0x44), Read
// Scratchpad (0xBE), Write Scratchpad (0x4E), Copy Scratchpad (0x48), Recall E2 (0xB8)
// and Read Power Supply (0xB4). Times in microseconds on the line's clock.
//
// Each conversion sets or clears the alarm flag (the temperature register's whole degrees
// at or below TL, or above TH for family 10 and at or above it for the others), which
// Alarm Search (0xEC) asks. Copy Scratchpad writes the EEPROM in 10 ms: a parasite-powered
// device needs the line idle all that time, else the write is lost.

#include <array>
#include <cstdint>
#include <optional>

#include "DeviceProfile.h"

class Thermometer {
 public:
  static bool isThermometerFamily(uint8_t family);

  Thermometer(uint8_t family, const ThermometerSettings& settings);

  // What it measures and how it is powered change at once; a new resolution or alarm
  // limit is its EEPROM's, taken at the next power-on or Recall E2.
  void changeSettings(const ThermometerSettings& settings);

  // The line falls at `atUs` for a slot or a reset. A conversion whose time has passed
  // completes; a parasite-powered one still running loses its power: the device restarts
  // and true is returned (its ROM layer then waits for a reset, as after power-up).
  bool lineFalls(double atUs);
  // The line's clock has moved on: a conversion whose time has passed completes.
  void timePasses(double nowUs);
  // Power enough for a conversion or a copy on parasite power, however weak the pull-up.
  void setStrongPullup(bool on) { strongPullup_ = on; }
  // Selected by match or skip ROM: the next 8 slots are a function command.
  void awaitCommand();
  // A reset ends whatever command was going on; a conversion carries on.
  void reset();

  bool drivesZero() const;
  void endSlot(bool lineHigh, double atUs);

  bool listening() const { return phase_ != Phase::Idle; }
  bool converting() const { return conversionStartUs_.has_value(); }
  bool inAlarm() const { return alarm_; }
  // TH, TL and the configuration byte as the EEPROM holds them.
  const std::array<uint8_t, 3>& eeprom() const { return eeprom_; }
  std::array<uint8_t, 9> scratchpad() const;
  // How long a conversion takes: as set, else the datasheet's longest at the resolution.
  double conversionUs() const;

 private:
  enum class Phase { Idle, Command, Converting, ReadScratchpad, WriteScratchpad, ReadPowerSupply };

  bool isFamily10() const { return family_ == 0x10; }
  int resolutionBits() const;
  void powerOn();
  bool starved() const;
  void beginCommand(uint8_t command, double atUs);
  void startConversion(double atUs);
  void completeConversion();
  void writeScratchpadByte(int index, uint8_t value);
  void finishCopy(double nowUs);
  void updateAlarm();

  uint8_t family_;
  ThermometerSettings settings_;
  Phase phase_ = Phase::Idle;
  int bitIndex_ = 0;
  uint8_t shiftIn_ = 0;
  std::optional<double> conversionStartUs_;
  std::optional<double> copyStartUs_;  // an EEPROM write going on
  std::array<uint8_t, 3> copying_{};
  bool alarm_ = false;
  bool strongPullup_ = false;

  // Scratchpad registers; TH, TL and configuration start from the (simulated) EEPROM.
  int16_t temperature_ = 0;
  uint8_t countRemain_ = 0;
  uint8_t alarmHigh_ = 0;
  uint8_t alarmLow_ = 0;
  uint8_t configuration_ = 0;
  std::array<uint8_t, 3> eeprom_{};  // TH, TL, configuration
};
